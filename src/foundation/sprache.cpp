/*
 * Looks up translated texts by key, fills their placeholders and switches the active language
 * while the program runs. A call to t finds the entry through an atomically published index, picks
 * the active language's version, falls back to German or to a replacement text, and then inserts
 * the values. Lookups take the module's lock only to count a gap, while listeners, counters and
 * the chosen settings store are guarded by it. A language switch changes one atomic position in
 * the language list and then calls the listeners outside the lock. The second half is a self-check
 * that runs these functions against the real catalog.
 */
#include "foundation/sprache.hpp"

#include "foundation/app_config.hpp"

#include <cxxabi.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <typeinfo>
#include <unordered_map>

#include <fmt/format.h>

#include "foundation/helfer.hpp"
#include "foundation/katalog.hpp"
#include "foundation/katalog_pruefung.hpp"
#include "foundation/pruefrahmen.hpp"

namespace qv::sprache {

namespace {

using Zaehler = std::map<std::string, long long>;

// Module-wide state. Never destroyed: worker threads may still look texts up
// while the process ends.
struct Zustand {
  // Guards the fields below. The active language is also written under it, although readers load
  // that value without it.
  std::recursive_mutex sperre;
  // Kept in registration order. The shared handles keep the callbacks alive until they are
  // removed.
  std::vector<Hoerer> hoerer;
  // Counts calls per key for keys not in the catalog, entries without a usable text and patterns
  // that cannot be split.
  Zaehler fehlend;
  // Counts calls per "key:code", so a gap in one language is reported separately from a gap in
  // another.
  Zaehler rueckfaelle;
  std::optional<Ablage> ablage;       // another store than the process's settings, when handed in
};
Zustand& zustand() {
  static Zustand& z = *new Zustand;
  return z;
}

// Index of the active language in sprachen(); read by `t` without the lock,
// so it changes as one indivisible value.
std::atomic<std::size_t> aktiv{0};

using Index = std::unordered_map<std::string_view, const Eintrag*>;

// Every index built, owned by the process and never freed: a lookup on another thread
// may still read the one a test replaced.
const Index* index_bauen(std::span<const Eintrag> eintraege) {
  struct Gebaut {
    std::mutex sperre;
    // Held through unique_ptr so that an index keeps its address when the vector grows; lookups
    // hold raw pointers to it.
    std::vector<std::unique_ptr<const Index>> alle;
  };
  static Gebaut& g = *new Gebaut;
  auto m = std::make_unique<Index>();
  // The index stores views and pointers into the table, so the table must outlive it. With a
  // duplicate key the first entry wins, because emplace leaves an existing one alone.
  for (const auto& e : eintraege) m->emplace(e.schluessel, &e);
  // The map is built before locking; only the append to the shared list needs the lock.
  std::lock_guard lock(g.sperre);
  return g.alle.emplace_back(std::move(m)).get();
}

// The program's own table is indexed once, however often a test hands it back.
const Index* eigener_index() {
  static const Index* const eigener = index_bauen(katalog());
  return eigener;
}

// Read without the lock; a test's own table replaces it as one indivisible value.
std::atomic<const Index*> g_index{nullptr};

// Returns the entry for a key, or null when the table lacks it. The first lookup installs the
// program's own index if no table has been set yet.
const Eintrag* finden(std::string_view schluessel) {
  const Index* index = g_index.load(std::memory_order_acquire);
  if (!index) {
    const Index* keiner = nullptr;
    // Swaps only while the pointer is still null. If another thread set a table in the meantime,
    // that one stays, and the reload below picks it up.
    g_index.compare_exchange_strong(keiner, eigener_index(), std::memory_order_acq_rel);
    index = g_index.load(std::memory_order_acquire);
  }
  const auto it = index->find(schluessel);
  return it == index->end() ? nullptr : it->second;
}

// Gives an empty view both for a missing version and for an empty text, so callers treat the two
// alike.
std::string_view fassung(const Eintrag& e, std::string_view code) {
  for (const auto& f : e.fassungen)
    if (f.code == code) return f.text;
  return {};
}

// Counts a gap; its message goes to the error stream only the first time,
// written after the lock is released.
void protokolliere(Zaehler Zustand::*zaehler, const std::string& eintrag, const std::string& meldung) {
  long long vorher = 0;
  {
    std::lock_guard lock(zustand().sperre);
    // A new key starts at 0 and the old count is returned: the first call yields 0 and prints, the
    // second yields 1 and stays silent.
    vorher = (zustand().*zaehler)[eintrag]++;
  }
  // The line is joined before output so that it goes out in one insertion instead of pieces that
  // other threads could interleave.
  if (vorher == 0) std::cerr << (meldung + "\n") << std::flush;
}

// Splits the pattern into literal pieces and placeholders and joins them again with the values.
// With only treffer = 3, "{treffer} von {gesamt}" becomes "3 von {gesamt}". A pattern that cannot
// be split is counted as a gap and returned as it stands.
std::string fuellen(std::string_view schluessel, std::string_view text, const Werte& werte) {
  const auto stuecke = zerlegen(text);
  if (!stuecke) {
    protokolliere(&Zustand::fehlend, std::string(schluessel),
                  fmt::format("[sprache] Muster zu '{}' ist unbrauchbar ({})", schluessel, stuecke.error()));
    return std::string(text);
  }
  std::string aus;
  aus.reserve(text.size() + 16);
  for (const auto& s : *stuecke) {
    if (!s.platzhalter) {
      aus += s.text;
      continue;
    }
    // A linear search by name; if a name is given twice, the first value counts.
    const auto wert = std::find_if(werte.begin(), werte.end(), [&](const auto& w) { return w.first == s.text; });
    if (wert == werte.end()) {
      aus += '{';
      aus += s.text;
      aus += '}';
    } else {
      // The value is appended after splitting, so braces inside it are not taken for placeholders.
      aus += wert->second.text();
    }
  }
  return aus;
}

// Shared path of both t overloads. It tries the active language, then German, then the
// replacement, which is the caller's default or else the key itself. The replacement is returned
// without filling in values.
std::string nachschlagen(std::string_view schluessel, std::optional<std::string_view> vorgabe, const Werte& werte) {
  const auto ersatz = [&] { return std::string(vorgabe ? *vorgabe : schluessel); };
  const Eintrag* eintrag = finden(schluessel);
  if (!eintrag) {
    protokolliere(&Zustand::fehlend, std::string(schluessel),
                  fmt::format("[sprache] Schluessel fehlt im Katalog: '{}'", schluessel));
    return ersatz();
  }
  // The active position is read once, so the text and the code in a fallback message belong
  // together even if another thread switches meanwhile.
  const std::string_view code = sprachen()[aktiv.load()].code;
  std::string_view text = fassung(*eintrag, code);
  if (text.empty()) {
    text = fassung(*eintrag, VORGABE);
    if (text.empty()) {
      protokolliere(&Zustand::fehlend, std::string(schluessel),
                    fmt::format("[sprache] '{}' hat in keiner Sprache einen Text", schluessel));
      return ersatz();
    }
    protokolliere(&Zustand::rueckfaelle, fmt::format("{}:{}", schluessel, code),
                  fmt::format("[sprache] '{}' fehlt auf '{}' - 'de' wird gezeigt", schluessel, code));
  }
  // Without values the text skips the splitting, so its placeholders stay visible and an unusable
  // pattern is not reported on this path.
  if (werte.empty()) return std::string(text);
  return fuellen(schluessel, text, werte);
}

// Reduces a language value to its bare lowercase code: " EN_us " is trimmed to "EN_us", cut at the
// underscore and returned as "en". Only ASCII letters are lowercased, independent of the locale.
std::string normalisiert(std::string_view wert) {
  constexpr std::string_view leer = " \t\n\r\f\v";
  const auto anfang = wert.find_first_not_of(leer);
  // Blank input must leave here, since substr with npos as its start would throw.
  if (anfang == std::string_view::npos) return {};
  wert = wert.substr(anfang, wert.find_last_not_of(leer) - anfang + 1);
  std::string code;
  for (char c : wert) {
    if (c == '-' || c == '_') break;
    code += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return code;
}

// Turns a caught exception into "type: message" for the error stream. The pointer must not be
// null, because rethrowing a null exception_ptr is undefined.
std::string fehlertext(std::exception_ptr fehler) {
  try {
    std::rethrow_exception(fehler);
  } catch (const std::exception& e) {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
    // Copies the name before the buffer is freed; if demangling fails, the raw type name is used.
    // The buffer comes from malloc, hence free, which also accepts null.
    std::string art = status == 0 && name ? name : typeid(e).name();
    std::free(name);
    return art + ": " + e.what();
  } catch (...) {
    return "unbekannte Ausnahme";
  }
}

// The settings store of the process, unless another store was handed in.
Ablage konfig_ablage() { return ablage_in(app_config::konfiguration()); }

// An explicit argument wins over the store set by ablage_setzen, and that one over the process's
// settings. The result is a copy, so callers run its functions after the lock is released.
Ablage gewaehlte_ablage(const Ablage* ablage) {
  if (ablage) return *ablage;
  std::lock_guard lock(zustand().sperre);
  return zustand().ablage ? *zustand().ablage : konfig_ablage();
}

}  // namespace

// Replaces the table that lookups use. The entries are referenced, not copied, and must stay alive
// as long as a lookup may use them.
void katalog_vorgeben(std::span<const Eintrag> eintraege) {
  const auto eigene = katalog();
  // Same address and same length mean the program's own table, whose cached index is reused
  // instead of building another one.
  const bool ist_eigene = eintraege.data() == eigene.data() && eintraege.size() == eigene.size();
  // The release store pairs with the acquire load in finden, so a thread that sees the new pointer
  // also sees the finished map.
  g_index.store(ist_eigene ? eigener_index() : index_bauen(eintraege), std::memory_order_release);
}

// The active language is stored as a position in this list. That position starts at 0, so "de" has
// to stay first for the start language to match VORGABE.
const std::vector<Sprache>& sprachen() {
  static const std::vector<Sprache> liste{{"de", "Deutsch"}, {"en", "English"}};
  return liste;
}

// Two passes put the default first and keep the order of the rest, wherever the default stands in
// sprachen().
std::vector<Sprache> verfuegbare_sprachen() {
  std::vector<Sprache> liste;
  for (const auto& s : sprachen())
    if (s.code == VORGABE) liste.push_back(s);
  for (const auto& s : sprachen())
    if (s.code != VORGABE) liste.push_back(s);
  return liste;
}

std::string t(std::string_view schluessel, Werte werte) { return nachschlagen(schluessel, std::nullopt, werte); }

std::string t(std::string_view schluessel, Vorgabe vorgabe, Werte werte) {
  return nachschlagen(schluessel, vorgabe.text, werte);
}

bool hat(std::string_view schluessel) { return finden(schluessel) != nullptr; }

// emplace keeps the first version of a repeated code, the same one fassung would choose.
std::map<std::string, std::string> texte(std::string_view schluessel) {
  std::map<std::string, std::string> tabelle;
  if (const Eintrag* e = finden(schluessel))
    for (const auto& f : e->fassungen) tabelle.emplace(f.code, f.text);
  return tabelle;
}

std::string aktuelle_sprache() { return std::string(sprachen()[aktiv.load()].code); }

// Unlike normalisiert, this keeps the region part: "en_US" becomes "en_us" and does not match
// "en". Blank input gives an empty code, which matches no offered language.
bool ist_sprache(std::string_view wert) {
  constexpr std::string_view leer = " \t\n\r\f\v";
  const auto anfang = wert.find_first_not_of(leer);
  std::string code;
  if (anfang != std::string_view::npos)
    for (char c : wert.substr(anfang, wert.find_last_not_of(leer) - anfang + 1))
      code += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return code == aktuelle_sprache();
}

// Finds the position of the normalised code, or that of VORGABE when nothing matches. "kl" leaves
// neu at 0, the comparison fails, and the second search settles on "de".
std::string sprache_setzen(std::string_view wert) {
  const std::string gewuenscht = normalisiert(wert);
  std::size_t neu = 0;
  for (std::size_t i = 0; i < sprachen().size(); ++i)
    if (sprachen()[i].code == gewuenscht) neu = i;
  if (sprachen()[neu].code != gewuenscht)
    for (std::size_t i = 0; i < sprachen().size(); ++i)
      if (sprachen()[i].code == VORGABE) neu = i;

  std::vector<Hoerer> zu_rufen;
  {
    std::lock_guard lock(zustand().sperre);
    // Check and store share one lock, so two threads asking for the same language cannot both
    // count as a change and notify twice.
    if (aktiv.load() == neu) return aktuelle_sprache();
    aktiv.store(neu);
    // Iterating over a copy lets a listener register or remove listeners during the round. One
    // removed in mid-round is still called this time, and the copied handle keeps it alive.
    zu_rufen = zustand().hoerer;
  }
  const std::string code(sprachen()[neu].code);
  for (const auto& hoerer : zu_rufen) {
    // An exception from one listener is reported and the rest still run. An empty std::function
    // ends up here too, because calling it throws.
    try {
      (*hoerer)(code);
    } catch (...) {
      std::cerr << ("[sprache] Rueckruf scheiterte: " + fehlertext(std::current_exception()) + "\n") << std::flush;
    }
  }
  return code;
}

// A null handle is returned without being stored, so the notification loop can dereference each
// handle. Handles compare by address, not by what the callback does.
Hoerer beim_wechsel(Hoerer hoerer) {
  if (!hoerer) return hoerer;
  std::lock_guard lock(zustand().sperre);
  auto& liste = zustand().hoerer;
  if (std::find(liste.begin(), liste.end(), hoerer) == liste.end()) liste.push_back(hoerer);
  return hoerer;
}

// Each call creates a new handle, so registering the same callable twice makes it run twice per
// switch. Keep the returned handle, as it is needed for removal.
Hoerer beim_wechsel(std::function<void(const std::string& code)> rueckruf) {
  return beim_wechsel(std::make_shared<const std::function<void(const std::string&)>>(std::move(rueckruf)));
}

void nicht_mehr_beim_wechsel(const Hoerer& hoerer) {
  std::lock_guard lock(zustand().sperre);
  std::erase(zustand().hoerer, hoerer);
}

// Both functions capture the settings store by reference, so it must outlive the returned Ablage
// and its copies.
Ablage ablage_in(app_config::Konfiguration& konfig) {
  return Ablage{[&konfig] { return konfig.lesen(app_config::schluessel::ANWENDUNG_SPRACHE); },
                [&konfig](const std::string& code) {
                  return konfig.schreiben(app_config::schluessel::ANWENDUNG_SPRACHE, code);
                }};
}

void ablage_setzen(Ablage ablage) {
  std::lock_guard lock(zustand().sperre);
  // One function is enough to count as a store. With lesen missing, reading keeps the active
  // language; with schreiben missing, writing returns false.
  if (ablage.lesen || ablage.schreiben) zustand().ablage = std::move(ablage);
  else zustand().ablage.reset();
}

std::string aus_konfiguration(const Ablage* ablage) {
  try {
    const Ablage gewaehlt = gewaehlte_ablage(ablage);
    if (!gewaehlt.lesen) return aktuelle_sprache();
    // A store that holds no code switches to German; only a missing lesen or an exception leaves
    // the active language as it is.
    return sprache_setzen(gewaehlt.lesen().value_or(std::string(VORGABE)));
  } catch (...) {
    return aktuelle_sprache();
  }
}

bool in_konfiguration_schreiben(std::optional<std::string_view> code, const Ablage* ablage) {
  try {
    const Ablage gewaehlt = gewaehlte_ablage(ablage);
    if (!gewaehlt.schreiben) return false;
    // Only an absent code means the active language; an empty one is passed on as an empty string.
    const std::string wert = code ? std::string(*code) : aktuelle_sprache();
    return gewaehlt.schreiben(wert);
  } catch (...) {
    return false;
  }
}

// Returns a copy made under the lock, so the caller can read it while other threads go on
// counting.
std::map<std::string, long long> fehlende_schluessel() {
  std::lock_guard lock(zustand().sperre);
  return zustand().fehlend;
}

std::map<std::string, long long> zurueckfaelle() {
  std::lock_guard lock(zustand().sperre);
  return zustand().rueckfaelle;
}

void luecken_zuruecksetzen() {
  std::lock_guard lock(zustand().sperre);
  zustand().fehlend.clear();
  zustand().rueckfaelle.clear();
}

}  // namespace qv::sprache

namespace qv::sprache {

namespace {

using Pruefer = pruefrahmen::Pruefung;

void gruppe(Pruefer& p, std::string_view titel) { p.aus() << "\n" << titel << "\n"; }

// Joins at most hoechstens parts to keep messages short: "a", "b", "c" with a limit of 2 gives "a,
// b".
std::string verbunden(const std::vector<std::string>& teile, std::size_t hoechstens, std::string_view trenner = ", ") {
  std::string aus;
  for (std::size_t i = 0; i < teile.size() && i < hoechstens; ++i) aus += (i ? std::string(trenner) : "") + teile[i];
  return aus;
}

// Expects German to be active on entry and restores it at the end, because the later groups
// compare German texts.
void sprachen_pruefen(Pruefer& p) {
  gruppe(p, "Sprachen und Umschalten:");
  p.pruefe(aktuelle_sprache() == "de", "Vorgabe ist Deutsch", aktuelle_sprache());
  const auto liste = verfuegbare_sprachen();
  std::vector<std::string> paare;
  for (const auto& s : liste) paare.push_back(fmt::format("('{}', '{}')", s.code, s.name));
  p.pruefe(!liste.empty() && liste[0].code == "de" && liste[0].name == "Deutsch",
           "verfuegbare_sprachen nennt Deutsch zuerst", "[" + verbunden(paare, paare.size()) + "]");

  std::vector<std::string> gehoert;
  // The callback writes into a local vector by reference, so it has to be removed before this
  // function returns.
  const auto hoerer = beim_wechsel([&gehoert](const std::string& code) { gehoert.push_back(code); });
  p.pruefe(sprache_setzen("en") == "en", "sprache_setzen('en') liefert 'en'");
  p.pruefe(gehoert == std::vector<std::string>{"en"}, "Rueckruf hat gefeuert", "[" + verbunden(gehoert, 99) + "]");
  const bool wieder_en = sprache_setzen("en") == "en";
  p.pruefe(wieder_en && gehoert.size() == 1, "Erneutes Setzen derselben Sprache feuert nicht");
  const bool vorgabe = sprache_setzen("kl") == "de";
  p.pruefe(vorgabe, "Unbekannter Code fällt auf die Vorgabe", aktuelle_sprache());
  p.pruefe(sprache_setzen("en_US") == "en", "'en_US' wird verstanden");
  nicht_mehr_beim_wechsel(hoerer);
  sprache_setzen("de");
}

// Looks each case up in both languages through a real switch, then compares the filled texts with
// fixed expectations.
void texte_pruefen(Pruefer& p) {
  gruppe(p, "Texte in beiden Sprachen:");
  struct Fall {
    std::string_view schluessel;
    std::vector<Paar> werte;
    std::string_view de, en;
  };
  const Fall faelle[] = {
      {"ergebnis.sieg", {}, "Sieg", "Victory"},
      {"bewertung.auslassen", {}, "Auslassen", "Skip"},
      {"zahlen.von", {{"treffer", 3}, {"gesamt", 5}}, "3 von 5", "3 of 5"},
      {"videzar.turm_belegt", {{"belegt", 5}, {"gesamt", 6}}, "5/6 belegt", "5/6 filled"},
      {"videzar.vorschlag", {{"build", "Silver Moon"}}, "Vorschlag: Silver Moon", "Suggestion: Silver Moon"},
      {"tabelle.leer", {}, "Keine Einträge.", "No entries."},
  };
  for (const auto& f : faelle) {
    const auto nachsehen = [&f](std::string_view code) {
      sprache_setzen(code);
      // The values are a list built at run time, so they go in as a span, which Werte copies.
      return t(f.schluessel, std::span<const Paar>(f.werte));
    };
    const std::string de = nachsehen("de");
    const std::string en = nachsehen("en");
    p.pruefe(de == f.de && en == f.en, f.schluessel, fmt::format("de='{}' en='{}'", de, en));
  }
  sprache_setzen("de");
}

void festigkeit_pruefen(Pruefer& p) {
  gruppe(p, "Fehlerfestigkeit:");
  // Empties the counters first, so that the missing key below starts from zero whatever ran
  // before.
  luecken_zuruecksetzen();
  std::string ergebnis;
  bool geworfen = false;
  try {
    ergebnis = t("gibt.es.nicht");
  } catch (...) {
    geworfen = true;
    ergebnis = fehlertext(std::current_exception());
  }
  p.pruefe(!geworfen && ergebnis == "gibt.es.nicht", "Fehlender Schluessel wirft nicht, zeigt den Schluessel", ergebnis);
  const auto vorher = fehlende_schluessel();
  p.pruefe(vorher.contains("gibt.es.nicht"), "Fehlender Schluessel wurde protokolliert");
  t("gibt.es.nicht");
  const auto nachher = fehlende_schluessel();
  // Both maps are snapshots: the first holds 1 for the key, the second 2 after one more lookup.
  p.pruefe(vorher.contains("gibt.es.nicht") && nachher.at("gibt.es.nicht") == vorher.at("gibt.es.nicht") + 1,
           "Zweiter Zugriff zaehlt weiter, meldet aber nicht erneut");
  p.pruefe(t("gibt.es.auch.nicht", Vorgabe("Ersatztext")) == "Ersatztext", "Eigene Vorgabe gewinnt bei fehlendem Schluessel");
  const std::string halb = t("zahlen.von", {{"treffer", 3}});
  p.pruefe(halb == "3 von {gesamt}", "Fehlender Platzhalter bleibt stehen statt zu werfen", halb);
  p.pruefe(t("ergebnis.sieg", {{"unbenutzt", 1}}) == "Sieg", "Ueberzaehlige Werte stoeren nicht");
  // Removes the invented keys from the counters so they do not show up as real gaps later.
  luecken_zuruecksetzen();
}

// Collects offending keys per rule in one pass over the catalog and reports afterwards, so one run
// shows violations of all the rules.
void katalog_pruefen(Pruefer& p) {
  gruppe(p, "Katalog:");
  std::vector<std::string> schema, halb, fremd, ungleich, vertrag_bruch, vertrag_fehlt;
  std::set<std::string_view> codes;
  for (const auto& s : sprachen()) codes.insert(s.code);
  for (const auto& e : katalog()) {
    const std::string schluessel(e.schluessel);
    if (!ist_schluessel(e.schluessel)) schema.push_back(schluessel);
    for (const auto code : codes) {
      const auto text = fassung(e, code);
      if (helfer::getrimmt(text).empty()) {
        halb.push_back(schluessel);
        // Stops at the first blank version, so a key lacking both texts is listed once.
        break;
      }
    }
    std::vector<std::string> fremde_codes;
    for (const auto& f : e.fassungen)
      if (!codes.contains(f.code)) fremde_codes.emplace_back(f.code);
    if (!fremde_codes.empty()) fremd.push_back(schluessel + " (" + verbunden(fremde_codes, 99) + ")");
    const auto vertrag = platzhalter_vertrag().find(e.schluessel);
    if (vertrag == platzhalter_vertrag().end()) {
      // Keys without a contract must use the same placeholder names in both versions.
      if (platzhalter_namen(e.fassungen[0].text) != platzhalter_namen(e.fassungen[1].text)) ungleich.push_back(schluessel);
    } else {
      // Keys with a contract may differ between languages, but only within the allowed names. A
      // name that is left out is not counted as a breach.
      std::vector<std::string> extra;
      for (const auto& f : e.fassungen)
        for (const auto& name : platzhalter_namen(f.text))
          if (!vertrag->second.contains(name)) extra.push_back(name);
      if (!extra.empty()) vertrag_bruch.push_back(schluessel + " (" + verbunden(extra, 99) + ")");
    }
  }
  // The reverse direction: a contract for a key the catalog no longer holds is reported as well.
  for (const auto& [schluessel, namen] : platzhalter_vertrag())
    if (!hat(schluessel)) vertrag_fehlt.emplace_back(schluessel);
  std::sort(halb.begin(), halb.end());
  p.pruefe(schema.empty(), "Alle Schluessel folgen dem Schema ort.sache", verbunden(schema, 5));
  p.pruefe(halb.empty(), "Jeder Schluessel hat beide Sprachen", verbunden(halb, 5));
  p.pruefe(fremd.empty(), "Keine unbekannten Sprachcodes im Katalog", verbunden(fremd, fremd.size()));
  p.pruefe(ungleich.empty(), "Platzhalter stimmen zwischen den Sprachen ueberein", verbunden(ungleich, 3));
  p.pruefe(vertrag_bruch.empty(), "Sonderfaelle halten sich an PLATZHALTER_VERTRAG", verbunden(vertrag_bruch, vertrag_bruch.size()));
  p.pruefe(vertrag_fehlt.empty(), "PLATZHALTER_VERTRAG nennt nur vorhandene Schluessel", verbunden(vertrag_fehlt, vertrag_fehlt.size()));
}

// Compares the catalog with the keys used in the sources, and tests the comparing tool itself with
// a probe.
void werkzeug_pruefen(Pruefer& p) {
  gruppe(p, "Werkzeug (Katalog gegen Quelltext):");
  const auto r = pruefe_uebersetzungen();
  std::vector<std::string> fehlend;
  for (const auto& [k, orte] : r.ohne_text) fehlend.push_back(k);
  // Without a source tree (an installed program) no source asked for a key: an empty
  // list there was never looked for.
  if (quellbaum())
    p.pruefe(fehlend.empty(), "Kein benutzter Schluessel fehlt im Katalog", verbunden(fehlend, fehlend.size()));
  else
    p.ueberspringe("Kein benutzter Schluessel fehlt im Katalog", "keine Quelltexte neben dem Programm");
  const auto probe = werkzeug_probe();
  p.pruefe(probe.ohne_text, "Werkzeug findet einen erfundenen Schluessel");
  p.pruefe(probe.ohne_nutzung, "Werkzeug findet auch unbenutzte Schluessel");
  // Every surface is built: a key is unused whether or not its group is, so a
  // group whose every use disappeared fails here. A build without its sources
  // fails it too, with every key unused: the catalog cannot be vouched for there.
  p.pruefe(jeder_schluessel_genutzt(r), "Kein Katalogschluessel ohne Nutzung im Projekt", verbunden(r.ohne_nutzung, 8));
  std::string hinweis = fmt::format("Hinweis: {} Schluessel ohne nachweisbare Nutzung", r.ohne_nutzung.size());
  // Names at most six keys; the ellipsis appears from the seventh on, while the count before it
  // covers them all.
  if (!r.ohne_nutzung.empty())
    hinweis += " (" + verbunden(r.ohne_nutzung, 6) + (r.ohne_nutzung.size() > 6 ? " …" : "") + ")";
  p.info(hinweis);
  if (!r.noch_nicht_verwendet.empty())
    p.info(fmt::format("Hinweis: davon {} noch nicht verwendet (keine Quelle nutzt ihre Gruppe bisher)",
                       r.noch_nicht_verwendet.size()));
  p.info(fmt::format("Hinweis: {} Schluessel mit gleichem Text in beiden Sprachen", r.gleich.size()));
}

}  // namespace

// Runs the groups in a fixed order on the live module state. The first needs the start language,
// and each group that switches sets German again for the next.
int selbstpruefung() {
  const std::string linie(72, '=');
  std::cout << linie << "\nsprache - Selbstpruefung\n" << linie << "\n";
  Pruefer p(pruefrahmen::SPRACHE);
  sprachen_pruefen(p);
  texte_pruefen(p);
  festigkeit_pruefen(p);
  katalog_pruefen(p);
  werkzeug_pruefen(p);
  std::cout << "\n" << linie << "\n";
  const int code = p.abschluss(fmt::format("{} Schluessel", katalog().size()));
  std::cout << linie << std::endl;
  return code;
}

}  // namespace qv::sprache
