// The run archive's strict read, and a sync of a small save into whatever the file holds.
#include "foundation/json_io.hpp"
#include "gemeinsam.hpp"
#include "game/history_archive.hpp"
#include "support/spielstand.hpp"

const qv::fuzz::Datenordner qv::fuzz::DATENORDNER = qv::fuzz::Datenordner::leer;  // emptied for every input

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t n) {
  using namespace qv;
  static const bool spielstand_da = [] {
    (void)fuzz::wurzel();
    test::SynthSpielstand s;
    s.lauf(test::SynthLauf::mit(10, 1, 5, "2026-07-20").item(1, "obj_a")).lauf(test::SynthLauf::mit(0, 0, 3, ""));
    test::spielstand_ablegen(s);
    return true;
  }();
  (void)spielstand_da;
  const auto pfad = history_archive::archivpfad();
  fuzz::leeren(pfad.parent_path());
  fuzz::ablegen(pfad, fuzz::als_text(daten, n));
  try {
    const auto archiv = history_archive::lade_archiv();
    (void)json_io::text(archiv, 2);
    // The sync merges the save's two runs into whatever the file held, and reads back what it wrote.
    const auto b = history_archive::sichere(false);
    if (!b.fehler && history_archive::lade_archiv()["durchgaenge"].size() != static_cast<std::size_t>(b.gesamt))
      __builtin_trap();
  } catch (const std::runtime_error&) {
    // ArchivGesperrt and the documented refusals (no UTF-8, a run list that is no list).
  }
  return 0;
}
