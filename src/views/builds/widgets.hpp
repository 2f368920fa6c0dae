#pragma once
// The small widgets of the builds view: the one tooltip window shared by the
// whole view, the tab bar, the active bar, the build list's entry with its
// resting, viewed and active looks, the item tile and the grid of tiles that
// reflows with its width. None of them changes a setting or the overlay: they
// report clicks to their callbacks. UI thread only; each owns its Tk widgets,
// which its parent destroys.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/bausteine.hpp"
#include "overlay/sprite_cache.hpp"
#include "tk/tk.hpp"

namespace qv::view_builds {

using sprite_cache::BildPtr;

// A plain frame of that background, without border or focus ring.
std::string flacher_rahmen(const std::string& eltern, const std::string& grund, tk::Worte mehr = {});
// A Tk call whose failure does not matter (the widget may be gone).
void still(const tk::Worte& worte);

// Whether a geometry manager holds the widget (false when asking fails).
bool gepackt(const std::string& widget);
// Shows a widget with pack options unless a geometry manager holds it already,
// so that it keeps its place in the packing order.
void zeigen_falls_nicht(const std::string& widget, const tk::Worte& optionen);
void verbergen_falls(const std::string& widget);
// Adds a handler to an event of a widget without replacing its other handlers;
// felder are Tk's %-fields passed as arguments.
void dazubinden(const std::string& widget, const std::string& ereignis, std::function<void(const tk::Argumente&)> fn,
                const std::vector<std::string>& felder = {});
// Whether an address may be opened from a tile: http and https only.
bool oeffenbare_adresse(std::string_view url);

// Where a tooltip of size (w, h) stands for a pointer at (x, y) on a screen of
// size (bildschirm_w, bildschirm_h): right below the pointer, shifted left to end
// 8 px before the right edge, and above the pointer when it would pass the bottom.
std::pair<int, int> hinweis_lage(int x, int y, int w, int h, int bildschirm_w, int bildschirm_h);

// Title, line 2, text and footer of a tooltip.
using HinweisTeile = std::array<std::string, 4>;
using HinweisInhalt = std::function<std::optional<HinweisTeile>()>;

class Hinweis {
 public:
  // ansicht: a widget of the view (its toplevel holds the tooltip window).
  explicit Hinweis(std::string ansicht);
  ~Hinweis();
  Hinweis(const Hinweis&) = delete;
  Hinweis& operator=(const Hinweis&) = delete;

  void anhaengen(const std::string& widget, HinweisInhalt inhalt);
  void verbergen();
  void aufraeumen();
  // Shows at once for a pointer at the screen position (x, y).
  void zeigen(const HinweisInhalt& inhalt, int x, int y);
  bool geplant() const { return auftrag_.has_value(); }
  const std::string& fenster() const { return fenster_; }
  // The part labels by name: titel, zeile2, text, fuss.
  const std::map<std::string, std::string>& teile() const { return teile_; }

 private:
  void planen(HinweisInhalt inhalt, int x, int y);
  bool bauen();
  std::string ansicht_;
  std::string fenster_;
  std::map<std::string, std::string> teile_;
  std::optional<tk::ZeitgeberId> auftrag_;
  std::shared_ptr<bool> lebt_ = std::make_shared<bool>(true);
};

class Reiterleiste {
 public:
  using Befehl = std::function<void(const std::string& schluessel)>;
  Reiterleiste(const std::string& eltern, const std::vector<std::pair<std::string, std::string>>& reiter,
               Befehl befehl = {});
  const std::string& pfad() const { return pfad_; }
  void waehlen(const std::string& schluessel, bool melden = true);
  const std::string& gewaehlt() const { return gewaehlt_; }
  void beschriften(const std::vector<std::pair<std::string, std::string>>& reiter);
  // Per key the button's label and its underline bar.
  struct Knopf {
    std::string rahmen, label, balken;
  };
  const std::vector<std::pair<std::string, Knopf>>& knoepfe() const { return knoepfe_; }

 private:
  void malen();
  std::string pfad_;
  Befehl befehl_;
  std::vector<std::pair<std::string, Knopf>> knoepfe_;
  std::string gewaehlt_;
};

class Aktivleiste {
 public:
  Aktivleiste(const std::string& eltern, std::function<void()> auf_automatik = {});
  const std::string& pfad() const { return pfad_; }
  void setzen(const std::string& text, bool automatik);
  void texte_erneuern();
  const std::string& beschriftung() const { return beschriftung_; }
  const std::string& wert() const { return wert_; }
  const app_theme::Textknopf& zurueck() const { return *zurueck_; }

