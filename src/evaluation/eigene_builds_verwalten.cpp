// Changing the own builds store for the user: create under a unique name and slug,
// rename, delete, the groups opted out of the automatic upkeep, the note. Each is
// one read-change-write under the store's writer lock (bearbeiten), so no change of
// another thread of this process is lost.
#include <algorithm>
#include <set>
#include <stdexcept>

#include <fmt/format.h>

#include "evaluation/eigene_builds.hpp"
#include "foundation/textvergleich.hpp"
#include "foundation/zeit.hpp"

namespace qv::eigene_builds {

namespace {

using json_io::feld;

constexpr std::size_t SLUG_LAENGE = 40;

std::string text_von(const Json& b, const char* k) {
  const Json& w = feld(b, k);
  return w.is_string() ? w.get<std::string>() : std::string();
}

// The trimmed, lower-cased names of builds.json beside the store.
std::set<std::string> meta_namen(const std::optional<fs::path>& basis) {
  std::set<std::string> namen;
  const auto inhalt = json_io::lesen(pfad(basis).parent_path() / "builds.json");
  if (!inhalt || !inhalt->is_array()) return namen;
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

std::string eindeutiger_slug(const std::string& name, const std::set<std::string>& vergeben) {
  const std::string basis = SLUG_VORSILBE + textvergleich::vorne(slug_basis(name), SLUG_LAENGE);
  if (!vergeben.contains(basis)) return basis;
  for (int i = 2;; ++i)
    if (std::string kandidat = fmt::format("{}-{}", basis, i); !vergeben.contains(kandidat)) return kandidat;
}

Json& builds_von(Json& daten) {
  if (!daten["builds"].is_array()) daten["builds"] = Json::array();
  return daten["builds"];
}

Json* finden(Json& daten, const std::string& slug) {
  for (auto& b : builds_von(daten))
    if (text_von(b, "slug") == slug) return &b;
  return nullptr;
}

[[noreturn]] void nicht_vorhanden(const std::string& slug) {
  throw std::out_of_range(fmt::format("Eigener Build '{}' ist nicht vorhanden.", slug));
}

}  // namespace

std::string slug_basis(std::string_view name) {
  std::string zerlegt = textvergleich::klein(textvergleich::ohne_zeichen(name));
  for (std::size_t i; (i = zerlegt.find("ß")) != std::string::npos;) zerlegt.replace(i, std::string("ß").size(), "ss");
  std::string aus;
  for (char c : zerlegt) {
    const bool gut = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (gut) aus += c;
    else if (!aus.empty() && aus.back() != '-') aus += '-';
  }
  while (!aus.empty() && aus.back() == '-') aus.pop_back();
  return aus.empty() ? "build" : aus;
}

Json anlegen(const Json& build, const std::optional<fs::path>& basis) {
  const auto metas = meta_namen(basis);
  Json gespeichert;
  bearbeiten(
      [&](Json& daten) {
        Json b = vervollstaendigt(build.is_object() ? build : Json::object());
        std::set<std::string> namen = metas, slugs;
        for (const auto& alt : builds_von(daten)) {
          namen.insert(textvergleich::schluessel(text_von(alt, "name")));
          slugs.insert(text_von(alt, "slug"));
        }
        b["name"] = eindeutiger_name(text_von(b, "name"), namen);
        b["slug"] = eindeutiger_slug(b["name"].get<std::string>(), slugs);
        const std::string jetzt = zeit::iso_lokal();
        if (!json_io::wahr(feld(b, "erstellt"))) b["erstellt"] = jetzt;
        b["geaendert"] = jetzt;
        if (text_von(b, "description").empty()) b["description"] = beschreibung(b);
        auto& liste = builds_von(daten);
        liste.insert(liste.begin(), b);
        gespeichert = std::move(b);
        return true;
      },
      true, basis);
  return gespeichert;
}

Json umbenennen(const std::string& slug, const std::string& neuer_name, const std::optional<fs::path>& basis) {
  if (textvergleich::getrimmt(neuer_name).empty()) throw std::invalid_argument("Der Name darf nicht leer sein.");
  const auto metas = meta_namen(basis);
  Json geaendert;
  bearbeiten(
      [&](Json& daten) {
        Json* b = finden(daten, slug);
        if (!b) nicht_vorhanden(slug);
        std::set<std::string> namen = metas;
        for (const auto& alt : builds_von(daten))
          if (&alt != b) namen.insert(textvergleich::schluessel(text_von(alt, "name")));
        (*b)["name"] = eindeutiger_name(neuer_name, namen);
        (*b)["geaendert"] = zeit::iso_lokal();
        geaendert = vervollstaendigt(*b);
        return true;
      },
      true, basis);
  return geaendert;
}

bool loeschen(const std::string& slug, const std::optional<fs::path>& basis) {
  bool gefunden = false;
  bearbeiten(
      [&](Json& daten) {
        Json* b = finden(daten, slug);
        if (!b) return false;
        gefunden = true;
        const std::string gruppe = text_von(*b, "gruppe");
        if (json_io::wahr(feld(*b, AUTOMATISCH)) && feld(*b, AUTOMATISCH).is_boolean() && !gruppe.empty()) {
          if (!daten[VERZICHT].is_array()) daten[VERZICHT] = Json::array();
          if (std::find(daten[VERZICHT].begin(), daten[VERZICHT].end(), Json(gruppe)) == daten[VERZICHT].end())
            daten[VERZICHT].push_back(gruppe);
        }
        auto& liste = builds_von(daten);
        liste.erase(std::remove_if(liste.begin(), liste.end(), [&](const Json& e) { return text_von(e, "slug") == slug; }),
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

}  // namespace qv::eigene_builds
