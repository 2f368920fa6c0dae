#pragma once
// Registry of the developer command lines: each file in this folder adds its
// module's subcommand with a static Befehl object.
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qv::dev {

using Aufruf = std::function<int(const std::vector<std::string>& argumente)>;

struct Eintrag {
  std::string hilfe;
  Aufruf aufruf;
};

std::map<std::string, Eintrag>& befehle();

struct Befehl {
  Befehl(const std::string& name, const std::string& hilfe, Aufruf aufruf) {
    befehle()[name] = Eintrag{hilfe, std::move(aufruf)};
  }
};

}  // namespace qv::dev