 private:
  std::string pfad_, punkt_, beschriftung_, wert_;
  std::optional<app_theme::Textknopf> zurueck_;
};

class Listeneintrag {
 public:
  Listeneintrag(const std::string& eltern, const std::string& text, std::optional<std::string> zweitzeile = {},
                std::function<void()> befehl = {});
  const std::string& pfad() const { return pfad_; }
  void zustand_setzen(bool angesehen, bool aktiv);
  bool angesehen() const { return angesehen_; }
  bool aktiv() const { return aktiv_; }
  const std::string& text() const { return text_; }
  const std::string& zweit() const { return zweit_; }  // empty for a one-line entry
  const std::string& balken() const { return balken_; }
  const app_theme::Marke& marke() const { return *marke_; }

 private:
  void malen(std::optional<std::string> flaeche = {});
  std::string pfad_, balken_, spalte_, kopfzeile_, text_, zweit_;
  std::optional<app_theme::Marke> marke_;
  std::vector<std::string> flaechen_;
  bool angesehen_ = false, aktiv_ = false;
};

class Plaettchen {
 public:
  explicit Plaettchen(const std::string& eltern);
  const std::string& pfad() const { return pfad_; }
  void fuellen(const std::string& slug, const std::string& name, BildPtr bild, BildPtr hell,
               std::optional<std::string> url);
  void leeren() { slug_.reset(); }
  const std::optional<std::string>& slug() const { return slug_; }
  const std::string& name_label() const { return name_; }
  const std::string& bild_label() const { return bild_; }
  const std::vector<std::string>& flaechen() const { return flaechen_; }
  // What a click does: opens the address when it is http(s).
  void klicken();

 private:
  void malen(bool hell);
  std::string pfad_, rahmen_bild_, bild_, name_;
  std::vector<std::string> flaechen_;
  std::optional<std::string> slug_, url_;
  BildPtr normal_, hell_;
};

class PlaettchenGitter {
 public:
  using Bilder = std::function<std::pair<BildPtr, BildPtr>(const std::string& slug)>;
  using Inhalt = std::function<std::optional<HinweisTeile>(const std::string& slug)>;
  struct Eintrag {
    std::string slug, name;
    std::optional<std::string> url;
  };
  PlaettchenGitter(const std::string& eltern, Bilder bilder, Hinweis& hinweis, Inhalt hinweistext);
  // Cancels its layout timer and takes its widgets along (their size binding plans the next one).
  ~PlaettchenGitter();
  PlaettchenGitter(const PlaettchenGitter&) = delete;
  PlaettchenGitter& operator=(const PlaettchenGitter&) = delete;
  const std::string& pfad() const { return pfad_; }
  void setzen(const std::vector<Eintrag>& eintraege);
  void stoppen();
  void ordnen();
  const std::vector<std::unique_ptr<Plaettchen>>& plaettchen() const { return plaettchen_; }
  std::size_t anzahl() const { return anzahl_; }
  int spalten() const { return spalten_; }
  int versuche() const { return versuche_; }
  bool auftrag() const { return auftrag_.has_value(); }

 private:
  void planen();
  std::string pfad_;
  Bilder bilder_;
  Hinweis& hinweis_;
  Inhalt hinweistext_;
  std::vector<std::unique_ptr<Plaettchen>> plaettchen_;
  std::size_t anzahl_ = 0;
  int spalten_ = 0;
  int versuche_ = 0;
  std::optional<tk::ZeitgeberId> auftrag_;
};

// An option menu of fixed width: the shown value and a drop-down of values.
class Auswahl {
 public:
  using Befehl = std::function<void(const std::string& wert)>;
  Auswahl(const std::string& eltern, std::vector<std::string> werte, int breite, Befehl befehl);
  const std::string& pfad() const { return pfad_; }
  const std::string& knopf() const { return knopf_; }
  // New values; a shown value that is not among them gives way to the first.
  void werte_setzen(std::vector<std::string> werte);
  // Shows a value without calling the command.
  void setzen(const std::string& wert);
  // Chooses a value as a click in the drop-down does.
  void waehlen(const std::string& wert);
  const std::string& wert() const { return wert_; }
  const std::vector<std::string>& werte() const { return werte_; }

 private:
  std::string pfad_, knopf_, menue_;
  std::vector<std::string> werte_;
  std::string wert_;
  Befehl befehl_;
};

// A one-line text field with a grey placeholder while it is empty and not focused.
class Suchfeld {
 public:
  Suchfeld(const std::string& eltern, const std::string& platzhalter, int breite);
  const std::string& pfad() const { return pfad_; }
  const std::string& feld() const { return feld_; }
  // The typed text (never the placeholder).
  std::string text() const;
  void text_setzen(const std::string& text);
  void platzhalter_setzen(const std::string& platzhalter);

 private:
  void platzhalter_zeigen();
  void breite_anpassen();
  std::string pfad_, feld_, platzhalter_;
  int breite_ = 0;
  bool zeigt_platzhalter_ = false;
};

}  // namespace qv::view_builds
