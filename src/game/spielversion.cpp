/*
 * Finds the installed game by its data file, condenses that file into a short digest and joins it
 * with the ratings from the save file into a stamp by which archived runs can be compared.
 * stempel() calls version() and wertung(); version() gets the folder from spielordner() and hashes
 * only when path, size or modification time differ from the remembered digest. That single digest
 * is the shared state, and its mutex is not held while hashing. The failure paths differ on
 * purpose: no game folder gives a null kennung, an unreadable data file throws, and an unreadable
 * save gives an empty object.
 */
#include "game/spielversion.hpp"

#include "foundation/helfer.hpp"
#include "foundation/pruefrahmen.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "foundation/pruefsummen.hpp"
#include "foundation/spielfakten.hpp"
#include "foundation/zeit.hpp"
#include "game/savefile.hpp"
#include "platform/laufwerke.hpp"

namespace qv::spielversion {
namespace {

// One remembered hash together with its key: kennung may be reused only while path, size and
// modification time all still match.
struct Digest {
  fs::path pfad;
  std::uintmax_t groesse = 0;
  std::int64_t mtime_ns = 0;
  std::string kennung;
};

// Held for the lookup and for the store, not in between. Two threads that miss together both hash
// the file; the later store wins, and each goes on with its own result.
std::mutex g_cache_mutex;
std::optional<Digest> g_cache;

// The error_code overload makes a folder that can't be examined count as one without the game
// instead of throwing.
bool hat_spieldatei(const fs::path& ordner) {
  std::error_code ec;
  return fs::is_regular_file(ordner / SPIELDATEI, ec);
}

// Takes the first folder below steamapps/common whose lowercased name contains "quarn" and which
// holds the data file. Directory order is unspecified, so the choice between several matches isn't
// fixed.
std::optional<fs::path> unter_programmen() {
  const char* programme = std::getenv("ProgramFiles(x86)");
  // Unset means no such folder: never a search below whatever the working folder is.
  if (!programme || !*programme) return std::nullopt;
  const std::optional<fs::path> basis = platform::lokaler_pfad(programme);
  if (!basis) return std::nullopt;
  std::error_code ec;
  for (fs::directory_iterator it(*basis / "Steam" / "steamapps" / "common", ec), ende; !ec && it != ende;
       it.increment(ec)) {
    // A separate error_code, so that an entry that can't be examined is merely skipped; an error
    // in ec would end the loop.
    std::error_code ec2;
    if (it->is_directory(ec2) && helfer::klein_ascii(it->path().filename().string()).find("quarn") != std::string::npos &&
        hat_spieldatei(it->path()))
      return it->path();
  }
  return std::nullopt;
}

// A rating as the save holds it: a whole number when the text reads as one, else the text.
Json zahl_oder_text(std::string text) {
  while (!text.empty() && text.front() == '"') text.erase(0, 1);
  while (!text.empty() && text.back() == '"') text.pop_back();
  const std::string kern(helfer::getrimmt(text));
  std::string_view z = kern;
  const bool negativ = z.starts_with('-');
  if (z.starts_with('-') || z.starts_with('+')) z.remove_prefix(1);
  std::int64_t n = 0;
  // The digit test keeps "+" and "1500.5" as text, and also "--5", whose second minus from_chars
  // would accept by itself.
  if (!z.empty() && std::all_of(z.begin(), z.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const auto [ende, fehler] = std::from_chars(z.data(), z.data() + z.size(), n);
    // "-12" is parsed as 12 and negated here. A number too large for 64 bits fails in from_chars
    // and falls through to the text.
    if (fehler == std::errc{}) return negativ ? -n : n;
  }
  // The outer quotes are gone by now, but surrounding spaces stay, since only kern was trimmed.
  return text;
}

std::string kennung_von(const Json& stamp) {
  return json_io::feldtext(json_io::feld(stamp, "spiel"), "kennung");
}

}  // namespace

// The first hit wins: the fixed libraries in their order, then the Linux Steam folder, and the
// search by name only when no exact folder holds the data file.
std::optional<fs::path> spielordner() {
  for (const char* bibliothek : BIBLIOTHEKEN)
    if (const auto p = platform::lokaler_pfad(spielfakten::windows_ordner_in(bibliothek)); p && hat_spieldatei(*p))
      return *p;
  // Steam's own library on Linux is where a Linux user's game lies.
  if (const auto steam = platform::steam_ordner_linux()) {
    const fs::path p = spielfakten::ordner_in(*steam);
    if (hat_spieldatei(p)) return p;
  }
  return unter_programmen();
}

Json version() {
  const auto ordner = spielordner();
  if (!ordner) return Json{{"kennung", nullptr}, {"grund", NICHT_GEFUNDEN}};
  const fs::path datei = *ordner / SPIELDATEI;
  // These overloads throw when the file vanishes after spielordner() has seen it, and the error
  // goes on to the caller.
  const auto groesse = fs::file_size(datei);
  const auto zeit = fs::last_write_time(datei);
  // Serves only as a cache key. The epoch of the file clock is up to the implementation, so the
  // readable date below is converted with to_sys instead.
  const std::int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(zeit.time_since_epoch()).count();

  std::string kennung;
  {
    std::lock_guard lock(g_cache_mutex);
    if (g_cache && g_cache->pfad == datei && g_cache->groesse == groesse && g_cache->mtime_ns == ns)
      kennung = g_cache->kennung;
  }
  // Size and time were read before hashing. If the file is changed meanwhile, the stored key is
  // already outdated and the next call hashes again.
  if (kennung.empty()) {
    const auto digest = pruefsummen::sha256_datei(datei);
    if (!digest) throw std::runtime_error(fmt::format("{} nicht lesbar", datei.string()));
    kennung = digest->substr(0, 16);
    std::lock_guard lock(g_cache_mutex);
    g_cache = Digest{datei, groesse, ns, kennung};
  }
  Json v = Json::object();
  v["kennung"] = kennung;
  v["groesse"] = static_cast<std::int64_t>(groesse);
  v["geaendert"] =
      zeit::iso_lokal(std::chrono::time_point_cast<zeit::Uhr::duration>(std::chrono::file_clock::to_sys(zeit)));
  v["ordner"] = ordner->string();
  return v;
}

Json wertung() {
  Json stand = Json::object();
  try {
    const auto dateien = savefile::find_save_files();
    if (dateien.empty()) return stand;
    const auto ini = savefile::_parse_ini(savefile::entpacke_ini(dateien.front()));
    const auto abschnitt = ini.find("default");
    if (abschnitt == ini.end()) return stand;
    // Pairs of the key in the save and the field in the stamp. A key the save lacks leaves its
    // field out rather than setting it to null.
    for (const auto& [schluessel, feld] : {std::pair{"rating", "wertung"}, std::pair{"duos_rating", "wertung_duos"},
                                           std::pair{"rank", "rang"}})
      if (const auto it = abschnitt->second.find(schluessel); it != abschnitt->second.end())
        stand[feld] = zahl_oder_text(it->second);
  } catch (const std::exception&) {
    // Returns a fresh object, so values collected before the error are dropped and no half-filled
    // rating gets into a stamp.
    return Json::object();
  }
  return stand;
}

Json stempel() {
  Json s = Json::object();
  s["spiel"] = version();
  s["stand"] = wertung();
  s["gestempelt"] = zeit::iso_lokal();
  return s;
}

// The test for empty keeps two stamps without a kennung from counting as the same build.
bool gleiche_fassung(const Json& a, const Json& b) {
  const std::string erste = kennung_von(a);
  return !erste.empty() && erste == kennung_von(b);
}

int selbstpruefung() {
  std::cout << "Spielversion - Selbsttest" << std::endl;
  pruefrahmen::Pruefung liste;
  const auto pruefe = [&](bool ok, const std::string& name, const std::string& gesehen) { liste.pruefe(ok, name, gesehen); };
  const auto text = json_io::als_zeile;

  const auto ordner = spielordner();
  // Without the game there is no data file to stamp: the checks of the stamp could
  // not run, which is no failure of this module.
  const auto mit_spiel = [&](bool ok, const std::string& name, const std::string& gesehen) {
    if (ordner)
      liste.pruefe(ok, name, gesehen);
    else
      liste.ueberspringe(name, "kein Spielordner gefunden");
  };
  mit_spiel(ordner.has_value(), "Spielordner gefunden", ordner ? ordner->string() : "nicht gefunden");
  Json v1, v2;
  try {
    v1 = version();
    v2 = version();
  } catch (const std::exception& e) {
    // Turns the error into a null kennung, so the checks below report it instead of the self-check
    // breaking off.
    v1 = v2 = Json{{"kennung", nullptr}, {"grund", e.what()}};
  }
  const std::string k1 = v1["kennung"].is_string() ? v1["kennung"].get<std::string>() : "";
  mit_spiel(k1.size() == 16, "kennung hat 16 Zeichen", text(v1["kennung"]));
  mit_spiel(!k1.empty() && v1["kennung"] == v2["kennung"], "zwei Aufrufe gleiche kennung",
         text(v1["kennung"]) + " / " + text(v2["kennung"]));
  const bool gross = v1.contains("groesse") && v1["groesse"].get<std::int64_t>() > 1'000'000;
  mit_spiel(gross, "groesse ueber 1.000.000 Bytes", v1.contains("groesse") ? text(v1["groesse"]) : "fehlt");
  Json s1, s2;
  try {
    s1 = stempel();
    s2 = stempel();
  } catch (const std::exception& e) {
    std::cout << "     stempel: " << e.what() << std::endl;
  }
  std::vector<std::string> schluessel;
  // If the first stempel() threw, s1 is still null, the key list stays empty and the check of the
  // three parts fails.
  if (s1.is_object())
    for (const auto& [k, w] : s1.items()) schluessel.push_back(k);
  std::sort(schluessel.begin(), schluessel.end());
  pruefe(schluessel == std::vector<std::string>{"gestempelt", "spiel", "stand"}, "Stempel hat genau drei Teile",
         fmt::format("{}", fmt::join(schluessel, ", ")));
  mit_spiel(gleiche_fassung(s1, s2), "zwei Stempel gleiche Fassung", gleiche_fassung(s1, s2) ? "True" : "False");
  const Json leer = Json{{"spiel", Json::object()}, {"stand", Json::object()}, {"gestempelt", zeit::iso_lokal()}};
  pruefe(!gleiche_fassung(leer, leer), "Stempel ohne spiel nicht gleich", gleiche_fassung(leer, leer) ? "True" : "False");
  pruefe(!gleiche_fassung(nullptr, s1), "fehlender Stempel nicht gleich",
         gleiche_fassung(nullptr, s1) ? "True" : "False");

  std::cout << "\nFassung: " << text(v1.value("kennung", Json())) << ", "
            << (v1.contains("groesse") ? text(v1["groesse"]) : "-") << " Bytes, "
            << (v1.contains("geaendert") ? text(v1["geaendert"]) : "-") << std::endl;
  std::cout << "Wertung: " << json_io::text(wertung(), -1) << std::endl;
  return liste.abschluss();
}

}  // namespace qv::spielversion
