// Changing the own builds store: for the user (create under a unique name and slug,
// rename, delete, the groups opted out of the automatic upkeep, the note) and the
// automatic upkeep of group templates. Each is one read-change-write under the
// store's writer lock (bearbeiten), so no change of another thread is lost.
#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include <fmt/format.h>

#include "evaluation/build_identity.hpp"
#include "evaluation/eigene_builds.hpp"
#include "evaluation/gegner_archiv.hpp"
#include "foundation/metabuilds.hpp"
#include "foundation/quelldatei.hpp"
#include "foundation/textvergleich.hpp"
#include "foundation/zeit.hpp"
#include "game/history_archive.hpp"

namespace qv::eigene_builds {

namespace {

using json_io::feld;

// The trimmed, lower-cased names of builds.json beside the store (none without the file). A
// damaged file throws, naming it: read as empty, a name could be given twice.
std::set<std::string> meta_namen(const std::optional<fs::path>& basis) {
  std::set<std::string> namen;
  const fs::path datei = pfad(basis).parent_path() / metabuilds::DATEINAME;
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(datei, ec))) return namen;
  const auto inhalt = metabuilds::lesen(datei);
  if (!inhalt) throw std::runtime_error(inhalt.error());
  for (const auto& b : *inhalt)
    if (const Json& n = feld(b, "name"); n.is_string()) namen.insert(textvergleich::schluessel(n.get<std::string>()));
  return namen;
}

std::string eindeutiger_name(std::string name, const std::set<std::string>& vergeben) {
  name = textvergleich::getrimmt(name);
  if (name.empty()) name = "Eigener Build";
  if (!vergeben.contains(textvergleich::klein(name))) return name;
  for (int i = 2;; ++i) {
    std::string kandidat = fmt::format("{} ({})", name, i);
    if (!vergeben.contains(textvergleich::klein(kandidat))) return kandidat;
  }
}

Json& builds_von(Json& daten) {
  if (!daten["builds"].is_array()) daten["builds"] = Json::array();
  return daten["builds"];
}

Json* finden(Json& daten, const std::string& slug) {
  for (auto& b : builds_von(daten))
    if (json_io::feldtext(b, "slug") == slug) return &b;
  return nullptr;
}

// Puts a completed copy of build in front of the store under a unique name and slug.
Json anlegen_in(Json& daten, const Json& build, const std::set<std::string>& metas) {
  Json b = vervollstaendigt(build.is_object() ? build : Json::object());
  std::set<std::string> namen = metas, slugs;
  for (const auto& alt : builds_von(daten)) {
    namen.insert(textvergleich::schluessel(json_io::feldtext(alt, "name")));
    slugs.insert(json_io::feldtext(alt, "slug"));
  }
  b["name"] = eindeutiger_name(json_io::feldtext(b, "name"), namen);
  b["slug"] = eindeutiger_slug(b["name"].get<std::string>(), slugs);
  const std::string jetzt = zeit::iso_lokal();
  if (!json_io::wahr(feld(b, "erstellt"))) b["erstellt"] = jetzt;
  b["geaendert"] = jetzt;
  if (json_io::feldtext(b, "description").empty()) b["description"] = beschreibung(b);
  auto& liste = builds_von(daten);
  liste.insert(liste.begin(), b);
  return b;
}

bool automatisch(const Json& b) { return feld(b, AUTOMATISCH).is_boolean() && feld(b, AUTOMATISCH).get<bool>(); }

std::vector<std::string> ids_sortiert(const Json& b) {
  std::vector<std::string> ids;
  if (const Json& l = feld(b, "quelle_ids"); l.is_array())
    for (const auto& i : l) ids.push_back(json_io::py_text(i));
  std::sort(ids.begin(), ids.end());
  return ids;
}

// The stored automatic template of a group: the first (newest) one.
Json* vorlage_von(Json& daten, const std::string& gruppe) {
  for (auto& b : builds_von(daten))
      if (automatisch(b) && json_io::feldtext(b, "gruppe") == gruppe) return &b;
  return nullptr;
}

[[noreturn]] void nicht_vorhanden(const std::string& slug) {
  throw std::out_of_range(fmt::format("Eigener Build '{}' ist nicht vorhanden.", slug));
}

}  // namespace

Json anlegen(const Json& build, const std::optional<fs::path>& basis) {
  const auto metas = meta_namen(basis);
  Json gespeichert;
  bearbeiten(
      [&](Json& daten) {
        gespeichert = anlegen_in(daten, build, metas);
        return true;
      },
      true, basis);
  return gespeichert;
}

