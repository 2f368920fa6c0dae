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
#include "foundation/helfer.hpp"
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
    return Json::parse(inhalt.str());
  } catch (const Json::parse_error& e) {
    throw DateiBeschaedigt(datei.filename().string(), e.what());
  }
}

std::vector<std::string> ohne_leere(const std::vector<std::string>& liste) {
  std::vector<std::string> aus;
  for (const auto& s : liste)
    if (!helfer::getrimmt(s).empty()) aus.push_back(s);
  return aus;
}

std::string name_klein(const Json& eintrag) { return helfer::klein_unicode(feldtext(eintrag, "name")); }

// A run with its tower classified, as the meta builds' balances need it.
struct EingeordneterLauf {
  const history_archive::Archivlauf* archiv = nullptr;
  std::set<std::string> slugs;
  build_identity::Einordnung einordnung;
};

Json packs_von(const scoring::BuildUebersicht& u, bool deutsch) { return deutsch ? u.packs_de : u.packs; }

Json meta_eintrag(const scoring::MetaBuild& b, const std::map<std::string, const scoring::BuildUebersicht*>& uebersicht,
                  const std::vector<EingeordneterLauf>& laeufe, int durchgaenge, bool deutsch) {
  const std::vector<std::string> items = ohne_leere(b.items);
  const std::set<std::string> menge(items.begin(), items.end());
  int anzahl = 0, siege = 0;
  for (const auto& l : laeufe) {
    const auto& best = l.einordnung.meta_best;
    if (best && best->slug == b.slug && best->coverage >= build_identity::META_SCHWELLE) {
      ++anzahl;
      if (l.archiv->sieg_streng()) ++siege;
    }
  }
  Json naechste = nullptr;
  int hoechste = -1;
  for (const auto& l : laeufe) {  // newest first: a later run wins only with strictly more
    int treffer = 0;
    for (const auto& s : menge) treffer += static_cast<int>(l.slugs.count(s));
    if (treffer > hoechste) {
      hoechste = treffer;
      naechste = {{"treffer", treffer},
                  {"datum", json_io::feld(l.archiv->satz, "datum")},
                  {"ergebnis", l.archiv->ergebnis_anzeige()}};
    }
  }
  const auto it = uebersicht.find(b.slug);
  Json e;
  e["slug"] = b.slug;
  e["name"] = b.name.empty() ? b.slug : b.name;
  e["url"] = json_io::feld(b.roh, "url");
  e["beschreibung"] = std::string(helfer::getrimmt(b.description));
  e["tier"] = json_io::feld(b.roh, "tier");
  e["items"] = items;
  e["kern"] = ohne_leere(b.core);
  e["flex"] = ohne_leere(b.flex);
  e["packs_anzeige"] = it == uebersicht.end() ? Json::array() : packs_von(*it->second, deutsch);
  e["herkunft"] = "meta";
  e["bilanz"] = {{"anzahl", anzahl},
                 {"siege", siege},
                 {"durchgaenge_gesamt", durchgaenge},
                 {"item_anzahl", menge.size()},
                 {"naechste", naechste}};
  return e;
}

}  // namespace

namespace {
bool neuer(const history_archive::Archivlauf& a, const history_archive::Archivlauf& b) {
  if (a.datum != b.datum) return a.datum > b.datum;
  return a.gesichert > b.gesichert;
}
}  // namespace

std::vector<const history_archive::Archivlauf*> neueste_zuerst(const history_archive::Archivstand& stand) {
  std::vector<const history_archive::Archivlauf*> aus;
  aus.reserve(stand.laeufe.size());
  for (const auto& l : stand.laeufe) aus.push_back(l.get());
  std::stable_sort(aus.begin(), aus.end(), [](const auto* a, const auto* b) { return neuer(*a, *b); });
  return aus;
}

std::vector<Json> bots_lesen() {
  try {
    Json daten = bot_builds::laden();
    const Json& tage = json_io::feld(daten, "tage");
    if (!tage.is_array() || tage.empty()) {
      Json neu = bot_builds::einlesen();
      if (!json_io::wahr(json_io::feld(neu, "ok"))) return {};
      bot_builds::speichern(neu);
      daten = std::move(neu);
    }
    std::vector<Json> aus;
    for (const auto& r : bot_builds::referenzen(daten)) aus.push_back(Json(r));
    return aus;
  } catch (...) {
    return {};
  }
}

