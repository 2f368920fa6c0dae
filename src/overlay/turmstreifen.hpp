#pragma once
// The two parts above the result rows of the overlay window: the strip about
// the player's own tower and the build picker that chooses what the cycle
// rates against. The picker keeps its choice as a plain value that the
// recognition worker reads without touching Tk.
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json_io.hpp"
#include "tk/tk.hpp"

namespace qv::videzar_fenster {
class VidezarWindow;
}

namespace qv::turmstreifen {

inline constexpr std::size_t MAX_ROVAZ_CHIPS = 4;
inline constexpr std::size_t ROVAZ_ITEMS_MAXLEN = 52;
inline constexpr std::size_t VORSCHLAG_MAXLEN = 20;
inline constexpr int RESTORE_MS = 80;

struct Thema {
  std::string pack;     // English pack name
  std::string pack_de;  // German pack name
  double count = 0;
  double share = 0;
};

// What the strip shows of the own tower; every field optional.
struct Turminfo {
  std::optional<std::string> archetype;
  std::optional<std::vector<Thema>> themes;
  std::optional<std::vector<std::optional<std::string>>> items;  // nothing: an empty cell
  std::optional<std::string> suggested_build;
  // No field at all: the strip is hidden.
  bool leer() const { return !archetype && !themes && !items && !suggested_build; }
};
// From the cycle's JSON form; a count or share that is absent, null, a flag or
// no number counts as 0.
Turminfo aus_json(const json_io::Json& satz);

// The text cut to at most limit characters, with "…" where it was cut.
std::string kuerzen(std::string_view text, std::size_t limit);
// The chip colour of a pack name (English or German; a combined pack takes
// its first pack's colour).
std::string pack_color(std::string_view name);

struct Chip {
  std::string text;
  std::string farbe;
};
struct Streifenbild {
  std::string archetyp;    // the archetype line
  std::string belegt;      // the fill count, "" without cells
  std::string items_text;  // shown while the pointer is over the strip
  std::string vorschlag;
  std::vector<Chip> chips;
};
// The strip's texts in the active language.
Streifenbild darstellen(const Turminfo& info);

// The automatic entry's label in the active language, and whether a text is
// that label in either language.
std::string auto_label();
bool ist_auto_label(std::string_view text);

// The picker's values and choice after a refill.
struct Wahl {
  std::vector<std::string> werte;
  std::string text;
};
Wahl waehlen(const std::vector<std::string>& names, const std::optional<std::string>& selected, bool auto_entry,
             const std::string& aktuell);

// The strip widget inside the overlay window.
class Turmstreifen {
 public:
  explicit Turmstreifen(videzar_fenster::VidezarWindow& owner);
  void show(const Turminfo& info);
  void hide();
  void cancel_restore();
  void texte_erneuern();
  bool visible() const { return sichtbar_; }
  const std::optional<Turminfo>& last() const { return letzter_; }

  const std::string& frame() const { return rahmen_; }
  const std::string& caption_label() const { return titel_; }
  const std::string& archetype_label() const { return archetyp_; }
  const std::string& count_label() const { return belegt_; }
  const std::string& suggestion_label() const { return vorschlag_; }
  const std::vector<std::string>& chip_labels() const { return chips_; }
  // The pointer entered or left a part of the strip.
  void enter();
  void leave();

 private:
  void hover_binden(const std::string& widget);

  videzar_fenster::VidezarWindow& owner_;
  std::string rahmen_, innen_, zeile1_, titel_, archetyp_, belegt_, zeile2_, chipfeld_, vorschlag_, linie_;
  std::vector<std::string> chips_;
  std::size_t chip_zaehler_ = 0;
  bool sichtbar_ = false;
  std::string archetyp_text_, items_text_;
  std::optional<Turminfo> letzter_;
  std::optional<tk::ZeitgeberId> restore_;
  tk::Befehl betreten_, verlassen_;
};

// The build picker; current_build() may be called from any thread. It keeps the
// names and its choice whole; the field and its drop-down list show them cut with
// "…" to the room they get, anew with every change of the field's size.
class Buildwahl {
 public:
  Buildwahl(videzar_fenster::VidezarWindow& owner, const std::string& zeile);
  void set_builds(std::vector<std::string> names, const std::optional<std::string>& selected, bool auto_entry);
  void select_build(const std::optional<std::string>& name);
  std::optional<std::string> current_build() const;
  std::string current_build_label() const;
  bool is_auto_build() const;
  void texte_erneuern();
  const std::string& field() const { return feld_; }
  const std::string& caption() const { return titel_; }
  // The entries whole, in list order.
  std::vector<std::string> values() const { return werte_; }

 private:
  void text_setzen(const std::string& text);
  void gewaehlt();
  // The entries and the choice shown in the room of the field and of its list.
  void anzeigen();
  // The width of the field's text area; 0 before the field is laid out.
  int textbreite() const;

  videzar_fenster::VidezarWindow& owner_;
  std::string titel_, feld_, liste_;
  std::vector<std::string> namen_;
  std::vector<std::string> werte_;  // the entries whole
  std::string text_;                // the choice whole
  bool auto_entry_ = true;
  tk::Befehl auswahl_;
  tk::Befehl groesse_;
  mutable std::mutex sperre_;
  std::optional<std::string> wert_ = std::string();
};

}  // namespace qv::turmstreifen