EigenerBuild umbenennen(const std::string& slug, const std::string& neuer_name, const std::optional<fs::path>& basis) {
  if (textvergleich::getrimmt(neuer_name).empty()) throw std::invalid_argument("Der Name darf nicht leer sein.");
  const auto metas = meta_namen(basis);
  Json geaendert;
  bearbeiten(
      [&](Json& daten) {
        Json* b = finden(daten, slug);
        if (!b) nicht_vorhanden(slug);
        std::set<std::string> namen = metas;
        for (const auto& alt : builds_von(daten))
          if (&alt != b) namen.insert(textvergleich::schluessel(json_io::feldtext(alt, "name")));
        (*b)["name"] = eindeutiger_name(neuer_name, namen);
        (*b)["geaendert"] = zeit::iso_lokal();
        geaendert = vervollstaendigt(*b);
        return true;
      },
      true, basis);
  return eigener_build(geaendert);
}

bool loeschen(const std::string& slug, const std::optional<fs::path>& basis) {
  bool gefunden = false;
  bearbeiten(
      [&](Json& daten) {
        Json* b = finden(daten, slug);
        if (!b) return false;
        gefunden = true;
        const std::string gruppe = json_io::feldtext(*b, "gruppe");
        if (json_io::wahr(feld(*b, AUTOMATISCH)) && feld(*b, AUTOMATISCH).is_boolean() && !gruppe.empty()) {
          if (!daten[VERZICHT].is_array()) daten[VERZICHT] = Json::array();
          if (std::find(daten[VERZICHT].begin(), daten[VERZICHT].end(), Json(gruppe)) == daten[VERZICHT].end())
            daten[VERZICHT].push_back(gruppe);
        }
        auto& liste = builds_von(daten);
        liste.erase(std::remove_if(liste.begin(), liste.end(), [&](const Json& e) { return json_io::feldtext(e, "slug") == slug; }),
                    liste.end());
        return true;
      },
      true, basis);
  return gefunden;
}

std::vector<std::string> verzicht(const std::optional<fs::path>& basis) {
  std::vector<std::string> aus;
  const Json daten = lade(false, basis);
  if (const Json& l = feld(daten, VERZICHT); l.is_array())
    for (const auto& g : l)
      if (g.is_string()) aus.push_back(g.get<std::string>());
  return aus;
}

bool verzicht_aufheben(const std::string& gruppe, const std::optional<fs::path>& basis) {
  return bearbeiten(
      [&](Json& daten) {
        if (!feld(daten, VERZICHT).is_array()) return false;
        Json& l = daten[VERZICHT];
        const auto vorher = l.size();
        l.erase(std::remove(l.begin(), l.end(), Json(gruppe)), l.end());
        return l.size() != vorher;
      },
      false, basis);
}

Json notiz_setzen(const std::string& slug, const std::optional<std::string>& notiz, const std::optional<fs::path>& basis) {
  Json geaendert;
  bearbeiten(
      [&](Json& daten) {
        Json* b = finden(daten, slug);
        if (!b) nicht_vorhanden(slug);
        (*b)["notiz"] = textvergleich::getrimmt(notiz.value_or(""));
        (*b)["geaendert"] = zeit::iso_lokal();
        geaendert = vervollstaendigt(*b);
        return true;
      },
      true, basis);
  return geaendert;
}

void to_json(Json& j, const PflegeBericht& b) {
  j = Json::object();
  j["angelegt"] = b.angelegt;
  j["erneuert"] = b.erneuert;
  j["unveraendert"] = b.unveraendert;
  j["zu_wenig"] = b.zu_wenig;
  j["verzichtet"] = b.verzichtet;
  j["gegner"] = b.gegner;
  j["fehler"] = b.fehler;
}

