/*
 * Supplies invented shop rows and tower data and runs the overlay window's self-check with them.
 * The demo functions fill plain row and strip structures, resolving catalogue texts in the
 * language active at the moment of the call. The self-check opens a real window, and its steps put
 * one state after another into it, let Tk lay it out and read texts, sizes and borders back from
 * the widgets. The steps share that one window and the process-wide language, so several rely on
 * what the step before left behind and their order is part of the check.
 */
#include "overlay/videzar_demo.hpp"

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "foundation/fensterlauf.hpp"
#include "foundation/pruefrahmen.hpp"
#include "foundation/sprache.hpp"
#include "overlay/videzar_fenster.hpp"
#include "tk/fensterfoto.hpp"
#include "tk/tk.hpp"

namespace qv::videzar_demo {
namespace {

// Returns the text the label was configured with, even where the screen shows less of it;
// abgeschnitten covers that side.
std::string text_von(const std::string& widget) { return tk::rufen({widget, "cget", "-text"}); }

using ergebniszeilen::Ergebniszeile;
using sprache::t;
using videzar_fenster::VidezarWindow;
using namespace std::chrono_literals;

// Holds pointers to string literals so that the tables below can be written as brace lists. The
// field grund is a catalogue key, not a text; zeile translates it.
struct Angebot {
  const char* slug;
  const char* name;
  const char* name_de;
  const char* pack;
  const char* pack_de;
  const char* rarity;
  const char* verdict;
  long long score;
  int rank;  // 0: none
  const char* grund;
};

// Names and packs travel in both languages, but the reason becomes a finished text here. A row
// built before a language change therefore keeps its old reason until it is built again.
Ergebniszeile zeile(long long slot, const Angebot& a) {
  Ergebniszeile z;
  z.slot = slot;
  z.slug = a.slug;
  z.name = a.name;
  z.name_de = a.name_de;
  z.pack = a.pack;
  z.pack_de = a.pack_de;
  z.rarity = a.rarity;
  z.verdict = a.verdict;
  z.score = a.score;
  // Rank 0 leaves relative_rank unset instead of storing a zero, and a row without a rank must not
  // get the best-row border; altbetrieb checks that.
  if (a.rank > 0) z.relative_rank = a.rank;
  z.reason = t(a.grund);
  return z;
}

// The slot is the list's length before the append, so the offers count from 0 in table order. The
// window shows the slot plus one: the sixth offer has slot 5 and number 6.
std::vector<Ergebniszeile> zeilen(std::initializer_list<Angebot> angebote) {
  std::vector<Ergebniszeile> liste;
  for (const auto& a : angebote) liste.push_back(zeile(static_cast<long long>(liste.size()), a));
  return liste;
}

struct Turmfach {
  const char* name;
  const char* name_de;
};
// The empty last cell stands for a tower field without an item, so the strip has to cope with five
// names out of six.
constexpr std::array<Turmfach, 6> DEMO_TURM_ITEMS{{
    {"Icy Axe", "Eisige Axt"},
    {"Ice Spear", "Eisspeer"},
    {"Spyglass", "Fernglas"},
    {"Spyglass", "Fernglas"},
    {"Silver Lance", "Silberlanze"},
    {nullptr, nullptr},
}};

}  // namespace

// All ranks are 0 here, which altbetrieb needs for its view without a border. Demo_reihe and the
// mixed picture in eingefroren_pruefen reuse these five rows, so their number counts there too.
std::vector<Ergebniszeile> demo_results() {
  return zeilen({
      {"kingslayer", "Kingslayer", "Königsmörder", "Dragon", "Drache", "legendary", "core", 95, 0,
       "videzar.demo.grund_kern"},
      {"amethyst_bow", "Amethyst Bow", "Amethystbogen", "Crystal", "Kristall", "rare", "good", 78, 0,
       "videzar.demo.grund_flex"},
      {"arcane_mace", "Arcane Mace", "Arkan-Streitkolben", "Arcane", "Arkan", "common", "situational", 52, 0,
       "videzar.demo.grund_situativ"},
      {"amber", "Amber", "Bernstein", "Crystal", "Kristall", "epic", "good", 66, 0, "videzar.demo.grund_synergie"},
      {"cursed_garnet", "Cursed Garnet", "Verfluchter Granat", "Dark", "Dunkelheit", "cursed", "skip", 6, 0,
       "videzar.demo.grund_passt_nicht"},
  });
}

// The ranks follow the scores although every verdict is skip: 28, 22, 14, 9, 6, 4 take ranks 1 to
// 6. Rank 1 sits in the second row, and turmansicht_pruefen expects the border at index 1. The
// language check relies on the first row being common.
std::vector<Ergebniszeile> demo_shop_all_skip() {
  return zeilen({
      {"novice_blade", "Novice Blade", "Novizenklinge", "Neutral", "Neutral", "common", "skip", 6, 5,
       "videzar.demo.grund_kein_bezug"},
      {"coldshot", "Coldshot", "Kälteschuss", "Frost", "Frost", "rare", "skip", 28, 1, "videzar.demo.grund_bestes"},
      {"heavy_bomb", "Heavy Bomb", "Schwere Bombe", "Goblin", "Goblin", "rare", "skip", 4, 6,
       "videzar.demo.grund_fremd"},
      {"moonstone", "Moonstone", "Mondstein", "Moon", "Mond", "epic", "skip", 22, 2, "videzar.demo.grund_schwach"},
      {"cursed_garnet", "Cursed Garnet", "Verfluchter Granat", "Dark", "Dunkelheit", "cursed", "skip", 9, 4,
       "videzar.demo.grund_zweischneidig"},
      {"spyglass", "Spyglass", "Fernglas", "Neutral", "Neutral", "common", "skip", 14, 3,
       "videzar.demo.grund_fuellmaterial"},
  });
}

// Mixes two recognised frozen offers with two unrecognised ones. For the latter the checks expect
// the placeholder name and "--", not the score of 0 they carry.
std::vector<Ergebniszeile> demo_shop_eingefroren() {
  auto liste = zeilen({
      {"moon_knife", "Moon Knife", "Mondmesser", "Moon", "Mond", "common", "good", 71, 1, "videzar.demo.grund_gemerkt"},
      {"moonveil", "Moonveil", "Mondschleier", "Moon", "Mond", "legendary", "good", 64, 2,
       "videzar.demo.grund_gemerkt"},
      {"", "", "", "", "", "", "skip", 0, 0, "videzar.demo.grund_preis"},
      {"", "", "", "", "", "", "skip", 0, 0, "videzar.demo.grund_ohne"},
  });
  // The table has no column for the frozen state, so it is set on the finished rows.
  for (auto& z : liste) z.eingefroren = true;
  return liste;
}

// Archetype and item names are fixed in the current language when this runs. After a language
// change the strip needs a fresh call, as englisch_pruefen makes one.
turmstreifen::Turminfo demo_rovaz() {
  turmstreifen::Turminfo info;
  info.archetype = t("videzar.demo.turm_archetyp");
  // The counts 3, 2 and 1 add up to six, and the fractions beside them are their shares of it: 3/6
  // is 0.5, 2/6 about 0.33 and 1/6 about 0.17.
  info.themes = std::vector<turmstreifen::Thema>{
      {"Frost", "Frost", 3, 0.5}, {"Neutral", "Neutral", 2, 0.33}, {"Moon", "Mond", 1, 0.17}};
  const bool de = sprache::ist_sprache("de");
  // The item list is optional, so it has to exist as an empty list before the loop can append to
  // it.
  info.items.emplace();
  for (const auto& f : DEMO_TURM_ITEMS)
    info.items->push_back(f.name ? std::optional<std::string>(de ? f.name_de : f.name) : std::nullopt);
  info.suggested_build = "Silver Moon";
  return info;
}

// Builds n rows from a stock of eleven, six skipped offers followed by the five of demo_results,
// and starts over at the front once n exceeds eleven. With n = 8 the last two rows are the first
// two of demo_results.
std::vector<Ergebniszeile> demo_reihe(std::size_t n) {
  std::vector<Ergebniszeile> vorrat = demo_shop_all_skip();
  for (auto& z : demo_results()) vorrat.push_back(std::move(z));
  std::vector<Ergebniszeile> liste;
  for (std::size_t i = 0; i < n; ++i) {
    // A copy, because slot and rank are overwritten and the same stock row may be used again.
    Ergebniszeile z = vorrat[i % vorrat.size()];
    z.slot = static_cast<long long>(i);
    // Ranks run backwards, so the best row is the last one: n = 6 gives 6, 5, 4, 3, 2, 1. The
    // border thus moves with the length of the list, which listen_pruefen uses to find a border
    // left on a row no longer shown.
    z.relative_rank = static_cast<long long>(n - i);
    liste.push_back(std::move(z));
  }
  return liste;
}

// ---------------------------------------------------------------- the self-check

namespace {

using Pruefer = pruefrahmen::Pruefung;

// Searching backwards from position 0 can match only at the very start of the text.
bool beginnt(const std::string& s, std::string_view kopf) { return s.rfind(kopf, 0) == 0; }
bool enthaelt(const std::string& s, std::string_view teil) { return s.find(teil) != std::string::npos; }

// Looks at every row the window holds, hidden ones included, so a border left on a hidden row
// shows up as an extra index.
std::vector<std::size_t> markierte(const VidezarWindow& w) {
  std::vector<std::size_t> liste;
  for (std::size_t i = 0; i < w.rows().size(); ++i)
    if (tk::rufen({w.rows()[i]->frame(), "cget", "-highlightbackground"}) == videzar_fenster::RANK_BORDER)
      liste.push_back(i);
  return liste;
}

// Tk reports an empty manager for a widget that no geometry manager places, which is how a hidden
// row differs from a shown one. This needs no finished layout.
std::size_t gezeigte(const VidezarWindow& w) {
  std::size_t n = 0;
  for (const auto& z : w.rows())
    if (!tk::rufen({"winfo", "manager", z->frame()}).empty()) ++n;
  return n;
}

// The common starting state for several steps: automatic choice, strip, six ranked rows and a
// status line. Its texts come from the catalogue at call time, so it appears in whichever language
// is set.
void turmansicht(VidezarWindow& w) {
  w.select_build(std::nullopt);
  w.show_rovaz(demo_rovaz());
  w.show_results(demo_shop_all_skip());
  w.set_status(t("videzar.demo.status_turm"), "ok");
}

// The longest status line the cycle writes: a frozen shop, a fresh tower reading, a throttled pace.
std::string langer_status() {
  return fmt::format("{} · {} · {}{} · 412 ms · {}", t("lauf.laden", {{"felder", 6}, {"erkannt", 4}}),
                     t("lauf.eis_unbekannt", {{"felder", 2}, {"grund", t("videzar.demo.grund_preis")}}),
                     t("lauf.turm", {{"erkannt", 5}, {"felder", 6}}), t("lauf.turm_neu", {{"dauer", "87"}}),
                     t("lauf.gedrosselt", {{"sekunden", "0.9"}}));
}

// A label that shows less than its text asks for (a line cut off at the side or the bottom).
bool abgeschnitten(const std::string& label) {
  // A label that is not placed has no meaningful size to compare, so it does not count as cut off.
  if (tk::rufen({"winfo", "manager", label}).empty()) return false;
  return tk::rufen_als<int>({"winfo", "reqwidth", label}) > tk::rufen_als<int>({"winfo", "width", label}) ||
         tk::rufen_als<int>({"winfo", "reqheight", label}) > tk::rufen_als<int>({"winfo", "height", label});
}

// The window on the screen: the run waits for it with the event loop running, so
// what a step measures or photographs is what the user would see.
bool steht(const VidezarWindow& w) {
  // The closed test comes first because Tk raises an error when asked about a window that has been
  // destroyed.
  return !w.closed() && tk::rufen({"winfo", "ismapped", w.root()}) == "1";
}

// The window's run: each step shows one state and checks it, in the order of the
// window's console protocol.
struct Fensterpruefung {
  Pruefer& p;
  fensterlauf::Fensterlauf& lauf;
  VidezarWindow& w;
  const std::vector<std::string> builds;

