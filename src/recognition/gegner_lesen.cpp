/*
 * Turns one battle picture into two lists of cell readings, the own tower's and the opponent's,
 * and checks that reading on a reference picture. lesen takes cell size, sprite scale and own
 * centres from the image's frame, lets the matcher read them and repeats the call at the centres
 * mirrored by gegnerfelder; befunde turns each result list into records. selbstpruefung and
 * kommandozeile both go through lesen and print with turmzeile. Printing and JSON work on the
 * finished records alone and need no open matcher.
 */
#include "recognition/gegner_lesen.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "foundation/pfade.hpp"
#include "foundation/itemliste.hpp"
#include "foundation/pruefrahmen.hpp"
#include "foundation/pywerte.hpp"
#include "recognition/rovaz.hpp"

namespace qv::gegner_lesen {

namespace {

// The picture's file name of a path below the program's files.
std::filesystem::path fs_name(const char* pfad) { return std::filesystem::path(pfad).filename(); }

double drei_stellen(double x) { return pywerte::runden(x, 3); }

// The records keep the order of the results, so result 0 becomes platz 1.
std::vector<Turmfeldbefund> befunde(const matcher::SlotResults& ergebnisse, const Einstellungen& e) {
  std::vector<Turmfeldbefund> aus;
  for (std::size_t i = 0; i < ergebnisse.size(); ++i) {
    const auto& r = ergebnisse[i];
    Turmfeldbefund f;
    f.platz = static_cast<int>(i) + 1;
    f.erkannt = r.matched;
    // A sprite left in an unmatched result is dropped here, while the slug below depends on the
    // item alone.
    f.sprite = r.matched ? r.sprite : std::nullopt;
    f.name = matcher::ItemMatcher::label(r);
    if (r.item) f.slug = r.item->slug;
    f.guete = drei_stellen(r.score);
    // Judged on the unrounded score: with the limit at 0.75, a score of 0.7496 shows as 0.75 in
    // guete and still isn't sicher.
    f.sicher = r.score >= e.sicher;
    aus.push_back(std::move(f));
  }
  return aus;
}

// Closes a matcher built here when the reading ends, also on failure.
struct Schliesser {
  // Stays null when the caller passed a matcher in, so that one is left open.
  matcher::ItemMatcher* m = nullptr;
  ~Schliesser() {
    if (m) m->close();
  }
};

}  // namespace

void to_json(json_io::Json& j, const Turmfeldbefund& f) {
  j = json_io::Json::object();
  j["platz"] = f.platz;
  // A missing sprite becomes null, so the key is there in every object; the slug is not written.
  j["sprite"] = f.sprite ? json_io::Json(*f.sprite) : json_io::Json(nullptr);
  j["erkannt"] = f.erkannt;
  j["name"] = f.name;
  j["guete"] = f.guete;
  j["sicher"] = f.sicher;
}

void to_json(json_io::Json& j, const Kampfbefund& k) {
  j = json_io::Json::object();
  j["breite"] = k.breite;
  j["hoehe"] = k.hoehe;
  j["eigen"] = k.eigen;
  j["gegner"] = k.gegner;
}

std::vector<capture::Punkt> gegnerfelder(const capture::Bildrahmen& r) {
  std::vector<capture::Punkt> aus;
  // In a picture 1000 wide, x = 300 becomes 700. The order is kept, so the same index in both
  // lists names a mirrored pair.
  for (const auto& [x, y] : rovaz::rovaz_slot_centers_for(r)) aus.emplace_back(r.breite - x, y);
  return aus;
}

Kampfbefund lesen(const cv::Mat& bild, matcher::ItemMatcher* m, const Einstellungen& e) {
  if (bild.empty()) throw std::invalid_argument("img ist leer");
  std::unique_ptr<matcher::ItemMatcher> eigener;
  // Declared after eigener and therefore destroyed before it: close() still finds a living
  // matcher, also when match_slots throws.
  Schliesser schliesser;
  if (!m) {
    eigener = std::make_unique<matcher::ItemMatcher>(pfade::daten_dir());
    m = eigener.get();
    schliesser.m = m;
  }
  Kampfbefund k;
  k.breite = bild.cols;
  k.hoehe = bild.rows;
  matcher::Aufruf aufruf;
  const capture::Bildrahmen rahmen = capture::bildrahmen(bild);
  aufruf.slot_size = rovaz::rovaz_slot_size_for(rahmen);
  aufruf.scale = rovaz::rovaz_sprite_scale_for(rahmen);
  // Both towers in the unchanged image, without a flip.
  aufruf.slot_centers = rovaz::rovaz_slot_centers_for(rahmen);
  k.eigen = befunde(m->match_slots(bild, aufruf), e);
  // Size and scale stay as set for the own tower; only the centres change for the second call.
  aufruf.slot_centers = gegnerfelder(rahmen);
  k.gegner = befunde(m->match_slots(bild, aufruf), e);
  return k;
}

std::string turmzeile(const std::vector<Turmfeldbefund>& felder) {
  std::string aus;
  // An empty list gives an empty string; the names A, empty, B give "A, -, B".
  for (std::size_t i = 0; i < felder.size(); ++i) aus += (i ? ", " : "") + (felder[i].name.empty() ? "-" : felder[i].name);
  return aus;
}

namespace {

// The opponent's cells mirror the own tower's: at 1000 x 500 the first of each add up to the width.
void spiegelung_pruefen(pruefrahmen::Pruefung& p) {
  // The frame is made from the explicit size, so the empty Mat is enough and this check can run
  // without a picture.
  const auto klein = capture::bildrahmen(cv::Mat(), 1000, 500);
  const int summe = gegnerfelder(klein)[0].first + rovaz::rovaz_slot_centers_for(klein)[0].first;
  p.pruefe(summe == 1000, "gespiegelt bei 1000 x 500", std::to_string(summe));
}

}  // namespace

int selbstpruefung(const std::optional<std::filesystem::path>& referenz, matcher::ItemMatcher* m) {
  // Only the file name of REFERENZ is used, its folders are dropped; a path from the caller is
  // taken as it is.
  const std::filesystem::path pfad = referenz ? *referenz : capture::referenz_ordner() / fs_name(REFERENZ);
  const auto bild = capture::referenzbild_lesen(pfad);
  // A picture that can't be read ends the check as a missing one does: nothing was read.
  if (!bild && !pruefrahmen::im_sammellauf()) {
    std::cout << "  Referenzbild " << bild.error() << ": " << pfad.string() << std::endl;
    return 1;
  }
  pruefrahmen::Pruefung p;
  // Every check but the mirrored geometry reads the picture with the list's sprites.
  const std::vector<std::string> bildpruefungen{"sechs Gegnerfelder gelesen", "alle sechs erkannt", "alle sechs sicher",
                                                "niedrigste Gegnerguete ueber 0.85", "Frost-Gegenstaende beim Gegner"};
  // Reached without a picture only when im_sammellauf() holds: the picture checks are then skipped
  // by name and the geometry is still tested.
  if (!bild) {
    p.ueberspringe_alle(bildpruefungen, fmt::format("{} {} (quarn-dev referenzbild zeichnet es)", pfad.string(), bild.error()),
                        pfad.filename().string() + " " + bild.error());
    spiegelung_pruefen(p);
    return p.abschluss();
  }
  // The item list matters only if lesen has to build its own matcher; with one passed in,
  // ursache() is not asked.
  if (const auto u = m ? std::nullopt : itemliste::ursache()) {
    for (const auto& text : bildpruefungen) p.ueberspringe(text, *u, itemliste::LESBAR);
    spiegelung_pruefen(p);
    return p.abschluss();
  }
  try {
    const Kampfbefund k = lesen(*bild, m);
    std::cout << "  eigen:  " << turmzeile(k.eigen) << "\n  Gegner: " << turmzeile(k.gegner) << std::endl;
    const auto zahl = [&](auto pred) { return std::count_if(k.gegner.begin(), k.gegner.end(), pred); };
    p.pruefe(k.gegner.size() == 6, "sechs Gegnerfelder gelesen", std::to_string(k.gegner.size()));
    // Compared with 6 and not with the list's size, so a list that is too short fails here too.
    p.pruefe(zahl([](const auto& f) { return f.erkannt; }) == 6, "alle sechs erkannt",
             std::to_string(zahl([](const auto& f) { return f.erkannt; })));
    p.pruefe(zahl([](const auto& f) { return f.sicher; }) == 6, "alle sechs sicher",
             std::to_string(zahl([](const auto& f) { return f.sicher; })));
    double tiefste = 1.0;
    for (const auto& f : k.gegner) tiefste = std::min(tiefste, f.guete);
    // Without cells the starting value 1.0 would pass the check below; 0.0 makes it fail.
    if (k.gegner.empty()) tiefste = 0.0;
    const double gerundet = pywerte::runden(tiefste, 2);
    // The rounded value is compared: 0.853 becomes 0.85 and fails, 0.857 becomes 0.86 and passes.
    p.pruefe(gerundet > 0.85, "niedrigste Gegnerguete ueber 0.85", fmt::format("{:.2f}", gerundet));
    std::vector<std::string> fehlend;
    // By identity: the names are the item list's and may be any.
    for (const char* slug : {"icy_axe", "ice_spear", "coldshot", "snowflakes"})
      if (std::none_of(k.gegner.begin(), k.gegner.end(), [&](const auto& f) { return f.slug == slug; }))
        fehlend.emplace_back(slug);
    p.pruefe(fehlend.empty(), "Frost-Gegenstaende beim Gegner", fehlend.empty() ? "alle" : fmt::format("fehlen: {}", fmt::join(fehlend, ", ")));
    spiegelung_pruefen(p);
    std::cout << "  Gegnerguete:";
    for (const auto& f : k.gegner) std::cout << fmt::format(" {:.3f}", f.guete);
    std::cout << "\n";
    std::vector<std::string> unsicher;
    // Unsure own cells lead to a hint only and are not entered as a failed check.
    for (const auto& f : k.eigen)
      if (!f.sicher) unsicher.push_back(std::to_string(f.platz));
    if (!unsicher.empty())
      std::cout << "  Hinweis: eigene Felder " << fmt::format("{}", fmt::join(unsicher, ", "))
                << " nicht sicher gelesen (Sprite fehlt in der Vorlagenmenge?)" << std::endl;
  } catch (const std::exception& e) {
    // An exception from lesen skips the checks after it, the mirrored geometry included, and is
    // entered as a failed check itself before the run is closed.
    p.pruefe(false, "Kampfbild gelesen", e.what());
  }
  return p.abschluss();
}

int kommandozeile(const std::vector<std::string>& argumente) {
  // Options are passed over without a message, and so is whatever follows the first picture.
  const auto bild_arg =
      std::find_if(argumente.begin(), argumente.end(), [](const std::string& a) { return !a.starts_with("-"); });
  if (bild_arg == argumente.end()) return selbstpruefung();
  const auto bild = capture::referenzbild_lesen(*bild_arg);
  if (!bild) {
    std::cerr << "Bild nicht lesbar: " << *bild_arg << std::endl;
    return 1;
  }
  try {
    const Kampfbefund k = lesen(*bild);
    std::cout << "eigen:  " << turmzeile(k.eigen) << "\nGegner: " << turmzeile(k.gegner) << std::endl;
    return 0;
  } catch (const std::exception& e) {
    std::cerr << e.what() << std::endl;
    return 1;
  }
}

}  // namespace qv::gegner_lesen
