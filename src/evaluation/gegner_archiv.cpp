/*
 * Keeps a JSON archive of opponent towers, links its entries to archived runs to find which of
 * them won, and derives win lists, statistics and a text report from them. A picture becomes a
 * sorted list of sprites, which is either appended as a new observation or counted as another
 * sighting of the last one. Reads go through one function that sorts the file's state into
 * missing, usable, repaired, damaged or unreadable, and the callers decide from that state.
 * Writing operations take the process mutex, then the file lock, then read, change and save the
 * whole archive. The linking and evaluation work on plain JSON lists, so the self-check can drive
 * them without a file.
 */
#include "evaluation/gegner_archiv.hpp"

#include "foundation/ablage.hpp"
#include "foundation/ganzzahl.hpp"
#include "foundation/helfer.hpp"
#include "foundation/pruefrahmen.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>

#include <fmt/format.h>

#include "foundation/app_config.hpp"
#include "foundation/itemliste.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pywerte.hpp"
#include "foundation/quelldatei.hpp"
#include "foundation/speicher.hpp"
#include "foundation/tempordner.hpp"
#include "foundation/systemgrund.hpp"
#include "game/history_archive.hpp"
#include "game/spielversion.hpp"
#include "recognition/capture.hpp"

namespace qv::gegner_archiv {
namespace {

// Group key in auswerten for observations whose stamp yields no build key.
constexpr const char* OHNE_STEMPEL = "ohne Stempel";

// Read, change and write of one operation never interleave with another's in this process.
std::mutex g_schreiben;

Json leeres_archiv() { return {{"version", VERSION}, {"beobachtungen", Json::array()}}; }

// Checks the outer shape only; the kinds of the fields inside the observations are checked
// separately in lesen.
bool brauchbares_archiv(const Json& j) {
  return j.is_object() && j.contains("beobachtungen") && j["beobachtungen"].is_array();
}

// A missing, null or non-numeric value gives vorgabe, so an observation with a null day counts as
// day 0 in siegreiche_tuerme.
double zahl_von(const Json& o, const char* k, double vorgabe) {
  if (!o.is_object()) return vorgabe;
  const auto it = o.find(k);
  return it != o.end() && it->is_number() ? it->get<double>() : vorgabe;
}

// Skips entries that are not strings but keeps order and duplicates, because merken compares the
// result directly with a freshly sorted list.
std::vector<std::string> bausteine_von(const Json& beobachtung) {
  std::vector<std::string> aus;
  if (!beobachtung.is_object() || !beobachtung.contains("bausteine") || !beobachtung["bausteine"].is_array()) return aus;
  for (const auto& b : beobachtung["bausteine"])
    if (b.is_string()) aus.push_back(b.get<std::string>());
  return aus;
}

// The game build key of an observation's stamp, or nothing.
Json fassung_von(const Json& beobachtung) {
  if (!beobachtung.is_object()) return nullptr;
  const auto stempel = beobachtung.find("_spiel");
  if (stempel == beobachtung.end() || !stempel->is_object()) return nullptr;
  const auto spiel = stempel->find("spiel");
  if (spiel == stempel->end() || !spiel->is_object()) return nullptr;
  const auto kennung = spiel->find("kennung");
  // An empty key counts as no key, so such an observation joins the group without a stamp instead
  // of forming a nameless one.
  if (kennung == spiel->end() || !kennung->is_string() || kennung->get_ref<const std::string&>().empty()) return nullptr;
  return *kennung;
}

std::string zaehltext(int k, int n) { return fmt::format("{} von {}", k, n); }

// The day a win was reached as the archive stores whole days; nothing when it has none.
Json tag_als_json(std::optional<double> tag) {
  if (!tag) return nullptr;
  // The cast back guards against losing part of the value: 14.0 is stored as 14, while a day such
  // as 14.5 stays a double.
  if (const auto n = ganzzahl::aus<std::int64_t>(*tag); n && static_cast<double>(*n) == *tag) return *n;
  return *tag;
}

// Sprite name to item, from the writable data folder's list (empty when it can't be read).
itemliste::Itemliste itemliste_lesen() { return itemliste::laden_oder_leer(); }

// Falls back from the German name to the general name and then to the sprite itself, so the report
// prints something even without a readable item list.
std::string anzeigename(const itemliste::Itemliste& items, const std::string& sprite) {
  const auto* item = items.nach_sprite(sprite);
  if (!item) return sprite;
  if (!item->name_de.empty()) return item->name_de;
  if (!item->name.empty()) return item->name;
  return sprite;
}

// The window tells the user of a file it reads as JSON but leaves unused and unwritten.
void unbenutzt_melden(const fs::path& datei) {
  ablage::melden({.datei = datei.filename().string(), .art = ablage::Art::UNBENUTZT, .kopie = {}});
}

// The store's lock across processes for one read, change and write (speicher::sperren); a
// failure to take it is a failed write the window shows.
platform::Dateisperre sperren(const fs::path& datei) {
  auto sperre = speicher::sperren(datei);
  if (!sperre) {
    ablage::melden({.datei = datei.filename().string(), .art = ablage::Art::NICHT_GESCHRIEBEN, .kopie = {},
                    .fehlernummer = sperre.error().fehlernummer, .pfad = datei});
    // Thrown before the archive is read, so the caller's change is dropped and the file stays as
    // it was.
    throw std::runtime_error(sperre.error().text);
  }
  // Callers keep the returned lock in a local variable until their write is done; dropping it
  // earlier would open the read-change-write to other processes.
  return std::move(*sperre);
}

}  // namespace

fs::path archivpfad() { return pfade::daten_dir() / DATEINAME; }

// Condenses the fields into counts, names and sprites. With four sure fields scoring 0.91, 0.84,
// 0.80 and 0.78, sicher is 4, guete_min is 0.78 and the reading is just usable.
Merkergebnis beobachtung(const cv::Mat& bild, const Gegnerleser& leser) {
  if (!leser) throw std::runtime_error("kein Leser fuer gegnerische Tuerme vorhanden");
  const std::vector<Turmfeld> felder = leser(bild);
  Merkergebnis m;
  m.felder = static_cast<int>(felder.size());
  std::optional<double> tiefste;
  for (const auto& f : felder) {
    // Names are taken from unsure fields too and stay in field order, so they do not line up by
    // index with the sorted bausteine.
    m.namen.push_back(f.name.empty() ? "-" : f.name);
    if (!f.sicher) continue;
    ++m.sicher;
    tiefste = tiefste ? std::min(*tiefste, f.guete) : f.guete;
    // A sure field without a sprite still counts towards sicher. A reading can therefore be usable
    // with no bausteine, which merken tests separately.
    if (f.sprite && !f.sprite->empty()) m.bausteine.push_back(*f.sprite);
  }
  // Sorting makes the same parts in other places compare equal in merken.
  std::sort(m.bausteine.begin(), m.bausteine.end());
  m.guete_min = tiefste ? pywerte::runden(*tiefste, 3) : 0.0;
  m.brauchbar = m.sicher >= MINDESTENS_SICHER;
  return m;
}

// Gives each run the observations seen after the previous run's archiving time and up to its own.
// With runs archived at 10:10 and 11:40, a tower seen at 10:09 goes to the first and one seen at
// 11:30 to the second. The last tower in the window of a lost run becomes the winner, and the
// others are marked as beaten.
Verknuepfung verknuepfen(Laeufe runs, Json& beobachtungen) {
  Verknuepfung v;
  if (!beobachtungen.is_array() || beobachtungen.empty() || runs.empty()) {
    // Without runs nothing is changed and the whole list counts as unlinked; a value that is not a
    // list counts as 0.
    v.ohne_durchgang = beobachtungen.is_array() ? static_cast<int>(beobachtungen.size()) : 0;
    return v;
  }
  // Indices are sorted instead of the list itself, so the archive keeps its order and platziert
  // can use the same positions.
  std::vector<std::size_t> folge(beobachtungen.size());
  for (std::size_t i = 0; i < folge.size(); ++i) folge[i] = i;
  // Times are compared as text, which gives time order only while they share one ISO format with
  // equal field widths.
  std::stable_sort(folge.begin(), folge.end(), [&](std::size_t a, std::size_t b) {
    return json_io::feldtext(beobachtungen[a], "gesehen") < json_io::feldtext(beobachtungen[b], "gesehen");
  });
  // Only runs that tell when they were archived bound the observations before them.
  std::vector<const history_archive::Archivlauf*> laeufe;
  for (const auto* r : runs)
    if (!r->gesichert.empty()) laeufe.push_back(r);
  std::stable_sort(laeufe.begin(), laeufe.end(),
                   [](const auto* a, const auto* b) { return a->gesichert < b->gesichert; });

  std::vector<bool> platziert(beobachtungen.size(), false);
  std::string vorher;  // the previous run's archiving time
  for (const auto* lauf : laeufe) {
    const std::string& bis = lauf->gesichert;
    std::optional<std::size_t> letzte;
    for (const std::size_t i : folge) {
      if (platziert[i]) continue;
      const std::string gesehen = json_io::feldtext(beobachtungen[i], "gesehen");
      // The window excludes its start and includes its end, so a tower seen exactly at the
      // archiving time belongs to this run. For the first run vorher is empty and any earlier time
      // fits; an observation with an empty time never does.
      if (!(gesehen > vorher && gesehen <= bis)) continue;
      Json& b = beobachtungen[i];
      b["_durchgang"] = lauf->id.empty() ? Json(nullptr) : Json(lauf->id);
      // Beaten is the starting value for the whole window and replaces any outcome held before,
      // including one set through ergebnis_setzen. The winner is corrected after the loop.
      b["ergebnis"] = "niederlage";
      // Removes the day of an earlier linking, so an observation that no longer wins does not keep
      // it.
      b.erase("tag");
      platziert[i] = true;
      ++v.zugeordnet;
      // The loop follows time order, so this ends up as the latest observation in the window.
      letzte = i;
    }
    // A run that fails this test has no winning opponent, so its observations all stay beaten.
    if (letzte && lauf->niederlage_streng()) {
      Json& sieger = beobachtungen[*letzte];
      sieger["ergebnis"] = "sieg";
      // The day comes from the run, not from the observation, and is null when the run gives none.
      sieger["tag"] = tag_als_json(lauf->ganzer_tag());
      ++v.siegreich;
    }
    // Moves on even when the run matched nothing; otherwise the next run would claim observations
    // from this run's time.
    vorher = bis;
  }
  // What remains was mostly seen after the last archived run. Those observations keep their fields
  // and can be linked once their run is archived.
  v.ohne_durchgang = static_cast<int>(std::count(platziert.begin(), platziert.end(), false));
  return v;
}

// Turns winning observations into run-like records. A null or missing day counts as 0 and so fails
// the default limit of 10.
Json siegreiche_tuerme(const Json& beobachtungen, int ab_tag) {
  Json aus = Json::array();
  if (!beobachtungen.is_array()) return aus;
  const auto items = itemliste_lesen();
  for (const auto& b : beobachtungen) {
    if (json_io::feldtext(b, "ergebnis") != "sieg" || zahl_von(b, "tag", 0) < ab_tag) continue;
    auto teile = bausteine_von(b);
    Json turm = Json::array();
    // Sprites without an item or slug are left out of the tower.
    for (const auto& sprite : teile)
      if (const auto* item = items.nach_sprite(sprite); item && !item->slug.empty())
        turm.push_back({{"slug", item->slug}});
    // A tower with no known part is dropped. An item list that reads as empty therefore gives no
    // wins at all rather than an error.
    if (turm.empty()) continue;
    // Sorted only now, after turm was filled in stored order, so that the identifier does not
    // depend on that order. It also includes sprites the item list does not know, for example
    // gegner-2026-07-27T10:09:00-spr_frozenOrb+spr_iceSpear.
    std::sort(teile.begin(), teile.end());
    std::string sprites;
    for (std::size_t i = 0; i < teile.size(); ++i) sprites += (i ? "+" : "") + teile[i];
    const std::string gesehen = json_io::feldtext(b, "gesehen");
    Json sieg = Json::object();
    sieg["turm"] = turm;
    sieg["ergebnis"] = "sieg";
    sieg["tag"] = b["tag"];
    // The first ten characters of the ISO time are the date: 2026-07-27T10:09:00 gives 2026-07-27.
    sieg["datum"] = gesehen.substr(0, 10);
    sieg["quelle"] = "gegner";
    sieg["_id"] = "gegner-" + gesehen + "-" + sprites;
    sieg["spielfassung"] = fassung_von(b);
    aus.push_back(std::move(sieg));
  }
  return aus;
}

// Counts in how many towers of a build a part or pair occurs, not how many copies there are. An
// empty or unusable list gives an empty object, which bericht takes as nothing observed.
Json auswerten(const Json& beobachtungen) {
  struct Gruppe {
    int n = 0;
    int mit_ergebnis = 0;
    std::vector<std::pair<std::string, int>> teile;
    std::vector<std::pair<std::pair<std::string, std::string>, int>> paare;
  };
  // A vector keeps groups, parts and pairs in the order they were first met, which later decides
  // between equal counts.
  std::vector<std::pair<std::string, Gruppe>> gruppen;
  if (beobachtungen.is_array()) {
    for (const auto& b : beobachtungen) {
      const Json fassung = fassung_von(b);
      const std::string schluessel = fassung.is_string() ? fassung.get<std::string>() : OHNE_STEMPEL;
      auto it = std::find_if(gruppen.begin(), gruppen.end(), [&](const auto& g) { return g.first == schluessel; });
      if (it == gruppen.end()) it = gruppen.insert(gruppen.end(), {schluessel, Gruppe{}});
      Gruppe& g = it->second;
      ++g.n;
      if (b.is_object() && b.contains("ergebnis") && !b["ergebnis"].is_null()) ++g.mit_ergebnis;
      const auto bausteine = bausteine_von(b);
      // The set drops duplicates, so a tower with the same part twice counts once for it. Its
      // sorted order also gives each pair one spelling, so A with B and B with A share a counter.
      const std::set<std::string> teile(bausteine.begin(), bausteine.end());
      for (const auto& t : teile) {
        auto e = std::find_if(g.teile.begin(), g.teile.end(), [&](const auto& x) { return x.first == t; });
        if (e == g.teile.end()) g.teile.emplace_back(t, 1);
        else ++e->second;
      }
      // Visits each unordered pair once; six different parts give 15 pairs.
      for (auto a = teile.begin(); a != teile.end(); ++a)
        for (auto c = std::next(a); c != teile.end(); ++c) {
          const std::pair<std::string, std::string> paar{*a, *c};
          auto e = std::find_if(g.paare.begin(), g.paare.end(), [&](const auto& x) { return x.first == paar; });
          if (e == g.paare.end()) g.paare.emplace_back(paar, 1);
          else ++e->second;
        }
    }
  }
  Json aus = Json::object();
  for (auto& [schluessel, g] : gruppen) {
    // Compares counts only. Together with the stable sort, parts with equal counts stay in
    // first-met order.
    const auto haeufiger = [](const auto& a, const auto& b) { return a.second > b.second; };
    std::stable_sort(g.teile.begin(), g.teile.end(), haeufiger);
    std::stable_sort(g.paare.begin(), g.paare.end(), haeufiger);
    Json haeufigste = Json::array();
    for (std::size_t i = 0; i < g.teile.size() && i < 15; ++i)
      haeufigste.push_back({{"baustein", g.teile[i].first},
                            {"gesehen", g.teile[i].second},
                            {"text", zaehltext(g.teile[i].second, g.n)}});
    Json paare = Json::array();
    for (const auto& [paar, k] : g.paare) {
      // Counts fall along the list, so the first pair seen fewer than twice ends it; at most ten
      // pairs are handed out.
      if (k < 2 || paare.size() >= 10) break;
      paare.push_back({{"paar", Json::array({paar.first, paar.second})}, {"gesehen", k}, {"text", zaehltext(k, g.n)}});
    }
    aus[schluessel] = {{"beobachtungen", g.n}, {"haeufigste", haeufigste}, {"paare", paare},
                       {"mit_ergebnis", g.mit_ergebnis}};
  }
  return aus;
}

Gegnerarchiv::Gegnerarchiv(fs::path datei) : datei_(std::move(datei)) {}

// The reason for a failure is lost here, so a damaged file looks like an empty one. Do not pass
// this result back to speichern, which would then replace the damaged file; writers start from
// zum_aendern.
Json Gegnerarchiv::laden() const { return lesen().archiv.value_or(leeres_archiv()); }

// The flags decide what a writer may do: gesperrt and lesbar forbid writing, repariert asks for a
// copy first, and a failure with no flag lets the file be moved aside. Callers test archiv rather
// than fehler, because a repaired file carries both.
Gegnerarchiv::Dateistand Gegnerarchiv::lesen() const {
  std::error_code ec;
  const bool da = fs::exists(datei_, ec);
  // A failed check is not the same as a missing file. Treating it as missing would let a writer
  // save a new archive over an existing one.
  if (ec) return {std::nullopt, fmt::format("{} nicht pruefbar ({})", datei_.string(), systemgrund::text(ec)), true};
  if (!da) return {leeres_archiv()};
  const auto text = speicher::lesen_mit_fehler(datei_);
  if (!text) return {std::nullopt, quelldatei::benennen(datei_, quelldatei::nicht_lesbar(text.error())), true};
  // From here on the bytes have been read, so these failures leave gesperrt false and describe the
  // content itself.
  if (auto grund = quelldatei::text_mangel(*text, false)) return {std::nullopt, quelldatei::benennen(datei_, *grund)};
  // Read with invalid bytes replaced: usable, but a write would keep only the repaired text.
  const std::string sauber = json_io::utf8_bereinigt(*text);
  const auto gelesen = quelldatei::json_aus_text(sauber);
  if (!gelesen) return {std::nullopt, quelldatei::benennen(datei_, gelesen.error())};
  if (!gelesen->is_object())
    return {std::nullopt, quelldatei::benennen(datei_, "ist kein Objekt, sondern " + quelldatei::art_von(*gelesen))};
  if (!brauchbares_archiv(*gelesen))
    return {std::nullopt, quelldatei::benennen(datei_, "\"beobachtungen\" fehlt oder ist keine Liste")};
  // A field of the wrong kind: every reader and writer takes the file as damaged, and none
  // sets aside what it can read.
  if (auto grund = quelldatei::liste_mangel((*gelesen)["beobachtungen"], BEOBACHTUNG, true))
    return {std::nullopt, quelldatei::benennen(datei_, "\"beobachtungen\": " + *grund), false, false, true};
  // A difference means bytes were replaced. The field check comes first, so a file with both
  // problems is reported as lesbar and not as repariert.
  if (sauber != *text)
    return {*gelesen, fmt::format("{} enthielt ungueltiges UTF-8 (als Ersatzzeichen gelesen)", datei_.string()), false, true};
  return {*gelesen};
}

// Takes no lock itself; the writing methods here hold both locks from their read until this call
// returns.
void Gegnerarchiv::speichern(const Json& archiv) const {
  std::error_code ec;
  // The error code is not looked at, because a folder that could not be made shows up as a failure
  // of the write below.
  fs::create_directories(datei_.parent_path(), ec);
  if (auto ok = speicher::schreiben_mit_grund(datei_, json_io::text(archiv, 1)); !ok) {
    // As every store's: the window shows it until a later write of the file succeeds.
    ablage::melden({.datei = datei_.filename().string(), .art = ablage::Art::NICHT_GESCHRIEBEN, .kopie = {},
                    .fehlernummer = ok.error().fehlernummer, .pfad = datei_});
    throw std::runtime_error(ok.error().text);
  }
}

// Returns an archive that may be changed and saved, or throws with the file left in place. Call it
// with both locks held, since it may copy or rename the file.
Json Gegnerarchiv::zum_aendern() const {
  Dateistand stand = lesen();
  if (stand.archiv && stand.repariert) {
    // As every store keeps a file it must repair: a copy first, never the repaired text alone.
    const auto kopie = ablage::kopie_daneben(datei_, "kaputt");
    // Without a copy the original bytes would be lost in the coming write, so the operation stops
    // here.
    if (!kopie) throw std::runtime_error(fmt::format("{} - nicht zu sichern ({}), nicht geschrieben", stand.fehler, kopie.error()));
    std::cout << "WARNUNG: " << datei_.filename().string() << " enthielt ungueltiges UTF-8 und wird ersetzt geschrieben; "
              << "das Original liegt als " << kopie->filename().string() << " daneben" << std::endl;
    ablage::melden({.datei = datei_.filename().string(), .art = ablage::Art::REPARIERT, .kopie = kopie->filename().string()});
  }
  if (stand.archiv) return std::move(*stand.archiv);
  // A file that can't be read now may hold every observation: never write over it; nor over
  // one that reads but holds a value of the wrong kind.
  if (stand.lesbar) unbenutzt_melden(datei_);
  // The file stays where it is in both cases; the caller gets the reason from lesen.
  if (stand.gesperrt || stand.lesbar) throw std::runtime_error(stand.fehler + " - nicht geschrieben");
  std::error_code ec;
  // Seconds and process id keep set-aside files apart, as in
  // gegnertuerme.defekt-1785000000-4242.json. The same folder lets a plain rename do the move.
  const fs::path beiseite =
      datei_.parent_path() / fmt::format("{}.defekt-{}-{}.json", datei_.stem().string(),
                                         static_cast<std::int64_t>(zeit::sekunden_seit_1970()), ::getpid());
  fs::rename(datei_, beiseite, ec);
  if (ec)
    throw std::runtime_error(
        fmt::format("{} unbrauchbar und nicht beiseitezulegen ({}) - nicht geschrieben", datei_.string(), systemgrund::text(ec)));
  std::cout << "WARNUNG: " << datei_.filename().string() << " war unbrauchbar, beiseitegelegt als "
            << beiseite.filename().string() << std::endl;
  ablage::melden({.datei = datei_.filename().string(), .art = ablage::Art::BEISEITEGELEGT,
                  .kopie = beiseite.filename().string()});
  // No archive file exists between the rename and the caller's save; a reader in that gap sees an
  // empty archive.
  return leeres_archiv();
}

// Stores a usable reading as a new observation or adds to the last one. gespeichert is true only
// for a new entry, although a repeated sighting also writes the file.
Merkergebnis Gegnerarchiv::merken(const cv::Mat& bild, const Gegnerleser& leser,
                                  std::optional<zeit::Uhr::time_point> jetzt) {
  // The picture is read before any lock is taken, so recognition does not hold up other writers.
  Merkergebnis m = beobachtung(bild, leser);
  if (!m.brauchbar) {
    m.grund = fmt::format("nur {} von {} Feldern sicher gelesen - unter {}, nicht gespeichert", m.sicher, m.felder,
                          MINDESTENS_SICHER);
    return m;
  }
  if (m.bausteine.empty()) {
    m.grund = "kein Baustein erkannt";
    return m;
  }
  const auto zeitpunkt = jetzt.value_or(zeit::Uhr::now());
  const std::string jetzt_text = zeit::iso_lokal(zeitpunkt);

  // The three writing methods take the mutex first and the file lock second; keep that order in
  // new ones, or two threads could wait for each other.
  std::lock_guard sperre(g_schreiben);
  const auto dateisperre = sperren(datei_);
  Json archiv = zum_aendern();
  Json& liste = archiv["beobachtungen"];
  // Only the last entry is compared, so the sequence A, B, A gives three observations even within
  // two minutes.
  if (!liste.empty() && bausteine_von(liste.back()) == m.bausteine) {
    Json& letzte = liste.back();
    const auto gesehen = zeit::iso_parsen(json_io::feldtext(letzte, "gesehen"));
    // Strictly below the limit: 119 seconds is the same fight, 120 a new one. Each sighting renews
    // gesehen, so the span slides and sightings at 0, 100 and 200 seconds form one fight. An
    // unreadable time leads to a new entry.
    if (gesehen && zeitpunkt - gesehen->zeitpunkt < std::chrono::duration<double>(GLEICHE_SICHT)) {
      // The count as the file holds it: no whole count reads as the first sighting, and one
      // at the end of the range stays there.
      const auto bisher = ganzzahl::aus<std::int64_t>(json_io::feld(letzte, "gesichtet")).value_or(1);
      letzte["gesichtet"] = ganzzahl::summe_am_rand(bisher, std::int64_t{1});
      letzte["gesehen"] = jetzt_text;
      speichern(archiv);
      m.grund = "derselbe Kampf - nur die Sichtung mitgezaehlt";
      return m;
    }
  }
  Json neu = Json::object();
  neu["bausteine"] = m.bausteine;
  neu["namen"] = m.namen;
  neu["sicher"] = m.sicher;
  neu["guete_min"] = m.guete_min;
  neu["gesehen"] = jetzt_text;
  neu["gesichtet"] = 1;
  // Null means the outcome is open; linking or ergebnis_setzen fills it in later.
  neu["ergebnis"] = nullptr;
  neu["_spiel"] = spielversion::stempel();
  liste.push_back(std::move(neu));
  speichern(archiv);
  m.gespeichert = true;
  m.grund = "neu";
  return m;
}

// Checks the text before taking a lock, so a wrong outcome cannot touch the file.
bool Gegnerarchiv::ergebnis_setzen(long stelle, const std::optional<std::string>& ergebnis) {
  if (ergebnis && *ergebnis != "sieg" && *ergebnis != "niederlage")
    throw std::invalid_argument("Ausgang muss sieg, niederlage oder leer sein: " + *ergebnis);
  std::lock_guard sperre(g_schreiben);
  const auto dateisperre = sperren(datei_);
  Json archiv = zum_aendern();
  Json& liste = archiv["beobachtungen"];
  const long n = static_cast<long>(liste.size());
  // With five entries, -1 becomes 4 and -5 becomes 0, while -6 becomes -1 and is refused below.
  const long i = stelle < 0 ? n + stelle : stelle;
  if (i < 0 || i >= n) return false;
  // Changes the outcome alone. A win set by hand on an entry without a day is therefore not handed
  // out by siegreiche_tuerme at its default limit.
  liste[static_cast<std::size_t>(i)]["ergebnis"] = helfer::als_json(ergebnis);
  speichern(archiv);
  return true;
}

Verknuepfung Gegnerarchiv::verknuepfen(std::optional<Laeufe> runs) {
  // Must outlive laeufe, which is only a span of pointers and owns no runs.
  const history_archive::Laufwahl wahl(runs);
  const Laeufe laeufe = wahl.runs();
  std::lock_guard sperre(g_schreiben);
  const auto dateisperre = sperren(datei_);
  Json archiv = zum_aendern();
  Json& liste = archiv["beobachtungen"];
  // Mirrors the early return of the free function, so the file is not rewritten when linking has
  // nothing to work on.
  const bool etwas_zu_tun = !liste.empty() && !laeufe.empty();
  // The qualified name is needed because the member of the same name hides the free function.
  const Verknuepfung v = gegner_archiv::verknuepfen(laeufe, liste);
  if (etwas_zu_tun) speichern(archiv);
  return v;
}

Json Gegnerarchiv::siegreiche_tuerme(int ab_tag) const {
  Dateistand stand = lesen();
  if (stand.lesbar) unbenutzt_melden(datei_);
  // Refuses a repaired file even though its archive could be evaluated. A missing file passes as
  // an empty list and gives no wins.
  if (!stand.archiv || stand.repariert) throw std::runtime_error(stand.fehler);
  const Json& beobachtungen = (*stand.archiv)["beobachtungen"];
  return gegner_archiv::siegreiche_tuerme(beobachtungen, ab_tag);
}

// The temporary archive lives until the call has returned, so passing a reference into it is
// enough. A damaged file gives empty statistics here; bericht is the one that names it.
Json Gegnerarchiv::auswerten() const { return gegner_archiv::auswerten(laden()["beobachtungen"]); }

Gegnerarchiv::Bericht Gegnerarchiv::bericht() const {
  std::ostringstream s;
  s << "Gesehene Gegnertuerme\n" << std::string(60, '=') << "\n";
  const Dateistand stand = lesen();
  if (!stand.archiv) {
    s << stand.fehler << " - nichts ausgewertet.\n";
    return {s.str(), true};
  }
  // A repaired file is still evaluated, with the note in the text, and does not set beschaedigt.
  if (stand.repariert) s << stand.fehler << ".\n";
  const Json statistik = gegner_archiv::auswerten((*stand.archiv)["beobachtungen"]);
  if (statistik.empty()) {
    s << "noch nichts beobachtet.\n";
    return {s.str()};
  }
  const auto items = itemliste_lesen();
  // The pointers refer into statistik, which must stay alive and unchanged while the blocks are
  // printed.
  std::vector<std::pair<std::string, const Json*>> bloecke;
  for (const auto& [k, v] : statistik.items()) bloecke.emplace_back(k, &v);
  std::stable_sort(bloecke.begin(), bloecke.end(), [](const auto& a, const auto& b) {
    return ganzzahl::oder<std::int64_t>((*a.second)["beobachtungen"], 0) >
           ganzzahl::oder<std::int64_t>((*b.second)["beobachtungen"], 0);
  });
  for (const auto& [fassung, g] : bloecke) {
    s << "\nFassung " << fassung << ": " << ganzzahl::oder<std::int64_t>((*g)["beobachtungen"], 0) << " Beobachtungen\n";
    const auto mit = ganzzahl::oder<std::int64_t>((*g)["mit_ergebnis"], 0);
    if (mit > 0) s << "  davon mit bekanntem Ausgang: " << mit << "\n";
    else s << "  Ausgang bei keiner bekannt - die Zahlen sagen, WAS gespielt wird, nicht was gewinnt.\n";
    int n = 0;
    for (const auto& t : (*g)["haeufigste"]) {
      // Prints ten parts of the up to fifteen that auswerten supplies; the pairs below are cut at
      // five of up to ten in the same way.
      if (n++ == 10) break;
      s << fmt::format("    {:<10} {}\n", t["text"].get<std::string>(),
                       anzeigename(items, t["baustein"].get<std::string>()));
    }
    if (!(*g)["paare"].empty()) {
      s << "  haeufige Paare:\n";
      n = 0;
      for (const auto& p : (*g)["paare"]) {
        if (n++ == 5) break;
        s << fmt::format("    {:<10} {} + {}\n", p["text"].get<std::string>(),
                         anzeigename(items, p["paar"][0].get<std::string>()),
                         anzeigename(items, p["paar"][1].get<std::string>()));
      }
    }
  }
  return {s.str()};
}

namespace {

// Expects a valid ISO time, since the parse result is dereferenced without a check.
zeit::Uhr::time_point um(const std::string& iso) { return zeit::iso_parsen(iso)->zeitpunkt; }

void bildteil(pruefrahmen::Pruefung& p, const Gegnerleser& leser, const cv::Mat& bild) {
  // The trial archive and its lock live in a folder of their own, never in the user's data folder.
  const tempordner::Tempordner ordner("gegner_archiv");
  if (ordner.fehler()) {
    p.pruefe(false, "temporaerer Ordner fuer das Probearchiv", *ordner.fehler());
    return;
  }
  Gegnerarchiv archiv(ordner.pfad() / "gegnertuerme_test.json");
  const std::string tag = zeit::datum_lokal();
  try {
    // The second sighting comes 30 seconds after the first and is merged; the third comes 3570
    // seconds after the second and is stored anew. That gives two entries, the first with
    // gesichtet 2.
    const auto erste = archiv.merken(bild, leser, um(tag + "T12:00:00"));
    const auto zweite = archiv.merken(bild, leser, um(tag + "T12:00:30"));
    const auto dritte = archiv.merken(bild, leser, um(tag + "T13:00:00"));
    p.pruefe(erste.gespeichert && !zweite.gespeichert && dritte.gespeichert, "gespeichert, mitgezaehlt, gespeichert",
              fmt::format("{} / {} / {}", erste.grund, zweite.grund, dritte.grund));
    p.pruefe(erste.sicher == 6, "sechs sichere Felder", std::to_string(erste.sicher));
    const Json liste = archiv.laden()["beobachtungen"];
    p.pruefe(liste.size() == 2 && liste[0].value("gesichtet", 0) == 2 && liste[0]["ergebnis"].is_null(),
              "zwei Beobachtungen, die erste zweimal gesichtet und offen", json_io::text(liste.size(), -1));
    // The picture's snowflakes by what they are, the sprite the archive keeps: the names
    // are the item list's and may be any.
    const auto items = itemliste::laden_oder_leer();
    const auto* flocken = items.nach_slug("snowflakes");
    const std::string sprite = flocken && !flocken->sprite.empty() ? flocken->sprite : "spr_snowflakes";
    const std::string frostname = flocken ? itemliste::anzeigename(*flocken, "de") : "snowflakes";
    const bool frost = std::ranges::find(erste.bausteine, sprite) != erste.bausteine.end();
    p.pruefe(frost, "Frost-Gegenstand unter den Namen", frost ? frostname : frostname + " fehlt");
    const Json statistik = archiv.auswerten();
    // Both observations are stamped within this run and are expected in one group, so looking at
    // the first group is enough.
    const Json* gruppe = statistik.empty() ? nullptr : &statistik.begin().value();
    const bool zahlen = gruppe && (*gruppe)["beobachtungen"] == 2 && !(*gruppe)["haeufigste"].empty() &&
                        (*gruppe)["haeufigste"][0]["gesehen"] == 2;
    p.pruefe(zahlen, "Auswertung zaehlt beide", gruppe ? json_io::text((*gruppe)["beobachtungen"], -1) : "leer");
    // Loads the archive again to prove that the outcome reached the file, not just memory.
    const bool gesetzt = archiv.ergebnis_setzen(0, "sieg") && archiv.laden()["beobachtungen"][0]["ergebnis"] == "sieg";
    p.pruefe(gesetzt, "Ausgang von Stelle 0 gesetzt", gesetzt ? "sieg" : "nicht gespeichert");
    std::cout << "  gelesen: ";
    for (std::size_t i = 0; i < erste.namen.size(); ++i) std::cout << (i ? ", " : "") << erste.namen[i];
    std::cout << "\n  niedrigste Guete: " << pywerte::repr(erste.guete_min) << std::endl;
  } catch (const std::exception& e) {
    p.pruefe(false, "Bild aufgenommen", e.what());
  }
}

// Checks the linking on fixed lists without a file. The run archived at 10:10 takes three towers,
// the one at 11:40 takes one and the one at 12:10 takes the last. Only the two lost runs name a
// winner.
void verknuepfungsteil(pruefrahmen::Pruefung& p) {
  const auto beob = [](const std::string& uhr, std::vector<std::string> teile) {
    return Json{{"bausteine", teile}, {"gesehen", "2026-07-27T" + uhr}, {"gesichtet", 1}, {"ergebnis", nullptr}};
  };
  Json liste = Json::array({beob("10:00:00", {"spr_a"}), beob("10:05:00", {"spr_b"}),
                            beob("10:09:00", {"spr_frozenOrb", "spr_iceSpear"}), beob("11:30:00", {"spr_c"}),
                            beob("12:00:00", {"spr_d"})});
  const auto lauf = [](const std::string& id, const std::string& ergebnis, int tag, const std::string& uhr) {
    return Json{{"_id", id}, {"ergebnis", ergebnis}, {"tag", tag}, {"_gesichert", "2026-07-27T" + uhr}};
  };
  // The runs are given newest first, so the check also covers the sorting by archiving time.
  const history_archive::Laufliste laeufe(Json::array(
      {lauf("c", "niederlage", 4, "12:10:00"), lauf("b", "sieg", 20, "11:40:00"), lauf("a", "niederlage", 14, "10:10:00")}));
  const Verknuepfung v = verknuepfen(laeufe.runs(), liste);
  p.pruefe(v.zugeordnet == 5 && v.ohne_durchgang == 0, "alle fuenf zugeordnet", std::to_string(v.zugeordnet));
  p.pruefe(v.siegreich == 2, "zwei Sieger", std::to_string(v.siegreich));
  p.pruefe(liste[2]["ergebnis"] == "sieg" && liste[2].value("tag", 0) == 14, "10:09 siegte an Tag 14",
            json_io::text(liste[2]["ergebnis"], -1));
  p.pruefe(liste[4]["ergebnis"] == "sieg" && liste[4].value("tag", 0) == 4, "12:00 siegte an Tag 4",
            json_io::text(liste[4]["ergebnis"], -1));
  p.pruefe(liste[3]["ergebnis"] == "niederlage", "11:30 geschlagen", json_io::text(liste[3]["ergebnis"], -1));
  // The tower seen at 10:00 shares its run with the winner of 10:09 and must not inherit the day.
  p.pruefe(!liste[0].contains("tag"), "Geschlagene tragen keinen Tag", json_io::text(liste[0], -1));
  // The winners' towers are named through the item list: when it can't be read, that
  // is the cause to name, not an empty list of winners.
  if (const auto u = itemliste::ursache()) {
    p.ueberspringe("ab Tag 10 nur der Sieg von Tag 14", *u, itemliste::LESBAR);
    return;
  }
  const Json siege = siegreiche_tuerme(liste);
  // The win on day 4 falls below the default limit of 10, which leaves day 14. The slugs are
  // expected in the stored order of the sprites.
  const bool nur_14 = siege.size() == 1 && siege[0]["tag"] == 14 && siege[0]["quelle"] == "gegner" &&
                      siege[0]["turm"] == Json::array({Json{{"slug", "frozen_orb"}}, Json{{"slug", "ice_spear"}}});
  p.pruefe(nur_14, "ab Tag 10 nur der Sieg von Tag 14", json_io::text(siege, -1));
}

}  // namespace

// The picture part is skipped with its cause when the reader, the item list or the picture is
// unavailable; a skip there does not stop the linking part.
int selbstpruefung(const Gegnerleser* leser, std::optional<fs::path> referenz) {
  pruefrahmen::Pruefung p;
  const fs::path bildpfad = referenz ? *referenz : app_config::programmordner() / REFERENZ;
  if (!leser || !*leser) {
    p.ueberspringe("Bildteil", "Gegnerleser fehlt");
  } else if (const auto u = itemliste::ursache()) {
    // The reader matches the picture against the list's sprites.
    p.ueberspringe("Bildteil", *u, itemliste::LESBAR);
  } else if (const auto bild = capture::referenzbild_lesen(bildpfad); !bild) {
    p.ueberspringe("Bildteil", "Referenzbild " + bild.error() + ": " + bildpfad.string());
  } else {
    bildteil(p, *leser, *bild);
  }
  verknuepfungsteil(p);
  return p.abschluss();
}

}  // namespace qv::gegner_archiv
