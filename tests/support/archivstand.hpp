#pragma once
// A snapshot of the run archive made from records in a test, entry for entry as the
// archive makes it from its file (entries that are no records included).
#include <memory>
#include <utility>

#include "foundation/json_io.hpp"
#include "game/history_archive.hpp"

namespace qv::test {

inline history_archive::Stand archivstand(const json_io::Json& laeufe) {
  auto stand = std::make_shared<history_archive::Archivstand>();
  for (const auto& satz : laeufe)
    stand->laeufe.push_back(std::make_shared<const history_archive::Archivlauf>(history_archive::Archivlauf::aus(satz)));
  return stand;
}

}  // namespace qv::test
