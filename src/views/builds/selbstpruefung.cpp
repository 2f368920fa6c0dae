// The builds view's self-check: run frame, substitutes, the step chain and the
// window scenario (builds page, compendium, window size, error state, own
// builds, languages).
#include "views/builds/selbstpruefung.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <random>

#include <fmt/format.h>

#include "app/videzar_steuerung.hpp"
#include "evaluation/build_identity.hpp"
#include "evaluation/eigene_builds.hpp"
#include "foundation/app_config.hpp"
#include "foundation/app_theme.hpp"
#include "foundation/helfer.hpp"
#include "foundation/pfade.hpp"
#include "foundation/speicher.hpp"
#include "foundation/sprache.hpp"
#include "game/history_archive.hpp"
#include "tk/tk.hpp"
#include "views/builds/ansicht_builds.hpp"
#include "views/builds/ersatz_steuerung.hpp"

namespace qv::view_builds {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using sprache::t;

namespace pruefung {

void Protokoll::kopf(const std::string& text) { std::cout << "\n" << text << "\n" << std::flush; }

void Protokoll::pruefe(bool bedingung, const std::string& text, const std::string& detail) {
  std::cout << (bedingung ? "  OK      " : "  FEHLER  ") << text;
  if (!detail.empty()) std::cout << "   -> " << detail;
  std::cout << "\n" << std::flush;
  if (!bedingung) fehler_.push_back(text);
}

void Protokoll::info(const std::string& text) { std::cout << std::string(10, ' ') << text << "\n" << std::flush; }

}  // namespace pruefung

namespace {

using pruefung::Protokoll;

constexpr int WARTEN_MS = 60;
constexpr int WARTEN_MAX = 60;

struct Schritt {
  int pause_ms;
  std::string name;
  std::function<void()> tun;
  std::function<bool()> bereit = {};
};

// The own-builds file moved aside for the run, with its backup on disk.
class EigeneSicherung {
 public:
  explicit EigeneSicherung(fs::path datei) : datei_(std::move(datei)), sicherung_(datei_.string() + ".selbstpruefung") {}
  // A backup left by a killed run goes back first.
  void nachholen() {
    if (!fs::exists(sicherung_)) return;
    const auto bytes = speicher::lesen(sicherung_);
    if (bytes && speicher::schreiben(datei_, *bytes)) {
      std::cout << "          eigene_builds.json aus der Sicherung eines abgebrochenen Laufs zurueckgeschrieben\n";
      std::error_code ec;
      fs::remove(sicherung_, ec);
    }
  }
  void beiseite() {
    vorher_ = speicher::lesen(datei_);
    if (!vorher_) return;
    std::cout << fmt::format("          {} beiseite gelegt ({} Bytes)\n", datei_.filename().string(), vorher_->size());
    if (!speicher::schreiben(sicherung_, *vorher_)) throw std::runtime_error("Sicherung von eigene_builds.json nicht schreibbar");
    std::error_code ec;
    fs::remove(datei_, ec);
  }
  // Puts the file back; true when it holds the same bytes as before.
  bool zurueck() {
    std::error_code ec;
    if (!vorher_) {
      fs::remove(datei_, ec);
      return !fs::exists(datei_);
    }
    if (!speicher::schreiben(datei_, *vorher_)) return false;
    const bool gleich = speicher::lesen(datei_) == vorher_;
    if (gleich) fs::remove(sicherung_, ec);
    return gleich;
  }
  std::string beschreibung() const { return vorher_ ? fmt::format("{} Bytes", vorher_->size()) : "war nicht da"; }

 private:
  fs::path datei_, sicherung_;
  std::optional<std::string> vorher_;
};

class Lauf {
 public:
  Lauf(Protokoll& p, BuildsAnsicht& v, ErsatzSteuerung& s, std::vector<std::pair<std::string, std::string>>& m)
      : p_(p), v_(v), s_(s), meldungen_(m) {}

  void kette(std::vector<Schritt> schritte) {
    schritte_ = std::move(schritte);
    start_ = std::chrono::steady_clock::now();
    naechster(0);
  }

  Protokoll& p_;
  BuildsAnsicht& v_;
  ErsatzSteuerung& s_;
  std::vector<std::pair<std::string, std::string>>& meldungen_;

