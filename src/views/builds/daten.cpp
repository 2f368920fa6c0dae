/*
 * Gathers what the builds view shows into one Ansichtsdaten value, which daten_lesen fills from
 * the data folder and the run archive. The rating engine, the build identity and the archive
 * snapshot come first, because the balances are counted with them. Each run is classified once,
 * and that one list then serves the meta builds' balances and the items' run counts.
 * eigene_nachlesen takes a shorter path: it copies an earlier result and renews its own builds
 * over the same snapshot. Failures of a required file travel as exceptions, which fehlertext turns
 * into a translated sentence.
 */
#include "views/builds/daten.hpp"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "evaluation/bot_builds.hpp"
#include "evaluation/build_identity.hpp"
#include "evaluation/eigene_builds.hpp"
#include "evaluation/scoring.hpp"
#include "foundation/formatierung.hpp"
#include "foundation/helfer.hpp"
#include "foundation/itemliste.hpp"
#include "foundation/sprache.hpp"
#include "game/history_archive.hpp"

namespace qv::view_builds {
namespace {

namespace fs = std::filesystem;
using sprache::t;

// A JSON data file the read cannot do without.
Json pflichtdatei(const fs::path& datei) {
  std::ifstream ein(datei, std::ios::binary);
  if (!ein) throw DateiFehlt(datei.filename().string());
  std::ostringstream inhalt;
  inhalt << ein.rdbuf();
  try {
    // Parsed from memory after the stream is read whole, so the parser's error can be rethrown
    // with the file's name, which the parser itself does not know.
    return Json::parse(inhalt.str());
  } catch (const Json::parse_error& e) {
    throw DateiBeschaedigt(datei.filename().string(), e.what());
  }
}

// The item list through its typed reader, entry by entry as every module reads it; a list
// that is no list or has an entry without slug is named as damaged.
itemliste::Itemliste itemliste_lesen(const fs::path& datei) {
  auto liste = itemliste::aus_json_liste(pflichtdatei(datei), true);
  if (liste) return std::move(*liste);
  // The reader's text begins with the file's name, which the message puts first itself.
  std::string_view grund = liste.error().text;
  if (grund.starts_with(itemliste::DATEINAME)) grund.remove_prefix(std::string_view(itemliste::DATEINAME).size());
  // The colon can only stand in front once the name is gone, so the two cuts keep this order;
  // trimming then takes the blank. A text of the form "name: reason" ends up as "reason", and one
  // without the name stays whole.
  if (grund.starts_with(":")) grund.remove_prefix(1);
  throw DateiBeschaedigt(datei.filename().string(), std::string(helfer::getrimmt(grund)));
}

// A run with its tower classified, as the meta builds' balances need it.
struct EingeordneterLauf {
  // Borrowed from the archive snapshot's runs, so an entry must not outlive the snapshot.
  const history_archive::Archivlauf* archiv = nullptr;
  // A set, so an item standing twice in the tower counts once.
  std::set<std::string> slugs;
  build_identity::Einordnung einordnung;
};

std::vector<std::string> packs_von(const scoring::BuildUebersicht& u, bool deutsch) {
  return deutsch ? u.packs_de : u.packs;
}

BuildEintrag meta_eintrag(const scoring::MetaBuild& b,
                          const std::map<std::string, const scoring::BuildUebersicht*>& uebersicht,
                          const std::vector<EingeordneterLauf>& laeufe, int durchgaenge, bool deutsch) {
  BuildEintrag e;
  e.slug = b.slug;
  e.name = b.anzeigename();
  e.beschreibung = std::string(helfer::getrimmt(b.description));
  e.tier = json_io::feldtext(b.roh, "tier");
  e.items = b.items;
  e.kern = b.core;
  e.flex = b.flex;
  if (const auto it = uebersicht.find(b.slug); it != uebersicht.end())
    e.packs_anzeige = packs_von(*it->second, deutsch);
  e.herkunft = "meta";

  const std::set<std::string> menge(e.items.begin(), e.items.end());
  MetaBilanz& bilanz = e.bilanz;
  bilanz.durchgaenge_gesamt = durchgaenge;
  // Counts distinct items: a build listing a, a, b has 2. The nearest run's hits are counted over
  // the same set and so cannot exceed this number.
  bilanz.item_anzahl = static_cast<int>(menge.size());
  for (const auto& l : laeufe) {
    const auto& best = l.einordnung.meta_best;
    // A run counts for the one meta build its classification names as best, and only from the
    // coverage threshold on. A run below it adds to no build's balance, yet it can still be the
    // nearest run below.
    if (best && best->slug == b.slug && best->coverage >= build_identity::META_SCHWELLE) {
      ++bilanz.anzahl;
      if (l.archiv->sieg_streng()) ++bilanz.siege;
    }
  }
  for (const auto& l : laeufe) {  // newest first: a later run wins only with strictly more
    int treffer = 0;
    for (const auto& s : menge) treffer += static_cast<int>(l.slugs.count(s));
    // The first run is taken even with 0 hits, so the field stays empty only without runs. With
    // hits 2, 3, 3 from newest to oldest, the second run replaces the first and the third, a mere
    // tie, does not.
    if (!bilanz.naechste || treffer > bilanz.naechste->treffer)
      bilanz.naechste = NaechsterLauf{treffer, l.archiv->zeitpunkt,
                                      l.archiv->ergebnis_anzeige()};
  }
  return e;
}

BuildEintrag eigener_eintrag(const eigene_builds::EigenerBuild& b, const scoring::BuildAdvisor& berater,
                             const std::map<std::string, std::vector<std::string>>& packs,
                             eigene_builds::EigenBilanz bilanz) {
  BuildEintrag e;
  e.dateislug = b.slug;
  e.name = b.name.empty() ? b.slug : b.name;
  // Two slugs are kept: the engine's, found by the display name, serves lookups and the active
  // build, while dateislug is what renaming and deleting pass to the store. The name must be set
  // before this line, and the packs below are looked up by the result.
  e.slug = berater.build_slug_for(e.name).value_or(e.dateislug);
  e.items = b.items;
  e.kern = b.kern;
  e.flex = b.flex;
  if (const auto it = packs.find(e.slug); it != packs.end()) e.packs_anzeige = it->second;
  e.herkunft = eigene_builds::HERKUNFT;
  e.kern_belegt = b.kern_belegt;
  e.kern_schwelle = b.kern_schwelle;
  e.quelle_anzahl = b.quelle_anzahl;
  e.quelle_siege = b.quelle_siege;
  e.quelle_gegner = b.quelle_gegner;
  e.quelle_datum_von = b.quelle_datum_von;
  e.quelle_datum_bis = b.quelle_datum_bis;
  e.erstellt = b.erstellt;
  e.automatisch = b.automatisch;
  e.notiz = b.notiz;
  e.eigene_bilanz = std::move(bilanz);
  return e;
}

}  // namespace

std::vector<bot_builds::SpieltagReferenz> bots_lesen() {
  try {
    Json daten = bot_builds::laden();
    // May refer into daten, so it must not be read once daten is replaced below.
    const Json& tage = json_io::feld(daten, "tage");
    if (!tage.is_array() || tage.empty()) {
      Json neu = bot_builds::einlesen();
      // A failed extraction gives an empty list and leaves the store unwritten.
      if (!json_io::wahr(json_io::feld(neu, "ok"))) return {};
      bot_builds::speichern(neu);
      daten = std::move(neu);
    }
    return bot_builds::referenzen(daten);
  } catch (...) {
    return {};
  }
}

std::vector<BuildEintrag> eigene_lesen(const fs::path& datenverz, const scoring::BuildAdvisor& berater,
                                       const build_identity::BuildIdentity& ident, eigene_builds::Laeufe runs) {
  const auto bestand = eigene_builds::alle_mit_grund(datenverz);
  if (bestand.builds.empty()) return {};
  const bool deutsch = sprache::aktuelle_sprache() == "de";
  std::map<std::string, std::vector<std::string>> packs;
  // Keyed by the engine's slug, not the file's, to match the lookup in eigener_eintrag.
  for (const auto& u : berater.list_eigene()) packs[u.slug] = packs_von(u, deutsch);
  std::vector<BuildEintrag> aus;
  for (const auto& b : bestand.builds)
    aus.push_back(eigener_eintrag(b, berater, packs, eigene_builds::bilanz(b.roh, runs, ident)));
  return aus;
}

namespace {
// The own builds of d, with their balances over the runs, read with d's engine and identity.
void eigene_einlesen(Ansichtsdaten& d, const fs::path& datenverz, eigene_builds::Laeufe runs) {
  // Needs berater and identitaet already set in d; both are dereferenced unchecked.
  d.eigene = eigene_lesen(datenverz, *d.berater, *d.identitaet, runs);
  d.eigene_fehler = d.berater->eigene_fehler();
  d.eigene_datei_da = fs::exists(eigene_builds::pfad(datenverz));
}
}  // namespace

Ansichtsdaten eigene_nachlesen(const Ansichtsdaten& alt, const fs::path& datenverz) {
  // Without engine, identity or snapshot, as in a default-made Ansichtsdaten, there is nothing to
  // build on, so everything is read.
  if (!alt.berater || !alt.identitaet || !alt.stand) return daten_lesen(datenverz);
  // The copy shares the identity and the snapshot through their pointers; only the engine is
  // exchanged.
  Ansichtsdaten d = alt;
  d.fehler.reset();
  // The old read's engine stays as it is: the data on screen and other reads still use it.
  d.berater = alt.berater->mit_neuen_eigenen();
  eigene_einlesen(d, datenverz, neueste_zuerst(*d.stand));
  return d;
}

Ansichtsdaten daten_lesen(const fs::path& datenverz) {
  Ansichtsdaten d;
  d.sprache = sprache::aktuelle_sprache();
  const bool deutsch = d.sprache == "de";
  const itemliste::Itemliste items = itemliste_lesen(datenverz / itemliste::DATEINAME);
  pflichtdatei(datenverz / "builds.json");  // a missing or damaged file named as such
  d.berater = std::make_shared<const scoring::BuildAdvisor>(datenverz, true);
  const scoring::BuildAdvisor& berater = *d.berater;
  const auto uebersichten = berater.list_builds();
  std::map<std::string, const scoring::BuildUebersicht*> uebersicht;
  // Holds pointers into uebersichten, which must stay alive and unchanged until the meta entries
  // are built. Of two overviews with the same slug the first is kept.
  for (const auto& u : uebersichten) uebersicht.emplace(u.slug, &u);
  d.identitaet = std::make_shared<const build_identity::BuildIdentity>(datenverz);
  const build_identity::BuildIdentity& ident = *d.identitaet;
  d.stand = history_archive::archivstand();
  const auto reihe = neueste_zuerst(*d.stand);
  d.durchgaenge = static_cast<int>(reihe.size());

  std::vector<EingeordneterLauf> laeufe;
  std::map<std::string, int, std::less<>> vorkommen;
  for (const auto* run : reihe) {
    EingeordneterLauf l;
    l.archiv = run;
    l.slugs.insert(run->turm_slugs.begin(), run->turm_slugs.end());
    l.einordnung = ident.classify({l.slugs.begin(), l.slugs.end()});
    // Counts runs, not copies: an item held twice in one run adds 1. It has to happen before l is
    // moved away.
    for (const auto& s : l.slugs) ++vorkommen[s];
    laeufe.push_back(std::move(l));
  }

  for (const auto& b : *berater.builds()) d.builds.push_back(meta_eintrag(b, uebersicht, laeufe, d.durchgaenge, deutsch));
  // Compares names without regard to case, so "alpha" comes before "Beta"; names equal that way
  // keep the engine's order.
  std::stable_sort(d.builds.begin(), d.builds.end(), [](const BuildEintrag& a, const BuildEintrag& b) {
    return helfer::klein_unicode(a.name) < helfer::klein_unicode(b.name);
  });

  // Comes before the compendium and the filter values, which are both made from these rows.
  d.items = itemzeilen_lesen(items, vorkommen, d.durchgaenge);
  d.bots = bot_builds::spieltage();
  eigene_einlesen(d, datenverz, reihe);
  d.kompendium = kompendium_lesen(datenverz, reihe, d.items, d.sprache);

  std::set<std::string> pakete;
  std::set<std::string> seltenheiten;
  for (const auto& z : d.items) {
    pakete.insert(z->pakete.begin(), z->pakete.end());
    seltenheiten.insert(z->seltenheit_key);
  }
  d.pakete.assign(pakete.begin(), pakete.end());
  // Follows the fixed rarity order instead of the alphabet and lists just those that occur among
  // the items; a key missing from that order gets no filter value.
  for (const auto key : SELTENHEIT_REIHE)
    if (seltenheiten.count(std::string(key))) d.seltenheiten.emplace_back(key);
  return d;
}

std::string fehlertext(std::exception_ptr fehler) {
  try {
    // The pointer must hold an exception, since rethrowing a null one is undefined. The
    // missing-file text gets the bare file name, the damaged-file text the name together with the
    // reason.
    std::rethrow_exception(fehler);
  } catch (const DateiFehlt& e) {
    return t("builds.fehler_datei_fehlt", {{"name", e.name()}});
  } catch (const DateiBeschaedigt& e) {
    return t("builds.fehler_beschaedigt", {{"grund", e.what()}});
  } catch (const Json::parse_error& e) {
    return t("builds.fehler_beschaedigt", {{"grund", e.what()}});
  } catch (...) {
    return t("builds.fehler_unlesbar", {{"grund", helfer::ausnahme_meldung(std::current_exception())}});
  }
}

}  // namespace qv::view_builds
