// The builds view and its widgets under a private X server: the virtualised
// compendium list, the tile grid and tile clicks, the first read, a failed
// reread, viewing versus activating a build, the pack filter and deleting
// own builds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>

#include "evaluation/build_identity.hpp"
#include "evaluation/eigene_builds.hpp"
#include "foundation/app_config.hpp"
#include "foundation/app_config_roh.hpp"
#include "foundation/app_theme.hpp"
#include "foundation/faeden.hpp"
#include "foundation/pfade.hpp"
#include "foundation/speicher.hpp"
#include "foundation/sprache.hpp"
#include "foundation/tabelle.hpp"
#include "game/history_archive.hpp"
#include "platform/oeffner.hpp"
#include "views/ansicht_anzeige.hpp"
#include "support/testumgebung.hpp"
#include "support/tk_warten.hpp"
#include "tk/tk.hpp"
#include "views/builds/ansicht_builds.hpp"
#include "views/builds/selbstpruefung.hpp"
#include "app/eigene_builds_folge.hpp"
#include "app/ersatz_steuerung.hpp"

namespace qv::view_builds {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// An own build of that name from one win of chopper and moonstone, not yet stored.
Json probebuild(const std::string& name) {
  const build_identity::BuildIdentity ident(pfade::daten_dir());
  const Json run{{"datum", "2026-07-27"}, {"ergebnis", "sieg"}, {"tag", 9},
                 {"turm", {{{"platz", 1}, {"slug", "chopper"}}, {{"platz", 2}, {"slug", "moonstone"}}}}};
  return eigene_builds::aus_durchgang(history_archive::Archivlauf::aus(run), name, ident);
}

// An own build "Probe" from one win in the data folder; returns that folder.
fs::path probebuild_anlegen() {
  const fs::path daten = pfade::daten_dir();
  eigene_builds::anlegen(probebuild("Probe"), daten);
  return daten;
}

// Holds the view's reads back until opened, at the latest when it goes out of scope:
// reading a widget's text lets the event loop run, which would take a finished read
// over in the middle of the checks of what the view shows before its data.
class Lesetor {
 public:
  explicit Lesetor(BuildsAnsicht& ansicht) {
    ansicht.lesen = [offen = offen_.get_future().share()](const fs::path& ordner) {
      offen.wait();
      return daten_lesen(ordner);
    };
  }
  ~Lesetor() { oeffnen(); }
  Lesetor(const Lesetor&) = delete;
  Lesetor& operator=(const Lesetor&) = delete;
  void oeffnen() {
    if (!geoeffnet_) offen_.set_value();
    geoeffnet_ = true;
  }

 private:
  std::promise<void> offen_;
  bool geoeffnet_ = false;
};

class BuildsFenster : public ::testing::Test {
 protected:
  void SetUp() override { test::ansicht_tk_starten(); }
  void TearDown() override {
    folge.reset();
    ansicht.reset();
    konfig.reset();
    tk::beenden();
    sprache::sprache_setzen("de");
  }
  void bauen() {
    konfig = std::make_unique<app_config::Konfiguration>(test::neuer_ordner("konfig") / "config.json");
    dienste.config = konfig.get();
    dienste.videzar_steuerung = &steuerung;
    dienste.melde = [this](const std::string& text, const std::string& art) { meldungen.emplace_back(art, text); };
    ansicht = std::make_unique<BuildsAnsicht>(".", dienste);
    tk::rufen({"pack", ansicht->rahmen(), "-fill", "both", "-expand", 1});
    // The main window's answer to a changed own-builds store.
    folge.emplace(pfade::daten_dir(), [this] { app::eigene_builds_weitergeben(&steuerung, {ansicht.get()}); });
  }
  bool fertig() {
    return test::tk_bis([this] { return ansicht->daten && ansicht->zustand != "laedt"; }, 30s);
  }
  // Waits for the take-over of a read started after the current data (held, so that
  // a later read can't come back at its address).
  bool neu_gelesen() {
    const auto vorher = ansicht->daten;
    return test::tk_bis([&] { return ansicht->daten != vorher; }, 30s);
  }
  // The card of slug in language code. New texts read the data again; its take-over
  // redraws the card, so the checks wait for it.
  bool karte_in_sprache(const std::string& code, const std::string& slug) {
    sprache::sprache_setzen(code);
    ansicht->texte_erneuern();
    if (!neu_gelesen()) return false;
    ansicht->detail_zeigen(slug);
    tk::rufen({"update"});
    return true;
  }
  bool zeigt(const std::string& wurzel, const std::string& text) {
    for (const auto& s : app_theme::texte(wurzel))
      if (s.text == text) return true;
    return false;
  }
  std::string text(const std::string& w) { return tk::rufen({w, "cget", "-text"}); }

