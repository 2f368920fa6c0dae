/*
 * Builds the overlay as a tree of Tk widgets by sending Tcl commands, and keeps its size and place
 * in step with its content. The constructor creates fonts, icons, bars, rows and bindings while
 * the window is withdrawn, fills it once and then maps it. New rows, a drag, a move or a new width
 * end in einpassen_jetzt, which reads the height Tk requests and has einpassen compute the
 * geometry from anchor, width and area. close raises a shared flag before it destroys the widgets,
 * and display calls return early once that flag is set.
 */
#include "overlay/videzar_fenster.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <iostream>

#include <fmt/format.h>

#include "foundation/app_theme.hpp"
#include "foundation/bausteine.hpp"
#include "foundation/pfade.hpp"
#include "foundation/raum.hpp"
#include "foundation/sprache.hpp"
#include "tk/uebergabe.hpp"

namespace qv::videzar_fenster {
namespace {

using sprache::t;

// The name becomes part of the Tk font name, the family may be swapped through FAMILIEN_ERSATZ,
// and the size is in design pixels that the constructor scales with px.
struct Schriftwahl {
  Schrift rolle;
  const char* name;
  std::string_view familie;
  int pixel;
};
// The constructor fills schriften_ in this order and schrift() uses a role's index here to read
// it, so the two must stay parallel. A role without an entry makes schrift() throw.
constexpr std::array<Schriftwahl, 9> SCHRIFTEN{{
    {Schrift::titel, "titel", app_theme::FAMILIE_HALBFETT, 13},
    {Schrift::name, "name", app_theme::FAMILIE_HALBFETT, 15},
    {Schrift::meta, "meta", app_theme::FAMILIE, 11},
    {Schrift::slot, "slot", app_theme::FAMILIE, 11},
    {Schrift::score, "score", app_theme::FAMILIE_ZIFFERN, 15},
    {Schrift::status, "status", app_theme::FAMILIE, 11},
    {Schrift::turm, "turm", app_theme::FAMILIE_HALBFETT, 12},
    {Schrift::tag, "tag", app_theme::FAMILIE, 10},
    {Schrift::chip, "chip", app_theme::FAMILIE_HALBFETT, 10},
}};

// Goes into the toplevel's path and the font names, so that windows alive together do not collide.
// It is never counted down: a closed window's names are not handed out again. Plain and
// unsynchronised, because windows are built on the UI thread.
std::size_t fensterzaehler = 0;

// 380, 520, 40, 40 gives "380x520+40+40". The plus stays in front of a negative place: "+-10"
// means ten pixels beyond the left edge, while "-10" would count from the right edge.
std::string lage_text(int breite, int hoehe, int x, int y) { return fmt::format("{}x{}+{}+{}", breite, hoehe, x, y); }

// A pointer's place as a binding hands it over ("%X"); 0 where the event has none ("??").
int ganz(const std::string& text) { return tk::lesen_als<int>(text).value_or(0); }

}  // namespace

std::string_view status_farbe(std::string_view tone) {
  if (tone == "info") return FG_MUTED;
  if (tone == "ok") return "#4ade80";
  if (tone == "warn") return "#eab308";
  if (tone == "error") return "#f87171";
  return FG_MUTED;
}

// 96 pixels per inch give 1.0 and 144 give 1.5; 72 is raised to 1.0 and 240 is held at 2.0.
double skala_aus_dpi(double pixel_pro_zoll) { return std::clamp(pixel_pro_zoll / 96.0, 1.0, 2.0); }

int px_rechnen(double wert, double faktor) {
  // With the factor 1.5, 11 becomes 16 (from 16.5) and 13 becomes 20 (from 19.5).
  return std::max(1, static_cast<int>(std::nearbyint(wert * faktor)));  // halves to even
}

// On a screen 1080 high with y 40 and distance 40 the limit is 1000, so a request of 1200 gives
// 1000. The least height is applied last and wins: at y 1000 only 40 are left, and a least height
// of 150 reaches past the bottom.
int hoehe_einpassen(int angefordert, int bildschirm_hoehe, int y, int abstand, int min_hoehe) {
  const int grenze = bildschirm_hoehe - y - abstand;
  return std::max(std::min(angefordert, grenze), min_hoehe);
}

// Example: area at (100, 100), 800 wide and 600 high, screen 1080, distance 40, anchor (700, 300),
// width 380, request 700. The lower limit is 700, the height becomes 600, x moves back to 520 and
// y to 100.
Stand einpassen(int anker_x, int anker_y, int breite, int angefordert, const std::optional<Bereich>& bereich,
                int bildschirm_hoehe, int abstand, int min_hoehe) {
  if (!bereich) return {anker_x, anker_y, hoehe_einpassen(angefordert, bildschirm_hoehe, anker_y, abstand, min_hoehe)};
  const Bereich& b = *bereich;
  const int unten = std::min(b.y + b.hoehe, bildschirm_hoehe - abstand);
  const int hoehe = std::max(std::min(angefordert, unten - b.y), min_hoehe);
  // The outer max lets the left and top edge win when the window is larger than the area.
  // std::clamp would not do here, as its upper bound would then lie below its lower one.
  return {std::max(std::min(anker_x, b.x + b.breite - breite), b.x), std::max(std::min(anker_y, unten - hoehe), b.y),
          hoehe};
}

VidezarWindow::VidezarWindow(Optionen o) : eigene_wurzel_(o.master.empty()) {
  const std::size_t nummer = ++fensterzaehler;
  // A master "." gives ".videzar1" and ".main" gives ".main.videzar1"; the root's own dot is left
  // out because "..videzar1" is no valid path.
  root_ = eigene_wurzel_ ? "." : fmt::format("{}.videzar{}", o.master == "." ? "" : o.master, nummer);
  if (!eigene_wurzel_) tk::rufen({"toplevel", root_});
  // Hidden while it is built, so that no half-finished window appears; the deiconify near the end
  // shows it.
  tk::rufen({"wm", "withdraw", root_});

  scale_ = skala_aus_dpi(tk::rufen_als<double>({"winfo", "fpixels", root_, "1i"}));
  // Must be set before the first call of px, which fonts, icons and widths below all use. The
  // limit of 2.0 holds for scale_ alone: 2.0 with a size of 1.5 gives 3.0. A size of 0 or less
  // counts as 1.
  faktor_ = scale_ * (o.groesse > 0 ? o.groesse : 1.0);
  on_build_change = std::move(o.on_build_change);

  for (const auto& s : SCHRIFTEN) {
    std::string familie(s.familie);
    bool fett = false;
    // Compares with the family named in the table, not with the one already swapped in, so a
    // replacement is not replaced in turn. Bold comes only from a replacement.
    for (const auto& e : app_theme::FAMILIEN_ERSATZ)
      if (e.familie == s.familie) familie = std::string(e.ersatz), fett = e.fett;
    const std::string name = fmt::format("qv_videzar{}_{}", nummer, s.name);
    tk::schrift_anlegen(name, familie, px(s.pixel), fett);
    schriften_.push_back(name);
  }

  if (o.show_icons) {
    icon_side_ = px(ICON_SIZE);
    try {
      sprites_ = std::make_unique<sprite_cache::SpriteCache>(o.data_dir ? *o.data_dir : pfade::daten_dir(), icon_side_,
                                                             BG_ROW);
    } catch (const std::exception&) {
      sprites_.reset();
    }
    // Without a sprite cache the window works on without icons, and the reason text gets their
    // room. This has to be settled before wrap_ is computed: at factor 1 that is 380 - 140 - 42 =
    // 198 with icons and 240 without.
    if (!sprites_) icon_side_ = 0;
  }

  breite_ = px(o.geometry.breite);
  anker_ = {o.geometry.x, o.geometry.y};
  const int hoehe = px(o.geometry.hoehe);
  wrap_ = breite_ - px(GRUND_ABZUG) - icon_side_;
  min_hoehe_ = px(MIN_HOEHE);

  tk::rufen({"wm", "title", root_, "Quarn Videzar"});
  tk::rufen({"wm", "geometry", root_, lage_text(breite_, hoehe, o.geometry.x, o.geometry.y)});
  // Takes away the window manager's frame, which is why the title bar, the close glyph, dragging
  // and the resize grip are built by hand below.
  tk::rufen({"wm", "overrideredirect", root_, 1});
  (void)tk::versuchen({"wm", "attributes", root_, "-topmost", 1});
  tk::rufen({root_, "configure", "-background", BG_WINDOW});

  titelleiste_bauen();
  tk::rufen({"frame", kind("wahl"), "-background", BG_WINDOW});
  tk::rufen({"pack", kind("wahl"), "-side", "top", "-fill", "x", "-padx", px(12), "-pady",
             tk::Wort::liste({px(10), px(8)})});
  wahl_ = std::make_unique<turmstreifen::Buildwahl>(*this, kind("wahl"));
  streifen_ = std::make_unique<turmstreifen::Turmstreifen>(*this);
  statusleiste_bauen();
  // The rows scroll when the window may not grow as high as they need: over a game
  // window lower than the list, or near the screen's bottom.
  const app_theme::Rollbereich liste(root_, {"-background", BG_WINDOW});
  liste_ = liste.pfad();
  ergebnis_ = liste.inhalt();
  app_theme::leiste_faerben(liste_, LINE, FG_DIM);
  // Packed after the status bar on purpose: pack hands out room in packing order, so in a low
  // window the list gives way and the status line stays whole.
  tk::rufen({"pack", liste_, "-side", "top", "-fill", "both", "-expand", 1, "-padx", px(12)});
  tk::rufen({"label", waiting_label(), "-text", t("videzar.keine_items"), "-background", BG_WINDOW, "-foreground",
             FG_DIM, "-font", schrift(Schrift::meta), "-justify", "center"});
  for (std::size_t i = 0; i < ROW_SUPPLY; ++i)
    rows_.push_back(std::make_unique<ergebniszeilen::ResultRow>(ergebnis_, *this, i));
  griff_bauen();

  befehle_.emplace_back([this] { close(); });
  binden(root_, "<Escape>", befehle_.back());
  tk::rufen({"wm", "protocol", root_, "WM_DELETE_WINDOW", tk::Wort::liste({befehle_.back().name()})});
  befehle_.emplace_back([this] { (void)tk::versuchen({"focus", "-force", root_}); });
  binden(root_, "<Button-1>", befehle_.back());
  // Destroyed from outside (the owner's root went away): the window counts as closed.
  befehle_.emplace_back([this](const tk::Argumente& a) {
    // A binding on a toplevel also receives the events of its children, so the widget's path is
    // compared with root_; otherwise the end of any child would close the window. During the
    // window's own close the flag is already set and nothing runs twice.
    if (!a.empty() && a[0] == root_ && !closed()) close();
  });
  binden(root_, "<Destroy>", befehle_.back(), {"%W"});

  sprach_hoerer_ = sprache::beim_wechsel([this](const std::string&) { texte_erneuern(); });

  // Fits the height and puts up the waiting label before the window is first shown.
  show_results({});
  set_status(t("videzar.bereit"), "info");

  tk::rufen({"wm", "deiconify", root_});
  // Tk writes the opacity only once the window's wrapper exists, i.e. after mapping.
  tk::rufen({"update", "idletasks"});
  (void)tk::versuchen({"wm", "attributes", root_, "-alpha", std::clamp(o.alpha, 0.0, 1.0)});
  if (o.fokus) (void)tk::versuchen({"focus", "-force", root_});
  oben_halten();
}

VidezarWindow::~VidezarWindow() { close(); }

std::string VidezarWindow::kind(std::string_view name) const {
  return root_ == "." ? "." + std::string(name) : root_ + "." + std::string(name);
}

const std::string& VidezarWindow::schrift(Schrift rolle) const {
  for (std::size_t i = 0; i < SCHRIFTEN.size(); ++i)
    if (SCHRIFTEN[i].rolle == rolle) return schriften_.at(i);
  throw std::logic_error("unbekannte Schriftrolle");
}

// Tk keeps only the command's name, followed by the event fields it is to fill in. The Befehl must
// therefore live as long as the binding, which is why they are all kept in befehle_.
void VidezarWindow::binden(const std::string& ziel, const std::string& ereignis, const tk::Befehl& befehl,
                           const std::vector<std::string>& felder) {
  tk::Worte skript{befehl.name()};
  for (const auto& f : felder) skript.emplace_back(f);
  tk::rufen({"bind", ziel, ereignis, tk::Wort::liste(std::move(skript))});
}

void VidezarWindow::titelleiste_bauen() {
  const std::string leiste = kind("titel"), text = kind("titel.text"), zu = kind("titel.zu");
  tk::rufen({"frame", leiste, "-background", BG_TITLE, "-height", px(TITEL_HOEHE)});
  // Keeps the bar at its set height; otherwise pack would shrink it to fit its labels.
  tk::rufen({"pack", "propagate", leiste, 0});
  tk::rufen({"pack", leiste, "-side", "top", "-fill", "x"});
  tk::rufen({"label", text, "-text", t("videzar.titel"), "-background", BG_TITLE, "-foreground", FG_MUTED, "-font",
             schrift(Schrift::titel), "-borderwidth", 0});
  tk::rufen({"pack", text, "-side", "left", "-padx", tk::Wort::liste({px(12), 0})});
  tk::rufen({"label", zu, "-text", "✕", "-background", BG_TITLE, "-foreground", FG_DIM, "-font",
             schrift(Schrift::titel), "-cursor", "hand2", "-borderwidth", 0});
  tk::rufen({"pack", zu, "-side", "right", "-padx", tk::Wort::liste({0, px(10)})});

  befehle_.emplace_back([this, zu] { (void)tk::versuchen({zu, "configure", "-foreground", FG_MAIN}); });
  binden(zu, "<Enter>", befehle_.back());
  befehle_.emplace_back([this, zu] { (void)tk::versuchen({zu, "configure", "-foreground", FG_DIM}); });
  binden(zu, "<Leave>", befehle_.back());
  befehle_.emplace_back([this] { close(); });
  binden(zu, "<Button-1>", befehle_.back());

  befehle_.emplace_back([this](const tk::Argumente& a) { greifen(ganz(a.at(0)), ganz(a.at(1))); });
  // Remembered as an index, since the next emplace_back may move the vector's elements and leave a
  // reference dangling.
  const std::size_t greif = befehle_.size() - 1;
  befehle_.emplace_back([this](const tk::Argumente& a) { ziehen(ganz(a.at(0)), ganz(a.at(1))); });
  const std::size_t zieh = befehle_.size() - 1;
  // The text lies over the bar and a frame does not get its child's events, so both need the
  // bindings. The close glyph is left out and does not drag.
  for (const auto& ziel : {leiste, text}) {
    binden(ziel, "<ButtonPress-1>", befehle_[greif], {"%X", "%Y"});
    binden(ziel, "<B1-Motion>", befehle_[zieh], {"%X", "%Y"});
  }
}

void VidezarWindow::statusleiste_bauen() {
  tk::rufen({"frame", status_bar(), "-background", BG_WINDOW});
  tk::rufen({"frame", kind("status.linie"), "-background", LINE, "-height", 1});
  tk::rufen({"pack", kind("status.linie"), "-side", "top", "-fill", "x"});
  // A status longer than the window wraps between words instead of being cut off.
  tk::rufen({"label", status_label(), "-background", BG_WINDOW, "-foreground", FG_MUTED, "-font",
             schrift(Schrift::status), "-anchor", "w", "-justify", "left", "-borderwidth", 0, "-wraplength",
             status_wrap()});
  tk::rufen({"pack", status_label(), "-side", "top", "-fill", "x", "-padx", px(12), "-pady",
             tk::Wort::liste({px(6), px(8)})});
  tk::rufen({"pack", status_bar(), "-side", "bottom", "-fill", "x"});
}

void VidezarWindow::griff_bauen() {
  const std::string griff = kind("griff");
  tk::rufen({"label", griff, "-text", "◢", "-background", BG_WINDOW, "-foreground", FG_DIM, "-font",
             schrift(Schrift::meta), "-cursor", "bottom_right_corner", "-borderwidth", 0, "-padx", 0, "-pady", 0});
  // Placed rather than packed, so it lies over the corner and takes no room from the list or the
  // status bar.
  tk::rufen({"place", griff, "-relx", 1.0, "-rely", 1.0, "-anchor", "se"});
  befehle_.emplace_back([griff] { (void)tk::versuchen({griff, "configure", "-foreground", FG_MAIN}); });
  binden(griff, "<Enter>", befehle_.back());
  befehle_.emplace_back([griff] { (void)tk::versuchen({griff, "configure", "-foreground", FG_DIM}); });
  binden(griff, "<Leave>", befehle_.back());
  befehle_.emplace_back([this](const tk::Argumente& a) { griff_greifen(ganz(a.at(0))); });
  binden(griff, "<ButtonPress-1>", befehle_.back(), {"%X"});
  befehle_.emplace_back([this](const tk::Argumente& a) { griff_ziehen(ganz(a.at(0))); });
  binden(griff, "<B1-Motion>", befehle_.back(), {"%X"});
}

void VidezarWindow::greifen(int x, int y) {
  // Keeps the pointer's distance from the window's corner: pressed at 200 with the window at 40 it
  // is 160, and a pointer at 260 then puts the anchor at 100.
  greif_dx_ = x - tk::rufen_als<int>({"winfo", "rootx", root_});
  greif_dy_ = y - tk::rufen_als<int>({"winfo", "rooty", root_});
}

void VidezarWindow::ziehen(int x, int y) {
  if (closed()) return;
  anker_ = {x - greif_dx_, y - greif_dy_};
  // Dragged against its area's edge, the window stays where it stands there.
  if (const auto s = einpassen_jetzt()) anker_ = {s->x, s->y};
  // Runs for each motion event of a drag, with the place after fitting. move_to does not report.
  if (on_verschoben) {
    try {
      on_verschoben(anker_.first, anker_.second);
    } catch (const std::exception&) {
    }
  }
}

void VidezarWindow::griff_greifen(int x) {
  griff_x_ = x;
  griff_breite_ = breite_;
}

void VidezarWindow::griff_ziehen(int x) {
  if (closed()) return;
  // Reckoned from the press and not from the last motion, so overshooting a limit leaves no
  // offset. At factor 1, pressed at 420 with width 380, a pointer at 1000 is held at 900, and back
  // at 800 it gives 760.
  const int neu = std::clamp(griff_breite_ + (x - griff_x_), px(BREITE_MIN), px(BREITE_MAX));
  if (neu == breite_) return;
  breite_ = neu;
  wrap_ = breite_ - px(GRUND_ABZUG) - icon_side_;
  for (auto& z : rows_) z->set_wraplength(wrap_);
  (void)tk::versuchen({status_label(), "configure", "-wraplength", status_wrap()});
  hoehe_anpassen();
}

void VidezarWindow::hoehe_anpassen() { (void)einpassen_jetzt(); }

// Leaves anker_ as it is: a window shifted by its area returns to its anchor once the area allows
// it. Only ziehen writes the fitted place back.
std::optional<Stand> VidezarWindow::einpassen_jetzt() {
  if (closed()) return std::nullopt;
  try {
    app_theme::hoehe_nach_inhalt(liste_);
    // Pending layout has to be settled first, or reqheight would still give the height from before
    // the change.
    tk::rufen({"update", "idletasks"});
    const int angefordert = tk::rufen_als<int>({"winfo", "reqheight", root_});
    const int bildschirm = tk::rufen_als<int>({"winfo", "screenheight", root_});
    const Stand s = einpassen(anker_.first, anker_.second, breite_, angefordert, bereich_, bildschirm,
                              px(BODENABSTAND), min_hoehe_);
    tk::rufen({"wm", "geometry", root_, lage_text(breite_, s.hoehe, s.x, s.y)});
    return s;
  } catch (const std::exception&) {
    return std::nullopt;  // a window on its way out; nothing to fit
  }
}

void VidezarWindow::hoehe_bald_anpassen() {
  if (closed() || anpassen_timer_) return;
  anpassen_timer_ = tk::nach(std::chrono::milliseconds(0), [this] {
    // Cleared before fitting, so that a request made during the fit can set a new timer. Until it
    // fires, further requests fold into this one.
    anpassen_timer_.reset();
    hoehe_anpassen();
  });
}

void VidezarWindow::oben_halten() {
  oben_timer_ = tk::nach(std::chrono::milliseconds(OBEN_HALTEN_MS), [this] {
    oben_timer_.reset();
    if (closed()) return;
    // The timer is a single shot that oben_halten sets anew each round; a closed window or a
    // refused command ends the chain.
    if (!tk::versuchen({"wm", "attributes", root_, "-topmost", 1})) return;
    // Without a window manager the flag alone keeps nothing on top.
    (void)tk::versuchen({"raise", root_});
    oben_halten();
  });
}

void VidezarWindow::show_results(std::vector<Ergebniszeile> zeilen) {
  if (closed()) return;
  letzte_zeilen_ = ergebniszeilen::ordnen(std::move(zeilen));
  const std::size_t n = letzte_zeilen_.size();
  // The pool only grows; surplus rows are hidden below and reused. The first row serves as the
  // model for new ones and exists because the constructor builds ROW_SUPPLY rows.
  while (rows_.size() < n) {
    auto zeile = std::make_unique<ergebniszeilen::ResultRow>(ergebnis_, *this, rows_.size());
    // Display switches an owner applied to the pool hold for new rows too.
    const auto& erste = *rows_.front();
    // winfo manager is empty for a widget that no geometry manager shows at present, so this tells
    // whether the bar was taken out.
    if (tk::rufen({"winfo", "manager", erste.bar()}).empty()) tk::rufen({"grid", "remove", zeile->bar()});
    if (tk::rufen({"winfo", "manager", erste.score_label()}).empty())
      tk::rufen({"pack", "forget", zeile->score_label()});
    rows_.push_back(std::move(zeile));
  }
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (i < n) {
      rows_[i]->fill(letzte_zeilen_[i]);
      // The gap belongs between rows: with three results the first two get px(6) and the last gets
      // 0.
      rows_[i]->show(0, i + 1 < n ? px(6) : 0);
    } else {
      rows_[i]->hide();
    }
  }
  if (n > 0) {
    tk::rufen({"pack", "forget", waiting_label()});
  } else {
    // Set again each time, because texte_erneuern comes through here after a change of language.
    tk::rufen({waiting_label(), "configure", "-text", t("videzar.keine_items")});
    tk::rufen({"pack", waiting_label(), "-side", "top", "-fill", "both", "-expand", 1});
  }
  hoehe_anpassen();
}

