/*
 * Reads JSON source files and checks their contents against tables of expected fields, giving a
 * short German reason for what is wrong instead of a partial result. json_lesen tests access, then
 * reads the bytes, then parses strictly, and stops at the first step that fails. liste_mangel
 * passes list elements to eintrag_mangel, which tests fields with passt and has falsche_art word a
 * mismatch. An empty optional means that no fault was found. No state is kept between calls.
 */
#include "foundation/quelldatei.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

#include <fmt/format.h>

#include "foundation/json_schnell.hpp"
#include "foundation/speicher.hpp"
#include "foundation/systemgrund.hpp"

namespace qv::quelldatei {
namespace {

namespace fs = std::filesystem;

// The kind each element of a list kind must have; nothing for the other kinds.
std::optional<Art> element_art(Art art) {
  switch (art) {
    case Art::texte: return Art::text;
    case Art::texte_oder_nullen:
    case Art::texte_oder_text: return Art::text_oder_null;
    case Art::ganzzahlen: return Art::ganzzahl;
    default: return std::nullopt;
  }
}

// List kinds recurse one level, testing the elements against the kind from element_art, which is
// set for the four cases that dereference it. An empty list passes, since all_of holds for no
// elements.
bool passt(const Json& w, Art art) {
  switch (art) {
    case Art::text: return w.is_string();
    case Art::text_oder_null: return w.is_string() || w.is_null();
    case Art::zahl: return w.is_number();
    case Art::zahl_oder_null: return w.is_number() || w.is_null();
    // Goes by how the number was parsed, not by its value: 1 passes, 1.0 is a float and does not.
    case Art::ganzzahl: return w.is_number_integer();
    case Art::wahrheit: return w.is_boolean();
    case Art::objekt: return w.is_object();
    case Art::liste: return w.is_array();
    case Art::texte_oder_text:
      if (w.is_string() || w.is_null()) return true;
      [[fallthrough]];
    case Art::texte:
    case Art::texte_oder_nullen:
    case Art::ganzzahlen:
      return w.is_array() && std::ranges::all_of(w, [&](const Json& e) { return passt(e, *element_art(art)); });
  }
  return false;
}

// These phrases stand between "ist" and ", sondern" in falsche_art, so a new one has to fit that
// sentence.
std::string_view erwartet(Art art) {
  switch (art) {
    case Art::text: return "kein Text";
    case Art::text_oder_null: return "weder Text noch null";
    case Art::zahl: return "keine Zahl";
    case Art::zahl_oder_null: return "weder Zahl noch null";
    case Art::ganzzahl: return "keine ganze Zahl";
    case Art::wahrheit: return "kein Wahrheitswert";
    case Art::objekt: return "kein Objekt";
    case Art::liste: return "keine Liste";
    case Art::texte:
    case Art::texte_oder_nullen:
    case Art::texte_oder_text: return "keine Liste von Texten";
    case Art::ganzzahlen: return "keine Liste ganzer Zahlen";
  }
  return "";
}

// What a value that does not fit is instead: its kind, and a number where a whole one
// belongs as it is written ("1.5", "1.0"), since "eine Zahl" would not say what is wrong.
std::string statt(const Json& w, Art art) {
  return art == Art::ganzzahl && w.is_number() ? w.dump() : art_von(w);
}

// Why a field's value does not have its kind: of a list, the first element that does not
// fit ("Wert 2 von \"stufen\" ist keine ganze Zahl, sondern 1.0"), not the list as a whole.
std::string falsche_art(std::string_view name, const Json& w, Art art) {
  // Call only after passt has refused the value: then the search is sure to hit, and *it is never
  // the end. For `texte` and ["a", 5] the second element fails, giving "Wert 2". A value that is
  // no list at all is described as a whole below.
  if (const auto element = element_art(art); element && w.is_array()) {
    const auto it = std::ranges::find_if(w, [&](const Json& e) { return !passt(e, *element); });
    const auto nr = static_cast<std::size_t>(std::distance(w.begin(), it)) + 1;
    return fmt::format("Wert {} von \"{}\" ist {}, sondern {}", nr, name, erwartet(*element), statt(*it, *element));
  }
  return fmt::format("\"{}\" ist {}, sondern {}", name, erwartet(art), statt(w, art));
}

}  // namespace

std::string nicht_lesbar(int fehler) {
  const std::string grund = systemgrund::text(fehler);
  return fehler == EISDIR ? grund : "nicht lesbar (" + grund + ")";
}


int zugangsfehler(const fs::path& datei) {
  struct stat st {};
  if (::stat(datei.c_str(), &st) != 0) return errno;
  // Has to come before the open, because opening a folder read-only succeeds and would report it
  // as readable.
  if (S_ISDIR(st.st_mode)) return EISDIR;
  const int fd = ::open(datei.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

std::optional<std::string> unzugaenglich(const fs::path& datei) {
  const int fehler = zugangsfehler(datei);
  if (fehler == 0) return std::nullopt;
  if (fehler != ENOENT) return nicht_lesbar(fehler);
  struct stat st {};
  // stat follows links and lstat does not, so an entry that only lstat finds is a link whose
  // target is missing.
  return ::lstat(datei.c_str(), &st) == 0 ? std::string("ist eine Verknuepfung ins Leere") : std::string("fehlt");
}

std::expected<Json, std::string> json_lesen(const fs::path& datei) {
  if (auto grund = unzugaenglich(datei)) return std::unexpected(std::move(*grund));
  auto bytes = speicher::lesen_mit_fehler(datei);
  // The file can change or fail after the access test, so the read's own error is still handled.
  if (!bytes) return std::unexpected(nicht_lesbar(bytes.error()));
  return json_schnell::streng_parsen(*bytes);
}

std::string benennen(const fs::path& datei, std::string_view grund) {
  // A reason about the whole file reads on from its name; one about a part follows a colon.
  const bool satz = grund.starts_with("ist ") || grund.starts_with("is ") || grund.starts_with("fehlt") || grund.starts_with("enthaelt ") ||
                    grund.starts_with("bricht ") || grund.starts_with("nicht ");
  return fmt::format("{}{}{}", datei.string(), satz ? " " : ": ", grund);
}

bool zu_wenige(std::size_t ist, std::size_t bezug) {
  // Also keeps the unsigned subtraction below from wrapping.
  if (ist >= bezug) return false;
  const std::size_t verloren = bezug - ist;
  // Both limits are strict: 26 of 30 loses 4, and 40 > 30, so too few; 36 of 40 also loses 4, but
  // 40 > 40 is false. With 0 left, even a loss of one counts.
  return ist == 0 || (verloren > WENIGE && verloren * 10 > bezug);
}

std::string eintraege(std::size_t n) { return fmt::format("{} {}", n, n == 1 ? "Eintrag" : "Eintraege"); }

std::string art_von(const Json& w) {
  switch (w.type()) {
    case Json::value_t::string: return "ein Text";
    case Json::value_t::boolean: return "ein Wahrheitswert";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "eine Zahl";
    case Json::value_t::array: return "eine Liste";
    case Json::value_t::object: return "ein Objekt";
    case Json::value_t::null: return "null";
    default: return "unbekannt";
  }
}

std::optional<std::string> eintrag_mangel(const Json& e, std::span<const Feld> felder) {
  if (!e.is_object()) return fmt::format("ist kein Objekt, sondern {}", art_von(e));
  for (const Feld& f : felder) {
    const auto it = e.find(f.name);
    if (it == e.end()) {
      if (f.pflicht) return fmt::format("\"{}\" fehlt", f.name);
      continue;
    }
    // An optional field may be absent, but once present it must have its kind; null passes only
    // where the kind admits it.
    if (!passt(*it, f.art)) return falsche_art(f.name, *it, f.art);
    if (f.pflicht && it->is_string() && it->get_ref<const std::string&>().empty())
      return fmt::format("\"{}\" ist leer", f.name);
  }
  return std::nullopt;
}

std::optional<std::string> liste_mangel(const Json& liste, std::span<const Feld> felder, bool leer_erlaubt) {
  if (!liste.is_array()) return fmt::format("ist keine Liste, sondern {}", art_von(liste));
  if (liste.empty() && !leer_erlaubt) return "enthaelt keine Eintraege";
  for (std::size_t i = 0; i < liste.size(); ++i) {
    const auto grund = eintrag_mangel(liste[i], felder);
    if (!grund) continue;
    std::string name;
    // The first non-empty text in this order wins, as a filled name blocks the later keys.
    for (const char* k : {"slug", "schluessel", "name"})
      if (const Json& w = json_io::feld(liste[i], k); name.empty() && w.is_string() && !w.get_ref<const std::string&>().empty())
        name = " (" + w.get<std::string>() + ")";
    return fmt::format("Eintrag {}{}: {}", i + 1, name, *grund);
  }
  return std::nullopt;
}

}  // namespace qv::quelldatei
