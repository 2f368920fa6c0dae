// The build list, the four kinds of detail card, the lookups by key, the item
// tooltip, and the active build with its four markers and the main button.
#include <algorithm>

#include "app/uebersicht_daten.hpp"
#include "app/videzar_steuerung.hpp"
#include "foundation/app_config.hpp"
#include "foundation/app_theme.hpp"
#include "foundation/helfer.hpp"
#include "foundation/sprache.hpp"
#include "foundation/raum.hpp"
#include "views/builds/ansicht_builds.hpp"

namespace qv::view_builds {

using app_theme::farbe;
using app_theme::zahl;
using sprache::t;
using tk::Wort;

namespace {

// Keeps the order of the shares, which becomes the order of the tiles on the card.
std::vector<std::string> slugs_von(const std::vector<bot_builds::ItemAnteil>& anteile) {
  std::vector<std::string> aus;
  for (const auto& a : anteile) aus.push_back(a.slug);
  return aus;
}

std::string mit_punkten(const std::vector<std::string>& teile) { return verbunden(teile, " \u00B7 "); }

}  // namespace

// ---------------------------------------------------------------- lookups

std::vector<const BuildEintrag*> BuildsAnsicht::alle_builds() const {
  // The pointers lead into daten and are valid only as long as its lists stay unchanged. The
  // shared builds come before the own ones, so build_zu returns the shared one if a slug occurs in
  // both.
  std::vector<const BuildEintrag*> alle;
  if (!daten) return alle;
  for (const auto* liste : {&daten->builds, &daten->eigene})
    for (const auto& b : *liste) alle.push_back(&b);
  return alle;
}

const BuildEintrag* BuildsAnsicht::build_zu(const std::string& slug) const {
  // An empty slug stands for no build and must not match an entry that has none.
  if (slug.empty()) return nullptr;
  for (const auto* b : alle_builds())
    if (b->slug == slug) return b;
  return nullptr;
}

bool BuildsAnsicht::ist_eigen(const std::string& slug) const {
  const auto* b = build_zu(slug);
  return b && b->eigen();
}

std::string BuildsAnsicht::buildname(const std::string& slug) const {
  const auto* b = build_zu(slug);
  // Falls back to the slug, so the bar and messages still have something to show when the build is
  // unknown or has no name.
  return b && !b->name.empty() ? b->name : slug;
}

const bot_builds::SpieltagReferenz* BuildsAnsicht::bot_zu(const std::string& schluessel) const {
  if (!daten || !ist_bot(schluessel)) return nullptr;
  // Builds the key from each match day and compares, instead of taking the given key apart. The
  // key's format therefore stays a matter of bot_schluessel alone.
  for (const auto& spieltag : daten->bots)
    if (bot_schluessel(spieltag.tag) == schluessel) return &spieltag;
  return nullptr;
}

// Returns null for an unknown item, and callers have to expect that: item_hinweis then gives no
// tooltip, and abschnitt_fuellen shows the slug as the name.
Zeile BuildsAnsicht::item(const std::string& slug) const {
  if (slug.empty() || !daten) return nullptr;
  for (const auto& z : daten->items)
    if (z->slug == slug) return z;
  return nullptr;
}

std::optional<HinweisTeile> BuildsAnsicht::item_hinweis(const std::string& slug) const {
  const Zeile z = item(slug);
  if (!z) return std::nullopt;
  // The first text that is not empty wins: the block of stages, then the plain ability, then a
  // sentence saying there is no effect.
  std::string text = stufen_block(z->stufen);
  if (text.empty()) text = z->faehigkeit;
  if (text.empty()) text = t("builds.hinweis_kein_effekt");
  std::string fuss = t("builds.hinweis_tuerme", {{"wert", z->meine_text}});
  if (z->nur_spieldatei) fuss += " \u00B7 " + t("builds.hinweis_nur_spieldatei");
  return HinweisTeile{z->name, mit_punkten({z->paket, z->seltenheit, z->name_andere}), text, fuss};
}

// ---------------------------------------------------------------- the list

void BuildsAnsicht::trenner_in_liste() {
  app_theme::Trenner linie(liste);
  tk::rufen({"pack", linie.pfad(), "-side", "top", "-fill", "x", "-pady", 8});
}

void BuildsAnsicht::abschnittstitel_in_liste(const std::string& text) {
  const std::string l = abschnittstitel(liste, text);
  still({l, "configure", "-background", farbe("holz_karte"), "-height", 1});
  tk::rufen({"pack", l, "-side", "top", "-fill", "x", "-pady", Wort::liste({0, 4})});
}

void BuildsAnsicht::liste_bauen() {
  // The entry objects go first, then whatever is left in the frame. Separators and section titles
  // are not held in eintraege, so only the loop over the children removes them. If the query
  // fails, the empty result means there is nothing to destroy.
  eintraege.clear();
  for (const auto& kind : tk::als_liste(tk::versuchen({"winfo", "children", liste}).value_or("")))
    still({"destroy", kind});
  // The click callback keeps its own copy of the key, because the reference passed in is gone long
  // before the user clicks. Each entry is also stored under that key, by which
  // markierungen_auffrischen finds the viewed and the active one.
  auto eintrag = [this](const std::string& schluessel, const std::string& text, std::optional<std::string> zweit,
                        int luecke) {
    auto e = std::make_unique<Listeneintrag>(liste, text, std::move(zweit),
                                             [this, schluessel] { detail_zeigen(schluessel); });
    tk::rufen({"pack", e->pfad(), "-side", "top", "-fill", "x", "-pady", Wort::liste({0, luecke})});
    eintraege.emplace_back(schluessel, std::move(e));
  };
  // This entry does not depend on daten, so the list offers the automatic choice even before any
  // builds are loaded.
  eintrag(std::string(AUTOMATIK), automatik_text(), automatik_zusatz(), 0);
  trenner_in_liste();
  if (daten)
    for (const auto& b : daten->builds) eintrag(b.slug, b.name, std::nullopt, 2);
  eigener_abschnitt_bauen();
  bot_abschnitt_bauen();
}

void BuildsAnsicht::eigener_abschnitt_bauen() {
  const bool keine = !daten || daten->eigene.empty();
  // There are three cases: no own builds and eigen_bekannt unset leaves the section out, no own
  // builds but eigen_bekannt set shows a placeholder under the key EIGEN_LEER, and otherwise the
  // builds are listed. Past the placeholder's return daten is known to be set.
  if (keine && !eigen_bekannt) return;
  trenner_in_liste();
  abschnittstitel_in_liste(t("eigen.abschnitt"));
  if (keine) {
    auto e = std::make_unique<Listeneintrag>(liste, t("eigen.leer_zeile"), t("eigen.leer_zeile_zusatz"),
                                             [this] { detail_zeigen(std::string(EIGEN_LEER)); });
    tk::rufen({"pack", e->pfad(), "-side", "top", "-fill", "x"});
    eintraege.emplace_back(std::string(EIGEN_LEER), std::move(e));
    return;
  }
  for (const auto& b : daten->eigene) {
    // Copied for the callback, since b refers into daten and may not outlive a reload.
    const std::string slug = b.slug;
    auto e = std::make_unique<Listeneintrag>(liste, b.name, bilanz_zeile(b.eigene_bilanz),
                                             [this, slug] { detail_zeigen(slug); });
    tk::rufen({"pack", e->pfad(), "-side", "top", "-fill", "x", "-pady", Wort::liste({0, 2})});
    eintraege.emplace_back(slug, std::move(e));
  }
}

void BuildsAnsicht::bot_abschnitt_bauen() {
  // Without match days the separator and the title are left out as well, so no empty section
  // appears.
  if (!daten || daten->bots.empty()) return;
  trenner_in_liste();
  abschnittstitel_in_liste(t("bots.abschnitt"));
  for (const auto& spieltag : daten->bots) {
    const std::string schluessel = bot_schluessel(spieltag.tag);
    auto e = std::make_unique<Listeneintrag>(liste, t("bots.tag", {{"tag", zahl(spieltag.tag)}}), bot_zweitzeile(spieltag),
                                             [this, schluessel] { detail_zeigen(schluessel); });
    tk::rufen({"pack", e->pfad(), "-side", "top", "-fill", "x", "-pady", Wort::liste({0, 2})});
    eintraege.emplace_back(schluessel, std::move(e));
  }
}

// ---------------------------------------------------------------- the cards

void BuildsAnsicht::detail_zeigen(const std::string& schluessel) {
  // Choosing an entry ends whatever mode the own build's controls were in, before
  // eigen_bedienung_zeigen lays them out again.
  eigen_modus.clear();
  // Another entry shows from its top, not at the place the last one was scrolled to.
  if (schluessel != angesehen) detailraum->nach_oben();
  // Set only after the comparison above, which needs the former key, and before the refreshes
  // below, which read it.
  angesehen = schluessel;
  // The placeholder has no card to fill, so only the view's state and the markers are updated.
  if (schluessel == EIGEN_LEER) {
    zustand_zeigen();
    markierungen_auffrischen();
    return;
  }
  // Noted before the card is filled: zustand_zeigen runs further down only if the card was hidden,
  // so switching between two cards skips it.
  const bool war_verborgen = !gepackt(detail->pfad());
  // The title is shared by all cards and has to be set each time, or a bot's heading would stay
  // over a build's figures.
  still({bilanz_titel, "configure", "-text",
         app_theme::versalien(t(ist_bot(schluessel) ? "bots.bilanz_titel" : "builds.deine_bilanz"))});
  if (schluessel == AUTOMATIK) {
    detail_automatik();
  } else if (ist_bot(schluessel)) {
    const auto* spieltag = bot_zu(schluessel);
    if (!spieltag) return;
    detail_bot(*spieltag);
  } else {
    const auto* b = build_zu(schluessel);
    if (!b) return;
    if (b->eigen())
      detail_eigen(*b);
    else
      detail_build(*b);
  }
  eigen_bedienung_zeigen();
  if (war_verborgen) zustand_zeigen();
  // Comes last because it may show or hide the active mark and then fits the title into the room
  // left beside all the marks.
  markierungen_auffrischen();
}

void BuildsAnsicht::marken_setzen(const std::vector<std::string>& texte) {
  while (marken.size() < texte.size()) marken.emplace_back(detail->kopfzeile(), "", "tinte_matt");
  // Marks are reused and never removed: after a card with four marks, one with two hides the last
  // two. Every mark in use goes back to the muted colour, which clears an accent from the card
  // before.
  for (std::size_t i = 0; i < marken.size(); ++i) {
    if (i < texte.size()) {
      marken[i].setzen(texte[i], "tinte_matt");
      zeigen_falls_nicht(marken[i].pfad(), {"-side", "left", "-padx", Wort::liste({8, 0})});
    } else {
      verbergen_falls(marken[i].pfad());
    }
  }
}

void BuildsAnsicht::karte_fuellen(const std::string& titel, const std::vector<std::string>& marken_texte,
                                  const std::string& erste_farbe, const std::string& text) {
  marken_setzen(marken_texte);
  // Has to follow marken_setzen, which would otherwise overwrite the accent with the muted colour.
  if (!marken_texte.empty()) marken.front().setzen(marken_texte.front(), erste_farbe);
  // The title is fitted after the marks, since it gets only the room they leave.
  titel_einpassen(titel);
  still({beschreibung, "configure", "-text", text});
}

void BuildsAnsicht::abschnitt_fuellen(const std::string& titel, PlaettchenGitter& gitter, const std::string& wort,
                                      const std::vector<std::string>& slugs) {
  // An empty list hides the title and the grid and also empties the grid, so no tiles of the
  // previous card remain in it.
  if (slugs.empty()) {
    verbergen_falls(titel);
    verbergen_falls(gitter.pfad());
    gitter.setzen({});
    return;
  }
  still({titel, "configure", "-text",
         app_theme::versalien(t("builds.abschnitt_zahl", {{"wort", wort}, {"anzahl", zahl(static_cast<double>(slugs.size()))}}))});
  // Core before flex before the separator, whichever section was hidden before.
  std::string vor = trenner;
  // Only the core section can find the other one already packed, left from the previous card. It
  // then goes before the flex title, or before the flex grid if only that is packed. The flex
  // section itself goes straight before the separator.
  if (&gitter == kern_gitter.get())
    for (const auto& w : {flex_titel, flex_gitter->pfad()})
      if (gepackt(w)) {
        vor = w;
        break;
      }
  // Both are packed before the same widget, title first, so the title ends up above its grid.
  zeigen_falls_nicht(titel, {"-side", "top", "-fill", "x", "-pady", Wort::liste({16, 8}), "-before", vor});
  zeigen_falls_nicht(gitter.pfad(), {"-side", "top", "-fill", "x", "-before", vor});
  std::vector<PlaettchenGitter::Eintrag> liste_;
  for (const auto& slug : slugs) {
    // A slug missing from the item list still gets a tile, with the slug as its name and no
    // picture address.
    const Zeile z = item(slug);
    liste_.push_back({slug, z ? z->name : slug, z ? z->url : std::nullopt});
  }
  gitter.setzen(liste_);
}

void BuildsAnsicht::detail_automatik() {
  karte_fuellen(automatik_voll(), {t("builds.automatik_marke")}, "tinte_matt", t("builds.automatik_text"));
  // Empty lists hide both sections, because the automatic choice has no fixed items of its own.
  abschnitt_fuellen(kern_titel, *kern_gitter, "", {});
  abschnitt_fuellen(flex_titel, *flex_gitter, "", {});
  // Missing data counts as zero runs and leads to the sentence for an absent archive. The colour
  // is set as well, since a build without results leaves the label muted.
  const int runs = daten ? daten->durchgaenge : 0;
  still({bilanz_wert, "configure", "-foreground", farbe("tinte"), "-text",
         runs > 0 ? t("builds.automatik_gesichert", {{"anzahl", zahl(runs)}}) : t("builds.bilanz_ohne_archiv")});
  still({bilanz_neben, "configure", "-text", t("builds.automatik_neben")});
  still({bilanz_fuss, "configure", "-text", t("builds.automatik_fuss")});
}

namespace {

// An own build of many wins holds items of nearly every pack: the header row shows its
// most frequent packs whole rather than all of them cut at its edge.
void pack_marken_anhaengen(std::vector<std::string>& texte, const BuildEintrag& b) {
  // The smaller of the two numbers keeps the end of the range inside the list: with a limit of 3
  // and only 2 packs, 2 are taken.
  texte.insert(texte.end(), b.packs_anzeige.begin(),
               b.packs_anzeige.begin() + static_cast<std::ptrdiff_t>(std::min(PACK_MARKEN, b.packs_anzeige.size())));
}

}  // namespace

void BuildsAnsicht::detail_build(const BuildEintrag& b) {
  std::vector<std::string> texte;
  if (!b.tier.empty()) texte.push_back(t("builds.tier", {{"tier", b.tier}}));
  pack_marken_anhaengen(texte, b);
  // Makes sure there is at least one mark, so a build with neither tier nor packs is labelled as
  // neutral instead of having a bare header.
  if (texte.empty()) texte.push_back(t("builds.neutral"));
  std::string text = beschreibung_text(b.beschreibung);
  if (text.empty()) text = t("builds.keine_beschreibung");
  karte_fuellen(b.name, texte, "tinte_matt", text);
  abschnitt_fuellen(kern_titel, *kern_gitter, t("builds.kern"), b.kern);
  abschnitt_fuellen(flex_titel, *flex_gitter, t("builds.flex"), b.flex);
  const Saetze s = bilanz_saetze(b.bilanz);
  // Figures based on no games are shown muted, so they do not look like a result.
  still({bilanz_wert, "configure", "-text", s.haupt, "-foreground",
         farbe(b.bilanz.anzahl > 0 ? "tinte" : "tinte_matt")});
  still({bilanz_neben, "configure", "-text", s.neben});
  still({bilanz_fuss, "configure", "-text", s.fuss});
}

std::string BuildsAnsicht::eigen_fussnote(const BuildEintrag& build) const {
  const auto& bilanz = build.eigene_bilanz;
  std::vector<std::string> saetze;
  // Without a group the sentence on what was counted is left out, since it would have nothing to
  // name. One game has its own wording, separate from the plural.
  if (!bilanz.gruppe.empty()) {
    const std::string spiele =
        bilanz.spiele == 1 ? t("eigen.spiele_eins") : t("eigen.spiele_viele", {{"anzahl", zahl(bilanz.spiele)}});
    // The tally keeps the group's German name, its key; the card names it as the
    // statistics view names the same group.
    const std::string gruppe = daten && daten->identitaet
                                   ? uebersicht_daten::gruppenname_anzeigen(*daten->identitaet, bilanz.gruppe)
                                   : bilanz.gruppe;
    saetze.push_back(t("eigen.gezaehlt_ueber", {{"gruppe", gruppe}, {"spiele", spiele}}));
  }
  const int erwartet = bilanz.quelle_erwartet;
  const int gefunden = bilanz.quelle_gefunden;
  // With 12 sources expected and 9 found, the note says 3 of 12 are missing. If none were
  // expected, or all were found, nothing is said.
  if (erwartet > 0 && gefunden < erwartet)
    saetze.push_back(t("eigen.quellen_fehlen", {{"fehlend", zahl(erwartet - gefunden)}, {"erwartet", zahl(erwartet)}}));
  // detail_eigen puts the note in the description's place if there is one, and the core text
  // otherwise. The core text moves down here only in the first case, so it appears once on the
  // card.
  if (!build.notiz.empty()) saetze.push_back(kern_text(build));
  return verbunden(saetze, " ");
}

void BuildsAnsicht::detail_eigen(const BuildEintrag& b) {
  std::vector<std::string> texte{t("eigen.marke")};
  pack_marken_anhaengen(texte, b);
  // The user's note takes precedence over the generated core text; eigen_fussnote tests the same
  // condition and has to stay in step with this line.
  karte_fuellen(b.name, texte, "tinte_zweit", b.notiz.empty() ? kern_text(b) : b.notiz);
  abschnitt_fuellen(kern_titel, *kern_gitter, t("builds.kern"), b.kern);
  abschnitt_fuellen(flex_titel, *flex_gitter, t("builds.kuer"), b.flex);
  still({bilanz_wert, "configure", "-text", bilanz_zeile(b.eigene_bilanz), "-foreground",
         farbe(b.eigene_bilanz.gewertet > 0 ? "tinte" : "tinte_matt")});
  still({bilanz_neben, "configure", "-text", mit_punkten({entstanden_text(b), wachstum_text(b)})});
  still({bilanz_fuss, "configure", "-text", eigen_fussnote(b)});
}

void BuildsAnsicht::detail_bot(const bot_builds::SpieltagReferenz& spieltag) {
  std::vector<std::string> texte{t("bots.marke")};
  for (const auto& p : bot_marken(spieltag)) texte.push_back(p);
  karte_fuellen(t("bots.tag", {{"tag", zahl(spieltag.tag)}}), texte, "tinte_zweit", bot_beschreibung(spieltag));
  // Items that occur several times take the place of the core and single ones that of the flex
  // items, so match days use the same two grids as builds.
  abschnitt_fuellen(kern_titel, *kern_gitter, t("bots.mehrfach"), slugs_von(spieltag.mehrfach));
  abschnitt_fuellen(flex_titel, *flex_gitter, t("bots.einmal"), slugs_von(spieltag.einmal));
  still({bilanz_wert, "configure", "-foreground", farbe("tinte"), "-text",
         t("bots.tuerme_zahl", {{"tuerme", zahl(spieltag.tuerme)}, {"voll", zahl(spieltag.vollstaendig)}})});
  still({bilanz_neben, "configure", "-text",
         t("bots.plaetze", {{"schnitt", zahl(spieltag.plaetze_schnitt, 1)}, {"verschieden", zahl(spieltag.verschieden)}})});
  still({bilanz_fuss, "configure", "-text", t("bots.keine_siegquote")});
}

// ---------------------------------------------------------------- the active build

std::optional<std::string> BuildsAnsicht::aktiver_slug() const {
  // No value means the automatic choice. That holds without a configuration, with the automatic
  // switch on, without a stored slug, and for a slug the loaded data does not know. While daten is
  // still missing, the stored slug is passed on unchecked.
  if (!konfig || konfig->lesen(app_config::schluessel::BUILDS_AUTOMATISCH)) return std::nullopt;
  const auto slug = konfig->lesen(app_config::schluessel::BUILDS_AKTIVES);
  if (!slug || (daten && !build_zu(*slug))) return std::nullopt;
  return slug;
}

bool BuildsAnsicht::ist_aktiv_angesehen() const {
  const auto aktiv = aktiver_slug();
  // Two ways to be active: the automatic entry is viewed and no build is set, or the viewed key
  // equals the active slug.
  return (angesehen == AUTOMATIK && !aktiv) || (aktiv && *aktiv == angesehen);
}

void BuildsAnsicht::markierungen_auffrischen() {
  const auto aktiv = aktiver_slug();
  // Turns the missing slug into the key of the automatic entry, so one comparison marks the right
  // row in both cases.
  const std::string aktiv_schluessel = aktiv ? *aktiv : std::string(AUTOMATIK);
  for (auto& [schluessel, e] : eintraege) e->zustand_setzen(schluessel == angesehen, schluessel == aktiv_schluessel);
  if (aktiv)
    aktivleiste->setzen(buildname(*aktiv), false);
  else
    aktivleiste->setzen(automatik_voll(), true);
  luecke_auffrischen(aktiv);
  knopf_auffrischen();
  aktivmarke_auffrischen();
}

// An active build whose items the item list no longer holds is rated against in vain:
// the bar says so below itself.
void BuildsAnsicht::luecke_auffrischen(const std::optional<std::string>& aktiv) {
  std::optional<scoring::Itemluecke> luecke;
  // Needs both the data and its adviser; without either, a notice from an earlier build is hidden
  // just like one with no missing items.
  if (aktiv && daten && daten->berater) luecke = daten->berater->itemluecke(*aktiv);
  if (!luecke || luecke->fehlen.empty()) {
    verbergen_falls(aktiv_luecke);
    return;
  }
  still({aktiv_luecke, "configure", "-text", itemluecke_text(*luecke)});
  zeigen_falls_nicht(aktiv_luecke, {"-side", "top", "-fill", "x", "-pady", Wort::liste({0, 16}), "-after", aktivleiste->pfad()});
}

void BuildsAnsicht::knopf_auffrischen() {
  const auto aktiv = aktiver_slug();
  // The order matters: a match day can never be switched on and is locked before anything else is
  // asked. An active entry is locked next, so the two open cases below only meet entries that are
  // not active.
  if (ist_bot(angesehen))
    knopf_aktiv->sperren(true, t("bots.knopf_gesperrt"));
  else if (ist_aktiv_angesehen())
    knopf_aktiv->sperren(true, t("builds.knopf_aktiv"));
  else if (angesehen == AUTOMATIK)
    knopf_aktiv->sperren(false, t("builds.knopf_automatik"));
  else
    knopf_aktiv->sperren(false, t("builds.knopf_verwenden"));
  // The new caption may be wider or narrower than the old one, which can change whether the row
  // still fits.
  fusszeile_ordnen();
}

// Where the main button and an own build's text buttons do not fit one row (the
// narrow window, German), the text buttons go to a row of their own under it
// instead of being cut at the card's edge.
void BuildsAnsicht::fusszeile_ordnen() {
  const int breite = tk::wert_oder({"winfo", "width", fusszeile}, 0);
  // Before the first layout Tk reports a width of 1, from which no decision can be made.
  if (breite <= 1) return;
  int noetig = tk::wert_oder({"winfo", "reqwidth", knopf_aktiv->pfad()}, 0);
  // Only the buttons on show count, each with 8 for its gap. With a width of 300, a main button of
  // 160 and text buttons of 80 and 70, the need is 160 + 88 + 78 = 326, so two rows are used.
  for (const auto* k : {&*knopf_umbenennen, &*knopf_loeschen})
    if (gepackt(k->pfad())) noetig += tk::wert_oder({"winfo", "reqwidth", k->pfad()}, 0) + 8;
  const bool zwei_zeilen = noetig > breite;
  // Packed at the top, the main button takes a row for itself and the others fall below it, with a
  // gap of 8 between. Packed at the left, it shares the row and needs no gap.
  still({"pack", "configure", knopf_aktiv->pfad(), "-side", zwei_zeilen ? "top" : "left", "-anchor", "w", "-pady",
         Wort::liste({0, zwei_zeilen ? 8 : 0})});
}

void BuildsAnsicht::aktivmarke_auffrischen() {
  // The mark belongs to a filled card, so it stays hidden in any state other than "fertig", even
  // if the viewed entry is active.
  if (ist_aktiv_angesehen() && zustand == "fertig")
    // One gap from the last mark, as the marks keep between them, when the title gives way.
    zeigen_falls_nicht(aktivmarke->pfad(), {"-side", "right", "-padx", Wort::liste({8, 0})});
  else
    verbergen_falls(aktivmarke->pfad());
  // Showing or hiding the mark changes the room beside it, so the title is fitted again.
  titel_einpassen(kartentitel);
}

// The tags keep their room in the header row; a long own name gives way with "…".
void BuildsAnsicht::titel_einpassen(const std::string& titel) {
  // The full title is kept, so that a later refit starts from it and not from a text already cut.
  kartentitel = titel;
  app_theme::einpassen_neben(detail->titel_label(), titel);
}

void BuildsAnsicht::aktiv_schalten() {
  // Neither a match day nor the placeholder for missing own builds is something the store could
  // hold as the active build.
  if (ist_bot(angesehen) || angesehen == EIGEN_LEER) return;
  aktiv_setzen(angesehen == AUTOMATIK ? std::nullopt : std::optional<std::string>(angesehen));
}

void BuildsAnsicht::auf_automatik() { aktiv_setzen(std::nullopt); }

void BuildsAnsicht::aktiv_setzen(const std::optional<std::string>& slug) {
  // The overlay and every view that marks the active build follow the store.
  if (konfig) konfig->aktives_build_setzen(slug);
  markierungen_auffrischen();
  if (slug)
    melden(t("builds.gemeldet_build", {{"name", buildname(*slug)}}), "gut");
  else
    melden(t("builds.gemeldet_automatik"), "gut");
}

}  // namespace qv::view_builds