  // The steps capture this object by pointer, so it has to stay alive until the window's event
  // loop has returned.
  std::vector<fensterlauf::Szenario> szenarien();

  // Pending Tk work is finished first so that the picture shows the state just set. A picture that
  // cannot be taken is printed with its reason and does not fail a check.
  void foto(const std::string& name) {
    tk::abarbeiten();
    const auto ziel = lauf.fotopfad(name);
    auto r = tk::bildschirmfoto(w.root(), ziel);
    if (r)
      std::cout << fmt::format("  Bildschirmfoto: {} ({}x{})\n", ziel.string(), r->width, r->height);
    else
      std::cout << "  (kein Bildschirmfoto: " << r.error() << ")\n";
  }
  // Takes the index unchecked, so a step must have shown enough rows before it asks. Inside this
  // struct the name hides the free function that builds a row.
  const ergebniszeilen::ResultRow& zeile(std::size_t i) const { return *w.rows()[i]; }

  void build_wahl();
  void langer_name();
  void turmansicht_pruefen();
  void listen_pruefen();
  void eingefroren_pruefen();
  void eis_ansicht(const std::string& name);
  void ohne_frostreste();
  void englisch_pruefen();
  void englisch_foto();
  void altbetrieb();
};

// Steps that measure or photograph carry the condition that the window is mapped. The four without
// it, Frostreste, Englisch, Deutsch and Altbetrieb, read only texts and widget options, which hold
// before any layout.
std::vector<fensterlauf::Szenario> Fensterpruefung::szenarien() {
  using fensterlauf::Schritt;
  const auto bereit = [this] { return steht(w); };
  const std::string STEHT = "das Videzar-Fenster ist abgebildet und hat seine Groesse";
  return {
      {"Build-Wahl und Turm",
       {Schritt{"Build-Wahl", [this] { build_wahl(); }, bereit, STEHT},
        Schritt{"Langer Name", [this] { langer_name(); }, bereit, STEHT},
        Schritt{"Turmansicht", [this] { turmansicht_pruefen(); }, bereit, STEHT},
        Schritt{"Listen", [this] { listen_pruefen(); }, bereit, STEHT}}},
      {"Eingefrorene Angebote",
       {Schritt{"Eingefroren", [this] { eingefroren_pruefen(); }, bereit, STEHT},
        Schritt{"Eis deutsch", [this] { eis_ansicht("videzar_eis_de.png"); }, bereit, STEHT},
        Schritt{"Frostreste", [this] { ohne_frostreste(); }}}},
      {"Sprachen",
       {Schritt{"Foto videzar_de.png",
                [this] {
                  // The next step reads this view's German texts as its "before" values, so the
                  // two must stay in this order with nothing shown in between.
                  turmansicht(w);
                  foto("videzar_de.png");
                },
                bereit, STEHT},
        Schritt{"Englisch", [this] { englisch_pruefen(); }},
        Schritt{"Foto videzar_en.png", [this] { englisch_foto(); }, bereit, STEHT},
        Schritt{"Eis englisch", [this] { eis_ansicht("videzar_eis_en.png"); }, bereit, STEHT},
        Schritt{"Deutsch",
                [this] {
                  // The language is shared by the whole process; without this reset the remaining
                  // steps would run in English.
                  sprache::sprache_setzen("de");
                  p.pruefe(text_von(w.title_label()) == "QUARN  ·  SHOP-BERATER", "Titel wieder deutsch");
                }}}},
      {"Altbetrieb und Ende",
       {Schritt{"Altbetrieb", [this] { altbetrieb(); }},
        Schritt{"Turmansicht wieder",
                [this] {
                  turmansicht(w);
                  w.set_status(t("videzar.demo.status_auto"), "ok");
                },
                bereit, STEHT}}},
  };
}

// Walks through the picker's states: default, a named build, back to automatic, a list with a
// preset choice, and a list without the automatic entry. Automatic has a visible label but an
// empty current_build, so both are checked.
void Fensterpruefung::build_wahl() {
  p.pruefe("Automatik ist erster Eintrag und Vorgabe", [&](std::string& d) {
    const auto werte = w.build_values();
    d = fmt::format("{} Eintraege, gewaehlt '{}'", werte.size(), w.current_build_label());
    return !werte.empty() && werte.front() == turmstreifen::auto_label() &&
           w.current_build_label() == turmstreifen::auto_label() && w.is_auto_build();
  });
  p.pruefe(!w.current_build().has_value(), "current_build ist leer bei Automatik");
  w.select_build("Silver Moon");
  p.pruefe(w.current_build() == "Silver Moon", "select_build waehlt ein Build");
  w.select_build(std::nullopt);
  p.pruefe(!w.current_build() && w.is_auto_build(), "select_build ohne Namen waehlt die Automatik");
  w.set_builds(builds, "Drag'n'Bone");
  p.pruefe(w.current_build() == "Drag'n'Bone", "set_builds mit Auswahl waehlt sie");
  // The last argument leaves out the automatic entry, so the values must equal the given names
  // exactly.
  w.set_builds(builds, std::nullopt, false);
  p.pruefe(w.build_values() == builds, "ohne Automatik genau die sieben Namen",
           fmt::format("{} Eintraege", w.build_values().size()));
  // Puts the automatic entry back as the choice; englisch_pruefen later counts it together with
  // the seven names.
  w.set_builds(builds, turmstreifen::auto_label(), true);
}

// A user's own build with a long name: the field shows it whole where it fits, else
// cut with "…" where its room ends, and the choice stays the whole name.
void Fensterpruefung::langer_name() {
  const std::string lang = "Wachsamer Mondwächter mit Wintermantel – Übermacht am Tag 14";  // 60 characters
  w.set_builds({builds.front(), lang}, lang);
  tk::abarbeiten();
  foto("videzar_langer_name.png");
  p.pruefe("langer Name ganz oder mit … gekuerzt, ganz gewaehlt", [&](std::string& d) {
    // The widget's own text is read, since it may be shortened while current_build still returns
    // the whole name. The xview pair gives the visible part as fractions, and 0 and 1 mean that
    // nothing is scrolled out of sight.
    const std::string gezeigt = tk::rufen({w.picker(), "get"});
    const auto sicht = tk::rufen_als<std::vector<double>>({w.picker(), "xview"});
    const bool breiter = tk::rufen_als<int>({"font", "measure", tk::rufen({w.picker(), "cget", "-font"}), lang}) >
                         tk::rufen_als<int>({"winfo", "width", w.picker()});
    d = fmt::format("'{}', sichtbar {}{}", gezeigt, fmt::join(sicht, " "), breiter ? ", breiter als das Feld" : "");
    const bool ganz_sichtbar = sicht.size() == 2 && sicht[0] == 0.0 && sicht[1] == 1.0;
    // The ellipsis takes three bytes in UTF-8, so three bytes are cut off. "Wachsamer…" leaves
    // "Wachsamer", which must be a non-empty beginning of the full name to count as shortened.
    const std::string anfang = gezeigt.ends_with("\u2026") ? gezeigt.substr(0, gezeigt.size() - 3) : "";
    const bool gekuerzt = !anfang.empty() && lang.starts_with(anfang);
    // Whatever the field shows must be fully visible. An uncut name passes only if it is no wider
    // than the field, and in both cases the choice must remain the full name.
    return ganz_sichtbar && (gekuerzt || (!breiter && gezeigt == lang)) && w.current_build_label() == lang &&
           w.current_build() == lang;
  });
  w.set_builds(builds, turmstreifen::auto_label(), true);
}

void Fensterpruefung::turmansicht_pruefen() {
  turmansicht(w);
  tk::abarbeiten();
  p.pruefe("Turmstreifen hoechstens 70 px hoch", [&](std::string& d) {
    // Dividing by the window's scale makes the limit independent of the display: 96 px at a scale
    // of 1.5 count as 64. The lower bound rejects a strip that has not been laid out, since Tk
    // reports a size of 1 until then.
    const double hoehe = tk::rufen_als<int>({"winfo", "height", w.strip().frame()}) / w.scale();
    d = fmt::format("{:.1f} px", hoehe);
    return hoehe > 1 && hoehe <= 70;
  });
  p.pruefe("Turmstreifen liegt ueber der Build-Wahl", [&](std::string& d) {
    // Tk gives y relative to the parent, so this comparison holds as long as strip and picker row
    // share one parent.
    const int streifen = tk::rufen_als<int>({"winfo", "y", w.strip().frame()});
    const int wahl = tk::rufen_als<int>({"winfo", "y", w.picker_row()});
    d = fmt::format("y {} < {}", streifen, wahl);
    return w.rovaz_visible() && streifen < wahl;
  });
  p.pruefe("genau eine Zeile umrandet, die zweite", [&](std::string& d) {
    // Index 1 is the offer with rank 1 in demo_shop_all_skip; changing the ranks there changes
    // this expectation.
    const auto m = markierte(w);
    d = fmt::format("markiert: {}", fmt::join(m, ", "));
    return m == std::vector<std::size_t>{1};
  });
  p.pruefe("drei Paket-Chips", [&](std::string& d) {
    std::size_t da = 0;
    // A label name can outlive its widget, so only names Tk still knows are counted. Three matches
    // the number of themes in demo_rovaz.
    for (const auto& c : w.strip().chip_labels())
      if (tk::rufen({"winfo", "exists", c}) == "1") ++da;
    d = fmt::format("{} Chips", da);
    return da == 3;
  });
}

// Growing and shrinking lists.
void Fensterpruefung::listen_pruefen() {
  // The window's top is read once before the list grows, so the room below it is right only while
  // that edge stays put. With a top of 100, a screen of 1080 and a bottom margin of 40 the room is
  // 940 px.
  const int y = tk::rufen_als<int>({"winfo", "rooty", w.root()});
  const int unten = tk::rufen_als<int>({"winfo", "screenheight", w.root()}) - w.px(videzar_fenster::BODENABSTAND);
  for (std::size_t n : {6u, 7u, 8u, 10u}) {
    w.show_results(demo_reihe(n));
    tk::abarbeiten();
    const int angefordert = tk::rufen_als<int>({"winfo", "reqheight", w.root()});
    // The requested height is what the content asks for, the other what the window got. Only the
    // latter is held against the room, and both are printed so that a difference can be seen.
    const int hoehe = tk::rufen_als<int>({"winfo", "height", w.root()});
    std::cout << fmt::format("  {} Zeilen: angefordert {} px, gesetzt {} px, Platz {} px\n", n, angefordert, hoehe,
                             unten - y);
    p.pruefe(fmt::format("{} Zeilen gezeigt, letzte mit Nummer {}", n, n), [&](std::string& d) {
      const std::string nummer = text_von(zeile(n - 1).slot_label());
      d = fmt::format("{} gezeigt, letzte Nummer {}", gezeigte(w), nummer);
      return gezeigte(w) == n && nummer == std::to_string(n);
    });
    p.pruefe(hoehe <= unten - y, fmt::format("{} Zeilen passen auf den Bildschirm", n),
             fmt::format("{} <= {}", hoehe, unten - y));
  }
  // Shrinks the list from ten rows to six. The border was on index 9 and must now be on index 5
  // alone; a second index would belong to a hidden row.
  w.show_results(demo_reihe(6));
  p.pruefe("keine verborgene Zeile behaelt den Rahmen", [&](std::string& d) {
    const auto m = markierte(w);
    d = fmt::format("markiert: {}", fmt::join(m, ", "));
    return m == std::vector<std::size_t>{5};
  });
}

void Fensterpruefung::eingefroren_pruefen() {
  w.show_results(demo_shop_eingefroren());
  const auto name = [this](std::size_t i) { return text_von(zeile(i).name_label()); };
  const auto meta = [this](std::size_t i) { return text_von(zeile(i).meta_label()); };
  p.pruefe("erkannte eingefrorene Zeilen mit Frostzeichen und Wort", [&](std::string& d) {
    d = name(0) + " / " + meta(1);
    return beginnt(name(0), ergebniszeilen::FROST_ZEICHEN) && beginnt(name(1), ergebniszeilen::FROST_ZEICHEN) &&
           enthaelt(meta(0), t("videzar.eingefroren")) && enthaelt(meta(1), t("videzar.eingefroren"));
  });
  p.pruefe("unbekannte eingefrorene Zeilen mit '--'", [&](std::string& d) {
    const auto punkte = [this](std::size_t i) { return text_von(zeile(i).score_label()); };
    d = name(2) + " / " + punkte(3);
    return name(2) == t("videzar.eingefroren_unbekannt") && name(3) == t("videzar.eingefroren_unbekannt") &&
           punkte(2) == "--" && punkte(3) == "--";
  });
  p.pruefe(text_von(zeile(2).reason_label()) == t("videzar.demo.grund_preis"), "Grund der dritten Zeile");
  // Every kind of row in one picture: verdict colours, frozen offers, strip and picker.
  auto gemischt = demo_results();
  // The frozen rows come with slots 0 to 3, which the five rows before them already use.
  // Renumbering by the current length gives them 5 to 8, shown as 6 to 9.
  for (auto z : demo_shop_eingefroren()) {
    z.slot = static_cast<long long>(gemischt.size());
    gemischt.push_back(std::move(z));
  }
  w.show_rovaz(demo_rovaz());
  w.show_results(gemischt);
  foto("videzar_zeilen.png");
}

// A frozen shop under the longest status line, at the default width: every text whole.
void Fensterpruefung::eis_ansicht(const std::string& name) {
  w.show_rovaz(demo_rovaz());
  w.show_results(demo_shop_eingefroren());
  w.set_status(langer_status(), "ok");
  tk::abarbeiten();
  p.pruefe(name + ": kein Text abgeschnitten", [&](std::string& d) {
    std::vector<std::string> labels{w.status_label()};
    for (const auto& z : w.rows())
      if (z->shown())
        for (const auto& l : {z->name_label(), z->meta_label(), z->reason_label(), z->verdict_label()})
          labels.push_back(l);
    // The message doubles as the result: it gathers the text of each label cut off, and the check
    // passes if it stays empty. This relies on it being handed in empty.
    for (const auto& l : labels)
      if (abgeschnitten(l)) d += (d.empty() ? "" : "; ") + text_von(l);
    // A label can have its full size and still hang out of the window, which abgeschnitten does
    // not notice. A status line at 700 with a height of 20 ends at 720 and fails in a window
    // ending at 710.
    const int unten = tk::rufen_als<int>({"winfo", "rooty", w.status_label()}) +
                      tk::rufen_als<int>({"winfo", "height", w.status_label()});
    const int fenster =
        tk::rufen_als<int>({"winfo", "rooty", w.root()}) + tk::rufen_als<int>({"winfo", "height", w.root()});
    if (unten > fenster) d += fmt::format("Statuszeile endet bei {} unter dem Fenster ({})", unten, fenster);
    return d.empty();
  });
  foto(name);
}

// The step before showed frozen offers in the first four rows, so this finds a frost mark, frozen
// word or "--" that survives when ordinary offers take their place. It covers the six rows of
// demo_shop_all_skip and stops at the first bad one.
void Fensterpruefung::ohne_frostreste() {
  w.show_results(demo_shop_all_skip());
  p.pruefe("danach keine Frostreste", [&](std::string& d) {
    for (std::size_t i = 0; i < 6; ++i) {
      const std::string name = text_von(zeile(i).name_label()), meta = text_von(zeile(i).meta_label());
      if (enthaelt(name, ergebniszeilen::FROST_ZEICHEN) || enthaelt(meta, t("videzar.eingefroren")) ||
          text_von(zeile(i).score_label()) == "--") {
        d = fmt::format("Zeile {}: {} / {}", i + 1, name, meta);
        return false;
      }
    }
    return true;
  });
}

// The tower view's texts, taken in German, must all change with the language.
void Fensterpruefung::englisch_pruefen() {
  // Functions instead of strings, because each text is read twice, before and after the change.
  // The check below expects exactly eight changes, so an added entry needs that number adjusted
  // too.
  const std::vector<std::function<std::string()>> texte{
      [&] { return text_von(w.title_label()); },
      [&] { return text_von(w.strip().caption_label()); },
      [&] { return w.current_build_label(); },
      [&] { return text_von(zeile(0).name_label()); },
      [&] { return text_von(zeile(0).meta_label()); },
      [&] { return text_von(zeile(1).verdict_label()); },
      [&] { return text_von(w.strip().count_label()); },
      [&] { return text_von(w.strip().suggestion_label()); },
  };
  std::vector<std::string> vorher;
  for (const auto& f : texte) vorher.push_back(f());
  const std::string archetyp_de = text_von(w.strip().archetype_label());
  // No rows or strip are shown again before the comparison, so the window itself has to relabel
  // what it already displays. The first row's pack is Neutral in both languages, so the change in
  // its second line has to come from something else.
  sprache::sprache_setzen("en");
  p.pruefe("acht Texte wechseln die Sprache", [&](std::string& d) {
    int gewechselt = 0;
    std::vector<std::string> gleich;
    for (std::size_t i = 0; i < texte.size(); ++i) {
      const std::string jetzt = texte[i]();
      if (jetzt != vorher[i])
        ++gewechselt;
      else
        gleich.push_back(jetzt);
    }
    d = fmt::format("{}/8 gewechselt{}", gewechselt,
                    gleich.empty() ? "" : "; gleich: " + fmt::format("{}", fmt::join(gleich, " | ")));
    return gewechselt == 8;
  });
  p.pruefe("Automatik bleibt gewaehlt", [&](std::string& d) {
    // The automatic entry must be renamed, not added a second time: seven builds plus one make
    // eight, and its label may occur once. The English label is written out so that the check does
    // not merely compare the catalogue with itself.
    const auto werte = w.build_values();
    const auto anzahl = std::ranges::count(werte, turmstreifen::auto_label());
    d = fmt::format("'{}', {} Eintraege, Automatik {}x", w.current_build_label(), werte.size(), anzahl);
    return !w.current_build() && w.current_build_label() == "Automatic (by tower)" && werte.size() == 8 &&
           anzahl == 1;
  });
  p.pruefe(enthaelt(text_von(zeile(0).meta_label()), "common"), "englische Seltenheit in der ersten Zeile",
           text_von(zeile(0).meta_label()));
  // The archetype is stored in the strip's data as finished text, which is why it is missing from
  // the eight above and is compared only after new data has been shown.
  w.show_rovaz(demo_rovaz());
  p.pruefe(text_von(w.strip().archetype_label()) != archetyp_de, "Archetyp wechselt mit neuem Turm",
           text_von(w.strip().archetype_label()));
}

void Fensterpruefung::englisch_foto() {
  w.set_status(t("videzar.demo.status_auto"), "ok");
  foto("videzar_en.png");
  p.pruefe("Grund der zweiten Zeile passt in ihre Breite", [&](std::string& d) {
    // Only the width of the reason decides; the name and second-line widths are printed to help
    // when it fails. The reason may exceed its wrap width by px(4), so where that gives 4 px a
    // wrap width of 300 allows 304 but not 305.
    const auto& z = zeile(1);
    const int grund = tk::rufen_als<int>({"winfo", "reqwidth", z.reason_label()});
    d = fmt::format("Grund {}/{} px, Name {}/{} px, Zeile 2 {}/{} px", grund, w.reason_wrap(),
                    tk::rufen_als<int>({"winfo", "reqwidth", z.name_label()}),
                    tk::rufen_als<int>({"winfo", "width", z.name_label()}),
                    tk::rufen_als<int>({"winfo", "reqwidth", z.meta_label()}),
                    tk::rufen_als<int>({"winfo", "width", z.meta_label()}));
    return grund <= w.reason_wrap() + w.px(4);
  });
}

// The legacy view: results without a tower reading mark no best row.
void Fensterpruefung::altbetrieb() {
  // Hides the strip and shows rows without ranks, following a view in which one row had the
  // border, so a border that is not taken away is caught.
  w.hide_rovaz();
  w.show_results(demo_results());
  w.set_status(t("videzar.demo.status_alt"), "warn");
  p.pruefe("Altbetrieb ohne Bestes-Rahmen", [&](std::string& d) {
    const auto m = markierte(w);
    d = fmt::format("{} markiert", m.size());
    return m.empty();
  });
}

}  // namespace

// Returns what the check's closing call yields on each way out. A missing display counts as
// skipped, with Tk's reason in the message.
int selbstpruefung() {
  Pruefer p(pruefrahmen::VIDEZAR_FENSTER);
  // Without a display there is no window to check.
  if (auto r = tk::starten(); !r) {
    p.ueberspringe("Fenster", "kein Fenster moeglich: " + r.error());
    return p.abschluss();
  }
  {
    // The window writes nothing of the user's and reads only the sprites, from the
    // user's own folder: the copy holds no file.
    fensterlauf::Fensterlauf lauf(p, "videzar_fenster", {.nur_dateien = std::vector<std::string>{}});
    // Without a shielded run no window is opened; Tk is shut down and the check ends with what it
    // has recorded so far.
    if (!lauf.abgeschirmt()) {
      tk::beenden();
      return p.abschluss();
    }
    // The language is set and the list of missing catalogue keys emptied before the window is
    // created, so the final check covers the window's own construction as well.
    sprache::sprache_setzen("de");
    sprache::luecken_zuruecksetzen();
    videzar_fenster::Optionen optionen;
    optionen.data_dir = lauf.echte_daten();
    VidezarWindow w(optionen);
    // An empty build means the automatic entry, so the status line uses its label instead.
    w.on_build_change = [&w](const std::optional<std::string>& build) {
      w.set_status(t("videzar.demo.status_wechsel", {{"build", build ? *build : turmstreifen::auto_label()}}), "ok");
    };
    // Lives in the same block as the window and is declared after it, so the objects it refers to
    // outlast it and it outlasts the run below.
    Fensterpruefung f{p, lauf, w, std::vector<std::string>(DEMO_BUILDS.begin(), DEMO_BUILDS.end())};
    w.set_builds(f.builds);
    // Hands over the steps and the closing action before the event loop starts. The steps need
    // that loop to run, and closing the window at the end is what lets run return.
    lauf.starten(f.szenarien(), [&w] { w.close(); });
    w.run();
    p.pruefe(w.closed(), "Fenster geschlossen");
  }
  // Read after the whole run, so a key missing in either language or in a single step fails the
  // check, and the message lists the keys.
  const auto fehlend = sprache::fehlende_schluessel();
  std::vector<std::string> schluessel;
  for (const auto& [k, n] : fehlend) schluessel.push_back(k);
  p.pruefe(fehlend.empty(), "kein Katalogschluessel fehlte", fmt::format("{}", fmt::join(schluessel, ", ")));
  // Tk ends after the block above, because the window in it must be destroyed while Tk is still
  // running.
  tk::beenden();

  return p.abschluss();
}

}  // namespace qv::videzar_demo
