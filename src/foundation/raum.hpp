#pragma once
// Room on screen for the kit's blocks, beside the fitting of bausteine.hpp: a label
// that shares its row with tags, a word too wide for a narrow tile, a panel that
// opens below what a scrolling area shows, a scroll bar that comes and goes, a scrolling
// area that asks for the height of all it holds.
// UI thread only.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::app_theme {

// A one-line label packed left or right in a row beside other widgets (a card's
// title before its tags) shows the text whole, or cut with "…" to what the row
// leaves after its neighbours' widths, so the neighbours keep theirs. Anew with
// every change of its size; call it again when the neighbours change.
void einpassen_neben(const std::string& label, const std::string& volltext);

// The font and the same font smaller, a pixel a step, down to `kleinste` pixels;
// largest first. A smaller size is loaded when it is first asked for: every font
// loaded sorts all installed faces, and a text that fits needs none of them.
class Schriftgroessen {
 public:
  Schriftgroessen(const std::string& font, int kleinste);
  std::size_t size() const { return namen_.size(); }
  // Step i's font (0: the font itself), loaded if it is not yet.
  const std::string& operator[](std::size_t i) const;
  const std::string& front() const { return namen_.front(); }
  const std::string& back() const { return (*this)[size() - 1]; }

 private:
  std::vector<std::string> namen_;
  std::string familie_;
  int pixel_ = 0;
  bool fett_ = false;
};
Schriftgroessen schriftgroessen(const std::string& font, int kleinste);
// The font a size of schriftgroessen was made from ("qv_marke" for "qv_marke_9");
// any other font itself.
std::string grundschrift(const std::string& font);
// The first step of `schriften` (largest first) in which every word of the text
// (words end at blanks and line breaks) fits the width, the last when none does:
// a narrow tile shrinks a long word rather than splitting it. Loads the steps it tries.
std::size_t stufe_fuer_worte(const Schriftgroessen& schriften, const std::string& text, int platz);

// Whether the parts of a raw identifier meet before byte g of the word: a capital after
// a small letter or digit ("Of|The"), or anything after "_", "." or "-".
bool kennungsfuge(std::string_view wort, std::size_t g);

// A label that wraps at its wrap length shows the text in at most `zeilen` lines
// with every word whole: in the font given, else in a smaller size of it down to
// `kleinste` pixels, else in that size with a word wider than a line (a raw
// identifier) broken where its parts meet, else cut with "…" after the last line
// that fits. The label's own wrap never splits a word.
void in_zeilen_einpassen(const std::string& label, const std::string& text, const std::string& font, int zeilen,
                         int kleinste);

// Scrolls the nearest scrolling area (Rollbereich) holding the widget as little as
// it takes to bring the widget into view, its top when it is higher than the view:
// a panel that opens below the visible part is shown, not left to be found.
void in_sicht_bringen(const std::string& widget);

// For the self-checks: the width a widget shows of itself, from its left edge up to the
// first place where its window shows something else there (an ancestor's edge, the
// edge of a scrolling area, a neighbour stacked over it); nothing when its left edge is
// not on show (scrolled away, covered). Taken from the window's own geometry, so other
// programs' windows over it, or a window of this process over it, change nothing.
std::optional<int> sichtbare_breite(const std::string& widget);

// Both pads of a pack option's value together: "8" on each side, or "8 0" before
// and after; 0 for none.
int polster(std::string_view wert);

// A scrolling area (its path) keeps its scroll bar's room free while there is
// nothing to scroll, so that its content keeps its width when the bar comes and goes.
void leistenplatz_halten(const std::string& rollbereich);

// A scrolling area (its path) asks for the whole height of its content, so that a
// window fitted around it learns what the content needs; given less, it scrolls.
// Call it again when the content changed.
void hoehe_nach_inhalt(const std::string& rollbereich);

// The scroll bar of a scrolling area in colours of its own, for a window outside
// the palette.
void leiste_faerben(const std::string& rollbereich, std::string_view balken, std::string_view aktiv);

}  // namespace qv::app_theme
