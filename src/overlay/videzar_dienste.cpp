// The recognition services of the live game, bound for the cycle.
#include <chrono>
#include <memory>
#include <stdexcept>

#include "evaluation/begegnungen.hpp"
#include "foundation/app_config.hpp"
#include "foundation/pfade.hpp"
#include "game/history_archive.hpp"
#include "overlay/videzar.hpp"
#include "recognition/feldwiederholung.hpp"
#include "recognition/matcher.hpp"
#include "recognition/rovaz.hpp"
#include "recognition/shop_preise.hpp"
#include "recognition/zwischenbilder.hpp"

namespace qv::videzar {

namespace sk = app_config::schluessel;

// Binds the callables the cycle uses to look at the game: finding and grabbing the window,
// matching shop slots, reading the tower, prices and encounters, and advising on builds. State
// that has to last from one call to the next sits in shared objects captured by the lambdas, so it
// lives as long as the returned services or a copy of them. Slot matching and tower reading use
// the same item matcher, and schliessen closes that matcher and then the picture writer.
Dienste standard_dienste() {
  Dienste d;
  d.fenster_finden = [] { return capture::find_game_window(); };
  d.ist_aktiv = [](const capture::GameWindow& w) { return capture::is_game_active(w); };
  // The frames take turns in a few buffers: a steady grab touches no fresh memory.
  d.greifen = [vorrat = std::make_shared<std::vector<cv::Mat>>()](const capture::GameWindow& w) {
    // The pool sits behind a shared_ptr, so copies of this callable go on using the same buffers;
    // a vector captured by value would be const here and duplicated with each copy.
    return capture::grab_window(w, *vorrat);
  };
  // Reduction and JPEG run on the memory's own thread, not on the tick.
  const auto bilder = std::make_shared<zwischenbilder::Schreiber>();
  d.bild_merken = [bilder](const cv::Mat& bild) { bilder->anbieten(bild); };
  d.shop_suchen = [](const capture::Bildrahmen& r) { return capture::detect_shop_fund(r); };

  const auto matcher = std::make_shared<matcher::ItemMatcher>(pfade::daten_dir());
  // Fields that show the same pixels as on the last tick keep their items; only the others are matched.
  const auto wiederholung = std::make_shared<matcher::Feldwiederholung>();
  d.zuordnen = [matcher, wiederholung](const capture::Bildrahmen& rahmen, const std::vector<capture::Punkt>& zentren) {
    matcher::Aufruf aufruf;
    aufruf.slot_centers = zentren;
    aufruf.slot_size = capture::slot_size_for(rahmen);
    aufruf.scale = capture::sprite_scale_for(rahmen);
    return wiederholung->match_slots(*matcher, rahmen.bild, aufruf).slugs();
  };
  d.turm_rechtecke = [](const capture::Bildrahmen& rahmen) { return rovaz::rovaz_slot_rects_for(rahmen); };
  d.turm_lesen = [matcher](const capture::Bildrahmen& rahmen) {
    std::vector<Turmzelle> zellen;
    for (const auto& r : rovaz::read_rovaz_detailed(*matcher, rahmen)) {
      Turmzelle z;
      // A result without an item still adds an empty cell, so the list keeps one entry per read
      // result and positions stay aligned.
      if (r.item) {
        z.slug = r.item->slug;
        // The German name wins; an item without one shows its general name.
        z.name = !r.item->name_de.empty() ? r.item->name_de : r.item->name;
      }
      zellen.push_back(std::move(z));
    }
    return zellen;
  };
  d.schliessen = [matcher, bilder] {
    matcher->close();
    bilder->schliessen(std::chrono::milliseconds(2000));
  };

  d.preise = [](const capture::Bildrahmen& rahmen, const capture::ShopFund& fund) {
    auto preise = shop_preise::preise_zum_fund(rahmen, fund.zentren.size(), fund.muenz_pos);
    // A failed price reading leaves as an exception carrying the error text, so the caller has to
    // be ready to catch it.
    if (!preise) throw std::runtime_error(preise.error());
    return *preise;
  };
  d.gedaechtnis = std::make_shared<shop_gedaechtnis::Ladengedaechtnis>();
  // Each call builds a fresh Bildfakten. Its package flag, languages and word count are copied
  // once, while zum_fund keeps the object itself alive.
  d.faktenleser = [] {
    const auto fakten = std::make_shared<bildfakten::Bildfakten>();
    Faktenleser l;
    l.paket_verfuegbar = fakten->paket_verfuegbar();
    l.sprachen = fakten->sprachen();
    // The reader can be null; the word count is then 0.
    l.woerter = fakten->leser() ? fakten->leser()->size() : 0;
    l.zum_fund = [fakten](const capture::Bildrahmen& rahmen, const capture::ShopFund& fund,
                          const std::vector<bool>& paket_fuer) {
      return fakten->zum_fund(rahmen, capture::FundAnsicht(fund), paket_fuer);
    };
    return l;
  };

  begegnungen::an_erkennung_anbinden();
  d.begegnung_lesen = [](const capture::Bildrahmen& rahmen) { return begegnung_lesen::lesen(rahmen); };
  d.begegnung_bewerten = [](const std::vector<std::string>& sprites, const std::string& sprache) {
    return begegnungen::bewerten(sprites, sprache);
  };
  d.wer_name = [](const std::string& wer, const std::string& sprache) { return begegnungen::wer_name(wer, sprache); };

  d.advisor = std::make_shared<scoring::BuildAdvisor>(pfade::daten_dir());
  d.beratung_zaehlen = [] { history_archive::beratung_zaehlen(); };
  d.mitschnitt_machen = [] { return std::make_unique<autolog::Mitschnitt>(); };
  // Both wishes are read from the configuration at each call, not fixed when the services are
  // built.
  d.bildfakten_gewuenscht = [] { return app_config::konfiguration().lesen(sk::DATEN_BILDFAKTEN); };
  d.mitschnitt_gewuenscht = [] { return app_config::konfiguration().lesen(sk::DATEN_MITSCHNITT); };
  return d;
}

}  // namespace qv::videzar