std::vector<Json> eigene_lesen(const fs::path& datenverz, const scoring::BuildAdvisor& berater,
                               const build_identity::BuildIdentity& ident, eigene_builds::Laeufe runs) {
  const auto bestand = eigene_builds::alle_mit_grund(datenverz);
  if (bestand.builds.empty()) return {};
  const bool deutsch = sprache::aktuelle_sprache() == "de";
  std::map<std::string, Json> packs;
  for (const auto& u : berater.list_eigene()) packs[u.slug] = packs_von(u, deutsch);
  std::vector<Json> aus;
  for (const auto& b : bestand.builds) {
    const std::string dateislug = feldtext(b, "slug");
    std::string name = feldtext(b, "name");
    if (name.empty()) name = dateislug;
    const std::string slug = berater.build_slug_for(name).value_or(dateislug);
    Json e;
    e["slug"] = slug;
    e["name"] = name;
    e["url"] = nullptr;
    e["beschreibung"] = "";
    e["tier"] = nullptr;
    e["items"] = json_io::feld(b, "items");
    e["kern"] = json_io::feld(b, "core");
    e["flex"] = json_io::feld(b, "flex");
    const auto it = packs.find(slug);
    e["packs_anzeige"] = it == packs.end() ? Json::array() : it->second;
    e["herkunft"] = eigene_builds::HERKUNFT;
    e["dateislug"] = dateislug;
    e["kern_belegt"] = json_io::wahr(json_io::feld(b, "kern_belegt"));
    for (const char* feld : {"kern_schwelle", "quelle_anzahl", "quelle_siege", "quelle_datum_von", "quelle_datum_bis",
                             "erstellt"})
      e[feld] = json_io::feld(b, feld);
    e["automatisch"] = json_io::wahr(json_io::feld(b, eigene_builds::AUTOMATISCH));
    const Json& gegner = json_io::feld(b, "quelle_gegner");
    e["quelle_gegner"] = gegner.is_number() ? gegner : Json(0);
    e["notiz"] = eigene_builds::notiz_des_nutzers(b);
    e["eigene_bilanz"] = Json(eigene_builds::bilanz(b, runs, ident));
    aus.push_back(std::move(e));
  }
  return aus;
}

Ansichtsdaten daten_lesen(const fs::path& datenverz) {
  Ansichtsdaten d;
  d.sprache = sprache::aktuelle_sprache();
  const bool deutsch = d.sprache == "de";
  const Json rohitems = pflichtdatei(datenverz / "items.json");
  pflichtdatei(datenverz / "builds.json");  // a missing or damaged file named as such
  scoring::BuildAdvisor berater(datenverz, true);
  const auto uebersichten = berater.list_builds();
  std::map<std::string, const scoring::BuildUebersicht*> uebersicht;
  for (const auto& u : uebersichten) uebersicht.emplace(u.slug, &u);
  build_identity::BuildIdentity ident(datenverz);
  const history_archive::Stand stand = history_archive::archivstand();
  const auto reihe = neueste_zuerst(*stand);
  d.durchgaenge = static_cast<int>(reihe.size());

  std::vector<EingeordneterLauf> laeufe;
  std::map<std::string, int, std::less<>> vorkommen;
  for (const auto* run : reihe) {
    EingeordneterLauf l;
    l.archiv = run;
    l.slugs.insert(run->turm_slugs.begin(), run->turm_slugs.end());
    l.einordnung = ident.classify({l.slugs.begin(), l.slugs.end()});
    for (const auto& s : l.slugs) ++vorkommen[s];
    laeufe.push_back(std::move(l));
  }

  for (const auto& b : *berater.builds()) d.builds.push_back(meta_eintrag(b, uebersicht, laeufe, d.durchgaenge, deutsch));
  std::stable_sort(d.builds.begin(), d.builds.end(),
                   [](const Json& a, const Json& b) { return name_klein(a) < name_klein(b); });

  d.items = itemzeilen_lesen(rohitems, vorkommen, d.durchgaenge);
  d.bots = bots_lesen();
  d.eigene = eigene_lesen(datenverz, berater, ident, reihe);
  d.eigene_fehler = berater.eigene_fehler();
  d.eigene_datei_da = fs::exists(eigene_builds::pfad(datenverz));
  d.kompendium = kompendium_lesen(datenverz, reihe, d.items, d.sprache);

  std::set<std::string> pakete;
  std::set<std::string> seltenheiten;
  for (const auto& z : d.items) {
    pakete.insert(z->pakete.begin(), z->pakete.end());
    seltenheiten.insert(z->seltenheit_key);
  }
  d.pakete.assign(pakete.begin(), pakete.end());
  for (const auto key : SELTENHEIT_REIHE)
    if (seltenheiten.count(std::string(key))) d.seltenheiten.emplace_back(key);
  return d;
}

std::string fehlertext(std::exception_ptr fehler) {
  try {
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
