/*
 * Turns raw values into the short texts the settings view shows, and opens paths in the file
 * manager. Times, sizes and paths are shaped for display; input that can't be read becomes the
 * placeholder, an empty result or a failure message instead of an exception in the ordinary cases.
 * Lengths are measured in UTF-8 characters, for which the path shortening first splits its text.
 * The store address is built from an id that has passed a digit check. The functions keep no
 * state, but the active language decides the wording.
 */
#include "views/videzar_settings/einstellungen_helfer.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

#include "foundation/app_theme.hpp"
#include <cmath>
#include "foundation/spielfakten.hpp"
#include "foundation/sprache.hpp"
#include "foundation/version.hpp"
#include "foundation/zeit.hpp"
#include "game/game_control.hpp"
#include "platform/oeffner.hpp"

namespace qv::view_einstellungen {

using sprache::t;

namespace {

// Characters of a UTF-8 text, each as its bytes.
std::vector<std::string> zeichen(std::string_view text) {
  // A character is a byte plus the continuation bytes (10xxxxxx) after it: "ä", C3 A4, becomes one
  // entry of two bytes. n starts at 1, so even a stray continuation byte moves the loop on.
  std::vector<std::string> z;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = 1;
    while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
    z.emplace_back(text.substr(i, n));
    i += n;
  }
  return z;
}

std::string letzte_zeichen(const std::vector<std::string>& z, std::size_t n) {
  std::string aus;
  // Comparing before subtracting keeps the unsigned start from wrapping: 3 characters with n = 5
  // start at 0.
  for (std::size_t i = z.size() > n ? z.size() - n : 0; i < z.size(); ++i) aus += z[i];
  return aus;
}

std::string datum_lokal_kurz(std::chrono::system_clock::time_point t) {
  const std::time_t sek = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  // localtime_r fills the caller's own struct, not a shared static one, so calls from several
  // threads don't disturb each other.
  if (!localtime_r(&sek, &tm)) return std::string(app_theme::LEERWERT);
  // The C struct counts years from 1900 and months from 0.
  const app_theme::Datumzeit d{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
  return app_theme::datum(d, true, true);
}

}  // namespace

std::string pfad_kurz(std::string_view pfad, int hoechstens) {
  const auto z = zeichen(pfad);
  // At least 1, because the last line subtracts 1 from this unsigned value.
  const std::size_t grenze = static_cast<std::size_t>(std::max(hoechstens, 1));
  if (z.size() <= grenze) return std::string(pfad);
  // Shown with the path's own separator: a Windows path keeps its backslashes,
  // a Linux path its slashes.
  const std::string trenner = pfad.find('\\') != std::string_view::npos ? "\\" : "/";
  // Splits at both kinds of separator. An absolute Linux path starts with an empty part, which
  // gives the shortened form its leading slash again.
  std::vector<std::string> teile{""};
  for (const auto& c : z) {
    if (c == "/" || c == "\\")
      teile.emplace_back();
    else
      teile.back() += c;
  }
  if (teile.size() > 3) {
    // Tries the longest tail first. "/home/u/games/x/save.dat" with a limit of 20: four trailing
    // parts make 21 characters, three make 19, so the result is "/…/games/x/save.dat".
    for (std::size_t k = teile.size() - 1; k >= 1; --k) {
      std::string kandidat = teile.front() + trenner + "\u2026";
      for (std::size_t i = teile.size() - k; i < teile.size(); ++i) kandidat += trenner + teile[i];
      if (zeichen(kandidat).size() <= grenze) return kandidat;
    }
  }
  // The ellipsis takes one place, so the result is exactly grenze characters long. Reached when
  // there are too few levels or when even the last part alone is too long.
  return "\u2026" + letzte_zeichen(z, grenze - 1);
}

std::string zeitpunkt(const Json& wann) {
  if (wann.is_number()) {
    const double s = wann.get<double>();
    // Infinity and NaN must be caught before the cast to the clock's integer ticks, which is
    // undefined for them.
    if (!std::isfinite(s)) return std::string(app_theme::LEERWERT);
    return datum_lokal_kurz(std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(s))));
  }
  if (!wann.is_string()) return std::string(app_theme::LEERWERT);
  const auto iso = zeit::iso_parsen(wann.get<std::string>());
  if (!iso) return std::string(app_theme::LEERWERT);
  if (iso->mit_zone) return datum_lokal_kurz(iso->zeitpunkt);
  // A time without zone is shown as written.
  return app_theme::datum(wann, true, true);
}

std::string groesse(const Json& bytes) {
  if (!bytes.is_number()) return std::string(app_theme::LEERWERT);
  const double n = bytes.get<double>();
  // Written as a negation so that NaN is caught along with 0 and negative values.
  if (!(n > 0)) return std::string(app_theme::LEERWERT);
  // Steps of 1024: 1023 stays in bytes, 43008 becomes 42 KB, 1572864 becomes 1.5 MB.
  if (n < 1024) return app_theme::zahl(n, 0, " B");
  if (n < 1048576) return app_theme::zahl(n / 1024.0, 0, " KB");
  return app_theme::zahl(n / 1048576.0, 1, " MB");
}

