// Loading run logs: migration of the older format, derivation from the archive,
// the precedence rules that keep a stale mirror from ever being believed, and
// writing the mirror.
#include <algorithm>
#include <cctype>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "foundation/json_schnell.hpp"
#include "foundation/helfer.hpp"
#include "foundation/pruefsummen.hpp"
#include "foundation/speicher.hpp"
#include "foundation/textvergleich.hpp"
#include "game/history_archive.hpp"
#include "game/run_schema.hpp"
#include "game/savefile.hpp"

namespace qv::run_schema {

namespace {

using json_io::feld;
using json_io::wahr;



// A non-empty text of a value, else the fallback.
std::string text_oder(const Json& w, std::string ersatz) {
  // A value that wahr rejects gives the fallback, so callers pass the present field as ersatz and
  // keep it when the file has nothing to offer.
  if (!wahr(w)) return ersatz;
  return json_io::py_text(w);
}

// ---------------------------------------------------------------- migration

Json wanderung_0_auf_1(const Json& alt) {
  // Old key on the left, new key on the right: a run with "day": 12 leaves the loop below with
  // "tag_erreicht": 12.
  static constexpr std::pair<const char*, const char*> NAMEN[] = {
      {"result", "ergebnis"},       {"start", "beginn"},          {"end", "ende"},
      {"duration_s", "dauer_s"},    {"day", "tag_erreicht"},      {"wave", "welle_erreicht"},
      {"items", "rovaz_items"},     {"total_damage", "schaden_gesamt"}, {"damage_per_item", "schaden_je_item"},
      {"note", "notiz"}};
  static const std::map<std::string, std::string, std::less<>> ERGEBNISSE = {
      {"win", "sieg"},          {"won", "sieg"},         {"loss", "niederlage"},   {"lose", "niederlage"},
      {"lost", "niederlage"},   {"defeat", "niederlage"}, {"aborted", "abgebrochen"}, {"abort", "abgebrochen"},
      {"unknown", "unbekannt"}};

  Json laeufe = feld(alt, "durchgaenge");
  // An empty "durchgaenge" does not settle the matter: the runs may still sit under the older key
  // "runs". If neither holds a list, the result has no runs, which is no error.
  if (!laeufe.is_array() || laeufe.empty()) laeufe = feld(alt, "runs");
  if (!laeufe.is_array()) laeufe = Json::array();

  Json neu = Json::array();
  for (const auto& lauf : laeufe) {
    if (!lauf.is_object()) continue;
    Json kopie = lauf;
    for (const auto& [englisch, deutsch] : NAMEN) {
      // When a run carries both spellings, the new key wins and the old one stays beside it
      // untouched.
      if (!kopie.contains(englisch) || kopie.contains(deutsch)) continue;
      // The value is taken out before the erase, so no reference into kopie has to outlive the
      // erase or the insertion that follows.
      Json w = std::move(kopie[englisch]);
      kopie.erase(englisch);
      kopie[deutsch] = std::move(w);
    }
    if (const auto it = kopie.find("ergebnis"); it != kopie.end() && it->is_string()) {
      // Only words in the table are replaced, "won" by "sieg" for instance. Any other text stays
      // as it was and is left to the run's own reader.
      const auto t = ERGEBNISSE.find(textvergleich::schluessel(it->get_ref<const std::string&>()));
      if (t != ERGEBNISSE.end()) *it = t->second;
    }
    neu.push_back(std::move(kopie));
  }

  // Only these four keys reach the new form; other top-level keys of the old content are dropped,
  // the derived mark among them. That is why laden looks for the mark in the raw content, before
  // any migration.
  Json aus = Json::object();
  aus["schema_version"] = 1;
  const Json& erzeugt = wahr(feld(alt, "erzeugt")) ? feld(alt, "erzeugt") : feld(alt, "created");
  aus["erzeugt"] = wahr(erzeugt) ? erzeugt : Json(jetzt());
  aus["aktualisiert"] = jetzt();
  aus["durchgaenge"] = std::move(neu);
  return aus;
}

using Wanderung = Json (*)(const Json&);
// Each step is filed under the version it starts from. Raising SCHEMA_VERSION calls for an entry
// for the version left behind, or migriere throws on files of that version.
const std::map<std::int64_t, Wanderung> WANDERUNGEN = {{0, wanderung_0_auf_1}};

// Content without a version, or with one that does not read as a number, counts as version 0 and
// takes the whole chain of steps.
std::int64_t fassung(const Json& inhalt) { return als_ganzzahl(feld(inhalt, "schema_version")).value_or(0); }

// ---------------------------------------------------------------- derivation

// Keys sorted at every level: the canonical text of a record.
Json sortiert_kopiert(const Json& w) {
  // Lists keep their order, since it is part of the content; only the objects inside them are
  // sorted.
  if (w.is_array()) {
    Json a = Json::array();
    for (const auto& e : w) a.push_back(sortiert_kopiert(e));
    return a;
  }
  if (!w.is_object()) return w;
  // Sorting pointers avoids copying the keys; they stay valid because w is not changed meanwhile.
  // {"b":1,"a":2} and {"a":2,"b":1} end up as the same text, and so get the same hash in
  // archiv_run_id.
  std::vector<const std::string*> schluessel;
  for (const auto& [k, v] : w.items()) schluessel.push_back(&k);
  std::sort(schluessel.begin(), schluessel.end(), [](auto* a, auto* b) { return *a < *b; });
  Json o = Json::object();
  for (const auto* k : schluessel) o[*k] = sortiert_kopiert(w.at(*k));
  return o;
}

// The tower-strength figures from the tower alone, for records archived before they existed.
std::vector<std::pair<std::string, double>> kennzahlen_nachrechnen(const history_archive::Archivlauf& lauf) {
  Json turm = Json::array();
  for (const auto& e : lauf.turmfelder())
    if (e.is_object()) turm.push_back(e);
  // Without a tower there is nothing to compute. The empty list tells ableiten to go on with the
  // figures stored in the record, if it has some.
  if (turm.empty()) return {};
  try {
    const Json& pv = feld(lauf.satz, "platz_verbesserungen");
    const auto k = savefile::kampfkraft(turm, pv.is_object() ? pv : Json::object());
    return {{"schaden_roh", k.schaden_roh},
            {"schaden_status", k.schaden_status},
            {"schaden_je_zyklus", k.schaden_je_zyklus},
            {"kampfkraft", k.kampfkraft}};
  } catch (const std::exception&) {
    // A tower that kampfkraft can't work with costs the run its computed figures, not the whole
    // load.
    return {};
  }
}

// Works on the first byte only. The cast to unsigned char is needed because std::toupper is
// undefined for negative values, which a plain char can hold.
std::string erster_gross(std::string s) {
  if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  return s;
}

// A side file beside the archive read leniently: its list of objects, or nothing.
Json seitenliste(const fs::path& datei) {
  Json aus = Json::array();
  const auto inhalt = json_io::lesen(datei);
  if (!inhalt) return aus;
  // Either the file is the list itself or an object holding it under one of three keys, tried in
  // the order given; the first key with a list wins, even if that list is empty.
  const Json* liste = inhalt->is_array() ? &*inhalt : nullptr;
  if (!liste && inhalt->is_object())
    for (const char* k : {"items", "builds", "daten"})
      if (const Json& l = feld(*inhalt, k); l.is_array()) {
        liste = &l;
        break;
      }
  if (liste)
    for (const auto& e : *liste)
      if (e.is_object()) aus.push_back(e);
  return aus;
}

// Reading, the UTF-8 check and parsing each report failure as Unbrauchbar. laden relies on that
// single type to fall back to the archive.
Json datei_parsen(const fs::path& pfad) {
  auto text = speicher::lesen_mit_fehler(pfad);
  if (!text) throw Unbrauchbar(fmt::format("{} nicht lesbar: {}", pfad.string(), std::strerror(text.error())));
  if (!json_schnell::ist_utf8(*text)) throw Unbrauchbar(fmt::format("{} ist kein UTF-8-Text", pfad.string()));
  auto inhalt = json_schnell::parsen(*text);
  if (!inhalt) throw Unbrauchbar(fmt::format("{} ist kein gueltiges JSON: {}", pfad.string(), inhalt.error()));
  return std::move(*inhalt);
}

bool fehlt_oder_leer(const fs::path& pfad) {
  std::error_code ec;
  // Something that exists but is no regular file, such as a directory, is not treated as missing,
  // so it goes on to the reader instead of passing for an empty collection.
  if (!fs::is_regular_file(pfad, ec)) return !fs::exists(pfad, ec);
  return fs::file_size(pfad, ec) == 0 && !ec;
}

// Takes the content at its word, after lifting it to the current version: nothing is derived again
// here. Entries that are no objects are dropped, and absent times keep the current time set by the
// constructor.
Protokoll geglaubt(const Json& roh) {
  const Json inhalt = migriere(roh);
  Protokoll p;
  if (const Json& l = feld(inhalt, "durchgaenge"); l.is_array())
    for (const auto& e : l)
      if (e.is_object()) p.durchgaenge.push_back(Durchgang::from_dict(e));
  p.schema_version = SCHEMA_VERSION;
  p.erzeugt = text_oder(feld(inhalt, "erzeugt"), p.erzeugt);
  p.aktualisiert = text_oder(feld(inhalt, "aktualisiert"), p.aktualisiert);
  if (const Json& a = feld(inhalt, ABLEITUNG_SCHLUESSEL); wahr(a)) p.abgeleitet_aus = json_io::py_text(a);
  return p;
}

}  // namespace

Json migriere(const Json& roh) {
  Json inhalt;
  if (roh.is_array()) {
    inhalt = Json::object();
    // A bare list has no place for a version, so once wrapped it reads as version 0 and is
    // migrated like the oldest files.
    inhalt["durchgaenge"] = roh;
  } else if (roh.is_object()) {
    inhalt = roh;
  } else {
    throw Unbrauchbar("Unbrauchbarer Inhalt: erwartet wurde Objekt oder Liste.");
  }
  std::int64_t version = fassung(inhalt);
  if (version > SCHEMA_VERSION)
    throw Unbrauchbar(fmt::format("Datei hat Fassung {}, dieses Programm kennt nur {}. Bitte das Programm aktualisieren.",
                                  version, SCHEMA_VERSION));
  // Climbs one step at a time until the current version is reached. A version of -1 enters the
  // loop too, finds no step and throws.
  while (version < SCHEMA_VERSION) {
    const auto schritt = WANDERUNGEN.find(version);
    if (schritt == WANDERUNGEN.end()) throw Unbrauchbar(fmt::format("Keine Wanderung von Fassung {} bekannt.", version));
    inhalt = schritt->second(inhalt);
    std::int64_t neu = fassung(inhalt);
    // A step that writes no version counts as having climbed by one. One that writes its starting
    // version or a lower one is refused, since the loop would otherwise never end.
    if (neu == 0) neu = version + 1;
    if (neu <= version) throw Unbrauchbar(fmt::format("Wanderung ab Fassung {} kam nicht voran.", version));
    version = neu;
  }
  return inhalt;
}

// A record dated "2026-07-27" with _id "abc" becomes "20260727-abc"; without a date the front part
// is "00000000". The same record must give the same id on every load, so nothing random or
// time-dependent may enter here.
std::string archiv_run_id(const Json& satz) {
  std::string datum = wahr(feld(satz, "datum")) ? json_io::py_text(feld(satz, "datum")) : "";
  std::erase(datum, '-');
  if (datum.empty()) datum = "00000000";
  std::string id = wahr(feld(satz, "_id")) ? std::string(helfer::getrimmt(json_io::py_text(feld(satz, "_id")))) : "";
  // The hash covers the whole record, so a change to one of its values changes the id, while a
  // different key order does not.
  if (id.empty()) id = pruefsummen::sha1_hex(json_io::text(sortiert_kopiert(satz), -1)).substr(0, 16);
  return datum + "-" + id;
}

namespace {

// Many runs share a tower: one recognition per distinct item list and derivation.
using Erkennungen = std::unordered_map<std::string, BuildZuordnung>;

BuildZuordnung erkennen(const std::vector<std::string>& items, const Json& builds, const Raritaeten* raritaeten,
                        Erkennungen* gemerkt) {
  if (!gemerkt) return erkenne_build(items, builds, raritaeten);
  std::string schluessel;
  // The separator keeps ["ab","c"] and ["a","bc"] apart. The key holds only the items, so one
  // Erkennungen may serve only calls with the same templates and rarities; each derivation
  // therefore starts its own.
  for (const auto& i : items) (schluessel += i) += '\x1f';
  const auto it = gemerkt->find(schluessel);
  if (it != gemerkt->end()) return it->second;
  return gemerkt->emplace(std::move(schluessel), erkenne_build(items, builds, raritaeten)).first->second;
}

// Everything of the run but zusatz's verlauf_satz, which the caller copies or moves in.
// The result is the record's stored word read by the run model's own reader; the tower's
// items and strength figures want more of each tower entry than the record types.
Durchgang ableiten(const history_archive::Archivlauf& lauf, const Json& builds, const Raritaeten* raritaeten,
                   Erkennungen* gemerkt) {
  const Json& satz = lauf.satz;
  Durchgang d;
  for (const auto& e : lauf.turmfelder()) {
    if (!e.is_object()) continue;
    const Json& slug = feld(e, "slug");
    // The slug is preferred and "objekt" stands in for it; an entry with neither is skipped. An
    // item that occurs twice in the tower is listed twice.
    const Json& name = wahr(slug) ? slug : feld(e, "objekt");
    if (!wahr(name)) continue;
    if (std::string s(helfer::getrimmt(json_io::py_text(name))); !s.empty()) d.rovaz_items.push_back(std::move(s));
  }
  d.run_id = archiv_run_id(satz);
  if (const Json& datum = feld(satz, "datum"); wahr(datum)) d.ende = json_io::py_text(datum);
  d.ergebnis = als_ergebnis_wort(lauf.ergebnis);
  d.tag_erreicht = als_ganzzahl(feld(satz, "tag"));
  // Recognition works on the items gathered above, so it has to come after that loop.
  d.build = erkennen(d.rovaz_items, builds, raritaeten, gemerkt);

  std::vector<std::pair<std::string, double>> vorhanden;
  for (const char* name : KENNZAHL_FELDER)
    if (const auto z = als_zahl(feld(satz, name))) vorhanden.emplace_back(name, *z);
  // One absent figure is enough to recompute all four, but stored values then overwrite computed
  // ones. With only kampfkraft 50 in the record, kampfkraft stays 50 and the other three come from
  // the tower. If the recomputation gives nothing, the stored figures are appended on their own.
  const bool nachgerechnet = vorhanden.size() < std::size(KENNZAHL_FELDER);
  std::vector<std::pair<std::string, double>> zahlen = nachgerechnet ? kennzahlen_nachrechnen(lauf) : vorhanden;
  if (nachgerechnet)
    for (const auto& [name, wert_] : vorhanden) {
      const auto it = std::find_if(zahlen.begin(), zahlen.end(), [&](const auto& z) { return z.first == name; });
      if (it != zahlen.end()) it->second = wert_;
      else zahlen.emplace_back(name, wert_);
    }
  const auto zahl = [&](std::string_view name) -> std::optional<double> {
    for (const auto& [n, w] : zahlen)
      if (n == name) return w;
    return std::nullopt;
  };
  d.schaden_gesamt = zahl("schaden_je_zyklus");

  d.setze_herkunft("ergebnis", Quelle::SPIELSTAND, 1.0, "trophaeen>=10 = Sieg, leben<=0 = Niederlage");
  if (d.tag_erreicht) d.setze_herkunft("tag_erreicht", Quelle::SPIELSTAND, 1.0);
  if (!d.rovaz_items.empty()) d.setze_herkunft("rovaz_items", Quelle::SPIELSTAND, 1.0);
  if (d.ende)
    d.setze_herkunft("ende", Quelle::SPIELSTAND, std::nullopt, "Spielstand kennt nur das Tagesdatum, keine Uhrzeit");
  if (d.schaden_gesamt) {
    std::string hinweis = TURMSTAERKE_HINWEIS;
    if (nachgerechnet) hinweis += " " + erster_gross(NACHGERECHNET_HINWEIS) + ".";
    d.setze_herkunft("schaden_gesamt", Quelle::ABGELEITET, std::nullopt, std::move(hinweis));
  }

  Json zusatz = Json::object();
  zusatz["archiv"] = VERLAUF_NAME;
  zusatz["archiv_id"] = feld(satz, "_id");
  zusatz["gesichert"] = feld(satz, "_gesichert");
  zusatz["kennzahlen_nachgerechnet"] = nachgerechnet && !zahlen.empty();
  for (const char* name : KENNZAHL_FELDER)
    if (const auto z = zahl(name)) zusatz[name] = *z;
  // This replaces zusatz as a whole, so callers must add verlauf_satz after ableiten returns, not
  // before.
  d.zusatz = std::move(zusatz);
  return d;
}

// A collection derived from the archive: its times are the archive's first and last sync.
void als_abgeleitet(Protokoll& p, const Json& erste_sicherung, const Json& letzte_sicherung) {
  // Where the archive names no sync time, the time of this load, set by the constructor, remains.
  p.erzeugt = text_oder(erste_sicherung, p.erzeugt);
  p.aktualisiert = text_oder(letzte_sicherung, p.aktualisiert);
  p.abgeleitet_aus = VERLAUF_NAME;
}

// The snapshot's records stay as they are: each run keeps a copy of its record.
Protokoll ableiten_stand(const history_archive::Archivstand& stand, const Json& builds, const Raritaeten* raritaeten) {
  Protokoll p;
  Erkennungen gemerkt;
  p.durchgaenge.reserve(stand.laeufe.size());
  for (const auto& lauf : stand.laeufe) {
    if (!lauf->satz.is_object()) continue;
    Durchgang d = ableiten(*lauf, builds, raritaeten, &gemerkt);
    d.zusatz["verlauf_satz"] = lauf->satz;
    p.durchgaenge.push_back(std::move(d));
  }
  als_abgeleitet(p, stand.erste_sicherung, stand.letzte_sicherung);
  return p;
}

// Takes the archive by value: its records move into the runs. `datei` names the archive when
// a record in it is no run.
Protokoll ableiten_alle(Json archiv, const Json& builds, const Raritaeten* raritaeten, const fs::path& datei) {
  Json leer;
  Json* laeufe = &leer;
  if (archiv.is_array()) laeufe = &archiv;
  else if (archiv.is_object()) laeufe = archiv.contains("durchgaenge") ? &archiv["durchgaenge"] : &leer;
  else throw Unbrauchbar("Unbrauchbares Archiv: erwartet wurde Objekt oder Liste.");

  Protokoll p;
  Erkennungen gemerkt;
  if (laeufe->is_array()) {
    p.durchgaenge.reserve(laeufe->size());
    std::unordered_set<std::string> ids;
    std::size_t platz = 0;
    for (auto& satz : *laeufe) {
      try {
        // The position counts skipped records as well, so it matches the place in the file,
        // starting at 1. The set ids lives across the whole loop, which lets a repeated run be
        // recognised.
        if (!history_archive::eigener_lauf(satz, ++platz, ids, datei)) continue;
      } catch (const std::runtime_error& e) {
        throw Unbrauchbar(e.what());
      }
      auto lauf = history_archive::Archivlauf::aus(std::move(satz));
      // The order matters: ableiten reads lauf.satz for the id, the date and the figures, so the
      // record may be moved out only afterwards.
      Durchgang d = ableiten(lauf, builds, raritaeten, &gemerkt);
      d.zusatz["verlauf_satz"] = std::move(lauf.satz);
      p.durchgaenge.push_back(std::move(d));
    }
  }
  // Only the records were moved out of archiv; its top-level fields are still intact here.
  als_abgeleitet(p, feld(archiv, "erste_sicherung"), feld(archiv, "letzte_sicherung"));
  return p;
}

// The program's own archive is the shared snapshot, never read again for a derivation.
bool ist_eigenes_archiv(const fs::path& pfad) {
  // Resolving both paths makes a link or a detour through ".." count as the same file. If either
  // can't be resolved, the file is treated as a foreign one and read from disk.
  std::error_code ec1, ec2;
  const fs::path a = fs::weakly_canonical(pfad, ec1);
  const fs::path b = fs::weakly_canonical(history_archive::archivpfad(), ec2);
  return !ec1 && !ec2 && a == b;
}

}  // namespace

Durchgang durchgang_aus_verlauf(const Json& satz, const Json& builds, const Raritaeten* raritaeten) {
  auto lauf = history_archive::Archivlauf::aus(satz);
  // A single run has nothing to share a recognition with, hence no cache.
  Durchgang d = ableiten(lauf, builds, raritaeten, nullptr);
  d.zusatz["verlauf_satz"] = std::move(lauf.satz);
  return d;
}

Protokoll protokoll_aus_verlauf(const Json& archiv, const Json& builds, const Raritaeten* raritaeten) {
  // The by-value parameter makes a copy here, so the caller's archive keeps its records although
  // ableiten_alle moves them.
  return ableiten_alle(archiv, builds, raritaeten, VERLAUF_NAME);
}

Protokoll lade_verlauf(const fs::path& pfad, const std::optional<Json>& builds,
                       const std::optional<Raritaeten>& raritaeten) {
  if (fehlt_oder_leer(pfad)) {
    Protokoll leer;
    leer.abgeleitet_aus = VERLAUF_NAME;
    return leer;
  }
  // Exactly one of these two gets filled: stand for the program's own archive, archiv for another
  // file. The return at the end picks the derivation by whether stand is set.
  history_archive::Stand stand;
  Json archiv;
  if (ist_eigenes_archiv(pfad)) {
    try {
      stand = history_archive::archivstand();
    } catch (const std::exception& e) {
      throw Unbrauchbar(e.what());
    }
    // A damaged archive is no empty one: whoever asked for the runs hears of it.
    if (!stand->beiseitegelegt.empty()) throw Unbrauchbar(stand->beiseitegelegt);
  } else {
    archiv = datei_parsen(pfad);
  }
  // Templates and rarities handed in win even when they are empty; the files beside the archive
  // are consulted only when the argument is absent.
  const Json vorlagen = builds ? *builds : seitenliste(pfad.parent_path() / "builds.json");
  const Raritaeten rar = raritaeten ? *raritaeten
                                    : raritaeten_aus_items(itemliste::laden_oder_leer(pfad.parent_path() / itemliste::DATEINAME));
  return stand ? ableiten_stand(*stand, vorlagen, &rar) : ableiten_alle(std::move(archiv), vorlagen, &rar, pfad);
}

Protokoll laden(const fs::path& pfad, bool ableitung) {
  const std::string name = pfad.filename().string();
  const fs::path archiv = name == VERLAUF_NAME ? pfad : pfad.parent_path() / VERLAUF_NAME;
  std::error_code ec;
  // With ableitung off or no archive beside the file, each fallback below is closed and the file
  // has to speak for itself.
  const bool ableitbar = ableitung && fs::is_regular_file(archiv, ec);

  // The file name alone decides: an unmarked runs.json put back from a backup is never believed.
  if (ableitbar && (name == VERLAUF_NAME || name == SPIEGEL_NAME)) return lade_verlauf(archiv);
  // An empty or absent log is replaced by the archive's runs when there is an archive, and
  // otherwise gives an empty collection.
  if (fehlt_oder_leer(pfad)) return ableitbar ? lade_verlauf(archiv) : Protokoll{};

  Json inhalt;
  try {
    inhalt = datei_parsen(pfad);
  } catch (const Unbrauchbar&) {
    // An unreadable log does no harm while the archive is there; without one the caller gets the
    // error.
    if (ableitbar) return lade_verlauf(archiv);
    throw;
  }
  if (ableitbar && wahr(feld(inhalt, ABLEITUNG_SCHLUESSEL))) return lade_verlauf(archiv);
  return geglaubt(inhalt);
}

fs::path speichern(Protokoll& protokoll, const fs::path& pfad) {
  std::error_code ec;
  if (pfad.has_parent_path()) fs::create_directories(pfad.parent_path(), ec);
  protokoll.schema_version = SCHEMA_VERSION;
  // Set before the write, so the collection carries the new time even if writing then fails.
  protokoll.aktualisiert = jetzt();
  // Each run's zusatz holds its whole archive record: it moves into the form and back
  // instead of being copied.
  Json form = protokoll.to_dict(false);
  // Run i and entry i must belong together, since both moves below pair them by index alone.
  Json& laeufe = form["durchgaenge"];
  auto& runs = protokoll.durchgaenge;
  for (std::size_t i = 0; i < runs.size(); ++i)
    if (runs[i].zusatz.is_object() && !runs[i].zusatz.empty()) laeufe[i]["zusatz"] = std::move(runs[i].zusatz);
  // Without this step the caller's collection would lose its archive records by being saved. Runs
  // whose zusatz was empty have no such key in the form and are left alone.
  const auto zurueck = [&] {
    for (std::size_t i = 0; i < runs.size(); ++i)
      if (laeufe[i].contains("zusatz")) runs[i].zusatz = std::move(laeufe[i]["zusatz"]);
  };
  std::string text;
  try {
    text = json_io::text(form, 2);
  } catch (...) {
    // Turning the form into text can throw; the records go back first, so the caller's collection
    // is whole when the exception arrives.
    zurueck();
    throw;
  }
  // Done before the write, so a failed write can't cost the collection its records either.
  zurueck();
  if (auto ok = speicher::schreiben(pfad, text); !ok)
    throw std::runtime_error(ok.error());
  return pfad;
}

}  // namespace qv::run_schema