void VidezarWindow::show_rovaz(const std::optional<Turminfo>& info) {
  if (closed()) return;
  if (!info || info->leer())
    streifen_->hide();
  else
    streifen_->show(*info);
}

void VidezarWindow::hide_rovaz() {
  if (closed()) return;
  streifen_->hide();
}

bool VidezarWindow::rovaz_visible() const { return streifen_ && streifen_->visible(); }

void VidezarWindow::set_builds(std::vector<std::string> names, std::optional<std::string> selected, bool auto_entry) {
  if (closed()) return;
  wahl_->set_builds(std::move(names), selected, auto_entry);
}

std::optional<std::string> VidezarWindow::current_build() const { return wahl_->current_build(); }
std::string VidezarWindow::current_build_label() const { return closed() ? std::string() : wahl_->current_build_label(); }
bool VidezarWindow::is_auto_build() const { return !closed() && wahl_->is_auto_build(); }

void VidezarWindow::select_build(const std::optional<std::string>& name) {
  if (closed()) return;
  wahl_->select_build(name);
}

void VidezarWindow::set_status(const std::string& text, std::string_view tone) {
  if (closed()) return;
  // Only a changed height, such as a second wrapped line, is worth a new fit; other status texts
  // skip the layout pass.
  const std::string vorher = tk::rufen({"winfo", "reqheight", status_label()});
  tk::rufen({status_label(), "configure", "-text", text, "-foreground", status_farbe(tone)});
  // One more or one less wrapped line: the window grows or shrinks with it, the rows keep their room.
  if (tk::rufen({"winfo", "reqheight", status_label()}) != vorher) hoehe_anpassen();
}

