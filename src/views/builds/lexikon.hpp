#pragma once
// The compendium list: several hundred rows in one scrolling list, made of
// only as many row widgets as can be seen at once plus two. The rows sit as
// windows on a canvas whose scroll region is as tall as all rows; scrolling
// moves them to the visible places and fills a row again only when the entry
// it shows changes. A filter change costs the same for 3 hits as for 450.
// Plain Tk widgets, UI thread only.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "views/builds/kompendium.hpp"
#include "views/builds/widgets.hpp"

namespace qv::view_builds {

class LexikonZeile {
 public:
  LexikonZeile(const std::string& eltern, std::function<void(const std::string&)> auf_klick);
  void fuellen(const Anzeigezeile& eintrag, BildPtr bild, BildPtr hell, const std::array<std::string, 3>& zellen,
               std::pair<unsigned, std::string> stand);
  const std::string& rahmen() const { return rahmen_; }
  const std::vector<std::string>& flaechen() const { return flaechen_; }
  const std::string& schluessel() const { return schluessel_; }
  const std::string& slug() const { return slug_; }
  const std::pair<unsigned, std::string>& stand() const { return stand_; }
  // Labels: name, language mark, text and the three cells.
  const std::string& name() const { return name_; }
  const std::string& sprachmarke() const { return sprachmarke_; }
  const std::string& faehig() const { return faehig_; }
  const std::string& paket() const { return paket_; }
  const std::string& selten() const { return selten_; }
  const std::string& meine() const { return meine_; }
  const std::string& bild() const { return bild_; }
  void malen(bool hell);

 private:
  void name_einpassen();

  std::string name_voll_;
  std::string rahmen_, slot_, block_, namenszeile_, bild_, name_, sprachmarke_, faehig_, paket_, selten_, meine_, linie_;
  std::vector<std::string> flaechen_;
  std::string schluessel_, slug_;
  std::pair<unsigned, std::string> stand_{~0u, ""};
  BildPtr normal_, hell_;
  std::function<void(const std::string&)> auf_klick_;
};

class Lexikon {
 public:
  using BildFn = std::function<BildPtr(const std::string& schluessel, const std::string& grund)>;
  using HinweisFn = std::function<std::optional<HinweisTeile>(const std::string& schluessel)>;
  using KlickFn = std::function<void(const std::string& schluessel)>;

  Lexikon(const std::string& eltern, BildFn bild, Hinweis& hinweis, HinweisFn hinweistext, KlickFn auf_klick);
  // Takes its widgets along: their callbacks (scrolling, size, wheel) point at this list.
  ~Lexikon();
  Lexikon(const Lexikon&) = delete;
  Lexikon& operator=(const Lexikon&) = delete;
  const std::string& pfad() const { return pfad_; }
  void spaltentitel(const std::array<std::string, 4>& titel, const std::array<std::string, 3>& zellen);
  void setzen(Zeilen zeilen, const std::string& leer_text = "", const std::string& leer_hinweis = "",
              const std::string& leer_knopf = "", std::function<void()> leer_befehl = {});
  void zeichnen();
  // One wheel event of that delta (+120 one notch towards the start).
  void rad(int delta);

  const std::vector<std::unique_ptr<LexikonZeile>>& zeilen() const { return pool_; }
  const std::vector<std::string>& ids() const { return ids_; }
  const std::string& flaeche() const { return flaeche_; }
  const std::array<std::string, 5>& kopf_labels() const { return kopf_labels_; }
  const std::string& leerinhalt() const { return leerinhalt_; }
  const Zeilen& daten() const { return daten_; }
  // The canvas position of the visible top edge in px.
  int oben() const;

 private:
  void zeigen_leer(bool leer);
  // Widens cells 2 to 4 to the widest text any row holds there, so the columns line up in every row.
  void spalten_anpassen();
  int textbreite(const std::string& schrift, const std::string& text);
  std::string pfad_, kopf_, koerper_, flaeche_, leiste_, leerraum_, leerinhalt_;
  // The bar's thumb is drawn at least LEISTE_DAUMEN long: what a drag of it means
  // for the list is its position times this factor.
  double daumen_faktor_ = 1.0;
  std::array<std::string, 5> kopf_labels_;
  BildFn bild_;
  Hinweis& hinweis_;
  HinweisFn hinweistext_;
  KlickFn auf_klick_;
  Zeilen daten_;
  std::vector<std::unique_ptr<LexikonZeile>> pool_;
  std::vector<std::string> ids_;
  bool zeichnet_ = false;
  std::array<std::string, 3> zellen_{"spalte2", "spalte3", "spalte4"};
  unsigned stand_ = 0;
  std::array<int, 5> breiten_{};
  std::map<std::pair<std::string, std::string>, int> gemessen_;
};

}  // namespace qv::view_builds
