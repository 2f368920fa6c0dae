#pragma once
// The five widgets that only the overlay view uses: the slider row with a
// number field, the choice row with a dropdown, the header's on/off switch, the
// hint strip and one row of the preview list. Colours, fonts and sizes come
// from the theme; they touch neither settings nor files. UI thread only.
//
// Like the kit's blocks, each object is a handle: copies share the widget and
// its state, which live as long as the widget.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/bausteine.hpp"
#include "overlay/ergebniszeilen.hpp"

namespace qv::view_videzar {

// The theme's slider row with an editable number field and a unit in place of
// its value label: the slider for coarse moves, the field for exact values.
class Zahlreglerzeile : public app_theme::Baustein {
 public:
  using Befehl = std::function<void(double wert)>;
  Zahlreglerzeile(const std::string& eltern, const std::string& text, double wert, double von, double bis,
                  const std::string& einheit = "%", int nachkomma = 0, std::optional<int> schritte = {},
                  Befehl befehl = {});
  // Clamps, moves the slider and shows the value in the field; only with
  // still = false the command runs with the clamped value.
  void setzen(double wert, bool still = true);
  double wert() const;
  // Takes the field's text over, as Return does: a number goes through setzen
  // with still = false, anything else shows the row's value again.
  void feld_uebernehmen();
  // Escape: the field shows the row's value again (the last one set, typed or
  // dragged; the slider itself stands on its nearest step).
  void feld_zuruecksetzen();
  const std::string& feld() const;
  std::string feldtext() const;
  const std::string& regler() const;
  const std::string& text_label() const;
  // The row's own command: detachable, so that a self-check can type into the
  // field without writing anything.
  Befehl& eigener_befehl();

  struct Zustand;

 private:
  explicit Zahlreglerzeile(std::shared_ptr<Zustand> z);
  std::shared_ptr<Zustand> z_;
};

// A 44 px row: label (and explanation) on the left, a dropdown on the right.
class Auswahlzeile : public app_theme::Baustein {
 public:
  using Befehl = std::function<void(const std::string& eintrag)>;
  Auswahlzeile(const std::string& eltern, const std::string& text, std::vector<std::string> eintraege,
               const std::string& gezeigt, std::optional<std::string> erklaerung = {}, Befehl befehl = {});
  void setzen(const std::string& eintrag, bool still = true);
  // Never runs the command.
  void werte_setzen(std::vector<std::string> eintraege, std::optional<std::string> eintrag = {});
  // The shown entry.
  std::string variable() const;
  const std::vector<std::string>& eintraege() const;
  // The dropdown button and its menu.
  const std::string& auswahl() const;
  const std::string& menue() const;
  // Opens nothing: runs the choice of entry i as a click in the menu would.
  void waehlen(std::size_t i);

  struct Zustand;

 private:
  std::shared_ptr<Zustand> z_;
};

// The compact on/off switch of the view header: the word ("AN"/"AUS") and the
// knob's position both carry the state.
class KopfSchalter : public app_theme::Baustein {
 public:
  using Befehl = std::function<void(bool an)>;
  explicit KopfSchalter(const std::string& eltern, bool an = false, Befehl befehl = {});
  void setzen(bool an, bool still = true);
  // The user's toggle (a click on the switch): refreshes the word and runs the command.
  void umschalten();
  bool an() const;
  const std::string& schalter() const;
  const std::string& wort_label() const;

  struct Zustand;

 private:
  explicit KopfSchalter(std::shared_ptr<Zustand> z);
  std::shared_ptr<Zustand> z_;
};

// A friendly hint: a tone bar on the left, a word, and a wrapping text.
class Hinweisstreifen : public app_theme::Baustein {
 public:
  explicit Hinweisstreifen(const std::string& eltern, const std::string& text = "",
                           std::optional<std::string> wort = {}, const std::string& ton = "situativ");
  void setzen(const std::string& text, std::optional<std::string> wort = {}, std::optional<std::string> ton = {});
  const std::string& wort_label() const { return wort_; }
  const std::string& text_label() const { return text_; }

 private:
  std::string balken_, block_, wort_, text_;
};

// One row of the preview list: verdict bar, word, best-offer star, name, pack, score.
class Erkennungszeile : public app_theme::Baustein {
 public:
  explicit Erkennungszeile(const std::string& eltern);
  // Fills the row from one result row (a rated offer, or an encounter row,
  // which has names but no slug).
  void fuellen(const ergebniszeilen::Ergebniszeile& z);
  bool nur_englisch() const { return *nur_englisch_; }
  const std::string& name() const { return name_; }
  const std::string& wort_label() const { return wort_; }
  const std::string& stern_label() const { return stern_; }
  const std::string& paket_label() const { return paket_; }
  const std::string& punkte_label() const { return punkte_; }
  const std::string& balken() const { return balken_; }

 private:
  std::string balken_, wort_, stern_, name_, paket_, punkte_;
  std::shared_ptr<bool> nur_englisch_ = std::make_shared<bool>(false);
};

// A frame of fixed size that does not follow its content (for fixed columns).
std::string fester_kasten(const std::string& eltern, int breite, int hoehe);

}  // namespace qv::view_videzar