// Takes off the same px(12) on both sides that statusleiste_bauen packs as margin: 380 gives 356
// at factor 1. The two must change together.
int VidezarWindow::status_wrap() const { return std::max(1, breite_ - 2 * px(12)); }

void VidezarWindow::texte_erneuern() {
  if (closed()) return;
  try {
    tk::rufen({title_label(), "configure", "-text", t("videzar.titel")});
    wahl_->texte_erneuern();
    streifen_->texte_erneuern();
    // Fills the rows again from the last results and fits the window. The status line keeps the
    // text it was handed until the next set_status.
    show_results(letzte_zeilen_);
  } catch (const tk::TkFehler&) {
    // The window is being destroyed.
  }
}

bool VidezarWindow::post(std::function<void()> fn) {
  // The window object must still exist while post itself runs, since it reads members; only the
  // queued call may outlive it.
  if (!fn || closed()) return false;
  // A call still queued when the window object is gone has nothing to work on.
  return tk::uebergeben([lebt = std::weak_ptr<const bool>(lebt_), fn = std::move(fn)] {
    if (!lebt.expired()) fn();
  });
}

void VidezarWindow::move_to(int x, int y) {
  if (closed()) return;
  anker_ = {x, y};
  hoehe_anpassen();
}

void VidezarWindow::run() {
  if (closed()) return;
  if (eigene_wurzel_)
    tk::hauptschleife();
  else
    (void)tk::versuchen({"tkwait", "window", root_});
}

