#include "foundation/kommandozeile.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iostream>
#include <set>

#include <fmt/format.h>

#include "foundation/aufrufer.hpp"
#include "foundation/sprache.hpp"

namespace qv::kommandozeile {
namespace {

using sprache::t;

constexpr std::string_view CLI_GRUPPE = "Options";
// The name of this module's own checks: their message is the fault's whole line.
constexpr const char* REGEL = "qv-regel";

// CLI11's own words of its help, each in the active language.
void texte_einsetzen(CLI::App& cli) {
  auto& f = *cli.get_formatter();
  f.label("Usage", t("befehlszeile.aufruf"));
  f.label("OPTIONS", t("befehlszeile.schalter"));
  f.label("Positionals", t("befehlszeile.argumente"));
  f.label("REQUIRED", t("befehlszeile.pflicht"));
  for (const char* zahl : {"FLOAT", "INT", "UINT"}) f.label(zahl, t("befehlszeile.art.zahl"));
  f.label("TEXT", t("befehlszeile.art.text"));
  // The kinds of value a command line names in its usage: "--ziel ORDNER".
  f.label("ZAHL", t("befehlszeile.art.zahl"));
  f.label("ORDNER", t("befehlszeile.art.ordner"));
  f.label("DATEI", t("befehlszeile.art.datei"));
  f.label("Excludes", t("befehlszeile.schliesst_aus"));
  f.label("Needs", t("befehlszeile.braucht"));
  if (auto* hilfe = cli.get_help_ptr()) hilfe->description(t("befehlszeile.hilfe"));
  const std::string gruppe = t("befehlszeile.schalter_gruppe");
  for (CLI::Option* o : cli.get_options())
    if (o->get_group() == CLI_GRUPPE) o->group(gruppe);
}

// A switch given twice says nothing a single one does not, or contradicts itself
// ("--zahl 1 --zahl 2"): every one may stand once. A switch without a value takes
// none: "--zeigen=0" is no way to leave it off.
void einmal_je_schalter(CLI::App& cli) {
  for (CLI::Option* o : cli.get_options()) {
    if (o == cli.get_help_ptr()) continue;
    if (o->get_expected_max() <= 1) o->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    if (o->get_expected_max() == 0) o->disable_flag_override();
  }
}

// A switch without a value that was given one ("--zeigen=0"): the line naming both.
std::optional<std::string> wert_am_schalter(CLI::App& cli, const std::vector<std::string>& argumente) {
  for (const auto& a : argumente) {
    const auto gleich = a.find('=');
    if (!a.starts_with("--") || gleich == std::string::npos) continue;
    const std::string schalter = a.substr(0, gleich);
    for (CLI::Option* o : cli.get_options())
      if (o->get_expected_max() == 0 && o->check_name(schalter))
        return t("befehlszeile.fehler.kein_wert_erlaubt", {{"schalter", schalter}, {"wert", a.substr(gleich + 1)}});
  }
  return std::nullopt;
}

// The option a fault of CLI11 is about. Its report names that option before any
// value ("--zahl: 1 required ...", "Could not convert: --zahl = --schalter"): the
// command line's own option name that stands first, the longest of those there.
CLI::Option* betroffen(CLI::App& cli, const CLI::ParseError& e) {
  const std::string_view bericht = e.what();
  CLI::Option* treffer = nullptr;
  std::size_t stelle = std::string_view::npos;
  for (CLI::Option* o : cli.get_options()) {
    const std::string name = o->get_name();
    const std::size_t hier = name.empty() ? std::string_view::npos : bericht.find(name);
    if (hier == std::string_view::npos) continue;
    if (hier < stelle || (hier == stelle && name.size() > treffer->get_name().size())) treffer = o, stelle = hier;
  }
  return treffer;
}

std::string verbunden(const std::vector<std::string>& teile, std::string_view zwischen = " ") {
  std::string aus;
  for (const auto& teil : teile) aus += (aus.empty() ? "" : std::string(zwischen)) + teil;
  return aus;
}

bool ist_zahl(const CLI::Option& o) {
  const std::string art = o.get_type_name();
  return art == "FLOAT" || art == "INT" || art == "UINT";
}

// How a fault names an option: a switch by its name, a positional by the word given for it.
std::string genannt(const CLI::Option& o) {
  if (o.nonpositional()) return o.get_name();
  return t("befehlszeile.zitat", {{"text", verbunden(o.results())}});
}

// The given option that o excludes, or the one it needs that is missing.
const CLI::Option* gegenueber(const std::set<CLI::Option*>& andere, bool gegeben) {
  for (const CLI::Option* a : andere)
    if ((a->count() > 0) == gegeben) return a;
  return nullptr;
}

// A number as the active language writes it, as short as it is exact ("0,05", "60").
std::string zahltext(double x) {
  std::string text = fmt::format("{}", x);
  if (sprache::aktuelle_sprache() == "de") std::ranges::replace(text, '.', ',');
  return text;
}

bool eigene_regel(CLI::Option& o) {
  try {
    return o.get_validator(REGEL) != nullptr;
  } catch (const CLI::OptionNotFound&) {
    return false;
  }
}

// The fault in one line of the active language.
std::string fehler_text(CLI::App& cli, const CLI::ParseError& e, const std::vector<std::string>& argumente) {
  const std::string art = e.get_name();
  if (art == "ArgumentMismatch")
    if (auto fehler = wert_am_schalter(cli, argumente)) return *fehler;
  CLI::Option* o = betroffen(cli, e);
  if (!o) return t("befehlszeile.fehler.unverstanden");
  const std::string schalter = o->get_name();
  const std::string wert = verbunden(o->results());
  if (art == "ArgumentMismatch") {
    if (o->count() > 1) return t("befehlszeile.fehler.einmal", {{"schalter", schalter}});
    if (o->results().empty())
      return t("befehlszeile.fehler.wert_fehlt",
               {{"schalter", schalter}, {"art", cli.get_formatter()->get_label(o->get_type_name())}});
  } else if (art == "ConversionError") {
    if (o->get_expected_max() == 0) return t("befehlszeile.fehler.kein_wert_erlaubt", {{"schalter", schalter}, {"wert", wert}});
    if (ist_zahl(*o)) return t("befehlszeile.fehler.keine_zahl", {{"schalter", schalter}, {"wert", wert}});
  } else if (art == "ExcludesError") {
    if (const auto* anderer = gegenueber(o->get_excludes(), true))
      return t("befehlszeile.fehler.schliessen_aus", {{"schalter", genannt(*o)}, {"anderer", genannt(*anderer)}});
  } else if (art == "RequiresError") {
    if (const auto* noetig = gegenueber(o->get_needs(), false))
      return t("befehlszeile.fehler.nur_mit", {{"schalter", genannt(*o)}, {"noetig", noetig->get_name()}});
  } else if (art == "ValidationError") {
    // The rules of this module word their fault themselves, after the option's name.
    const std::string_view bericht = e.what();
    const std::string vorne = schalter + ": ";
    if (eigene_regel(*o) && bericht.starts_with(vorne)) return std::string(bericht.substr(vorne.size()));
  }
  return t("befehlszeile.fehler.wert_ungueltig", {{"schalter", schalter}, {"wert", wert}});
}

Abschluss ablehnung(std::string_view programm, const std::string& fehler, const std::string& hinweis) {
  return {2, fmt::format("{}: {}\n{}\n", programm, fehler, hinweis), true};
}

// The fault, then the usage line with the way to the whole help.
Abschluss abgelehnt(const CLI::App& cli, const std::string& fehler, std::string_view programm) {
  std::string aufruf;
  if (const auto* f = dynamic_cast<const CLI::Formatter*>(cli.get_formatter().get()))
    aufruf = f->make_usage(&cli, std::string(programm));
  while (!aufruf.empty() && aufruf.back() == '\n') aufruf.pop_back();
  return ablehnung(programm, fehler, t("befehlszeile.hinweis", {{"programm", programm}, {"aufruf", aufruf}}));
}

int ausgeben(const Abschluss& ende) {
  (ende.fehlerstrom ? std::cerr : std::cout) << ende.text << std::flush;
  aufrufer::schreiben(ende.text, ende.fehlerstrom);
  return ende.code;
}

}  // namespace

std::string unerwartet(const std::vector<std::string>& woerter) {
  const std::string liste = verbunden(woerter);
  return woerter.size() == 1 ? t("befehlszeile.fehler.unerwartet_eins", {{"argument", liste}})
                             : t("befehlszeile.fehler.unerwartet", {{"argumente", liste}});
}

std::optional<Abschluss> auswerten(CLI::App& cli, const std::vector<std::string>& argumente, std::string_view programm) {
  texte_einsetzen(cli);
  einmal_je_schalter(cli);
  // Surplus arguments are named by the catalog's line, not by CLI11's.
  cli.allow_extras();
  std::vector<std::string> umgekehrt(argumente.rbegin(), argumente.rend());
  try {
    cli.parse(umgekehrt);
  } catch (const CLI::CallForHelp&) {
    // "--help" with a word it does not know asks for something the help does not give.
    if (!cli.remaining().empty()) return abgelehnt(cli, unerwartet(cli.remaining()), programm);
    return Abschluss{0, cli.help(), false};
  } catch (const CLI::ParseError& e) {
    return abgelehnt(cli, fehler_text(cli, e, argumente), programm);
  }
  if (const auto rest = cli.remaining(); !rest.empty()) return abgelehnt(cli, unerwartet(rest), programm);
  return std::nullopt;
}

std::optional<int> parsen(CLI::App& cli, const std::vector<std::string>& argumente, std::string_view programm) {
  const auto ende = auswerten(cli, argumente, programm);
  if (!ende) return std::nullopt;
  return ausgeben(*ende);
}

int ablehnen(std::string_view programm, const std::string& fehler, const std::string& hinweis) {
  return ausgeben(ablehnung(programm, fehler, hinweis));
}

void melden(std::string_view programm, const std::string& fehler) {
  (void)ausgeben({1, fmt::format("{}: {}\n", programm, fehler), true});
}

CLI::Option* nur_woerter(CLI::Option* option, std::vector<std::string> woerter) {
  const std::string beschreibung = "{" + verbunden(woerter, ",") + "}";
  // Taken in any case ("Bericht"), and handed on as the list writes it.
  return option->transform(CLI::Validator(
      [woerter](std::string& wert) {
        const auto gleich = [&wert](const std::string& wort) {
          return std::ranges::equal(wert, wort, [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                                                             std::tolower(static_cast<unsigned char>(b)); });
        };
        if (const auto it = std::ranges::find_if(woerter, gleich); it != woerter.end()) {
          wert = *it;
          return std::string();
        }
        return t("befehlszeile.fehler.wort", {{"wert", wert}, {"woerter", verbunden(woerter, ", ")}});
      },
      beschreibung, REGEL));
}

namespace {

// A rule on a number: the check gives the fault's catalog key and its values when x
// is no valid value, else nothing. A value that is no number is named by the
// conversion (or, for a text option, by the rule with the value as it stands).
using Zahlpruefung = std::function<std::optional<std::pair<std::string, sprache::Werte>>(
    const std::string& schalter, const std::string& wert, std::optional<double> x)>;

CLI::Option* zahlregel(CLI::Option* option, Zahlpruefung pruefung) {
  const std::string schalter = option->get_name();
  // No description: the help names the option's kind in the user's language, as any other.
  return option->check(CLI::Validator(
      [schalter, pruefung = std::move(pruefung)](std::string& wert) {
        std::optional<double> x;
        std::size_t gelesen = 0;
        try {
          x = std::stod(wert, &gelesen);
        } catch (const std::exception&) {
        }
        if (gelesen != wert.size()) x.reset();
        const auto fehler = pruefung(schalter, wert, x);
        return fehler ? t(fehler->first, fehler->second) : std::string();
      },
      "", REGEL));
}

}  // namespace

CLI::Option* zahlenbereich(CLI::Option* option, double von, double bis) {
  return zahlregel(option, [von, bis](const std::string& schalter, const std::string& wert, std::optional<double> x)
                               -> std::optional<std::pair<std::string, sprache::Werte>> {
    if (!x) return std::nullopt;  // no number: the conversion names that
    if (std::isfinite(*x) && *x >= von && *x <= bis) return std::nullopt;
    return std::pair{std::string(std::isinf(bis) ? "befehlszeile.fehler.ab" : "befehlszeile.fehler.bereich"),
                     sprache::Werte{{"schalter", schalter}, {"von", zahltext(von)}, {"bis", zahltext(bis)}, {"wert", wert}}};
  });
}

CLI::Option* ganze_zahl(CLI::Option* option, double von, double bis) {
  return zahlregel(option, [von, bis](const std::string& schalter, const std::string& wert, std::optional<double> x)
                               -> std::optional<std::pair<std::string, sprache::Werte>> {
    const bool ganz = x && std::isfinite(*x) && std::floor(*x) == *x && wert.find_first_of(".eE") == std::string::npos;
    if (ganz && *x >= von && *x <= bis) return std::nullopt;
    return std::pair{std::string(std::isinf(bis) ? "befehlszeile.fehler.ganz_ab" : "befehlszeile.fehler.ganz_bereich"),
                     sprache::Werte{{"schalter", schalter}, {"von", zahltext(von)}, {"bis", zahltext(bis)}, {"wert", wert}}};
  });
}

CLI::Option* sekunden(CLI::Option* option) {
  return zahlregel(option, [](const std::string& schalter, const std::string& wert, std::optional<double> x)
                               -> std::optional<std::pair<std::string, sprache::Werte>> {
    if (!x || (std::isfinite(*x) && *x > 0)) return std::nullopt;
    return std::pair{std::string("befehlszeile.fehler.ueber_null"), sprache::Werte{{"schalter", schalter}, {"wert", wert}}};
  });
}

CLI::Option* vorhandene_datei(CLI::Option* option) {
  const std::string schalter = option->get_name();
  return option->check(CLI::Validator(
      [schalter](std::string& wert) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(wert, ec)) return std::string();
        return t("befehlszeile.fehler.keine_datei", {{"schalter", schalter}, {"wert", wert}});
      },
      "", REGEL));
}

}  // namespace qv::kommandozeile
