// The own-builds store: the tolerant read (any damage gives an empty list and a reason).
#include "evaluation/eigene_builds.hpp"
#include "foundation/json_io.hpp"
#include "gemeinsam.hpp"

const qv::fuzz::Datenordner qv::fuzz::DATENORDNER = qv::fuzz::Datenordner::gesaet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t n) {
  using namespace qv;
  const auto ordner = fuzz::wurzel() / "eigene";
  fuzz::leeren(ordner);
  fuzz::ablegen(eigene_builds::pfad(ordner), fuzz::als_text(daten, n));
  const auto bestand = eigene_builds::alle_mit_grund(ordner);
  for (const auto& b : bestand.builds) (void)json_io::text(b.roh, 2);
  return 0;
}