PflegeBericht automatisch_pflegen(std::optional<Laeufe> runs_gegeben, const build_identity::BuildIdentity* bi_gegeben,
                                  const std::optional<fs::path>& basis, bool mit_gegnern) {
  PflegeBericht bericht;
  history_archive::Stand stand;
  if (!runs_gegeben) {
    stand = history_archive::archivstand();
    // A damaged archive was set aside and reads as empty: no pass over an archive that lost its runs.
    if (!stand->beiseitegelegt.empty())
      throw std::runtime_error(quelldatei::benennen(history_archive::archivpfad(), stand->beiseitegelegt));
  }
  std::vector<const history_archive::Archivlauf*> runs =
      runs_gegeben ? std::vector<const history_archive::Archivlauf*>(runs_gegeben->begin(), runs_gegeben->end())
                   : history_archive::laeufe_von(*stand);
  for (std::size_t i = 0; i < runs.size(); ++i)
    if (!runs[i]->satz.is_object())
      throw std::runtime_error(quelldatei::benennen(history_archive::archivpfad(),
                                                    fmt::format("Durchgang {} ist kein Objekt, sondern {}", i + 1,
                                                                quelldatei::art_von(runs[i]->satz))));
  std::optional<build_identity::BuildIdentity> eigene_bi;
  if (!bi_gegeben) eigene_bi.emplace(basis);
  const build_identity::BuildIdentity& bi = bi_gegeben ? *bi_gegeben : *eigene_bi;
  // The templates keep the groups they are made for: an item list or meta builds read in
  // part would name the wins otherwise and refresh every template after a wrong group.
  if (const auto& mangel = bi.items().mangel())
    throw std::runtime_error(quelldatei::benennen(pfad(basis).parent_path() / itemliste::DATEINAME, *mangel));
  if (const auto& mangel = bi.builds_mangel()) throw std::runtime_error(*mangel);

  // A damaged opponent archive stops the pass too: without its wins a refresh would drop
  // them from the templates they went into.
  std::optional<history_archive::Laufliste> gegner;
  if (mit_gegnern) {
    const fs::path archiv = basis ? *basis / gegner_archiv::archivpfad().filename() : gegner_archiv::archivpfad();
    gegner.emplace(gegner_archiv::Gegnerarchiv(archiv).siegreiche_tuerme());
    bericht.gegner = static_cast<int>(gegner->runs().size());
    runs.insert(runs.end(), gegner->runs().begin(), gegner->runs().end());
  }

  // Wins by group; the map keeps the groups in alphabetical order.
  std::map<std::string, std::vector<const history_archive::Archivlauf*>> siege;
  for (const auto* run : runs) {
    if (!run->sieg_streng()) continue;
    try {
      siege[bi.gruppe_von(*run)].push_back(run);
    } catch (const std::exception&) {
    }
  }

  // Derived outside the store's lock (it reads items and classifies); decided and applied
  // inside it, on the store as it stands, so a rename, note, delete or opt-out of another
  // thread in the meantime is kept.
  std::map<std::string, Json> abgeleitet;
  for (const auto& [gruppe, gewonnen] : siege) {
    if (gewonnen.size() < static_cast<std::size_t>(AUTOMATIK_AB_SIEGEN)) continue;
    try {
      Json neu = aus_durchgaengen(gewonnen, gruppe, bi, true, KERN_SCHWELLE);
      neu[AUTOMATISCH] = true;
      abgeleitet.emplace(gruppe, std::move(neu));
    } catch (const std::exception& e) {
      bericht.fehler.push_back(fmt::format("{}: {}", gruppe, e.what()));
    }
  }
  const auto metas = meta_namen(basis);
  bearbeiten(
      [&](Json& daten) {
        std::vector<std::string> verzicht_liste;
        if (const Json& v = feld(daten, VERZICHT); v.is_array())
          for (const auto& g : v) verzicht_liste.push_back(json_io::py_text(g));
        bool geaendert = false;
        for (const auto& [gruppe, gewonnen] : siege) {
          if (std::find(verzicht_liste.begin(), verzicht_liste.end(), gruppe) != verzicht_liste.end()) {
            bericht.verzichtet.push_back(gruppe);
            continue;
          }
          if (gewonnen.size() < static_cast<std::size_t>(AUTOMATIK_AB_SIEGEN)) {
            bericht.zu_wenig.push_back(fmt::format("{} ({})", gruppe, gewonnen.size()));
            continue;
          }
          const auto neu = abgeleitet.find(gruppe);
          if (neu == abgeleitet.end()) continue;
          Json* alt = vorlage_von(daten, gruppe);
          if (!alt) {
            bericht.angelegt.push_back(json_io::feldtext(anlegen_in(daten, neu->second, metas), "name"));
            geaendert = true;
            continue;
          }
          const std::string name = json_io::feldtext(*alt, "name").empty() ? gruppe : json_io::feldtext(*alt, "name");
          if (ids_sortiert(*alt) == ids_sortiert(neu->second)) {
            bericht.unveraendert.push_back(name);
            continue;
          }
          for (const auto& [k, v] : neu->second.items())
            if (k != "name" && k != "notiz" && k != "slug" && k != "erstellt") (*alt)[k] = v;
          (*alt)["description"] = beschreibung(*alt);
          (*alt)["geaendert"] = zeit::iso_lokal();
          bericht.erneuert.push_back(name);
          geaendert = true;
        }
        return geaendert;
      },
      true, basis);
  return bericht;
}

}  // namespace qv::eigene_builds
