// quarn-dev <module> [arguments]: the developer command lines of the modules.
#include <algorithm>
#include <expected>
#include <iostream>
#include <memory>

#include <CLI/CLI.hpp>

#include "dev/befehle.hpp"
#include "foundation/app_config.hpp"
#include "foundation/kommandozeile.hpp"
#include "foundation/sprache.hpp"
#include "foundation/start.hpp"
#include "foundation/tempordner.hpp"
#include "platform/bildcodec.hpp"
#include "platform/allokator.hpp"

namespace qv::dev {

std::string Hilfetext::text() const { return schluessel_.empty() ? zeile_ : sprache::t(schluessel_); }

std::map<std::string, Eintrag>& befehle() {
  static std::map<std::string, Eintrag> alle;
  return alle;
}

namespace {

using sprache::t;

std::string aufruf() { return "quarn-dev " + t("befehlszeile.dev.aufruf"); }

void liste_zeigen(std::ostream& aus) {
  aus << t("befehlszeile.aufruf") << ": " << aufruf() << "   (" << t("befehlszeile.dev.hilfe") << ")\n\n"
      << t("befehlszeile.dev.module") << ":\n";
  for (const auto& [n, e] : befehle())
    aus << "  " << n << std::string(n.size() < 20 ? 20 - n.size() : 1, ' ') << e.hilfe.text() << "\n";
}

// The language of the user's settings, read past the settings store: a developer
// command line never writes the user's settings, and the store completes and writes
// a file it reads.
void sprache_der_einstellungen() {
  if (const auto code = app_config::sprache_aus_datei()) sprache::sprache_setzen(*code);
}

// A refusal of the first words, before any module: the fault and the way to the list,
// as every module's own command line refuses a word it does not know.
int ablehnen(const std::string& fehler) {
  return kommandozeile::ablehnen("quarn-dev", fehler,
                                 t("befehlszeile.hinweis_module", {{"aufruf", t("befehlszeile.aufruf") + ": " + aufruf()},
                                                                   {"programm", "quarn-dev"}}));
}

// A first word that names no module.
int unbekannt(const std::string& name) {
  return ablehnen(name.starts_with("-") ? kommandozeile::unerwartet({name})
                                        : t("befehlszeile.fehler.unbekanntes_modul", {{"modul", name}}));
}

// How the usage names a positional value, in the user's language.
std::string platzhalter(const std::string& name) {
  static const std::map<std::string, std::string> schluessel{{"bild", "befehlszeile.dev.bild"},
                                                             {"sprache", "befehlszeile.dev.sprache"},
                                                             {"befehl", "befehlszeile.dev.befehl"},
                                                             {"ordner", "befehlszeile.dev.ordner"},
                                                             {"aufgabe", "befehlszeile.dev.aufgabe"}};
  const auto it = schluessel.find(name);
  return it == schluessel.end() ? name : t(it->second);
}

// The subcommand's switches on a CLI11 app, with the rules they declare. Gives the
// arguments as the parse took them, or the exit code when it refused them or a
// picture they name cannot be read.
std::expected<std::vector<std::string>, int> pruefen(const std::string& name, const Eintrag& e,
                                                     const std::vector<std::string>& argumente) {
  CLI::App cli{e.beschreibung.value_or(e.hilfe).text(), "quarn-dev " + name};
  std::vector<std::unique_ptr<std::string>> werte;
  std::vector<std::unique_ptr<std::vector<std::string>>> listen;
  std::vector<std::pair<const Schalter*, CLI::Option*>> angelegt;
  for (const auto& s : e.schalter) {
    const auto leer = s.name.find(' ');
    CLI::Option* o = nullptr;
    if (s.name.ends_with("...")) {
      o = cli.add_option(platzhalter(s.name.substr(0, s.name.size() - 3)),
                         *listen.emplace_back(std::make_unique<std::vector<std::string>>()), s.hilfe.text());
    } else if (!s.name.starts_with("-")) {
      o = cli.add_option(platzhalter(s.name), *werte.emplace_back(std::make_unique<std::string>()), s.hilfe.text());
    } else if (leer == std::string::npos) {
      o = cli.add_flag(s.name)->description(s.hilfe.text());
    } else {
      o = cli.add_option(s.name.substr(0, leer), *werte.emplace_back(std::make_unique<std::string>()), s.hilfe.text())
              ->type_name(s.name.substr(leer + 1));
    }
    if (!s.woerter.empty()) kommandozeile::nur_woerter(o, s.woerter);
    if (s.ganze_zahl) kommandozeile::ganze_zahl(o, s.ganze_zahl->first, s.ganze_zahl->second);
    if (s.vorhanden) kommandozeile::vorhandene_datei(o);
    angelegt.emplace_back(&s, o);
  }
  for (const auto& [s, o] : angelegt) {
    for (const auto& [anderer, ao] : angelegt)
      if (ao != o && s->handlung && anderer->handlung) o->excludes(ao);
    if (!s->nur_mit.empty()) o->needs(s->nur_mit);
  }
  if (const auto ende = kommandozeile::parsen(cli, argumente, "quarn-dev " + name)) return std::unexpected(*ende);
  std::vector<std::string> genommen;
  for (const auto& [s, o] : angelegt) {
    if (o->count() == 0) continue;
    if (o->nonpositional()) genommen.push_back(o->get_name());
    if (o->get_expected_max() == 0) continue;
    for (const auto& wert : o->results()) {
      if (s->bild && bildcodec::lesen(wert).empty()) {
        kommandozeile::melden("quarn-dev " + name, t("befehlszeile.fehler.bild_unlesbar", {{"pfad", wert}}));
        return std::unexpected(1);
      }
      genommen.push_back(wert);
    }
  }
  return genommen;
}

}  // namespace
}  // namespace qv::dev

int main(int argc, char** argv) {
  qv::platform::allokator_einrichten();
  const auto& alle = qv::dev::befehle();
  const std::string name = argc > 1 ? argv[1] : "";
  const std::vector<std::string> argumente(argv + std::min(argc, 2), argv + argc);
  // The command line speaks the user's language; the module itself runs as before.
  const std::string sprache = qv::sprache::aktuelle_sprache();
  qv::dev::sprache_der_einstellungen();
  if (name.empty() || name == "--help" || name == "-h") {
    if (!argumente.empty()) return qv::dev::ablehnen(qv::kommandozeile::unerwartet(argumente));
    qv::dev::liste_zeigen(std::cout);
    return 0;
  }
  const auto it = alle.find(name);
  if (it == alle.end()) return qv::dev::unbekannt(name);
  const auto genommen = qv::dev::pruefen(name, it->second, argumente);
  qv::sprache::sprache_setzen(sprache);
  if (!genommen) return genommen.error();
  // What a killed check left in the temporary folders goes at the next start.
  (void)qv::tempordner::reste_entfernen();
  int code = 1;
  try {
    code = it->second.aufruf(*genommen);
  } catch (const std::exception& e) {
    std::cerr << name << ": " << e.what() << std::endl;
    code = 1;
  }
  qv::start::prozess_beenden(code);
}
