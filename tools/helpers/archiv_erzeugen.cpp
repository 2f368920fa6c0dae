// Writes a run archive of a given form into the data folder ($QUARN_DATEN), over the
// data set there (seeded first): for tests that run the self-checks on archives a
// user may have.
//
//   archiv_erzeugen [--laeufe N] [--ergebnisse gemischt|siege|niederlagen] [--gruppen G]
//                   [--meta-gruppen K] [--haupt-anteil A] [--saat S] [--lange-namen]
//
// An archive that is already there is replaced. Ends 0 after "Archiv geschrieben: ...",
// 1 when the data set can't be used, 2 on a wrong argument.
#include <iostream>
#include <map>

#include <CLI/CLI.hpp>

#include "foundation/pfade.hpp"
#include "game/history_archive.hpp"
#include "synth/archiv.hpp"
#include "views/statistics/statistik_helfer.hpp"

int main(int argc, char** argv) {
  CLI::App app{"Run archive of a given form"};
  qv::synth::Archivform form;
  bool lang = false;
  const std::map<std::string, qv::synth::Archivform::Ergebnisse> ergebnisse{
      {"gemischt", qv::synth::Archivform::Ergebnisse::gemischt},
      {"siege", qv::synth::Archivform::Ergebnisse::nur_siege},
      {"niederlagen", qv::synth::Archivform::Ergebnisse::nur_niederlagen}};
  app.add_option("--laeufe", form.laeufe, "runs")->check(CLI::Range(0, 1000000));
  app.add_option("--ergebnisse", form.ergebnisse, "results")->transform(CLI::CheckedTransformer(ergebnisse));
  app.add_option("--gruppen", form.gruppen, "tower families")->check(CLI::Range(1, 50));
  app.add_option("--meta-gruppen", form.meta_gruppen, "families after a meta build")->check(CLI::Range(0, 50));
  app.add_option("--haupt-anteil", form.haupt_anteil, "share of the first family")->check(CLI::Range(0.0, 1.0));
  app.add_option("--saat", form.saat, "seed");
  app.add_flag("--lange-namen", lang, "long item and build names in the data set");
  CLI11_PARSE(app, argc, argv);
  try {
    const auto daten = qv::pfade::daten_dir();
    if (lang)
      if (const auto grund = qv::synth::lange_namen(daten)) throw std::runtime_error(*grund);
    qv::history_archive::speichere_archiv(qv::synth::archiv(form, daten, qv::view_statistik::heute()));
    std::cout << "Archiv geschrieben: " << form.laeufe << " Durchgaenge nach "
              << qv::history_archive::archivpfad().string() << std::endl;
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "archiv_erzeugen: " << e.what() << std::endl;
    return 1;
  }
}