 private:
  void naechster(std::size_t i) {
    if (i >= schritte_.size()) return;
    tk::nach(std::chrono::milliseconds(schritte_[i].pause_ms), [this, i] { versuch(i, 0); });
  }
  void versuch(std::size_t i, int nummer) {
    auto& s = schritte_[i];
    if (s.bereit && nummer < WARTEN_MAX) {
      bool bereit = true;
      try {
        bereit = s.bereit();
      } catch (...) {
      }
      if (!bereit) {
        tk::nach(std::chrono::milliseconds(WARTEN_MS), [this, i, nummer] { versuch(i, nummer + 1); });
        return;
      }
    }
    const auto beginn = std::chrono::steady_clock::now();
    s.tun();
    const auto jetzt = std::chrono::steady_clock::now();
    std::string zeile = fmt::format("          [{:6.0f} ms] {:<22} ({:5.0f} ms",
                                    std::chrono::duration<double, std::milli>(jetzt - start_).count(), s.name,
                                    std::chrono::duration<double, std::milli>(jetzt - beginn).count());
    if (nummer > 0) zeile += fmt::format(" +{} ms", nummer * WARTEN_MS);
    std::cout << zeile << ")\n" << std::flush;
    naechster(i + 1);
  }
  std::vector<Schritt> schritte_;
  std::chrono::steady_clock::time_point start_;
};

std::string text_von(const std::string& widget) { return tk::versuchen({widget, "cget", "-text"}).value_or(""); }

bool foto(const std::string& name) { return app_theme::bildschirmfoto(".", pfade::app_bilder_dir() / name); }

std::size_t zeilenwidgets(const BuildsAnsicht& v) { return v.lexikon->zeilen().size(); }

}  // namespace

int selbstpruefung() {
  Protokoll p;
  std::cout << std::string(72, '=') << "\nview_builds - Selbstpruefung\n" << std::string(72, '=') << "\n";
  pruefung::daten_pruefen(p);

  // ---- preparation
  const fs::path daten = pfade::daten_dir();
  const fs::path konfigdatei = app_config::konfigpfad();
  const auto konfig_vorher = speicher::lesen(konfigdatei);
  const fs::path temp = fs::temp_directory_path() / fmt::format("quarn-builds-{}", std::random_device{}());
  fs::create_directories(temp);
  auto konfig = app_config::Konfiguration::laden(temp / "config.json");
  EigeneSicherung eigene(eigene_builds::pfad(daten));
  eigene.nachholen();
  eigene.beiseite();
  const build_identity::BuildIdentity ident(daten);
  const Json runs = neueste_zuerst(history_archive::alle_durchgaenge());
  const auto gruppen = ident.group_runs(runs);
  const build_identity::BuildGruppe* beste = nullptr;
  for (const auto& g : gruppen)
    if (!beste || g.siege > beste->siege) beste = &g;
  Json siege = Json::array();
  if (beste)
    for (const auto& r : beste->runs)
      if (r.value("ergebnis", "") == "sieg") siege.push_back(r);
  Json einzel = nullptr;
  for (const auto& r : runs)
    if (r.value("ergebnis", "") == "sieg" && std::find(siege.begin(), siege.end(), r) == siege.end()) {
      einzel = r;
      break;
    }
  if (einzel.is_null() && !runs.empty()) einzel = runs[0];
  p.pruefe(siege.size() >= 2, "die Gruppe mit den meisten Siegen hat mindestens zwei",
           beste ? fmt::format("{}: {} Siege", beste->name, siege.size()) : "keine Gruppe");

  int code = 1;
  try {
    if (auto r = tk::starten(); !r) throw std::runtime_error("Tk: " + r.error());
    app_theme::thema_setzen();
    app_theme::fenster_einrichten(".");
    tk::rufen({"wm", "title", ".", "Selbstpruefung – Ansicht Builds"});
    tk::rufen({"wm", "geometry", ".", "1180x760+80+40"});
    pruefung::kachelnamen_pruefen(p);

    ErsatzSteuerung steuerung;
    std::vector<std::pair<std::string, std::string>> meldungen;
    app::Dienste dienste;
    dienste.config = konfig.get();
    dienste.root = ".";
    dienste.videzar_steuerung = &steuerung;
    dienste.melde = [&](const std::string& text, const std::string& art) { meldungen.emplace_back(art, text); };
    dienste.zeige_ansicht = [&](const std::string& name) { meldungen.emplace_back("wechsel", name); };
    const auto beginn = std::chrono::steady_clock::now();
    auto ansicht = std::make_unique<BuildsAnsicht>(".", dienste);
    tk::rufen({"pack", ansicht->rahmen(), "-fill", "both", "-expand", 1});
    const auto bau_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - beginn).count();
    p.pruefe(bau_ms < 1200, "Ansicht in unter 1200 ms gebaut", fmt::format("{:.0f} ms", bau_ms));
    // The main window forwards language changes to its views; so does this host.
    BuildsAnsicht* v = ansicht.get();
    auto sprachhoerer = sprache::beim_wechsel([&v](const std::string&) {
      if (v) v->texte_erneuern();
    });
    ansicht->aktivieren();
    const bool laedt_zuerst = ansicht->zustand == "laedt" && faeden::lebt("builds-laden-1");

    Lauf lauf(p, *ansicht, steuerung, meldungen);
    std::map<std::string, bool> ok;
    std::map<std::string, std::string> detail;
    auto merke = [&](const std::string& name, bool wert, const std::string& d = "") {
      ok[name] = wert;
      detail[name] = d;
    };
    std::size_t max_zeilen = 0;
    auto zeilen_merken = [&] { max_zeilen = std::max(max_zeilen, zeilenwidgets(*v)); };
    auto geladen = [&] { return v->zustand != "laedt" && v->daten; };
    const Ansichtsdaten* vorher = nullptr;
    auto neu_gelesen = [&] { return v->daten && v->daten.get() != vorher; };
    const std::string erster_meta = [&] {
      for (const auto& e : v->eintraege)
        if (e.first != AUTOMATIK) return e.first;
      return std::string();
    }();
    (void)erster_meta;

    std::vector<Schritt> kette{
        {0, "laden", [&] {
           merke("laden", v->zustand == "fertig", v->zustand);
           std::size_t meta = v->daten ? v->daten->builds.size() : 0;
           merke("liste", v->eintraege.size() == 1 + meta + (v->daten ? v->daten->bots.size() : 0),
                 fmt::format("{} Eintraege", v->eintraege.size()));
           foto("builds.png");
         }, geladen},
        {0, "grosses-build", [&] {
           std::string bester;
           std::size_t kern = 0;
           for (const auto& b : v->daten->builds)
             if (json_io::feld(b, "kern").size() > kern) kern = json_io::feld(b, "kern").size(), bester = feldtext(b, "slug");
           v->detail_zeigen(bester);
           // The grids reflow 90 ms after a size change; lay them out now for the photo.
           tk::rufen({"update", "idletasks"});
           v->kern_gitter->ordnen();
           v->flex_gitter->ordnen();
           std::size_t kacheln = 0;
           for (const auto& pl : v->kern_gitter->plaettchen())
             if (pl->slug()) ++kacheln;
           merke("kacheln", kacheln == kern, fmt::format("{} von {}", kacheln, kern));
           merke("nicht_aktiv", !gepackt(v->aktivmarke->pfad()) && !v->knopf_aktiv->gesperrt() &&
                                    v->knopf_aktiv->text() == t("builds.knopf_verwenden"));
           const auto [noetig, sichtbar] = v->detail_masse();
           p.info(fmt::format("Karte braucht {} px, sichtbar {} px", noetig, sichtbar));
           foto("builds-grosses-build.png");
         }},
        {0, "verwenden", [&] {
           const std::string slug = v->angesehen;
           v->aktiv_schalten();
           merke("verwenden", v->konfig->get("builds.automatisch") == Json(false) &&
                                  v->konfig->get("builds.aktives") == Json(slug) && steuerung.rufe.size() == 1 &&
                                  gepackt(v->aktivmarke->pfad()) && v->knopf_aktiv->gesperrt(),
                 fmt::format("{} Aufrufe", steuerung.rufe.size()));
         }},
        {0, "automatik", [&] {
           v->auf_automatik();
           merke("automatik", v->konfig->get("builds.automatisch") == Json(true) && v->konfig->get("builds.aktives").is_null());
           v->detail_zeigen(std::string(AUTOMATIK));
           foto("builds-automatik.png");
         }},
        {0, "gegner", [&] {
           if (!v->daten->bots.empty()) {
             v->detail_zeigen(bot_schluessel(json_io::feld(v->daten->bots.front(), "tag")));
             merke("gegner", v->knopf_aktiv->gesperrt() && v->knopf_aktiv->text() == t("bots.knopf_gesperrt"));
             foto("builds-gegner.png");
           } else {
             p.info("keine Gegner-Spieltage (Spiel nicht installiert): kein Foto builds-gegner.png");
           }
         }},
        {0, "hinweis", [&] {
           v->detail_zeigen(v->daten->builds.front().value("slug", ""));
           const auto& kacheln = v->kern_gitter->plaettchen();
           if (!kacheln.empty() && kacheln.front()->slug()) {
             const std::string slug = *kacheln.front()->slug();
             v->hinweis->zeigen([v, slug] { return v->item_hinweis(slug); }, 500, 400);
             merke("hinweis", text_von(v->hinweis->teile().at("titel")) == v->item(slug)->name);
           }
           foto("builds-gegenstaende.png");
           v->hinweis->verbergen();
         }},
        {0, "kompendium", [&] {
           v->reiter->waehlen("items");
         }},
        {100, "kompendium-foto", [&] {
           zeilen_merken();
           merke("itemfilter", gepackt(v->itemfilter));
           foto("kompendium.png");
         }},
        {0, "alle-bereiche", [&] {
           std::vector<double> dauer;
           for (const auto& [label, schluessel] : v->bereichslabel) {
             const auto b = std::chrono::steady_clock::now();
             v->bereichswahl->waehlen(label);
             tk::abarbeiten();
             dauer.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - b).count());
             zeilen_merken();
           }
           std::sort(dauer.begin(), dauer.end());
           p.info(fmt::format("{} Bereiche, Wechsel im Median {:.0f} ms", dauer.size(), dauer.empty() ? 0.0 : dauer[dauer.size() / 2]));
           for (const auto& [label, schluessel] : v->bereichslabel)
             if (schluessel == ALLE_BEREICHE) v->bereichswahl->waehlen(label);
           merke("alle", !gepackt(v->itemfilter) && v->treffer().size() > 400, std::to_string(v->treffer().size()));
         }},
        {100, "alle-foto", [&] {
           zeilen_merken();
           foto("kompendium-alle-bereiche.png");
           v->suche->text_setzen("qqqzzz");
           v->lexikon_filtern();
         }},
        {100, "kein-treffer", [&] {
           const bool leer = !v->lexikon->leerinhalt().empty();
           bool text = false;
           for (const auto& s : app_theme::texte(v->lexikon->leerinhalt()))
             if (s.text == t("builds.lex_kein_treffer")) text = true;
           merke("kein_treffer", leer && text && gepackt(v->filter_zurueck->pfad()));
           foto("builds-kein-treffer.png");
           v->filter_zuruecksetzen();
           merke("zurueck", !v->filter_aktiv() && v->lexikon->leerinhalt().empty());
           for (const auto& [label, schluessel] : v->bereichslabel)
             if (schluessel == "gegenstand") v->bereichswahl->waehlen(label);
           v->suche->text_setzen("poison");
           v->lexikon_filtern();
         }},
        {0, "suche", [&] {
           for (const auto& [label, schluessel] : v->bereichslabel)
             if (schluessel == "platz") v->bereichswahl->waehlen(label);
           v->suche->text_setzen("poison");
           v->lexikon_filtern();
           const auto treffer = v->treffer();
           merke("poison", std::any_of(treffer.begin(), treffer.end(), [](const Zeile& z) { return z->name == "Gift-Platz"; }));
           v->filter_zuruecksetzen();
           v->reiter->waehlen("builds");
         }},
        {0, "mindestmass", [&] { tk::rufen({"wm", "geometry", ".", "980x640"}); }},
        {150, "mindestmass-foto", [&] {
           v->detail_zeigen(std::string(AUTOMATIK));
           const auto [noetig, sichtbar] = v->detail_masse();
           merke("mindestmass", noetig <= sichtbar || sichtbar <= 1, fmt::format("{} / {}", noetig, sichtbar));
           foto("builds-mindestmass.png");
           tk::rufen({"wm", "geometry", ".", "1180x760"});
           v->datenordner = temp / "leer";
           fs::create_directories(v->datenordner);
           v->aktualisieren();
         }},
        {0, "fehler", [&] {
           const std::string beischrift = text_von(v->kopf->beischrift_label());
           merke("fehler", beischrift.ends_with("Angezeigt wird der zuletzt gelesene Stand.") && v->zustand == "fertig" &&
                               !v->eintraege.empty(),
                 beischrift);
           foto("builds-fehler.png");
           v->datenordner = daten;
           vorher = v->daten.get();
           v->aktualisieren();
         }, [&] { return !v->fehlertext_.empty(); }},
        {0, "eigene-anlegen", [&] {
           if (!einzel.is_null()) eigene_builds::anlegen(eigene_builds::aus_durchgang(einzel, std::nullopt, ident), daten);
           if (siege.size() >= 1) eigene_builds::anlegen(eigene_builds::aus_durchgaengen(siege, std::nullopt, ident, true), daten);
           vorher = v->daten.get();
           v->aktualisieren();
         }, neu_gelesen},
        {0, "eigene", [&] {
           const auto& e = v->daten->eigene;
           merke("eigene", e.size() == 2, std::to_string(e.size()));
           if (!e.empty()) v->detail_zeigen(feldtext(e.front(), "slug"));
           tk::rufen({"update", "idletasks"});
           v->kern_gitter->ordnen();
           v->flex_gitter->ordnen();
           merke("eigen_knoepfe", gepackt(v->knopf_umbenennen->pfad()) && gepackt(v->knopf_loeschen->pfad()));
           foto("builds-eigene.png");
           v->eigen_umbenennen_start();
           v->eigen_name->text_setzen("  ");
           v->eigen_bestaetigen();
           merke("name_leer", !meldungen.empty() && meldungen.back().second == t("eigen.name_leer") && gepackt(v->eigen_aktion));
           v->eigen_name->text_setzen("Selbstpruefung Umbenannt");
           v->eigen_bestaetigen();
         }, neu_gelesen},
        {0, "umbenannt", [&] {
           const auto namen = [&] {
             std::vector<std::string> n;
             for (const auto& b : v->daten->eigene) n.push_back(feldtext(b, "name"));
             return n;
           }();
           merke("umbenannt", std::find(namen.begin(), namen.end(), "Selbstpruefung Umbenannt") != namen.end());
           v->aktiv_schalten();
           v->eigen_loeschen_fragen();
           v->eigen_bestaetigen();
         }, [&] {
           for (const auto& b : v->daten->eigene)
             if (feldtext(b, "name") == "Selbstpruefung Umbenannt") return true;
           return false;
         }},
        {0, "geloescht", [&] {
           merke("aktiv_geloescht", v->konfig->get("builds.automatisch") == Json(true) && !steuerung.rufe.empty() &&
                                        !steuerung.rufe.back().has_value());
           for (const auto& b : v->daten->eigene) {
             v->detail_zeigen(feldtext(b, "slug"));
             v->eigen_loeschen_fragen();
             v->eigen_bestaetigen();
           }
         }, [&] { return v->daten->eigene.size() == 1; }},
        {0, "eigene-leer", [&] {
           bool text = false;
           for (const auto& s : app_theme::texte(v->zustandsinhalt))
             if (s.text == t("eigen.leer_titel")) text = true;
           merke("eigene_leer", v->angesehen == EIGEN_LEER && text);
           foto("builds-eigene-leer.png");
           v->detail_zeigen(std::string(AUTOMATIK));
           foto("builds_de.png");
           sprache::sprache_setzen("en");
         }, [&] { return v->daten->eigene.empty(); }},
        {0, "englisch", [&] {
           merke("englisch", text_von(v->reiter->knoepfe().back().second.label) == "Compendium" &&
                                 text_von(v->kopf->titel_label()) == "Builds");
           foto("builds_en.png");
           v->reiter->waehlen("items");
         }, [&] { return v->daten->sprache == "en" && v->zustand == "fertig"; }},
        {100, "englisch-kompendium", [&] {
           zeilen_merken();
           foto("builds_en_kompendium.png");
           v->reiter->waehlen("builds");
           sprache::sprache_setzen("de");
         }},
        {0, "ende", [&] {
           merke("deutsch", v->daten->sprache == "de");
           const auto abgeschnitten = app_theme::abgeschnittene_texte(v->rahmen());
           std::string d;
           for (const auto& s : abgeschnitten) d += fmt::format("'{}' braucht {} px, hat {}; ", s.text, s.noetig, s.vorhanden);
           merke("abgeschnitten", abgeschnitten.empty(), d);
           v = nullptr;
           ansicht.reset();
           merke("faeden", true);
           tk::rufen({"destroy", "."});
         }, [&] { return v->daten->sprache == "de" && v->zustand == "fertig"; }},
    };
    lauf.kette(std::move(kette));
    tk::hauptschleife();
    sprache::nicht_mehr_beim_wechsel(sprachhoerer);

    p.kopf("Fenster");
    p.pruefe(laedt_zuerst, "erste Aktivierung zeigt das Laden und startet builds-laden-1");
    const std::vector<std::pair<std::string, std::string>> urteile{
        {"laden", "Daten geladen (fertig)"},
        {"liste", "Liste: Automatik, Meta-Builds, Spieltage"},
        {"kacheln", "groesstes Build zeigt alle Kern-Kacheln"},
        {"nicht_aktiv", "angesehenes Build ist nicht aktiv: kein AKTIV, Knopf frei"},
        {"verwenden", "Fuer Bewertung verwenden schreibt beide Einstellungen und ruft build_setzen einmal"},
        {"automatik", "Auf Automatik zuruecksetzen schreibt (true, null)"},
        {"hinweis", "Kachel-Hinweis zeigt den Namen"},
        {"itemfilter", "Kompendium oeffnet auf den Gegenstaenden mit Paket- und Seltenheitswahl"},
        {"alle", "Alle Bereiche: ohne Itemfilter, alle Eintraege"},
        {"kein_treffer", "kein Treffer: Kein Eintrag passt zu diesem Filter. mit Filter zuruecksetzen"},
        {"zurueck", "Filter zuruecksetzen leert Suche und Menues"},
        {"poison", "Suche poison findet Gift-Platz"},
        {"mindestmass", "Mindestmass: Karte ohne Rollen sichtbar"},
        {"fehler", "fehlgeschlagenes Neulesen behaelt die Liste und nennt den alten Stand"},
        {"eigene", "zwei eigene Builds angelegt und gelesen"},
        {"eigen_knoepfe", "eigenes Build zeigt Umbenennen und Loeschen"},
        {"name_leer", "leerer Name: Meldung, Feld bleibt offen"},
        {"umbenannt", "Umbenennen gespeichert"},
        {"aktiv_geloescht", "aktives eigenes Build geloescht: Automatik und build_setzen(nichts)"},
        {"eigene_leer", "letztes eigenes Build geloescht: Noch kein eigenes Build gespeichert."},
        {"englisch", "englische Texte nach dem Sprachwechsel"},
        {"deutsch", "Lauf endet auf Deutsch"},
        {"abgeschnitten", "keine abgeschnittenen Texte"},
    };
    for (const auto& [name, text] : urteile) p.pruefe(ok.count(name) && ok[name], text, detail[name]);
    p.pruefe(max_zeilen > 0 && max_zeilen < 30, "weniger als 30 Zeilen-Widgets im Kompendium", std::to_string(max_zeilen));
    code = 0;
  } catch (const std::exception& e) {
    std::cerr << "Abbruch: " << e.what() << std::endl;
    code = 1;
  }

  p.kopf("Aufraeumen");
  p.pruefe(speicher::lesen(konfigdatei) == konfig_vorher, "Einstellungsdatei unveraendert");
  p.pruefe(eigene.zurueck(), "eigene_builds.json wie vorher", eigene.beschreibung());
  konfig.reset();
  std::error_code ec;
  fs::remove_all(temp, ec);
  std::cout << "\n";
  if (code != 0 || !p.fehler().empty()) {
    std::string liste;
    for (const auto& f : p.fehler()) liste += (liste.empty() ? "" : "; ") + f;
    std::cout << p.fehler().size() << " FEHLER: " << liste << "\n";
    return 1;
  }
  std::cout << "Alle Pruefungen bestanden.\n";
  return 0;
}

}  // namespace qv::view_builds
