// Self-check of the pack-label reader: the loaded templates per language, the
// hand-read packs of the reference pictures, the frozen reference picture, two
// pictures without a shop, and the time per picture.
#include <algorithm>
#include <chrono>
#include <iostream>
#include <set>

#include <fmt/format.h>

#include "foundation/pruefrahmen.hpp"
#include "recognition/capture.hpp"
#include "recognition/paket_lernen.hpp"
#include "recognition/paket_lesen.hpp"

namespace qv::paket_lesen {

namespace {

// The packs of the frozen reference picture, read off by hand.
const std::vector<std::string> GOLD_EIS = {"Moon", "Moon", "Elven", "Elven", "Witch", "Elven"};

std::string verbunden(const std::vector<std::string>& namen) {
  std::string s;
  for (const auto& n : namen) s += (s.empty() ? "" : ", ") + n;
  return s.empty() ? "(nichts)" : s;
}

// Section 1: the loaded sets; false without any.
bool vorlagen_zeigen(const PaketLeser& leser) {
  std::cout << "Vorlagenordner: " << leser.ordner().string() << "\n";
  if (leser.saetze().empty()) {
    std::cout << "Keine Wortvorlagen - die Vorlagen muessen zuerst gelernt werden.\n";
    return false;
  }
  std::set<std::string> irgendwo;
  for (const auto& satz : leser.saetze()) {
    const auto pakete = satz.pakete();
    irgendwo.insert(pakete.begin(), pakete.end());
    std::cout << satz.sprache() << ": " << satz.size() << " Woerter - " << verbunden(pakete) << "\n";
  }
  std::vector<std::string> ohne;
  for (const auto& [paket, typ] : PAKET_TYP)
    if (!irgendwo.count(paket)) ohne.emplace_back(paket);
  std::sort(ohne.begin(), ohne.end());
  std::cout << "Pakete ohne Vorlage in jeder Sprache: " << verbunden(ohne) << "\n";
  for (const auto& satz : leser.saetze()) {
    const auto pakete = satz.pakete();
    std::vector<std::string> fehlt;
    for (const auto& [paket, typ] : PAKET_TYP)
      if (!std::binary_search(pakete.begin(), pakete.end(), std::string(paket))) fehlt.emplace_back(paket);
    std::sort(fehlt.begin(), fehlt.end());
    std::cout << "  " << satz.sprache() << " fehlt: " << verbunden(fehlt) << "\n";
  }
  std::cout << "Ein fehlendes Wort laesst den Leser nur bei diesem Wort schweigen.\n";
  return true;
}

// "BESTANDEN", or "{n} Pruefung(en) FEHLGESCHLAGEN" and exit code 2 (1 without templates).
constexpr pruefrahmen::Format FORMAT{
    .ok = "  OK      ", .fehler = "  FEHLER  ", .zeit = "  ZEIT    ", .bestanden = "BESTANDEN",
    .gescheitert = "{n} Pruefung(en) FEHLGESCHLAGEN", .fehlercode = 2,
};

// A missing or damaged picture is a check that could not run, named with its path and
// why it can't be read.
std::optional<cv::Mat> bild_laden(pruefrahmen::Pruefung& p, const std::string& name) {
  // The pictures folder with referenz/ and screens/ (the drawn one, else the program's own).
  const fs::path pfad = capture::referenz_ordner().parent_path() / name;
  auto bild = capture::referenzbild_mit_grund(pfad);
  if (!bild) {
    p.ueberspringe(name, pfad.string() + " " + bild.error());
    return std::nullopt;
  }
  return std::move(*bild);
}

std::string zeile(const Befund& b) {
  return fmt::format("Guete {:.3f}  Abstand {:.3f}  {}", b.guete, b.abstand, b.sprache.value_or("-"));
}

// Sections 2 to 4: the readings of the reference pictures.
void lesungen_pruefen(pruefrahmen::Pruefung& p, const PaketLeser& leser) {
  std::cout << "=== 2. Referenzbilder (Deutsch, von Hand gelesen) ===\n";
  int richtig = 0, gelesen = 0, erwartet = 0;
  for (const auto& [name, pakete] : GOLD_DE) {
    // A skipped picture's fields are no fields read wrong: only those of a read picture count.
    const auto bild = bild_laden(p, "referenz/" + name);
    if (!bild) continue;
    erwartet += static_cast<int>(pakete.size());
    const auto befunde = lies_shop(capture::bildrahmen(*bild), &leser);
    for (std::size_t i = 0; i < pakete.size(); ++i) {
      ++gelesen;
      const Befund b = i < befunde.size() ? befunde[i] : leer("kein Feld");
      const bool ok = b.paket == pakete[i];
      richtig += ok;
      p.info(fmt::format("{} Feld {}: erwartet {}, gelesen {}  {}  {}", name, i + 1, pakete[i], b.paket.value_or("-"),
                         zeile(b), ok ? "ok" : "FALSCH " + b.grund));
    }
  }
  if (gelesen > 0) p.pruefe(richtig == erwartet, "Felder der Referenzbilder richtig", fmt::format("{} von {}", richtig, erwartet));

  std::cout << "=== 3. Eingefrorenes Referenzbild ===\n";
  if (const auto bild = bild_laden(p, "referenz/shop_eingefroren.png")) {
    const auto befunde = lies_shop(capture::bildrahmen(*bild), &leser);
    bool falsch = false;
    for (std::size_t i = 0; i < GOLD_EIS.size(); ++i) {
      const Befund b = i < befunde.size() ? befunde[i] : leer("kein Feld");
      const char* urteil = !b.paket ? "schweigt" : *b.paket == GOLD_EIS[i] ? "ok" : "FALSCH";
      falsch = falsch || (b.paket && *b.paket != GOLD_EIS[i]);
      p.info(fmt::format("Feld {}: erwartet {}, gelesen {}  {}", i + 1, GOLD_EIS[i], b.paket.value_or("-"), urteil));
    }
    if (falsch) std::cout << "  ACHTUNG: ein falsches Paket ist schlimmer als keines.\n";
    p.pruefe(!falsch, "kein falsches Paket unter Eis");
  }

  std::cout << "=== 4. Bilder ohne Laden ===\n";
  for (const char* name : {"screens/sieg_unranked_1.png", "referenz/laden_nur_traenke.png"}) {
    const auto bild = bild_laden(p, name);
    if (!bild) continue;
    int behauptet = 0;
    for (const auto& b : lies_shop(capture::bildrahmen(*bild), &leser)) behauptet += b.paket.has_value();
    p.pruefe(behauptet == 0, fmt::format("{}: kein Paket behauptet", name), fmt::format("{} Paket(e)", behauptet));
  }
}

void zeit_messen(const PaketLeser& leser) {
  std::cout << "=== 5. Zeit ===\n";
  // Only a measurement: its picture was already counted when it could not be read.
  if (const auto bild = capture::referenzbild_lesen(capture::referenz_ordner() / "shop6_stufe3.png")) {
    constexpr int N = 30;
    std::size_t felder = 0;
    const auto anfang = std::chrono::steady_clock::now();
    for (int i = 0; i < N; ++i) felder = lies_shop(capture::bildrahmen(*bild), &leser).size();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - anfang).count() / N;
    std::cout << fmt::format("  {:.1f} ms je Bild, {:.1f} ms je Feld", ms, felder ? ms / felder : 0.0) << std::endl;
  }
}

}  // namespace

