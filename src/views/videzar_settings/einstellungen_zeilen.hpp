#pragma once
// The settings view's own rows: the value row for what the tool finds (paths,
// times, counts; a click copies the full value), the action row for what the
// user starts (its explanation line doubles as progress and result line), the
// flowing paragraph whose wrap width is set from outside, and the confirmation
// card laid over the view (focus on cancel, no key confirms, Escape cancels).
// Handles: copies share the widget and its state. UI thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/bausteine.hpp"

namespace qv::view_einstellungen {

inline constexpr int BESCHRIFTUNG_BREITE = 168;

using Knoepfe = std::vector<std::pair<std::string, std::function<void()>>>;
using Melden = std::function<void(const std::string& text, const std::string& art)>;

// Value colour of a tone; the action row's explanation colours differ for normal and info.
std::string wertfarbe(const std::string& ton);
std::string meldefarbe(const std::string& ton);

class Wertzeile {
 public:
  Wertzeile(const std::string& eltern, const std::string& beschriftung, const std::string& wert = "",
            const std::string& zusatz = "", Knoepfe knoepfe = {}, bool kopierbar = true, bool pfad = false,
            Melden melden = {});
  const std::string& pfad() const;
  void breite_setzen(int gesamt);
  // voll: a path shortened to fit; wert: a literal text; zusatz, ton: when given.
  void setzen(std::optional<std::string> wert = {}, std::optional<std::string> zusatz = {},
              std::optional<std::string> ton = {}, std::optional<std::string> voll = {});
  void knoepfe_setzen(Knoepfe knoepfe);
  const std::string& wert_label() const;
  const std::string& zusatz_label() const;
  std::string wert_text() const;   // as shown
  const std::string& voll() const; // full value
  std::string zusatz_text() const;
  // Copies the full value as a click does.
  void kopieren();
  std::vector<std::string> knopfpfade() const;

  struct Zustand;
  static void kopieren_von(Zustand& z);

 private:
  std::shared_ptr<Zustand> z_;
};

class Aktionszeile {
 public:
  Aktionszeile(const std::string& eltern, const std::string& titel, const std::string& erklaerung,
               const std::string& knopf, std::function<void()> befehl, bool haupt = false);
  const std::string& pfad() const;
  void melden(const std::string& text, const std::string& ton = "matt");
  void sperren(bool gesperrt = true, std::optional<std::string> text = {});
  app_theme::Knopf& knopf();
  std::string erklaerung_text() const;
  std::string erklaerung_farbe() const;

  struct Zustand;

 private:
  std::shared_ptr<Zustand> z_;
};

class Fliesstext {
 public:
  Fliesstext(const std::string& eltern, const std::string& text, const std::string& rolle = "text",
             const std::string& farbe = "tinte_zweit", int breite = 620);
  const std::string& pfad() const { return *pfad_; }
  void umbrechen(int breite);
  void setzen(const std::string& text);
  int breite() const { return *breite_; }

 private:
  std::shared_ptr<std::string> pfad_;
  std::shared_ptr<int> breite_;
};

class Rueckfrage {
 public:
  // ja and nein default to the catalog's texts in the language active now.
  Rueckfrage(const std::string& eltern, const std::string& titel, const std::string& text,
             std::optional<std::string> ja = {}, std::optional<std::string> nein = {},
             std::function<void(bool)> befehl = {});
  const std::string& pfad() const;
  void abbrechen();
  void bestaetigen();
  bool offen() const;
  const app_theme::Knopf& ja_knopf() const;
  const app_theme::Knopf& nein_knopf() const;

  struct Zustand;

 private:
  std::shared_ptr<Zustand> z_;
};

}  // namespace qv::view_einstellungen
