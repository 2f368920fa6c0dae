/*
 * Feeds two parts of a window: a strip summing up a tower, and a drop-down field for picking a
 * build. For the strip, aus_json() reads loose JSON into a Turminfo, darstellen() makes finished
 * texts and coloured chips of it, and Turmstreifen::show() puts them into Tk labels; hovering
 * shows the item names until a timer restores the archetype. For the field, waehlen() settles
 * entries and text, and Buildwahl::text_setzen() keeps the full text, draws it cut to the field's
 * width and stores the choice under a lock for current_build().
 */
#include "overlay/turmstreifen.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "evaluation/scoring.hpp"
#include "foundation/bausteine.hpp"
#include "foundation/helfer.hpp"
#include "foundation/sprache.hpp"
#include "overlay/videzar_fenster.hpp"

namespace qv::turmstreifen {
namespace {

using json_io::Json;
using sprache::t;
using namespace videzar_fenster;

struct Paar {
  std::string_view a;
  std::string_view b;
};
constexpr std::array<Paar, 14> PACK_COLORS{{
    {"Arcane", "#a78bfa"}, {"Crystal", "#5eead4"}, {"Dark", "#8f8fd6"}, {"Dragon", "#f87171"},
    {"Elven", "#86efac"},  {"Flame", "#fb923c"},   {"Frost", "#7dd3fc"}, {"Goblin", "#bef264"},
    {"Holy", "#fcd34d"},   {"Moon", "#c4b5fd"},    {"Neutral", "#94a3b8"}, {"Storm", "#93c5fd"},
    {"Witch", "#f0abfc"},  {"All", "#cbd5e1"},
}};

// Matches the exact spelling, case included. An empty result means not found, which is clear
// because no entry has an empty colour.
std::string_view suchen(std::span<const Paar> tabelle, std::string_view schluessel) {
  for (const auto& p : tabelle)
    if (p.a == schluessel) return p.b;
  return {};
}


// The search goes on behind the inserted text, so a replacement that contains the searched text
// isn't replaced again. The searched text must not be empty, as it would match without end.
std::string ersetzen(std::string s, std::string_view alt, std::string_view neu) {
  for (std::size_t p = s.find(alt); p != std::string::npos; p = s.find(alt, p + neu.size()))
    s.replace(p, alt.size(), neu);
  return s;
}

// A number of a loosely typed field; flags, texts and nothing count as 0.
double zahl(const Json& satz, const char* name) {
  auto it = satz.find(name);
  if (it == satz.end() || it->is_boolean() || !it->is_number()) return 0;
  return it->get<double>();
}

// A missing field and a JSON null both count as absent; values of other types are turned into text
// rather than dropped.
std::optional<std::string> text_wenn_da(const Json& satz, const char* name) {
  auto it = satz.find(name);
  if (it == satz.end() || it->is_null()) return std::nullopt;
  return json_io::als_zeile(*it);
}

// Text in the active language, or in the other one when the first is blank after trimming. Empty
// only if both are blank.
std::string im_aktiven(const std::string& deutsch, const std::string& englisch) {
  const bool de = sprache::ist_sprache("de");
  std::string erst(helfer::getrimmt(de ? deutsch : englisch));
  return erst.empty() ? std::string(helfer::getrimmt(de ? englisch : deutsch)) : erst;
}

}  // namespace

// Wrong types don't fail: anything but an object gives an empty Turminfo, and a field that should
// be an array but isn't stays unset. An empty array gives a list without entries instead, a
// difference darstellen() relies on when it counts cells.
Turminfo aus_json(const Json& satz) {
  Turminfo info;
  if (!satz.is_object()) return info;
  info.archetype = text_wenn_da(satz, "archetype");
  if (auto it = satz.find("themes"); it != satz.end() && it->is_array()) {
    info.themes.emplace();
    for (const auto& th : *it) {
      if (!th.is_object()) continue;
      info.themes->push_back({text_wenn_da(th, "pack").value_or(""), text_wenn_da(th, "pack_de").value_or(""),
                              zahl(th, "count"), zahl(th, "share")});
    }
  }
  if (auto it = satz.find("items"); it != satz.end() && it->is_array()) {
    info.items.emplace();
    // A cell that holds no text stays in the list as an empty entry, so that the number of cells
    // and their order survive.
    for (const auto& name : *it)
      info.items->push_back(name.is_string() ? std::optional(name.get<std::string>()) : std::nullopt);
  }
  info.suggested_build = text_wenn_da(satz, "suggested_build");
  return info;
}

std::string kuerzen(std::string_view text, std::size_t limit) {
  // Characters are code points: the start of each UTF-8 sequence.
  std::vector<std::size_t> anfaenge;
  // Bytes of the form 10xxxxxx continue a character and are skipped: "aäb" has four bytes but the
  // three starts 0, 1 and 3.
  for (std::size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) anfaenge.push_back(i);
  if (anfaenge.size() <= limit) return std::string(text);
  // One place is kept for the ellipsis: with limit 5, "abcdefgh" becomes "abcd…". Cutting at the
  // start of the next character never splits a UTF-8 sequence, and blanks before the ellipsis are
  // dropped, so the result may be shorter than the limit.
  const std::size_t behalten = std::max<std::size_t>(1, limit > 0 ? limit - 1 : 0);
  std::string_view kopf = text.substr(0, anfaenge[behalten]);
  while (!kopf.empty() && helfer::ist_leerraum(kopf.back())) kopf.remove_suffix(1);
  return std::string(kopf) + "…";
}

std::string pack_color(std::string_view name) {
  if (name.empty()) return std::string(CHIP_FALLBACK);
  // With several packs in one name the first decides: "Dark and Frost" becomes "Dark,Frost", of
  // which "Dark" is looked up. " and " needs its blanks, so a name that merely contains those
  // letters stays whole.
  std::string text = ersetzen(ersetzen(std::string(name), " and ", ","), "/", ",");
  const std::string schluessel(helfer::getrimmt(std::string_view(text).substr(0, text.find(','))));
  if (auto f = suchen(PACK_COLORS, schluessel); !f.empty()) return std::string(f);
  const std::string klein = helfer::klein_unicode(schluessel);
  // German names through the rating engine's table, compared in lower case.
  for (const auto& [englisch, deutsch] : scoring::PACK_DE) {
    if (helfer::klein_unicode(deutsch) == klein) return std::string(suchen(PACK_COLORS, englisch));
  }
  return std::string(CHIP_FALLBACK);
}

Streifenbild darstellen(const Turminfo& info) {
  Streifenbild b;
  b.archetyp = helfer::getrimmt(info.archetype.value_or(""));
  if (b.archetyp.empty()) b.archetyp = t("videzar.kein_schwerpunkt");

  if (info.items && !info.items->empty()) {
    const auto& items = *info.items;
    // Absent and empty names both count as free cells, while the total counts every cell: two
    // names among five cells give 2 of 5.
    const auto belegt = std::ranges::count_if(items, [](const auto& n) { return n && !n->empty(); });
    b.belegt = t("videzar.turm_belegt", {{"belegt", static_cast<long long>(belegt)},
                                        {"gesamt", static_cast<long long>(items.size())}});
    std::vector<std::string> namen;
    for (const auto& n : items) namen.push_back(n && !n->empty() ? *n : t("videzar.leeres_fach"));
    b.items_text = kuerzen(fmt::format("{}", fmt::join(namen, " · ")), ROVAZ_ITEMS_MAXLEN);
  }

  if (info.themes) {
    std::vector<Thema> eintraege;
    for (const auto& th : *info.themes)
      if (!th.pack_de.empty() || !th.pack.empty()) eintraege.push_back(th);
    // Highest count first, then highest share; full ties keep the order of the input, so chips
    // don't swap places between equal reports. Sorting comes before the cut, so the themes dropped
    // are the weakest ones.
    std::ranges::stable_sort(eintraege, [](const Thema& a, const Thema& c) {
      if (a.count != c.count) return a.count > c.count;
      return a.share > c.share;
    });
    if (eintraege.size() > MAX_ROVAZ_CHIPS) eintraege.resize(MAX_ROVAZ_CHIPS);
    for (const auto& th : eintraege) {
      const std::string name = im_aktiven(th.pack_de, th.pack);
      std::string text = name;
      // A count of 0, which also stands for a missing number, is left off the chip. Fractions are
      // cut: 3.0 shows as "3".
      if (th.count != 0) text += " " + std::to_string(static_cast<long long>(th.count));
      // The colour follows the English name where there is one, so a chip keeps its colour when
      // the language changes.
      b.chips.push_back({std::move(text), pack_color(th.pack.empty() ? name : th.pack)});
    }
  }

  if (info.suggested_build && !info.suggested_build->empty())
    b.vorschlag = t("videzar.vorschlag", {{"build", kuerzen(*info.suggested_build, VORSCHLAG_MAXLEN)}});
  return b;
}

std::string auto_label() { return t("videzar.automatik"); }

// Compares with the label in each language, not just the active one, so a label set before a
// language switch is still known as the automatic entry.
bool ist_auto_label(std::string_view text) {
  if (text.empty()) return false;
  for (const auto& [code, label] : sprache::texte("videzar.automatik"))
    if (label == text) return true;
  return false;
}

Wahl waehlen(const std::vector<std::string>& names, const std::optional<std::string>& selected, bool auto_entry,
             const std::string& aktuell) {
  Wahl w;
  if (auto_entry) w.werte.push_back(auto_label());
  w.werte.insert(w.werte.end(), names.begin(), names.end());
  const auto gelistet = [&](const std::string& s) { return std::ranges::find(w.werte, s) != w.werte.end(); };
  // First match wins: a selected name that is listed, then the automatic entry if it was meant in
  // any language, then the current text if still listed, then a default. After a language switch
  // the old automatic label isn't in the list, and the second case turns it into the new one.
  // Without an automatic entry the default is the first name, or empty text without names.
  if (selected && gelistet(*selected))
    w.text = *selected;
  else if (auto_entry && ((selected && ist_auto_label(*selected)) ||
                          ((!selected || selected->empty()) && ist_auto_label(aktuell))))
    w.text = auto_label();
  else if (gelistet(aktuell))
    w.text = aktuell;
  else if (auto_entry)
    w.text = auto_label();
  else
    w.text = names.empty() ? std::string() : names.front();
  return w;
}

// ---------------------------------------------------------------- the strip

Turmstreifen::Turmstreifen(VidezarWindow& owner)
    : owner_(owner), betreten_([this] { enter(); }), verlassen_([this] { leave(); }) {
  const auto& w = owner;
  // The widget paths nest as the widgets do, since Tk reads the parent from the path. The outer
  // frame is created here but not packed; show() does that once there is something to show.
  rahmen_ = w.kind("turm");
  innen_ = rahmen_ + ".innen";
  zeile1_ = innen_ + ".z1";
  titel_ = zeile1_ + ".titel";
  archetyp_ = zeile1_ + ".archetyp";
  belegt_ = zeile1_ + ".belegt";
  zeile2_ = innen_ + ".z2";
  chipfeld_ = zeile2_ + ".chips";
  vorschlag_ = zeile2_ + ".vorschlag";
  linie_ = rahmen_ + ".linie";
  const std::string bg(BG_ROVAZ);
  tk::rufen({"frame", rahmen_, "-background", bg});
  tk::rufen({"frame", linie_, "-background", LINE, "-height", 1});
  tk::rufen({"pack", linie_, "-side", "bottom", "-fill", "x"});
  tk::rufen({"frame", innen_, "-background", bg});
  tk::rufen({"pack", innen_, "-side", "top", "-fill", "x", "-padx", w.px(12), "-pady",
             tk::Wort::liste({w.px(6), w.px(7)})});
  tk::rufen({"frame", zeile1_, "-background", bg});
  tk::rufen({"pack", zeile1_, "-side", "top", "-fill", "x"});
  const auto label = [&](const std::string& pfad, Schrift s, std::string_view fg, const char* anker) {
    tk::rufen({"label", pfad, "-background", bg, "-foreground", fg, "-font", w.schrift(s), "-anchor", anker,
               "-borderwidth", 0, "-padx", 0, "-pady", 0});
  };
  label(titel_, Schrift::tag, FG_DIM, "w");
  label(archetyp_, Schrift::turm, FG_MAIN, "w");
  label(belegt_, Schrift::tag, FG_DIM, "e");
  tk::rufen({"pack", titel_, "-side", "left", "-padx", tk::Wort::liste({0, w.px(8)})});
  // Packed before the archetype on purpose: pack hands out space in order, so in a narrow window
  // the archetype, which takes what is left, is cut first and the count stays readable.
  tk::rufen({"pack", belegt_, "-side", "right", "-padx", tk::Wort::liste({w.px(8), 0})});
  tk::rufen({"pack", archetyp_, "-side", "left", "-fill", "x", "-expand", 1});
  tk::rufen({"frame", zeile2_, "-background", bg});
  tk::rufen({"pack", zeile2_, "-side", "top", "-fill", "x", "-pady", tk::Wort::liste({w.px(5), 0})});
  tk::rufen({"frame", chipfeld_, "-background", bg});
  tk::rufen({"pack", chipfeld_, "-side", "left"});
  label(vorschlag_, Schrift::tag, FG_MUTED, "e");
  tk::rufen({"pack", vorschlag_, "-side", "right"});
  // Every part needs the bindings, because Tk reports a leave on a frame as soon as the pointer
  // moves onto one of its children.
  for (const auto& teil : {rahmen_, innen_, zeile1_, zeile2_, chipfeld_, titel_, archetyp_, belegt_, vorschlag_})
    hover_binden(teil);
  tk::rufen({titel_, "configure", "-text", t("videzar.dein_turm")});
}

void Turmstreifen::hover_binden(const std::string& widget) {
  tk::rufen({"bind", widget, "<Enter>", tk::Wort::liste({betreten_.name()})});
  tk::rufen({"bind", widget, "<Leave>", tk::Wort::liste({verlassen_.name()})});
}

void Turmstreifen::show(const Turminfo& info) {
  if (info.leer()) {
    hide();
    return;
  }
  // Kept so that texte_erneuern() can build the strip again in another language.
  letzter_ = info;
  const Streifenbild b = darstellen(info);
  archetyp_text_ = b.archetyp;
  items_text_ = b.items_text;
  tk::rufen({archetyp_, "configure", "-text", archetyp_text_, "-foreground", FG_MAIN});
  tk::rufen({belegt_, "configure", "-text", b.belegt});
  tk::rufen({vorschlag_, "configure", "-text", b.vorschlag});

  for (const auto& chip : chips_) (void)tk::versuchen({"destroy", chip});
  chips_.clear();
  for (const auto& chip : b.chips) {
    // The counter keeps rising across calls, so a new chip doesn't meet the path of an old one,
    // even if its removal failed.
    const std::string pfad = fmt::format("{}.c{}", chipfeld_, ++chip_zaehler_);
    tk::rufen({"label", pfad, "-text", chip.text, "-background", chip.farbe, "-foreground", CHIP_FG, "-font",
               owner_.schrift(Schrift::chip), "-padx", owner_.px(6), "-pady", owner_.px(1), "-borderwidth", 0});
    tk::rufen({"pack", pfad, "-side", "left", "-padx", tk::Wort::liste({0, owner_.px(4)})});
    hover_binden(pfad);
    chips_.push_back(pfad);
  }
  // Packed just once per appearance, ahead of the picker row; later calls only change the
  // contents. The window height is adjusted either way, as the contents may need more or less
  // room.
  if (!sichtbar_) {
    tk::rufen({"pack", rahmen_, "-before", owner_.picker_row(), "-side", "top", "-fill", "x"});
    sichtbar_ = true;
  }
  owner_.hoehe_anpassen();
}

// The timer is stopped first so that it can't write into the hidden strip. Clearing the item text
// makes enter() do nothing but cancel, and dropping the last info keeps texte_erneuern() from
// bringing the strip back.
void Turmstreifen::hide() {
  if (!sichtbar_) return;
  cancel_restore();
  tk::rufen({"pack", "forget", rahmen_});
  sichtbar_ = false;
  items_text_.clear();
  letzter_.reset();
  owner_.hoehe_anpassen();
}

void Turmstreifen::cancel_restore() {
  if (restore_) tk::abbrechen(*restore_);
  restore_.reset();
}

void Turmstreifen::texte_erneuern() {
  tk::rufen({titel_, "configure", "-text", t("videzar.dein_turm")});
  // Passes a copy, because show() assigns to letzter_ and hide() empties it while the argument is
  // in use.
  if (letzter_) show(Turminfo(*letzter_));
}

void Turmstreifen::enter() {
  cancel_restore();
  if (!items_text_.empty()) tk::rufen({archetyp_, "configure", "-text", items_text_, "-foreground", FG_MUTED});
}

// Restoring waits a moment, since moving from one part of the strip to the next gives a leave
// followed by an enter; that enter cancels the timer and the item names stay without flicker. The
// text is read when the timer fires, so a show() in between isn't overwritten with the old
// archetype.
void Turmstreifen::leave() {
  cancel_restore();
  restore_ = tk::nach(std::chrono::milliseconds(RESTORE_MS), [this] {
    // This timer has run, so its handle is dropped before anything else and cancel_restore() won't
    // try to stop it later.
    restore_.reset();
    if (owner_.closed()) return;
    (void)tk::versuchen({archetyp_, "configure", "-text", archetyp_text_, "-foreground", FG_MAIN});
  });
}

// ---------------------------------------------------------------- the picker

namespace {

// The field's look on the "clam" theme where it exists; the drop-down list is
// coloured per field, so no other combobox of the program changes.
void stil_einrichten(const VidezarWindow& w) {
  const auto themen = tk::als_liste(tk::rufen({"ttk::style", "theme", "names"}));
  if (std::ranges::find(themen, "clam") != themen.end()) (void)tk::versuchen({"ttk::style", "theme", "use", "clam"});
  const std::string feld(BG_FIELD), haupt(FG_MAIN);
  (void)tk::versuchen({"ttk::style", "configure", "Videzar.TCombobox", "-fieldbackground", feld, "-background", feld,
                       "-foreground", haupt, "-arrowcolor", FG_MUTED, "-bordercolor", feld, "-lightcolor", feld,
                       "-darkcolor", feld, "-selectbackground", feld, "-selectforeground", haupt, "-padding",
                       w.px(4)});
  // Mapped values outrank configured ones in ttk, so a theme's own colours for read-only fields
  // would win; naming both states gives one colour throughout.
  const auto je_zustand = [&](const std::string& wert) {
    return tk::Wort::liste({"readonly", wert, "!readonly", wert});
  };
  (void)tk::versuchen({"ttk::style", "map", "Videzar.TCombobox", "-fieldbackground", je_zustand(feld), "-background",
                       je_zustand(feld), "-foreground", je_zustand(haupt), "-selectbackground", je_zustand(feld),
                       "-selectforeground", je_zustand(haupt)});
}

}  // namespace

Buildwahl::Buildwahl(VidezarWindow& owner, const std::string& zeile) : owner_(owner), auswahl_([this] { gewaehlt(); }) {
  stil_einrichten(owner);
  titel_ = zeile + ".titel";
  feld_ = zeile + ".feld";
  tk::rufen({"label", titel_, "-text", t("videzar.build"), "-background", BG_WINDOW, "-foreground", FG_MUTED,
             "-font", owner.schrift(Schrift::meta), "-borderwidth", 0, "-padx", 0, "-pady", 0});
  tk::rufen({"pack", titel_, "-side", "left", "-padx", tk::Wort::liste({0, owner.px(8)})});
  tk::rufen({"ttk::combobox", feld_, "-style", "Videzar.TCombobox", "-state", "readonly", "-font",
             owner.schrift(Schrift::meta), "-values", tk::Wort::liste({})});
  tk::rufen({"pack", feld_, "-side", "left", "-fill", "x", "-expand", 1});
  // Asking for the popdown creates it now, so its list can be coloured before it first opens. If
  // that fails, liste_ stays empty and anzeigen() leaves the entries uncut.
  if (auto liste = tk::versuchen({"ttk::combobox::PopdownWindow", feld_})) {
    liste_ = *liste + ".f.l";
    (void)tk::versuchen({liste_, "configure", "-background", BG_FIELD, "-foreground", FG_MAIN, "-selectbackground",
                         LIST_SELECTION, "-selectforeground", FG_MAIN, "-font", owner.schrift(Schrift::meta)});
  }
  tk::rufen({"bind", feld_, "<<ComboboxSelected>>", tk::Wort::liste({auswahl_.name()})});
  // A new width changes how much text fits, so field and entries are cut afresh from the full
  // texts on each resize.
  groesse_ = tk::Befehl([this] { anzeigen(); });
  tk::rufen({"bind", feld_, "<Configure>", tk::Wort::liste({groesse_.name()})});
}

void Buildwahl::set_builds(std::vector<std::string> names, const std::optional<std::string>& selected,
                           bool auto_entry) {
  // A build that reads like the automatic label in some language couldn't be told apart from the
  // automatic entry, so it is left out.
  std::erase_if(names, [](const std::string& n) { return ist_auto_label(n); });
  auto_entry_ = auto_entry;
  namen_ = std::move(names);
  const Wahl w = waehlen(namen_, selected, auto_entry_, current_build_label());
  // The entries must be in place before text_setzen(), which redraws the list from them.
  werte_ = w.werte;
  text_setzen(w.text);
}

// No name means the automatic entry, or an empty field where there is none. A given name is taken
// as it stands, without a check against the entries.
void Buildwahl::select_build(const std::optional<std::string>& name) {
  if (!name)
    text_setzen(auto_entry_ ? auto_label() : std::string());
  else
    text_setzen(*name);
}

// Can be called from another thread: it touches only the value under the lock, no widget and not
// text_. No value means automatic; an empty text without that entry comes back as an empty string.
std::optional<std::string> Buildwahl::current_build() const {
  std::lock_guard lock(sperre_);
  return wert_;
}

std::string Buildwahl::current_build_label() const { return text_; }

bool Buildwahl::is_auto_build() const { return auto_entry_ && ist_auto_label(current_build_label()); }

void Buildwahl::texte_erneuern() {
  tk::rufen({titel_, "configure", "-text", t("videzar.build")});
  // The old label goes in as the selection, so a chosen build stays chosen and an automatic label
  // in the former language is replaced by the new one.
  set_builds(namen_, current_build_label(), auto_entry_);
}

void Buildwahl::text_setzen(const std::string& text) {
  text_ = text;
  anzeigen();
  std::optional<std::string> wert = text;
  if (auto_entry_ && ist_auto_label(text)) wert.reset();
  // Locked just for the assignment; the Tk calls in anzeigen() are done by now and don't hold up a
  // reader.
  std::lock_guard lock(sperre_);
  wert_ = std::move(wert);
}

void Buildwahl::gewaehlt() {
  (void)tk::versuchen({feld_, "selection", "clear"});
  // The list shows the entries cut: which one was picked says its place.
  const int i = tk::wert_oder({feld_, "current"}, -1);
  // Two long names may look the same once cut, so the place in the list yields the full name. The
  // field's own text serves only when there is no valid place.
  text_setzen(i >= 0 && static_cast<std::size_t>(i) < werte_.size() ? werte_[static_cast<std::size_t>(i)]
                                                                     : tk::rufen({feld_, "get"}));
  // Called for a pick by the user, not from set_builds() or select_build(), so setting the field
  // from code doesn't report back. The lock is free again here, which current_build() needs.
  if (owner_.on_build_change) owner_.on_build_change(current_build());
}

void Buildwahl::anzeigen() {
  const std::string& font = owner_.schrift(Schrift::meta);
  const int feld = textbreite();
  // The list is as wide as the field; its entries lose its frame, their inset and,
  // with more entries than it shows at once, its scroll bar.
  int liste = 0;
  if (feld > 0 && !liste_.empty()) {
    const auto option = [&](const char* name) { return tk::wert_oder({liste_, "cget", name}, 0); };
    const auto sichtbar = static_cast<std::size_t>(tk::wert_oder({feld_, "cget", "-height"}, 0));
    const std::string leiste = tk::versuchen({"winfo", "parent", liste_}).value_or("") + ".sb";
    const int rollbalken = werte_.size() > sichtbar ? tk::wert_oder({"winfo", "reqwidth", leiste}, 0) : 0;
    // A field 200 wide with a 12 wide scroll bar and a list border of 1 leaves 200 - 4 - 12 - 2 =
    // 182 for the entries. A result of 0 or less means no usable width, and the entries stay
    // whole.
    liste = tk::wert_oder({"winfo", "width", feld_}, 0) - 2 * 2 - rollbalken -
            2 * (option("-borderwidth") + option("-highlightthickness") + option("-selectborderwidth"));
  }
  tk::Worte werte;
  for (const auto& w : werte_) werte.emplace_back(liste > 0 ? app_theme::eingepasst(w, font, liste) : w);
  tk::rufen({feld_, "configure", "-values", tk::Wort::liste(std::move(werte))});
  const std::string gezeigt = feld > 0 ? app_theme::eingepasst(text_, font, feld) : text_;
  // Sets the text only when it differs, so a resize that changes nothing visible leaves the field
  // alone.
  if (tk::rufen({feld_, "get"}) != gezeigt) tk::rufen({feld_, "set", gezeigt});
}

int Buildwahl::textbreite() const {
  const int breite = tk::wert_oder({"winfo", "width", feld_}, 0);
  const int mitte = tk::wert_oder({"winfo", "height", feld_}, 0) / 2;
  // Tk reports a width of 1 until the widget is laid out. The 0 tells anzeigen() to show the text
  // uncut for now; the resize binding calls it again once there is a size.
  if (breite <= 1) return 0;
  // Where the theme's text area begins and ends: the arrow, the border and the inner
  // space around it differ between themes and sizes.
  const auto text_da = [&](int x) {
    return tk::versuchen({feld_, "identify", "element", x, mitte}).value_or("").ends_with("textarea");
  };
  // Scans the middle row from both ends towards the text area. If it spans 5 to 179, the width is
  // 179 - 5 + 1 = 175; if no such element is found, the left end runs past the right one and the
  // result is 0.
  int links = 0, rechts = breite - 1;
  while (links < breite && !text_da(links)) ++links;
  while (rechts > links && !text_da(rechts)) --rechts;
  return rechts > links ? rechts - links + 1 : 0;
}

}  // namespace qv::turmstreifen
