/*
 * Turns the coded bot towers of the game file into records per day, stores them, and condenses
 * them into summaries and a console table. einlesen decodes each code with
 * savefile::dekodiere_match, and turm and teil shape the result; a code that fails is counted,
 * while an unusable game file throws. speichern and laden carry the record to and from the data
 * folder, and laden reports an unusable store through "ok" and "meldung". spieltage joins these
 * steps: the store first, the game file only when the store has no day, then referenzen.
 * auswertung works on the same record but not on the summaries.
 */
#include "evaluation/bot_builds.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iostream>
#include <map>
#include <set>

#include <fmt/format.h>

#include "evaluation/build_identity.hpp"
#include "foundation/ganzzahl.hpp"
#include "foundation/helfer.hpp"
#include "foundation/itemliste.hpp"
#include "foundation/json_schnell.hpp"
#include "foundation/pfade.hpp"
#include "foundation/quelldatei.hpp"
#include "foundation/pywerte.hpp"
#include "foundation/speicher.hpp"
#include "foundation/spielfakten.hpp"
#include "game/savefile.hpp"
#include "platform/laufwerke.hpp"

namespace qv::bot_builds {

namespace {

using json_io::feld;

// Tried in this order by quelle_finden, after the folder that savefile::_steam_pfad reports.
constexpr const char* PROGRAMMORDNER[] = {"C:/Program Files (x86)/Steam", "C:/Program Files/Steam"};

// Only ASCII digits count, and an empty text is not a number, so a lone "-" fails in
// ganzzahlschluessel once its sign is removed.
bool nur_ziffern(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

// A whole-number key of a decoded code, with an optional leading minus.
bool ganzzahlschluessel(std::string_view s) {
  if (s.starts_with('-')) s.remove_prefix(1);
  return nur_ziffern(s);
}

// stats and the tower entries are objects or texts holding one; anything else is empty.
Json als_objekt(const Json& w) {
  if (w.is_object()) return w;
  // Text that parses to something other than an object, such as "[1]", also falls through to the
  // empty object, so callers can look up fields without checking the type.
  if (w.is_string())
    if (auto j = json_io::parsen(w.get_ref<const std::string&>()); j && j->is_object()) return std::move(*j);
  return Json::object();
}

// A number from a number or a numeric text; nothing otherwise.
std::optional<double> zahl(const Json& w) {
  double d = 0;
  if (w.is_number()) {
    d = w.get<double>();
  } else if (w.is_string()) {
    const std::string_view s = helfer::getrimmt(w.get_ref<const std::string&>());
    if (s.empty()) return std::nullopt;
    const auto [ende, fehler] = std::from_chars(s.data(), s.data() + s.size(), d);
    // The whole trimmed text must be consumed: "12.5" is a number, "12x" is nothing rather than
    // 12.
    if (fehler != std::errc() || ende != s.data() + s.size()) return std::nullopt;
  } else {
    return std::nullopt;
  }
  // from_chars also accepts "inf" and "nan", which would otherwise reach the rounding and the
  // integer conversion.
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

// Cut toward zero; 0 for a missing value or one outside the 64-bit range.
std::int64_t ganz(const Json& w) {
  const auto d = zahl(w);
  return d ? ganzzahl::aus<std::int64_t>(*d).value_or(0) : 0;
}

Json teil(const Json& eintrag) {
  const std::string objekt = json_io::py_text(feld(eintrag, "item"));
  Json t = Json::object();
  t["objekt"] = objekt;
  const auto slug = savefile::item_slug(objekt);
  // An item that savefile::item_slug can't match keeps a null slug; "objekt" still holds its text,
  // and auswertung falls back on that.
  t["slug"] = slug ? Json(*slug) : Json(nullptr);
  t["name"] = savefile::item_name(objekt);
  // A missing or unreadable slot becomes 0, which turm sorts into the storage list.
  t["platz"] = ganz(feld(eintrag, "slot"));
  t["schaden"] = ganz(feld(eintrag, "damage"));
  t["abklingzeit"] = pywerte::runden(zahl(feld(eintrag, "cooldown")).value_or(0.0), 2);
  // In each pair the first name is the key written to the record, the second the key read from the
  // decoded entry.
  for (const auto& [aus, ein] : {std::pair{"krit", "crit"}, {"multicast", "multicast"}, {"brand", "burn"},
                                 {"gift", "poison"}, {"schock", "shock"}, {"blutung", "bleed"}, {"schild", "shield"}})
    t[aus] = ganz(feld(eintrag, ein));
  return t;
}

// A decoded code to a tower record; nothing for a tower without any part.
std::optional<Json> turm(const Json& code) {
  const Json stats = als_objekt(feld(code, "stats"));
  std::vector<std::pair<std::string, Json>> eintraege;
  if (code.is_object())
    for (const auto& [k, v] : code.items())
      if (ganzzahlschluessel(k)) eintraege.emplace_back(k, v);
  // The keys are compared as text, not as numbers, so "10" comes before "2". This order decides
  // the order of the parts in both lists.
  std::stable_sort(eintraege.begin(), eintraege.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  Json oben = Json::array(), lager = Json::array();
  for (const auto& [k, v] : eintraege) {
    const Json eintrag = als_objekt(v);
    // als_objekt has already turned entries of a wrong type into an empty object, so this check
    // drops them as well.
    if (!eintrag.contains("item")) continue;
    // A slot above 0 puts the part into the tower; 0 and negative slots go to storage.
    Json t = teil(eintrag);
    (t["platz"].get<std::int64_t>() > 0 ? oben : lager).push_back(std::move(t));
  }
  if (oben.empty() && lager.empty()) return std::nullopt;
  Json r = Json::object();
  r["name"] = feld(stats, "name").is_null() ? Json(nullptr) : Json(json_io::py_text(feld(stats, "name")));
  r["wertung"] = ganz(feld(stats, "rating"));
  r["rang"] = ganz(feld(stats, "rank"));
  r["tag"] = ganz(feld(stats, "day"));
  r["max_lp"] = ganz(feld(stats, "maxhp"));
  r["turm"] = std::move(oben);
  r["lager"] = std::move(lager);
  return r;
}

// The mean of a table column: sum over the towers whose value is not 0, divided by their
// number and rounded down. The sum is kept wider than the values, so towers at the
// edge of the 64-bit range give their true mean instead of a wrapped one.
struct Mittel {
  __int128 summe = 0;
  std::int64_t anzahl = 0;
  void dazu(const Json& w) {
    // A value of 0 stands for "not given": it raises neither sum nor count. The values 0, 10 and
    // 15 give 25 / 2, so 12 and not 8.
    if (const auto x = ganzzahl::oder<std::int64_t>(w, 0)) summe += x, ++anzahl;
  }
  std::int64_t wert() const {
    if (!anzahl) return 0;
    __int128 q = summe / anzahl;
    // Integer division cuts toward zero, so a negative sum with a remainder needs one step down:
    // -5 over 2 values gives -2, then -3.
    if (summe % anzahl != 0 && summe < 0) --q;
    return static_cast<std::int64_t>(q);
  }
};

// A day as the table shows it: a whole number, or the key's text cut to the column;
// whatever else a damaged file holds there is shown as "?".
std::string tag_anzeige(const Json& tag) {
  if (tag.is_string()) {
    const std::string& s = tag.get_ref<const std::string&>();
    // Nine characters plus three dots make exactly 12, so a shortened key is never longer than the
    // longest one shown whole.
    return helfer::zeichenzahl(s) > 12 ? helfer::vorne(s, 9) + "..." : s;
  }
  // The type is checked besides the value, so a day stored as 3.0 is shown as "?" and not as 3.
  if (const auto n = ganzzahl::aus<std::int64_t>(tag); n && tag.is_number_integer()) return std::to_string(*n);
  return "?";
}

// The table's first line: the stored message and the number of unreadable codes, each
// only when the file holds it in a readable form.
std::string ueberschrift(const Json& daten) {
  const Json& meldung = feld(daten, "meldung");
  std::string zeile = meldung.is_string() ? helfer::vorne(meldung.get<std::string>(), 120) : "Bot-Tuerme";
  if (const auto n = ganzzahl::aus<std::int64_t>(feld(daten, "unlesbar")); n && *n >= 0)
    zeile += fmt::format(" ({} unlesbar)", *n);
  return zeile;
}

// Carries "tage" as an empty list like a real result, so a caller can walk the days without
// looking at "ok" first.
Json nicht_gefunden() {
  Json j = Json::object();
  j["ok"] = false;
  j["meldung"] = "build_codes.json nicht gefunden";
  j["tage"] = Json::array();
  return j;
}

}  // namespace

fs::path ziel() { return pfade::daten_dir() / DATEINAME; }

// The first candidate that is a regular file wins. A folder without a local path is skipped, and
// the error_code overload keeps a failing file query from throwing, so the search goes on with the
// next folder.
std::optional<fs::path> quelle_finden() {
  std::vector<std::string> ordner;
  if (const auto steam = savefile::_steam_pfad()) ordner.push_back(*steam);
  for (const char* p : PROGRAMMORDNER) ordner.emplace_back(p);
  for (const auto& o : ordner) {
    const auto lokal = platform::lokaler_pfad(o);
    if (!lokal) continue;
    const fs::path kandidat = spielfakten::ordner_in(*lokal) / QUELLNAME;
    std::error_code ec;
    if (fs::is_regular_file(kandidat, ec)) return kandidat;
  }
  return std::nullopt;
}

Json einlesen() {
  const auto quelle = quelle_finden();
  return quelle ? einlesen(*quelle) : nicht_gefunden();
}

Json einlesen(const fs::path& quelle) {
  const auto text = speicher::lesen(quelle);
  // Checked before the missing text, so a specific reason from quelldatei wins over the general
  // "nicht lesbar".
  if (auto grund = quelldatei::unzugaenglich(quelle)) throw std::runtime_error(quelldatei::benennen(quelle, *grund));
  if (!text) throw std::runtime_error(fmt::format("{} nicht lesbar", quelle.string()));
  const auto inhalt = json_io::parsen(*text);
  if (!inhalt) throw std::runtime_error(fmt::format("{} ist kein gueltiges JSON", quelle.string()));

  // The pointers refer into inhalt, which must stay alive and unchanged until the loop over the
  // days is done.
  std::vector<std::pair<std::string, const Json*>> tage;
  if (inhalt->is_object())
    for (const auto& [k, v] : inhalt->items()) tage.emplace_back(k, &v);
  // Sort rank of a day key: its number, or 999 for text and for digits beyond 64 bits. Keys of
  // equal rank keep their order, so text keys land after day 998 but before day 1000.
  const auto rang = [](const std::string& k) -> std::int64_t {
    std::int64_t n = 999;
    if (nur_ziffern(k) && std::from_chars(k.data(), k.data() + k.size(), n).ec != std::errc()) n = 999;
    return nur_ziffern(k) ? n : 999;
  };
  std::stable_sort(tage.begin(), tage.end(), [&](const auto& a, const auto& b) { return rang(a.first) < rang(b.first); });

  Json liste = Json::array();
  std::int64_t gesamt = 0, unlesbar = 0;
  for (const auto& [schluessel, codes] : tage) {
    Json tuerme = Json::array();
    if (codes->is_array())
      for (const auto& code : *codes) {
        // Caught per code, so one damaged code costs only itself. A code that decodes to a tower
        // without parts is dropped without counting as unreadable.
        try {
          if (!code.is_string()) throw std::runtime_error("kein Text");
          if (auto t = turm(savefile::dekodiere_match(code.get_ref<const std::string&>()))) tuerme.push_back(std::move(*t));
        } catch (const std::exception&) {
          ++unlesbar;
        }
      }
    // A day without a usable tower is left out of the list, but its unreadable codes stay in the
    // total.
    if (tuerme.empty()) continue;
    Json tag = Json::object();
    std::int64_t n = 0;
    // "7" is stored as the number 7; a text key, or digits too large for 64 bits, is stored as
    // text.
    const bool zahlig = nur_ziffern(schluessel) &&
                        std::from_chars(schluessel.data(), schluessel.data() + schluessel.size(), n).ec == std::errc();
    tag["tag"] = zahlig ? Json(n) : Json(schluessel);
    tag["anzahl"] = tuerme.size();
    // The sizes are taken before the move below, which leaves tuerme without its content.
    gesamt += static_cast<std::int64_t>(tuerme.size());
    tag["tuerme"] = std::move(tuerme);
    liste.push_back(std::move(tag));
  }
  Json d = Json::object();
  d["ok"] = true;
  d["quelle"] = quelle.string();
  // Read before liste is moved into the record, since the message further down still needs the
  // count.
  const std::size_t tage_zahl = liste.size();
  d["tage"] = std::move(liste);
  d["gesamt"] = gesamt;
  d["unlesbar"] = unlesbar;
  d["meldung"] = fmt::format("{} Bot-Tuerme ueber {} Spieltage", gesamt, tage_zahl);
  return d;
}

fs::path speichern(const Json& daten) {
  const fs::path pfad = ziel();
  if (auto ok = speicher::json_schreiben(pfad, daten, 1, speicher::GETEILTER_SPEICHER); !ok)
    throw std::runtime_error(ok.error());
  return pfad;
}

Json laden() {
  const fs::path pfad = ziel();
  const auto unbrauchbar = [&](const std::string& grund) {
    Json j = Json::object();
    j["ok"] = false;
    j["tage"] = Json::array();
    j["meldung"] = fmt::format("{} {}", pfad.filename().string(), grund);
    return j;
  };
  const auto text = speicher::lesen_mit_fehler(pfad);
  if (!text) return unbrauchbar(quelldatei::nicht_lesbar(text.error()));
  // A number beyond a double (a rating of 1e400) is one missing value, not a reason to lose every tower.
  auto d = json_schnell::parsen_nachsichtig(json_io::utf8_bereinigt(*text));
  if (!d) return unbrauchbar("ist kein gueltiges JSON");
  // Only the outer shape is checked here. The days and towers inside may still have wrong types,
  // so the readers test each field themselves.
  if (!d->wert.is_object() || !feld(d->wert, "tage").is_array()) return unbrauchbar("hat keine Liste \"tage\"");
  return std::move(d->wert);
}

std::vector<SpieltagReferenz> spieltage() {
  try {
    Json daten = laden();
    const Json& tage = feld(daten, "tage");
    // Covers both an unusable store and one with an empty day list; in either case the game file
    // is read and the store replaced.
    if (!tage.is_array() || tage.empty()) {
      Json neu = einlesen();
      if (!json_io::wahr(feld(neu, "ok"))) return {};
      speichern(neu);
      daten = std::move(neu);
    }
    return referenzen(daten);
  } catch (...) {
    // einlesen and speichern report failure by throwing; here each such failure ends as an empty
    // list.
    return {};
  }
}

std::vector<SpieltagReferenz> referenzen(const std::optional<Json>& daten) {
  const Json d = daten ? *daten : laden();
  std::map<std::string, std::string> packs;
  (void)pfade::datei(itemliste::DATEINAME);  // the shipped list when the data folder has none
  for (const auto& e : savefile::itemindex()->eintraege()) packs[e.slug] = e.pack;

  std::vector<SpieltagReferenz> aus;
  const Json& tage = feld(d, "tage");
  if (!tage.is_array()) return aus;
  for (const auto& tag : tage) {
    const Json& tuerme = feld(tag, "tuerme");
    // Skipping empty days also guarantees that r.tuerme is at least 1 where it is the divisor
    // below.
    if (!tuerme.is_array() || tuerme.empty()) continue;
    SpieltagReferenz r;
    r.tag = feld(tag, "tag");
    std::map<std::string, int> halter;
    std::vector<std::pair<std::string, int>> pakete;
    std::set<std::string> bots;
    int teile = 0;
    for (const auto& t : tuerme) {
      // Counted before the part list is checked, so a tower without a readable list still lowers
      // the averages and shares.
      ++r.tuerme;
      if (const Json& name = feld(t, "name"); name.is_string()) bots.insert(name.get<std::string>());
      const Json& oben = feld(t, "turm");
      if (!oben.is_array()) continue;
      teile += static_cast<int>(oben.size());
      if (oben.size() >= 6) ++r.vollstaendig;
      // A set, so an item counts once per tower however often it is placed. Packs count per part:
      // two copies of one item in a tower add 2 to its pack but 1 to its holders.
      std::set<std::string> slugs;
      for (const auto& p : oben) {
        const Json& slug = feld(p, "slug");
        if (!slug.is_string()) continue;
        slugs.insert(slug.get<std::string>());
        const auto it = packs.find(slug.get<std::string>());
        if (it == packs.end()) continue;
        for (const auto& pack : itemliste::packs_teilen(it->second)) {
          auto pos = std::find_if(pakete.begin(), pakete.end(), [&](const auto& x) { return x.first == pack; });
          if (pos == pakete.end()) pakete.emplace_back(pack, 1);
          else ++pos->second;
        }
      }
      for (const auto& s : slugs) ++halter[s];
    }
    // Parts per tower to one decimal: 17 parts in 3 towers give 5.7.
    r.plaetze_schnitt = pywerte::runden(static_cast<double>(teile) / r.tuerme, 1);
    r.bots.assign(bots.begin(), bots.end());
    std::stable_sort(pakete.begin(), pakete.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    r.pakete = std::move(pakete);
    std::vector<ItemAnteil> rangliste;
    // The share is holders over towers, so 2 of 3 gives 0.667. The map yields slugs
    // alphabetically, and the stable sort below keeps that order for equal counts.
    for (const auto& [slug, n] : halter)
      rangliste.push_back({slug, n, pywerte::runden(static_cast<double>(n) / r.tuerme, 3)});
    std::stable_sort(rangliste.begin(), rangliste.end(), [](const auto& a, const auto& b) { return a.anzahl > b.anzahl; });
    // Splitting the sorted list keeps the ranking in both halves: items held by at least MEHRFACH
    // towers, and those held by a single one.
    for (auto& i : rangliste) (i.anzahl >= MEHRFACH ? r.mehrfach : r.einmal).push_back(std::move(i));
    r.verschieden = static_cast<int>(halter.size());
    aus.push_back(std::move(r));
  }
  return aus;
}

void auswertung(const Json& daten) {
  std::cout << ueberschrift(daten) << "\n";
  // The item list the decoder already holds, shared: neither read nor copied once more per table.
  const build_identity::BuildIdentity identitaet(savefile::itemindex(), std::nullopt);
  std::map<std::string, std::pair<int, std::string>> vorkommen;  // slug -> count, first day
  std::vector<std::string> reihenfolge;
  for (const auto& tag : feld(daten, "tage")) {
    const Json& tuerme = feld(tag, "tuerme");
    const std::string tag_text = tag_anzeige(feld(tag, "tag"));
    Mittel wertung, rang;
    std::map<std::string, int> archetypen;
    std::vector<std::string> archetyp_reihe;
    for (const auto& t : tuerme) {
      wertung.dazu(feld(t, "wertung"));
      rang.dazu(feld(t, "rang"));
      std::vector<std::string> slugs;
      for (const auto& p : feld(t, "turm")) {
        const std::string s = json_io::feldtext(p, "slug");
        slugs.push_back(s);
        // Parts without a slug are counted under their object text, so they still appear in the
        // item ranking.
        const std::string schluessel = s.empty() ? json_io::py_text(feld(p, "objekt")) : s;
        // try_emplace leaves an existing entry alone, so the day stored is the first one in list
        // order on which the item appears.
        auto [it, neu] = vorkommen.try_emplace(schluessel, 0, tag_text);
        if (neu) reihenfolge.push_back(schluessel);
        ++it->second.first;
      }
      const std::string a = identitaet.classify(slugs).archetype;
      // Mixed towers are left out of the archetype ranking only; they still count in the tower
      // number and the means.
      if (a == "Gemischt") continue;
      if (!archetypen.contains(a)) archetyp_reihe.push_back(a);
      ++archetypen[a];
    }
    // archetyp_reihe holds first-seen order, which the stable sort keeps for ties; the map alone
    // would order them by name.
    std::stable_sort(archetyp_reihe.begin(), archetyp_reihe.end(),
                     [&](const auto& x, const auto& y) { return archetypen[x] > archetypen[y]; });
    std::string spitze;
    for (std::size_t i = 0; i < std::min<std::size_t>(3, archetyp_reihe.size()); ++i)
      spitze += fmt::format("{}{} {}", i ? ", " : "", archetyp_reihe[i], archetypen[archetyp_reihe[i]]);
    std::cout << fmt::format("  Tag {:>3}  {:>3} Tuerme  Wertung {:>5}  Rang {:>5}  {}\n", tag_text,
                             tuerme.is_array() ? tuerme.size() : 0, wertung.wert(), rang.wert(), spitze);
  }
  std::cout << fmt::format("{} verschiedene Items in Bot-Tuermen\n", vorkommen.size());
  std::stable_sort(reihenfolge.begin(), reihenfolge.end(),
                   [&](const auto& x, const auto& y) { return vorkommen[x].first > vorkommen[y].first; });
  for (std::size_t i = 0; i < std::min<std::size_t>(12, reihenfolge.size()); ++i) {
    const auto& slug = reihenfolge[i];
    // The lookup finds nothing for keys that are object texts or unknown slugs; the key itself is
    // then printed, cut to the column width.
    const auto* e = identitaet.by_slug(slug);
    const std::string name = helfer::vorne(e && !e->name_de.empty() ? e->name_de : slug, 25);
    std::cout << fmt::format("  {:<25} {:>4}x  ab Tag {}\n", name, vorkommen[slug].first, vorkommen[slug].second);
  }
}

}  // namespace qv::bot_builds