  std::unique_ptr<app_config::Konfiguration> konfig;
  app::ErsatzSteuerung steuerung;
  app::Dienste dienste;
  std::vector<std::pair<std::string, std::string>> meldungen;
  std::unique_ptr<BuildsAnsicht> ansicht;
  std::optional<app::EigeneBuildsFolge> folge;
};

Zeilen probezeilen(int n) {
  Zeilen z;
  for (int i = 0; i < n; ++i) {
    auto a = std::make_shared<Anzeigezeile>();
    a->slug = "s" + std::to_string(i);
    a->schluessel = "gegenstand/" + a->slug;
    a->name = "Zeile " + std::to_string(i);
    z.push_back(a);
  }
  return z;
}

TEST_F(BuildsFenster, LexikonHaeltGleichVieleZeilenWidgetsUndRolltJeKerbe48px) {
  Hinweis hinweis(".");
  Lexikon lexikon(".", {}, hinweis, {}, {});
  tk::rufen({"pack", lexikon.pfad(), "-fill", "both", "-expand", 1});
  tk::abarbeiten();
  lexikon.setzen(probezeilen(3));
  tk::rufen({"update"});
  const auto bei_drei = lexikon.zeilen().size();
  lexikon.setzen(probezeilen(450));
  tk::rufen({"update"});
  const auto bei_450 = lexikon.zeilen().size();
  const int hoehe = tk::rufen_als<int>({"winfo", "height", lexikon.flaeche()});
  EXPECT_EQ(bei_450, static_cast<std::size_t>(hoehe / LEXIKON_ZEILE + 2));
  EXPECT_LT(bei_450, 30u);
  // Three rows need three widgets only; the pool only grows and 450 rows reuse it.
  EXPECT_LE(bei_drei, bei_450);
  lexikon.setzen(probezeilen(3));
  tk::rufen({"update"});
  EXPECT_EQ(lexikon.zeilen().size(), bei_450);

  lexikon.setzen(probezeilen(450));
  tk::rufen({"update"});
  EXPECT_EQ(lexikon.oben(), 0);
  lexikon.rad(-120);
  tk::rufen({"update"});
  EXPECT_EQ(lexikon.oben(), RAD_SCHRITT);
  lexikon.rad(-60);  // less than a notch, as touchpads send
  tk::rufen({"update"});
  EXPECT_EQ(lexikon.oben(), RAD_SCHRITT);
  lexikon.rad(120);
  tk::rufen({"update"});
  EXPECT_EQ(lexikon.oben(), 0);
  // Every new list starts at the top.
  lexikon.rad(-360);
  lexikon.setzen(probezeilen(450));
  tk::rufen({"update"});
  EXPECT_EQ(lexikon.oben(), 0);

  lexikon.setzen({}, "Nichts da", "", "Knopf", [] {});
  tk::rufen({"update"});
  EXPECT_FALSE(lexikon.leerinhalt().empty());
  EXPECT_FALSE(gepackt(lexikon.flaeche()));
  EXPECT_TRUE(zeigt(lexikon.leerinhalt(), "Nichts da"));
  lexikon.setzen(probezeilen(5));
  EXPECT_TRUE(lexikon.leerinhalt().empty());
  EXPECT_TRUE(gepackt(lexikon.flaeche()));
}

TEST_F(BuildsFenster, KachelgitterBrichtNachBreiteUmUndOeffnetNurWebadressen) {
  const fs::path protokoll = test::neuer_ordner("oeffner") / "protokoll.jsonl";
  ::setenv(platform::SCHALTER_OEFFNER_PROTOKOLL, protokoll.c_str(), 1);
  Hinweis hinweis(".");
  const std::string halter = flacher_rahmen(".", "#000000", {"-width", 560, "-height", 400});
  tk::rufen({"pack", "propagate", halter, 0});
  tk::rufen({"pack", halter, "-anchor", "nw"});
  PlaettchenGitter gitter(halter, {}, hinweis, {});
  tk::rufen({"pack", gitter.pfad(), "-fill", "x"});
  std::vector<PlaettchenGitter::Eintrag> elf;
  for (int i = 0; i < 11; ++i) elf.push_back({"s" + std::to_string(i), "Name", std::nullopt});
  elf[0].url = "javascript:alert(1)";
  elf[1].url = "file:///etc/passwd";
  elf[2].url = "https://wiki.example/w/Item";
  struct Fall {
    int breite;
    std::size_t kacheln;
    int spalten;
  };
  for (const Fall f : {Fall{560, 11, 5}, Fall{559, 11, 4}, Fall{1000, 3, 3}}) {
    tk::rufen({halter, "configure", "-width", f.breite});
    tk::rufen({"update"});
    gitter.setzen({elf.begin(), elf.begin() + static_cast<long>(f.kacheln)});
    tk::rufen({"update"});
    gitter.ordnen();
    EXPECT_EQ(gitter.spalten(), f.spalten) << f.breite;
  }
  gitter.setzen(elf);
  for (int i = 0; i < 3; ++i) gitter.plaettchen()[i]->klicken();
  std::ifstream ein(protokoll);
  std::vector<std::string> zeilen;
  for (std::string z; std::getline(ein, z);) zeilen.push_back(z);
  ::unsetenv(platform::SCHALTER_OEFFNER_PROTOKOLL);
  ASSERT_EQ(zeilen.size(), 1u);
  EXPECT_NE(zeilen[0].find("https://wiki.example/w/Item"), std::string::npos);
  // Fewer tiles than before: the surplus is taken out of the grid and kept.
  gitter.setzen({elf.begin(), elf.begin() + 2});
  EXPECT_EQ(gitter.plaettchen().size(), 11u);
  EXPECT_FALSE(gitter.plaettchen()[5]->slug());
}

TEST_F(BuildsFenster, ErsteAktivierungLaedtEinmalUndFehlschlagBehaeltDenStand) {
  bauen();
  Lesetor tor(*ansicht);
  ansicht->aktivieren();
  EXPECT_EQ(ansicht->zustand, "laedt");
  EXPECT_TRUE(zeigt(ansicht->zustandsinhalt, sprache::t("builds.laden_titel")));
  ansicht->reiter->waehlen("items");
  EXPECT_TRUE(zeigt(ansicht->lexikon->leerinhalt(), sprache::t("builds.lex_laedt")));
  EXPECT_EQ(text(ansicht->kopf->beischrift_label()), "Lade Build-Daten …");
  // Activated again while the read runs, the view starts no second one.
  ansicht->deaktivieren();
  ansicht->aktivieren();
  EXPECT_EQ(ansicht->zustand, "laedt");
  const auto leser = faeden::lebende();
  EXPECT_EQ(std::count_if(leser.begin(), leser.end(), [](const std::string& n) { return n.starts_with("builds-laden-"); }), 1)
      << leser.size();
  EXPECT_EQ(ansicht->leser.size(), 1u);
  EXPECT_EQ(ansicht->leser.front().name(), "builds-laden-1");
  tor.oeffnen();
  ASSERT_TRUE(fertig());
  EXPECT_EQ(ansicht->zustand, "fertig");
  const auto eintraege = ansicht->eintraege.size();
  // A second activation reads nothing.
  ansicht->deaktivieren();
  ansicht->aktivieren();
  EXPECT_EQ(ansicht->generation, 1u);

  ansicht->datenordner = test::neuer_ordner("leer");
  ansicht->aktualisieren();
  ASSERT_TRUE(test::tk_bis([&] { return !ansicht->fehlertext_.empty(); }, 30s));
  EXPECT_EQ(ansicht->eintraege.size(), eintraege);
  EXPECT_EQ(text(ansicht->kopf->beischrift_label()),
            "Die Datei items.json fehlt im Ordner data. Angezeigt wird der zuletzt gelesene Stand.");
  ASSERT_FALSE(meldungen.empty());
  EXPECT_EQ(meldungen.back(), (std::pair<std::string, std::string>{"warn", "Die Datei items.json fehlt im Ordner data."}));
  EXPECT_EQ(ansicht->zustand, "fertig");
}

// A first read that fails on a damaged file names the file, and after a switch to
// English the page and its error speak English: the menus hold their "all" entries
// in the new language though no data came.
TEST_F(BuildsFenster, ErstesLesenScheitertBenanntUndFolgtDerSprache) {
  bauen();
  const fs::path ordner = test::neuer_ordner("kaputt");
  test::schreiben(ordner / "items.json", "{ \"items\": [");
  ansicht->datenordner = ordner;
  ansicht->aktivieren();
  ASSERT_TRUE(test::tk_bis([&] { return ansicht->zustand == "fehler"; }, 30s));
  EXPECT_TRUE(ansicht->fehlertext_.starts_with("Eine Datendatei ist beschädigt: items.json: ")) << ansicht->fehlertext_;
  const auto deutsch = ansicht->fehlertext_;
  sprache::sprache_setzen("en");
  ansicht->texte_erneuern();
  ASSERT_TRUE(test::tk_bis([&] { return ansicht->zustand == "fehler" && ansicht->fehlertext_ != deutsch; }, 30s));
  EXPECT_TRUE(ansicht->fehlertext_.starts_with("A data file is damaged: items.json: ")) << ansicht->fehlertext_;
  EXPECT_EQ(ansicht->paketwahl->werte(), std::vector<std::string>{"All packs"});
  EXPECT_EQ(ansicht->seltenheitswahl->werte(), std::vector<std::string>{"All rarities"});
  EXPECT_EQ(ansicht->bereichswahl->werte(), std::vector<std::string>{bereich_titel("gegenstand")});
  EXPECT_EQ(ansicht->bereichswahl->wert(), bereich_titel("gegenstand"));
  EXPECT_EQ(text(ansicht->reiter->knoepfe()[1].second.label), "Compendium");
  EXPECT_EQ(text(ansicht->kopf->beischrift_label()), "Build data could not be read.");
}

TEST_F(BuildsFenster, AnsehenSchreibtNichtsVerwendenSchreibtUndRuftEinmal) {
  const fs::path daten = pfade::daten_dir();
  // A build without tier whose items belong to no counted pack.
  const auto items = json_io::lesen(daten / "items.json");
  ASSERT_TRUE(items);
  std::vector<std::string> neutral;
  for (const auto& i : *items)
    if (i.value("pack", "") == "Neutral" && neutral.size() < 4) neutral.push_back(i["slug"]);
  ASSERT_EQ(neutral.size(), 4u);
  ASSERT_TRUE(speicher::json_schreiben(
      daten / "builds.json",
      Json::array({{{"slug", "schlicht"}, {"name", "Schlicht"}, {"description", "Plain."}, {"items", neutral},
                    {"core", neutral}, {"flex", Json::array()}}}),
      1));
  bauen();
  ansicht->aktivieren();
  ASSERT_TRUE(fertig());
  ansicht->detail_zeigen("schlicht");
  std::vector<std::string> marken;
  for (const auto& m : ansicht->marken)
    if (gepackt(m.pfad())) marken.push_back(text(m.label()));
  EXPECT_EQ(marken, (std::vector<std::string>{"  Neutral  "}));
  EXPECT_FALSE(gepackt(ansicht->flex_titel));
  EXPECT_TRUE(app_config::roh::get(*konfig, "builds.automatisch") == Json(true));
  EXPECT_FALSE(ansicht->knopf_aktiv->gesperrt());
  EXPECT_EQ(ansicht->knopf_aktiv->text(), "Für Bewertung verwenden");

  ansicht->aktiv_schalten();
  EXPECT_EQ(app_config::roh::get(*konfig, "builds.automatisch"), Json(false));
  EXPECT_EQ(app_config::roh::get(*konfig, "builds.aktives"), Json("schlicht"));
  EXPECT_TRUE(ansicht->knopf_aktiv->gesperrt());
  EXPECT_TRUE(gepackt(ansicht->aktivmarke->pfad()));
  EXPECT_EQ(meldungen.back().second, "Videzar bewertet jetzt gegen „Schlicht“.");
  EXPECT_EQ(text(ansicht->aktivleiste->wert()), "Schlicht");
  // A settings reset elsewhere moves the markers back to the automatic entry.
  konfig->zuruecksetzen();
  ASSERT_TRUE(test::tk_bis([&] { return ansicht->eintraege.front().second->aktiv(); }));
  EXPECT_EQ(text(ansicht->aktivleiste->wert()), automatik_voll());
  fs::copy_file(pfade::res_daten_dir() / "builds.json", daten / "builds.json", fs::copy_options::overwrite_existing);
}

TEST_F(BuildsFenster, PaketfilterBehaeltKombinierteUndAllePakete) {
  bauen();
  ansicht->aktivieren();
  ASSERT_TRUE(fertig());
  ansicht->paketwahl->waehlen("Frost");
  bool frost = false, kombiniert = false, alle = false;
  for (const auto& z : ansicht->treffer()) {
    EXPECT_FALSE(z->paket_unbekannt) << z->slug;
    EXPECT_TRUE(z->pakete.empty() || std::find(z->pakete.begin(), z->pakete.end(), "Frost") != z->pakete.end()) << z->slug;
    frost |= z->pakete == std::vector<std::string>{"Frost"};
    kombiniert |= z->pakete.size() > 1;
    alle |= z->paket == "Alle Pakete";
  }
  EXPECT_TRUE(frost && kombiniert && alle);
  EXPECT_TRUE(gepackt(ansicht->filter_zurueck->pfad()));
  ansicht->filter_zuruecksetzen();
  EXPECT_FALSE(ansicht->filter_aktiv());
  // Right after a switch to English the German no-filter text still means no filter.
  EXPECT_TRUE(BuildsAnsicht::ist_alle("Alle Pakete", "builds.alle_pakete"));
  EXPECT_TRUE(BuildsAnsicht::ist_alle("All packs", "builds.alle_pakete"));
}

TEST_F(BuildsFenster, AktivesEigenesBuildLoeschenSchaltetAufAutomatik) {
  const fs::path daten = pfade::daten_dir();
  const build_identity::BuildIdentity ident(daten);
  const Json run{{"datum", "2026-07-27"}, {"ergebnis", "sieg"}, {"tag", 9},
                 {"turm", {{{"platz", 1}, {"slug", "chopper"}}, {{"platz", 2}, {"slug", "moonstone"}}}}};
  const Json gespeichert = eigene_builds::anlegen(eigene_builds::aus_durchgang(history_archive::Archivlauf::aus(run), "Probe", ident), daten);
  bauen();
  ansicht->aktivieren();
  ASSERT_TRUE(fertig());
  ASSERT_EQ(ansicht->daten->eigene.size(), 1u);
  const std::string slug = ansicht->daten->eigene.front().slug;
  ansicht->detail_zeigen(slug);
  ansicht->aktiv_schalten();
  ansicht->eigen_loeschen_fragen();
  EXPECT_TRUE(gepackt(ansicht->eigen_aktion));
  EXPECT_EQ(text(ansicht->eigen_frage), "„Probe“ wirklich löschen?");
  ansicht->eigen_bestaetigen();
  // Stored as the automatic entry: a running overlay hears it and stops rating against the deleted build.
  EXPECT_EQ(app_config::roh::get(*konfig, "builds.automatisch"), Json(true));
  EXPECT_TRUE(app_config::roh::get(*konfig, "builds.aktives").is_null());
  ASSERT_TRUE(neu_gelesen());
  EXPECT_EQ(ansicht->angesehen, EIGEN_LEER);
  EXPECT_TRUE(zeigt(ansicht->zustandsinhalt, "Noch kein eigenes Build gespeichert."));
  EXPECT_TRUE(std::any_of(ansicht->eintraege.begin(), ansicht->eintraege.end(),
                          [](const auto& e) { return e.first == EIGEN_LEER; }));
  EXPECT_TRUE(ansicht->eintraege.front().second->aktiv());
  (void)gespeichert;
}

TEST_F(BuildsFenster, UmbenennenInZweiSchritten) {
  const fs::path daten = probebuild_anlegen();
  const fs::path datei = eigene_builds::pfad(daten);
  bauen();
  ansicht->aktivieren();
  ASSERT_TRUE(fertig());
  const std::string slug = ansicht->daten->eigene.front().slug;
  ansicht->detail_zeigen(slug);
  EXPECT_TRUE(gepackt(ansicht->knopf_umbenennen->pfad()));
  ansicht->eigen_umbenennen_start();
  EXPECT_EQ(ansicht->eigen_name->text(), "Probe");
  EXPECT_FALSE(gepackt(ansicht->knopf_umbenennen->pfad()));
  const auto vorher = speicher::lesen(datei);

  ansicht->eigen_name->text_setzen("   ");
  ansicht->eigen_bestaetigen();
  EXPECT_EQ(meldungen.back(), (std::pair<std::string, std::string>{"warn", "Der Name darf nicht leer sein."}));
  EXPECT_TRUE(gepackt(ansicht->eigen_aktion));

  const auto gemeldet = meldungen.size();
  ansicht->eigen_name->text_setzen(" Probe ");
  ansicht->eigen_bestaetigen();
  EXPECT_EQ(meldungen.size(), gemeldet);
  EXPECT_FALSE(gepackt(ansicht->eigen_aktion));
  EXPECT_EQ(speicher::lesen(datei), vorher);

  // Another entry closes an open step without writing.
  ansicht->eigen_umbenennen_start();
  ansicht->detail_zeigen(std::string(AUTOMATIK));
  EXPECT_FALSE(gepackt(ansicht->eigen_aktion));
  EXPECT_FALSE(gepackt(ansicht->knopf_umbenennen->pfad()));

  ansicht->detail_zeigen(slug);
  ansicht->eigen_umbenennen_start();
  ansicht->eigen_name->text_setzen("bomba");
  ansicht->eigen_bestaetigen();
  EXPECT_EQ(meldungen.back(), (std::pair<std::string, std::string>{"gut", "„Probe“ heißt jetzt „bomba (2)“."}));
  // The running rating engine and the overlay's picker hear of it once; the refusals above wrote nothing.
  ASSERT_TRUE(neu_gelesen());
  EXPECT_EQ(steuerung.neu_geladen, 1);
  EXPECT_EQ(ansicht->angesehen, slug);
  EXPECT_EQ(ansicht->daten->eigene.front().name, "bomba (2)");
}

// A run ends while the user renames an own build: the view reads everything anew (also
// when no own build changed) and redraws the card, and the open name field keeps what
// was typed, where the cursor stood, and the keyboard. The delete question stays too.
TEST_F(BuildsFenster, AuffrischenLaesstDasOffeneNamensfeldStehen) {
  probebuild_anlegen();
  bauen();
  ansicht->aktivieren();
  ASSERT_TRUE(fertig());
  const std::string slug = ansicht->daten->eigene.front().slug;
  ansicht->detail_zeigen(slug);
  ansicht->eigen_umbenennen_start();
  const std::string feld = ansicht->eigen_name->feld();
  ansicht->eigen_name->text_setzen("Halb getipp");
  tk::rufen({feld, "icursor", 4});
  tk::rufen({"focus", "-force", feld});
  tk::rufen({"update"});
  ansicht->aktualisieren();  // what the main window does at every round end
  ASSERT_TRUE(neu_gelesen());
  tk::rufen({"update"});
  EXPECT_EQ(ansicht->eigen_modus, "umbenennen");
  EXPECT_TRUE(gepackt(ansicht->eigen_aktion));
  EXPECT_TRUE(gepackt(ansicht->eigen_name->pfad()));
  EXPECT_EQ(ansicht->eigen_name->text(), "Halb getipp");
  EXPECT_EQ(tk::rufen({feld, "index", "insert"}), "4");
  EXPECT_EQ(tk::rufen({"focus"}), feld);

  ansicht->eigen_loeschen_fragen();
  ansicht->aktualisieren();
  ASSERT_TRUE(neu_gelesen());
  EXPECT_EQ(ansicht->eigen_modus, "loeschen");
  EXPECT_TRUE(gepackt(ansicht->eigen_aktion));
  EXPECT_EQ(text(ansicht->eigen_frage), "„Probe“ wirklich löschen?");
}

// A user's long name on the active own build, in both languages at the view's width in
// the least window: the bar and the card title end in "…", while the card's tags and
// every button show whole.
TEST_F(BuildsFenster, LangerEigenerNameImSchmalenFenster) {
  eigene_builds::anlegen(probebuild("Silbermond mit Frostschild und Kettenblitz, aber mit H\u00e4mmern"), pfade::daten_dir());
  tk::rufen({"wm", "geometry", ".", "772x640"});  // 980 less the sidebar
  bauen();
  ansicht->aktivieren();
  ASSERT_TRUE(fertig());
  const std::string slug = ansicht->daten->eigene.front().slug;
  ansicht->detail_zeigen(slug);
  ansicht->aktiv_schalten();
  for (const std::string code : {"de", "en"}) {
    ASSERT_TRUE(karte_in_sprache(code, slug)) << code;
    EXPECT_TRUE(text(ansicht->detail->titel_label()).ends_with("\u2026")) << code;
    EXPECT_TRUE(text(ansicht->aktivleiste->wert()).ends_with("\u2026")) << code;
    std::vector<std::string> ganz{ansicht->aktivmarke->pfad(), ansicht->knopf_aktiv->pfad(),
                                  ansicht->knopf_umbenennen->pfad(), ansicht->knopf_loeschen->pfad()};
    for (const auto& m : ansicht->marken)
      if (gepackt(m.pfad())) ganz.push_back(m.pfad());
    for (const auto& w : ganz) EXPECT_EQ(tk::rufen({"winfo", "ismapped", w}), "1") << code << " " << w;
    std::string abgeschnitten;
    for (const auto& t : app_theme::abgeschnittene_texte(ansicht->rahmen())) abgeschnitten += " \"" + t.text + "\"";
    EXPECT_EQ(abgeschnitten, "") << code;
  }
}

// An object the item list lacks stands in an own build's tile as its raw identifier,
// 50 characters: the tile breaks it where its parts meet and ends it in "…" where two
// lines can't hold it, never in the middle of a part, in both languages at 980x640.
TEST_F(BuildsFenster, UnbekanntesObjektImEigenenBuildBrichtNurAnFugen) {
  const std::string kennung = "obj_ReliquaryOfTheEastAndWestAndTheSeasBetweenThem";
  ASSERT_EQ(kennung.size(), 50u);
  Json build = probebuild("Reliquie");
  build["items"].push_back(kennung);
  build["core"].push_back(kennung);
  const std::string slug = eigene_builds::anlegen(build, pfade::daten_dir())["slug"];
  tk::rufen({"wm", "geometry", ".", "772x640"});  // 980 less the sidebar
  bauen();
  ansicht->aktivieren();
  ASSERT_TRUE(fertig());
  for (const std::string code : {"de", "en"}) {
    ASSERT_TRUE(karte_in_sprache(code, slug)) << code;
    const Plaettchen* kachel = nullptr;
    for (const auto& p : ansicht->kern_gitter->plaettchen())
      if (p->slug() == kennung) kachel = p.get();
    ASSERT_NE(kachel, nullptr) << code;
    const std::string gezeigt = text(kachel->name_label()), font = tk::rufen({kachel->name_label(), "cget", "-font"});
    EXPECT_NE(gezeigt.find('\n'), std::string::npos) << gezeigt;
    std::string ohne_umbruch = gezeigt.ends_with("\u2026") ? gezeigt.substr(0, gezeigt.size() - 3) : gezeigt;
    std::erase(ohne_umbruch, '\n');
    EXPECT_TRUE(kennung.starts_with(ohne_umbruch)) << gezeigt;
    for (const auto& zeile : tk::als_liste(tk::rufen({"split", gezeigt, "\n"})))
      EXPECT_LE(std::stoi(tk::rufen({"font", "measure", font, zeile})), PLAETTCHEN_UMBRUCH) << code << " " << gezeigt;
    ASSERT_TRUE(test::tk_bis([&] { return tk::rufen({"winfo", "ismapped", kachel->name_label()}) == "1"; }, 30s)) << code;
    EXPECT_TRUE(app_theme::bildschirmfoto(".", pfade::app_bilder_dir() / ("eigenes_build_unbekannt_" + code + ".png")));
  }
}

// A build saved from a run by an earlier version holds its German description as
// its note: the English card shows its own English core sentence instead, while a
// note the user wrote shows as it is. The file keeps both.
TEST_F(BuildsFenster, EigeneKarteOhneDeutscheBeschreibungAlsNotiz) {
  const fs::path daten = pfade::daten_dir();
  const build_identity::BuildIdentity ident(daten);
  const Json run{{"datum", "2026-07-27"}, {"ergebnis", "sieg"}, {"tag", 9},
                 {"turm", {{{"platz", 1}, {"slug", "chopper"}}, {{"platz", 2}, {"slug", "moonstone"}}}}};
  Json alt = eigene_builds::aus_durchgang(history_archive::Archivlauf::aus(run), "Alt", ident);
  const std::string deutsch = alt["description"];
  alt["notiz"] = deutsch;
  Json mit_notiz = eigene_builds::aus_durchgang(history_archive::Archivlauf::aus(run), "Mit Notiz", ident);
  mit_notiz["notiz"] = "Nur mit Frostschild";
  const std::string slug_alt = eigene_builds::anlegen(alt, daten)["slug"];
  const std::string slug_notiz = eigene_builds::anlegen(mit_notiz, daten)["slug"];
  sprache::sprache_setzen("en");
  bauen();
  ansicht->aktivieren();
  ASSERT_TRUE(fertig());
  ansicht->detail_zeigen(slug_alt);
  EXPECT_EQ(text(ansicht->beschreibung), sprache::t("eigen.kern_unbelegt"));
  for (const auto& s : app_theme::texte(ansicht->rahmen()))
    EXPECT_EQ(s.text.find("Laeufe"), std::string::npos) << s.pfad << ": " << s.text;
  ansicht->detail_zeigen(slug_notiz);
  EXPECT_EQ(text(ansicht->beschreibung), "Nur mit Frostschild");
  EXPECT_EQ(eigene_builds::nach_slug(slug_alt, daten)->roh["notiz"], deutsch);
}

// An own build made from a run of elven items is counted over the group "Elfen", the
// key its store keeps: the card names that group in the display language, in English
// after a switch as when read in English at once, never by the German key.
TEST_F(BuildsFenster, EigeneKarteNenntDieGruppeInDerAnzeigesprache) {
  const fs::path daten = pfade::daten_dir();
  const build_identity::BuildIdentity ident(daten);
  const Json run{{"datum", "2026-07-27"}, {"ergebnis", "sieg"}, {"tag", 9},
                 {"turm", {{{"platz", 1}, {"slug", "elven_bow"}}, {{"platz", 2}, {"slug", "elven_blade"}},
                           {{"platz", 3}, {"slug", "elven_shield"}}}}};
  history_archive::speichere_archiv({{"version", 1}, {"durchgaenge", Json::array({run})}, {"letzte_sicherung", nullptr}});
  const Json gespeichert =
      eigene_builds::anlegen(eigene_builds::aus_durchgang(history_archive::Archivlauf::aus(run), "Probe", ident), daten);
  ASSERT_EQ(gespeichert["gruppe"], "Elfen");
  const auto fussnote = [&] {
    ansicht->detail_zeigen(ansicht->daten->eigene.front().slug);
    return text(ansicht->bilanz_fuss);
  };
  bauen();
  ansicht->aktivieren();
  ASSERT_TRUE(fertig());
  EXPECT_TRUE(fussnote().starts_with("Gezählt über die Ausrichtung „Elfen“ – 1 Durchgang im Archiv")) << fussnote();

  sprache::sprache_setzen("en");
  ansicht->texte_erneuern();
  ASSERT_TRUE(test::tk_bis([&] { return ansicht->daten && ansicht->daten->sprache == "en"; }, 30s));
  EXPECT_TRUE(fussnote().starts_with("Counted over the “Elven” direction – 1 run in the archive")) << fussnote();
}

// The check's "nichts abgeschnitten" verdicts (the English compendium's among them)
// read pruefung::verdeckt. It names a label cut at its parent's edge, and a table cell
// shortened with "…": that cell fits its place, so the plain clip measure passes it,
// yet the reader misses the rest of the name.
TEST_F(BuildsFenster, PruefungNenntAbgeschnitteneUndGekuerzteTexte) {
  struct Fall {
    const char* name;
    std::function<std::string(const std::string& rahmen)> fuellen;  // the widget to pack
    std::string erwartet;  // start of what verdeckt names, empty: nothing
    bool auch_abgeschnitten;
  };
  const std::string lang = "Ein sehr langer Gruppenname, " + std::string(60, 'W');
  std::optional<app_theme::Tabelle> tabelle;
  const Fall faelle[] = {
      {"ganzer Text", [](const std::string& r) { return app_theme::beschriftung(r, "kurz", "text", "tinte"); }, "", false},
      {"Text am Rand abgeschnitten",
       [&](const std::string& r) { return app_theme::beschriftung(r, lang, "text", "tinte"); }, "'" + lang + "' braucht", true},
      {"Zelle mit \u2026 gekuerzt",
       [&](const std::string& r) {
         tabelle.emplace(r, std::vector{app_theme::Spalte("Name")},
                         std::vector<app_theme::Tabellenzeile>{{app_theme::Zelle::text_zelle(lang)}});
         return tabelle->pfad();
       },
       "'Ein sehr langer", false},
  };
  for (const auto& f : faelle) {
    const std::string rahmen = app_theme::neuer_pfad(".");
    tk::rufen({"frame", rahmen, "-width", 200, "-height", 200});
    tk::rufen({"pack", "propagate", rahmen, 0});
    tk::rufen({"pack", rahmen});
    tk::rufen({"pack", f.fuellen(rahmen), "-fill", "both", "-expand", 1});
    tk::rufen({"update"});
    const std::string gefunden = pruefung::verdeckt(rahmen);
    if (f.erwartet.empty())
      EXPECT_EQ(gefunden, "") << f.name;
    else
      EXPECT_TRUE(gefunden.starts_with(f.erwartet)) << f.name << ": " << gefunden;
    EXPECT_EQ(app_theme::abgeschnittene_texte(rahmen).empty(), !f.auch_abgeschnitten) << f.name;
    tk::rufen({"destroy", rahmen});
  }
}

// The verdicts that the builds and statistics self-checks draw from the stand-in after
// a change of the own builds: each fails when the refresh that it names did not happen.
TEST(Buildauffrischung, UrteilFehltWennDieAuffrischungAusbleibt) {
  probebuild_anlegen();
  // A stand-in whose answer to changed builds is given by the case.
  struct Steuerung : app::ErsatzSteuerung {
    std::function<void(Steuerung&)> antwort;
    void eigene_builds_neu_laden() override { antwort(*this); }
  };
  const auto namen = [] { return std::vector<std::string>{"Automatisch (nach Zezez)", "bomba", "Probe"}; };
  struct Fall {
    const char* name;
    std::function<void(Steuerung&)> antwort;
    std::string gespeichert;
    bool neu_geladen, auswahl_bleibt;
  };
  const Fall faelle[] = {
      {"die Auffrischung des Programms", [](Steuerung& s) { s.app::ErsatzSteuerung::eigene_builds_neu_laden(); }, "Probe",
       true, true},
      {"nie gerufen", [](Steuerung&) {}, "Probe", false, false},
      {"nur die Bewertung neu gelesen", [](Steuerung& s) { ++s.neu_geladen; }, "Probe", true, false},
      {"Auswahl auf den ersten Eintrag",
       [&](Steuerung& s) {
         ++s.neu_geladen;
         s.fuellungen.emplace_back(namen(), "bomba");
       },
       "Probe", true, false},
      {"neues Build nicht in der Liste", [](Steuerung& s) { s.app::ErsatzSteuerung::eigene_builds_neu_laden(); },
       "Nie gespeichert", true, false},
  };
  for (const auto& f : faelle) {
    Steuerung s;
    s.auswahl = "Probe";
    s.antwort = f.antwort;
    s.eigene_builds_neu_laden();
    const auto urteil = s.auffrischung(f.gespeichert);
    EXPECT_EQ(urteil.neu_geladen, f.neu_geladen) << f.name << ": " << urteil.detail;
    EXPECT_EQ(urteil.auswahl_bleibt, f.auswahl_bleibt) << f.name << ": " << urteil.detail;
  }
}

TEST_F(BuildsFenster, SpaetesErgebnisNachDemAbbauWirdVerworfen) {
  bauen();
  ansicht->aktivieren();
  ansicht->aktualisieren();
  ansicht.reset();
  // The readers end and hand their results over; nothing is left to take them.
  EXPECT_TRUE(test::tk_bis([] { return !faeden::lebt("builds-laden-"); }, 30s));
  for (int i = 0; i < 20; ++i) tk::abarbeiten();
  SUCCEED();
}

}  // namespace
}  // namespace qv::view_builds