void VidezarWindow::close() {
  if (closed()) return;
  // Off the UI thread, or once Tk has ended, only the flag, the language listener and on_close are
  // dealt with, and no Tk call is made.
  const bool tk_da = tk::aktiv() && tk::auf_ui_thread();
  if (tk_da && streifen_) streifen_->cancel_restore();
  sprache::nicht_mehr_beim_wechsel(sprach_hoerer_);
  sprach_hoerer_.reset();
  // Raised before on_close and before the destroy, so that a close called from the callback or
  // from the Destroy binding returns at once.
  zu_->store(true);
  if (on_close) {
    try {
      on_close();
    } catch (...) {
    }
  }
  if (!tk_da) return;
  // The timers' functions hold this, so none may remain pending after the window is gone.
  if (oben_timer_) tk::abbrechen(*oben_timer_);
  oben_timer_.reset();
  if (anpassen_timer_) tk::abbrechen(*anpassen_timer_);
  anpassen_timer_.reset();
  try {
    (void)tk::versuchen({"destroy", root_});
    // Fonts go after the widgets that use them. Tk is asked for each one, as destroying the root
    // window "." can end it.
    for (const auto& s : schriften_)
      if (tk::aktiv()) (void)tk::versuchen({"font", "delete", s});
    // This may run inside one of these very commands (the close glyph, Escape):
    // they are deleted once it has returned.
    tk::nach(std::chrono::milliseconds(0), [alt = std::make_shared<std::vector<tk::Befehl>>(std::move(befehle_))] {});
  } catch (const std::exception&) {
    // Already gone.
  }
}

void VidezarWindow::reload_icons() {
  // There is no cache when icons were switched off or it could not be built.
  if (closed() || !sprites_) return;
  sprites_->reload();
}

}  // namespace qv::videzar_fenster
