// quarn-dev <module> [arguments]: the developer command lines of the modules.
#include <iostream>
#include <memory>

#include <CLI/CLI.hpp>

#include "dev/befehle.hpp"
#include "foundation/app_config.hpp"
#include "foundation/kommandozeile.hpp"
#include "foundation/sprache.hpp"
#include "foundation/start.hpp"
#include "foundation/tempordner.hpp"
#include "platform/allokator.hpp"

namespace qv::dev {

std::map<std::string, Eintrag>& befehle() {
  static std::map<std::string, Eintrag> alle;
  return alle;
}

namespace {

constexpr const char* AUFRUF = "quarn-dev <modul> [argumente]";

void liste_zeigen(std::ostream& aus) {
  aus << "Aufruf: " << AUFRUF << "   (quarn-dev <modul> --help zeigt die Argumente)\n\nModule:\n";
  for (const auto& [n, e] : befehle())
    aus << "  " << n << std::string(n.size() < 20 ? 20 - n.size() : 1, ' ') << e.hilfe << "\n";
}

// The language of the user's settings, read past the settings store: a developer
// command line never writes the user's settings, and the store completes and writes
// a file it reads.
void sprache_der_einstellungen() {
  if (const auto code = app_config::sprache_aus_datei()) sprache::sprache_setzen(*code);
}

// A first word that names no module: one line that says so and the way to the list,
// as every module's own command line refuses a word it does not know.
int unbekannt(const std::string& name) {
  using sprache::t;
  const std::string fehler = name.starts_with("-") ? t("befehlszeile.fehler.unerwartet_eins", {{"argument", name}})
                                                   : t("befehlszeile.fehler.unbekanntes_modul", {{"modul", name}});
  const std::string aufruf = t("befehlszeile.aufruf") + ": " + AUFRUF;
  return kommandozeile::ablehnen("quarn-dev", fehler,
                                 t("befehlszeile.hinweis_module", {{"aufruf", aufruf}, {"programm", "quarn-dev"}}));
}

// The subcommand's switches on a CLI11 app, with the rules they declare; the values
// only pass the parse, the subcommand reads them from its arguments.
std::optional<int> pruefen(const std::string& name, const Eintrag& e, const std::vector<std::string>& argumente) {
  CLI::App cli{e.hilfe, "quarn-dev " + name};
  std::vector<std::unique_ptr<std::string>> werte;
  std::vector<std::unique_ptr<std::vector<std::string>>> listen;
  std::vector<std::pair<const Schalter*, CLI::Option*>> angelegt;
  for (const auto& s : e.schalter) {
    const auto leer = s.name.find(' ');
    CLI::Option* o = nullptr;
    if (s.name.ends_with("...")) {
      o = cli.add_option(s.name.substr(0, s.name.size() - 3),
                         *listen.emplace_back(std::make_unique<std::vector<std::string>>()), s.hilfe);
    } else if (!s.name.starts_with("-")) {
      o = cli.add_option(s.name, *werte.emplace_back(std::make_unique<std::string>()), s.hilfe);
    } else if (leer == std::string::npos) {
      o = cli.add_flag(s.name, s.hilfe);
    } else {
      o = cli.add_option(s.name.substr(0, leer), *werte.emplace_back(std::make_unique<std::string>()), s.hilfe)
              ->type_name(s.name.substr(leer + 1));
    }
    if (!s.woerter.empty()) kommandozeile::nur_woerter(o, s.woerter);
    angelegt.emplace_back(&s, o);
  }
  for (const auto& [s, o] : angelegt) {
    for (const auto& [anderer, ao] : angelegt)
      if (ao != o && s->handlung && anderer->handlung) o->excludes(ao);
    if (!s->nur_mit.empty()) o->needs(s->nur_mit);
  }
  return kommandozeile::parsen(cli, argumente, "quarn-dev " + name);
}

}  // namespace
}  // namespace qv::dev

int main(int argc, char** argv) {
  qv::platform::allokator_einrichten();
  const auto& alle = qv::dev::befehle();
  const std::string name = argc > 1 ? argv[1] : "";
  if (name.empty() || name == "--help" || name == "-h") {
    qv::dev::liste_zeigen(std::cout);
    return 0;
  }
  // The command line speaks the user's language; the module itself runs as before.
  const std::string sprache = qv::sprache::aktuelle_sprache();
  qv::dev::sprache_der_einstellungen();
  const auto it = alle.find(name);
  if (it == alle.end()) return qv::dev::unbekannt(name);
  const std::vector<std::string> argumente(argv + 2, argv + argc);
  const auto ende = qv::dev::pruefen(name, it->second, argumente);
  qv::sprache::sprache_setzen(sprache);
  if (ende) return *ende;
  // What a killed check left in the temporary folders goes at the next start.
  (void)qv::tempordner::reste_entfernen();
  int code = 1;
  try {
    code = it->second.aufruf(argumente);
  } catch (const std::exception& e) {
    std::cerr << name << ": " << e.what() << std::endl;
    code = 1;
  }
  qv::start::prozess_beenden(code);
}