namespace qv::view_builds {
namespace {

TEST(BuildsHinweis, LageAmBildschirmrand) {
  struct Fall {
    int x, y;
    std::pair<int, int> lage;
  };
  // A 300 x 100 tooltip on a 1920 x 1080 screen.
  for (const Fall& f : {Fall{100, 100, {116, 122}}, Fall{1800, 100, {1612, 122}}, Fall{100, 1000, {116, 882}},
                       Fall{100, 950, {116, 972}}, Fall{100, 951, {116, 833}}, Fall{0, 60, {16, 82}}})
    EXPECT_EQ(hinweis_lage(f.x, f.y, 300, 100, 1920, 1080), f.lage) << f.x << "," << f.y;
  // A tooltip taller than the room above stays 8 px from the top.
  EXPECT_EQ(hinweis_lage(10, 1000, 300, 1200, 1920, 1080).second, 8);
}

// A sync adds own builds until the list needs its scroll bar: the rows are laid anew
// into the narrower room at once, so that the active row's mark stands whole beside
// the bar and no name is cut, in both languages, without a click.
TEST_F(BuildsFenster, ListeMachtDerLeisteSofortPlatz) {
  const fs::path daten = pfade::daten_dir();
  const build_identity::BuildIdentity ident(daten);
  const std::vector<std::string> items{"chopper", "elven_shield", "silver_lance", "moon_knife", "icy_axe", "ice_spear",
                                       "spyglass", "moonstone", "amber", "kingslayer", "wildfire", "multitool"};
  int angelegt = 0;
  const auto anlegen = [&] {
    const int i = angelegt++;
    const Json run{{"datum", "2026-07-27"}, {"ergebnis", "sieg"}, {"tag", 9},
                   {"turm", {{{"platz", 1}, {"slug", items[i % items.size()]}},
                             {{"platz", 2}, {"slug", items[(i / items.size() + i + 1) % items.size()]}}}}};
    eigene_builds::anlegen(eigene_builds::aus_durchgang(history_archive::Archivlauf::aus(run),
                                                        "Eigener Turm Nummer " + std::to_string(i), ident),
                           daten);
  };
  anlegen();
  tk::rufen({"wm", "geometry", ".", "772x640"});  // 980 less the sidebar
  bauen();
  ansicht->aktivieren();
  ASSERT_TRUE(fertig());
  ansicht->detail_zeigen(ansicht->daten->eigene.front().slug);
  ansicht->aktiv_schalten();
  std::string leiste, leinwand;
  for (const auto& kind : tk::als_liste(tk::rufen({"winfo", "children", ansicht->liste_bereich->pfad()})))
    (tk::rufen({"winfo", "class", kind}) == "Scrollbar" ? leiste : leinwand) = kind;
  const auto rechts = [](const std::string& w) {
    return tk::rufen_als<int>({"winfo", "rootx", w}) + tk::rufen_als<int>({"winfo", "width", w});
  };
  const auto pruefen = [&](const std::string& fall) {
    tk::rufen({"update"});
    const int rand = rechts(leinwand);
    for (const auto& [schluessel, e] : ansicht->eintraege) {
      EXPECT_LE(rechts(e->pfad()), rand) << fall << " " << schluessel;
      if (e->aktiv()) EXPECT_LE(rechts(e->marke().pfad()), rand) << fall << " " << schluessel;
    }
    std::string abgeschnitten;
    for (const auto& t : app_theme::abgeschnittene_texte(ansicht->liste)) abgeschnitten += " \"" + t.text + "\"";
    EXPECT_EQ(abgeschnitten, "") << fall;
  };
  // The window as tall as the list needs, and less than a row more: one more build brings the bar.
  const auto platz_lassen = [&] {
    tk::rufen({"update"});
    const int fehlt = tk::rufen_als<int>({"winfo", "reqheight", ansicht->liste}) -
                      tk::rufen_als<int>({"winfo", "height", leinwand});
    const int hoehe = tk::rufen_als<int>({"winfo", "height", "."}) + fehlt + 20;
    tk::rufen({"wm", "geometry", ".", "772x" + std::to_string(hoehe)});
    tk::rufen({"update"});
  };
  platz_lassen();
  ASSERT_FALSE(gepackt(leiste));
  // The sync comes while another view is shown, and while this one is.
  for (const bool verborgen : {true, false}) {
    while (!gepackt(leiste)) {
      ASSERT_LT(angelegt, 40) << "die Liste braucht nie ihre Leiste";
      if (verborgen) {
        ansicht->deaktivieren();
        tk::rufen({"pack", "forget", ansicht->rahmen()});
        tk::rufen({"update"});
      }
      anlegen();
      ASSERT_TRUE(neu_gelesen());
      if (verborgen) {
        tk::rufen({"pack", ansicht->rahmen(), "-fill", "both", "-expand", 1});
        ansicht->aktivieren();
      }
      pruefen("nach " + std::to_string(angelegt) + (verborgen ? " verborgen" : ""));
    }
    if (verborgen) {
      // Back to a list without the bar for the second round.
      for (const auto& b : ansicht->daten->eigene)
        if (b.slug != ansicht->daten->eigene.front().slug)
          eigene_builds::loeschen(b.dateislug.empty() ? b.slug : b.dateislug, daten);
      ASSERT_TRUE(test::tk_bis([&] { return ansicht->daten->eigene.size() == 1; }, 30s));
      platz_lassen();
      ASSERT_FALSE(gepackt(leiste));
    }
  }
  sprache::sprache_setzen("en");
  ansicht->texte_erneuern();
  ASSERT_TRUE(neu_gelesen());
  pruefen("en");
}

TEST_F(BuildsFenster, ReiterAktivleisteUndListeneintrag) {
  std::vector<std::string> gemeldet;
  Reiterleiste reiter(".", {{"builds", "Builds"}, {"items", "Kompendium"}},
                      [&](const std::string& s) { gemeldet.push_back(s); });
  EXPECT_EQ(reiter.gewaehlt(), "builds");
  reiter.waehlen("builds");
  reiter.waehlen("gibtesnicht");
  reiter.waehlen("items", false);
  EXPECT_TRUE(gemeldet.empty());
  EXPECT_EQ(reiter.gewaehlt(), "items");
  reiter.waehlen("builds");
  EXPECT_EQ(gemeldet, std::vector<std::string>{"builds"});
  EXPECT_EQ(tk::rufen({reiter.knoepfe()[0].second.balken, "cget", "-background"}), app_theme::farbe("kerze"));
  EXPECT_EQ(tk::rufen({reiter.knoepfe()[1].second.balken, "cget", "-background"}), app_theme::farbe("holz_tief"));

  Aktivleiste leiste(".");
  tk::rufen({"pack", leiste.pfad(), "-fill", "x"});
  leiste.setzen("Silver Moon", false);
  leiste.setzen("Silver Moon", false);
  const auto kinder = tk::als_liste(tk::rufen({"pack", "slaves", leiste.pfad()}));
  EXPECT_EQ(std::count(kinder.begin(), kinder.end(), leiste.zurueck().pfad()), 1);
  leiste.setzen(automatik_voll(), true);
  EXPECT_FALSE(gepackt(leiste.zurueck().pfad()));

  Listeneintrag eintrag(".", "Silver Moon");
  tk::rufen({"pack", eintrag.pfad(), "-fill", "x"});
  tk::rufen({"update"});
  auto hintergrund = [&] { return tk::rufen({eintrag.pfad(), "cget", "-background"}); };
  tk::rufen({"event", "generate", eintrag.text(), "<Enter>"});
  EXPECT_EQ(hintergrund(), app_theme::farbe("holz_zebra"));
  tk::rufen({"event", "generate", eintrag.text(), "<Leave>"});
  EXPECT_EQ(hintergrund(), app_theme::farbe("holz_karte"));
  eintrag.zustand_setzen(true, true);
  tk::rufen({"event", "generate", eintrag.text(), "<Enter>"});
  EXPECT_EQ(hintergrund(), app_theme::farbe("holz_erhoben"));
  EXPECT_EQ(tk::rufen({eintrag.text(), "cget", "-foreground"}), app_theme::farbe("tinte"));
  EXPECT_EQ(tk::rufen({eintrag.balken(), "cget", "-background"}), app_theme::farbe("kerze"));
  EXPECT_TRUE(gepackt(eintrag.marke().pfad()));
  eintrag.zustand_setzen(false, false);
  EXPECT_FALSE(gepackt(eintrag.marke().pfad()));
  EXPECT_EQ(tk::rufen({eintrag.balken(), "cget", "-background"}), app_theme::farbe("holz_karte"));
}

}  // namespace
}  // namespace qv::view_builds