std::optional<pruefrahmen::Ursache> vorlagenschaden(const PaketLeser& leser) {
  const auto& s = leser.schaeden();
  if (s.empty()) return std::nullopt;
  std::string liste;
  for (std::size_t i = 0; i < std::min<std::size_t>(s.size(), 4); ++i) liste += (i ? ", " : "") + s[i];
  if (s.size() > 4) liste += fmt::format(" und {} weitere", s.size() - 4);
  return pruefrahmen::Ursache{leser.ordner().string(), fmt::format("{} Wortvorlagen nicht brauchbar: {}", s.size(), liste),
                              "Wortvorlagen beschaedigt"};
}

int selbstpruefung() {
  const PaketLeser leser;
  pruefrahmen::Pruefung p(FORMAT);
  std::cout << "=== 1. Wortvorlagen ===\n";
  // Damaged templates are named once, with their files, as the one verdict on the
  // templates: a reader short of their words can't be judged by its readings, which are
  // skipped. Like a reader without templates that ends with 1, apart from the 2 of a
  // reader that read wrong. The words still there are listed.
  if (const auto schaden = vorlagenschaden(leser)) {
    if (!leser.saetze().empty()) vorlagen_zeigen(leser);
    for (const char* text : {"Felder der Referenzbilder richtig", "kein falsches Paket unter Eis", "Bilder ohne Laden"})
      p.ueberspringe(text, *schaden, "Wortvorlagen lesbar");
    if (!leser.saetze().empty()) zeit_messen(leser);
    p.abschluss();
    return 1;
  }
  // Without templates there is nothing to check yet: the learning must run first.
  if (!p.pruefe(vorlagen_zeigen(leser), "Wortvorlagen geladen", leser.ordner().string())) {
    p.abschluss();
    return 1;
  }
  lesungen_pruefen(p, leser);
  zeit_messen(leser);
  return p.abschluss();
}

}  // namespace qv::paket_lesen
