#pragma once
// Every text the program shows on its own surfaces, in German or English, and
// the live switch between the two. `t` never fails: a gap shows the key (or the
// caller's default), is reported once on the error stream and is counted.
#include <concepts>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace qv::app_config {
class Konfiguration;
}

namespace qv::sprache {

// The language at process start, the fallback of `t` and the language taken
// for every code that is not offered.
inline constexpr std::string_view VORGABE = "de";

struct Sprache {
  std::string_view code;
  std::string_view name;  // in its own language
};
// The offered languages in order: ("de", "Deutsch"), ("en", "English").
const std::vector<Sprache>& sprachen();
// The same list, the default language first.
std::vector<Sprache> verfuegbare_sprachen();

// A value for a placeholder, inserted in its plain text form: a text unchanged,
// a whole number in decimal digits without grouping. Numbers that need the
// language's form are formatted by the caller first.
class Wert {
 public:
  Wert(std::string_view text) : text_(text) {}
  Wert(const char* text) : text_(text ? text : "") {}
  Wert(const std::string& text) : text_(text) {}
  template <std::integral Z>
    requires(!std::same_as<Z, bool> && !std::same_as<Z, char>)
  Wert(Z zahl) : text_(std::to_string(zahl)) {}
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};
using Paar = std::pair<std::string_view, Wert>;
// Named values, usually written in place: {{"treffer", 3}, {"gesamt", 5}}; a
// list built at run time can be handed over as a span. Holds its own copy of
// the values, so a named Werte outlives the braced list it was built from (a
// view into that list would read dead stack memory on the next line).
class Werte {
 public:
  Werte() = default;
  Werte(std::initializer_list<Paar> paare) : paare_(paare) {}
  Werte(std::span<const Paar> paare) : paare_(paare.begin(), paare.end()) {}
  auto begin() const { return paare_.begin(); }
  auto end() const { return paare_.end(); }
  bool empty() const { return paare_.empty(); }

 private:
  std::vector<Paar> paare_;
};

// A caller's own text for a key the catalog may lack; returned unfilled.
struct Vorgabe {
  // A template, so that a braced list of values never reads as a default.
  template <class Text>
    requires std::convertible_to<const Text&, std::string_view>
  explicit Vorgabe(const Text& text) : text(text) {}
  std::string_view text;
};

// The key's text in the active language (German when it has none there), with
// every {name} replaced by its value. A placeholder without a value stays
// visible; surplus values are ignored; values are never read as patterns.
//   t("zahlen.von", {{"treffer", 3}, {"gesamt", 5}})  ->  "3 von 5"
std::string t(std::string_view schluessel, Werte werte = {});
std::string t(std::string_view schluessel, Vorgabe vorgabe, Werte werte = {});

// Whether the catalog holds the key; counts nothing.
bool hat(std::string_view schluessel);
// Every language version of a key (code -> text), empty for an unknown key;
// for comparing a shown text with the catalog across a language switch.
std::map<std::string, std::string> texte(std::string_view schluessel);

// "de" or "en".
std::string aktuelle_sprache();
// Whether the active code equals the value trimmed and lowercased ("EN" yes,
// "en_US" no).
bool ist_sprache(std::string_view wert);

// Switches to the language of a code ("en", "en_GB", "EN-us" -> "en"; anything
// unknown or empty -> "de") and returns the code active afterwards. Listeners
// run only on a real change, in registration order, in the calling thread and
// after the module's lock is released. Called on the UI thread.
std::string sprache_setzen(std::string_view code = {});

// A language listener; its identity is the handle, so the same handle
// registered twice is called once per switch.
using Hoerer = std::shared_ptr<const std::function<void(const std::string& code)>>;
Hoerer beim_wechsel(Hoerer hoerer);
Hoerer beim_wechsel(std::function<void(const std::string& code)> rueckruf);
// Removes a listener; an unknown or null handle changes nothing.
void nicht_mehr_beim_wechsel(const Hoerer& hoerer);

// Where the language is stored: the setting anwendung.sprache, by default in the
// process's settings store.
struct Ablage {
  // The stored code, nothing when none is (or none readable); may throw.
  std::function<std::optional<std::string>()> lesen;
  // Stores a code; true when the stored value changed; may throw.
  std::function<bool(const std::string& code)> schreiben;
};
// The language setting of a settings store.
Ablage ablage_in(app_config::Konfiguration& konfig);
// Makes another store the one that calls without a store use (tests, self-checks);
// an empty one hands back the process's settings store.
void ablage_setzen(Ablage ablage);

// Reads the stored language and switches to it; any failure keeps the active
// language. Returns the code active afterwards.
std::string aus_konfiguration(const Ablage* ablage = nullptr);
// Stores a code (the active one when absent) as text, without switching or
// normalising; true when the stored value changed, false on any failure.
bool in_konfiguration_schreiben(std::optional<std::string_view> code = std::nullopt, const Ablage* ablage = nullptr);

// Gaps met so far (key -> calls) and fallbacks to German ("key:code" -> calls).
std::map<std::string, long long> fehlende_schluessel();
std::map<std::string, long long> zurueckfaelle();
// Empties both counters, so that a known gap is reported again.
void luecken_zuruecksetzen();

// The module's developer self-check; prints its lines, returns the exit code.
int selbstpruefung();

}  // namespace qv::sprache