// Time and size belong together: if either query fails, both fall back, and callers need to test
// only the time for null.
std::pair<Json, std::uintmax_t> datei_stat(const fs::path& pfad) {
  std::error_code ec;
  const auto groesse = fs::file_size(pfad, ec);
  if (ec) return {nullptr, 0};
  const auto zeit = fs::last_write_time(pfad, ec);
  if (ec) return {nullptr, 0};
  // g++ 12 has no clock_cast: the file clock's offset to the system clock, taken now.
  const auto sys = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
      zeit - fs::file_time_type::clock::now() + std::chrono::system_clock::now());
  return {zeit::sekunden_seit_1970(sys), groesse};
}

std::string fremdtext(const Json& text, const Json& quelle) {
  if (!text.is_string()) return {};
  const std::string s = text.get<std::string>();
  // Without a source language there is nothing to compare, so the text goes out unmarked.
  if (s.empty() || !quelle.is_string() || quelle.get<std::string>().empty()) return s;
  if (quelle.get<std::string>() == sprache::aktuelle_sprache()) return s;
  return t("einstellungen.fremdsprache", {{"text", s}});
}

// Recognises the language by its nouns: for each language, the words behind the placeholder of the
// three count templates are looked up in the line.
std::optional<std::string> bilanz_sprache(const Json& text) {
  if (!text.is_string() || text.get<std::string>().empty()) return std::nullopt;
  const std::string s = text.get<std::string>();
  std::vector<std::string> treffer;
  for (const auto& sp : sprache::sprachen()) {
    bool passt = false;
    for (const char* schluessel :
         {"einstellungen.bestand_items", "einstellungen.bestand_builds", "einstellungen.bestand_bilder"}) {
      const auto texte = sprache::texte(schluessel);
      const auto it = texte.find(std::string(sp.code));
      if (it == texte.end()) continue;
      // The part behind the last closing brace: "{anzahl} Gegenstände" leaves " Gegenstände",
      // trimmed below. A template without a brace is used whole.
      std::string marke = it->second.substr(it->second.rfind('}') == std::string::npos ? 0 : it->second.rfind('}') + 1);
      const auto a = marke.find_first_not_of(" \t");
      const auto b = marke.find_last_not_of(" \t");
      marke = a == std::string::npos ? "" : marke.substr(a, b - a + 1);
      // An empty marker would be found in every text and make its language match.
      if (!marke.empty() && s.find(marke) != std::string::npos) passt = true;
    }
    if (passt) treffer.emplace_back(sp.code);
  }
  // No match or a match in several languages says nothing certain, so neither gives a result.
  if (treffer.size() != 1) return std::nullopt;
  return treffer.front();
}

std::string steam_appid(const std::string& gespeichert) {
  const auto ziffer = [](char c) { return c >= '0' && c <= '9'; };
  // The empty check is needed because all_of is true for an empty text. The digits are compared
  // directly, independent of the locale, and more than 12 of them are refused as well.
  if (!gespeichert.empty() && gespeichert.size() <= 12 && std::ranges::all_of(gespeichert, ziffer)) return gespeichert;
  return spielfakten::STEAM_APPID;
}

std::string steam_seite(const std::string& gespeichert) {
  std::string adresse(STEAM_SEITE);
  // 7 is the length of "{appid}". The placeholder must stay in STEAM_SEITE: if find fails, replace
  // throws.
  adresse.replace(adresse.find("{appid}"), 7, steam_appid(gespeichert));
  return adresse;
}

std::pair<bool, std::string> explorer_zeigen(std::string_view eingabe) {
  std::string text(eingabe);
  if (text.starts_with("file://")) text = text.substr(7);
  const fs::path pfad(text);
  if (!pfad.is_absolute())
    return {false, t("einstellungen.ordner_fehler", {{"grund", "kein absoluter Pfad: " + std::string(eingabe)}})};
  std::error_code ec;
  if (fs::is_regular_file(pfad, ec)) {
    // The file manager has no "select" on every desktop: its folder is shown.
    if (auto ok = platform::ordner_oeffnen(pfad.parent_path()); !ok)
      return {false, t("einstellungen.ordner_fehler", {{"grund", ok.error()}})};
    return {true, t("einstellungen.explorer_gezeigt", {{"name", pfad.filename().string()}})};
  }
  // A path that doesn't exist falls back to its parent: for a deleted /a/b/save.dat the folder
  // /a/b opens. Only when that is missing too does the user get a failure message.
  const fs::path ziel = fs::is_directory(pfad, ec) ? pfad : pfad.parent_path();
  if (!fs::is_directory(ziel, ec)) return {false, t("einstellungen.ordner_fehlt", {{"name", ziel.filename().string()}})};
  if (auto ok = platform::ordner_oeffnen(ziel); !ok)
    return {false, t("einstellungen.ordner_fehler", {{"grund", ok.error()}})};
  return {true, t("einstellungen.ordner_offen", {{"name", ziel.filename().string()}})};
}

std::string haftungsausschluss() {
  return t("einstellungen.haftungsausschluss", {{"autor", std::string(version::AUTOR)},
                                                {"entwickler", std::string(SPIEL_ENTWICKLER)},
                                                {"publisher", std::string(SPIEL_PUBLISHER)}});
}

}  // namespace qv::view_einstellungen
