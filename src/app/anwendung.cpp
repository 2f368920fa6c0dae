#include "app/anwendung.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <tuple>

#include <fmt/format.h>

#include "app/anwendung_hintergrund.hpp"
#include "app/durchgang_anzeige.hpp"
#include "app/eigene_builds_folge.hpp"
#include "app/konsole.hpp"
#include "app/videzar_steuerung.hpp"
#include "app/videzar_steuerung_echt.hpp"
#include "foundation/ablage.hpp"
#include "foundation/app_theme.hpp"
#include "foundation/faeden.hpp"
#include "foundation/helfer.hpp"
#include "foundation/systemgrund.hpp"
#include "foundation/pfade.hpp"
#include "foundation/spielfakten.hpp"
#include "foundation/start.hpp"
#include "foundation/textvergleich.hpp"
#include "foundation/version.hpp"
#include "game/game_control.hpp"
#include "overlay/sprite_cache.hpp"
#include "platform/bildcodec.hpp"
#include "platform/fenster.hpp"
#include "recognition/zwischenbilder.hpp"
#include "tk/uebergabe.hpp"

namespace qv::app {
namespace {

using app_theme::farbe;
using sprache::t;
using tk::rufen;
namespace sk = app_config::schluessel;

constexpr int LEISTENRAND = 20;
constexpr int SPRITEGROESSE = 28;
constexpr const char* MARKENSCHRIFT = "qv_leistenkopf";

// The millisecond count since a time point, for the console lines.
long long ms_seit(std::chrono::steady_clock::time_point seit) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - seit).count();
}

// The PNG pictures of an icon file (the only kind an .ico of ours holds); the
// largest first. Entries that are no PNG are skipped.
std::vector<cv::Mat> ico_bilder(const std::filesystem::path& datei) {
  std::ifstream ein(datei, std::ios::binary);
  const std::vector<unsigned char> b((std::istreambuf_iterator<char>(ein)), std::istreambuf_iterator<char>());
  auto u16 = [&](std::size_t i) { return static_cast<unsigned>(b[i] | (b[i + 1] << 8)); };
  auto u32 = [&](std::size_t i) { return static_cast<std::uint32_t>(u16(i) | (u16(i + 2) << 16)); };
  if (b.size() < 6 || u16(0) != 0 || u16(2) != 1) throw std::runtime_error("keine Symboldatei");
  std::vector<cv::Mat> bilder;
  const unsigned anzahl = u16(4);
  for (unsigned i = 0; i < anzahl; ++i) {
    const std::size_t eintrag = 6 + 16 * static_cast<std::size_t>(i);
    if (eintrag + 16 > b.size()) break;
    const std::size_t groesse = u32(eintrag + 8), ab = u32(eintrag + 12);
    if (ab > b.size() || groesse > b.size() - ab || groesse < 8) continue;
    std::vector<unsigned char> teil(b.begin() + static_cast<std::ptrdiff_t>(ab),
                                    b.begin() + static_cast<std::ptrdiff_t>(ab + groesse));
    cv::Mat bild = bildcodec::dekodieren(teil, cv::IMREAD_UNCHANGED);
    if (!bild.empty()) bilder.push_back(bild);
  }
  std::ranges::sort(bilder, [](const cv::Mat& a, const cv::Mat& c) { return a.cols > c.cols; });
  if (bilder.empty()) throw std::runtime_error("kein lesbares Bild in der Symboldatei");
  return bilder;
}

}  // namespace

// ---------------------------------------------------------------- sidebar entry

Leisteneintrag::Leisteneintrag(const std::string& eltern, const std::string& text, std::function<void()> befehl)
    : befehl_(std::move(befehl)) {
  pfad_ = app_theme::neuer_pfad(eltern);
  rufen({"frame", pfad_, "-class", "Leisteneintrag", "-height", app_theme::mass("leisteneintrag_hoehe"),
         "-background", farbe("holz_tief"), "-borderwidth", 0, "-highlightthickness", 0, "-takefocus", 1,
         "-cursor", "hand2"});
  rufen({"pack", "propagate", pfad_, 0});
  balken_ = app_theme::neuer_pfad(pfad_);
  rufen({"frame", balken_, "-width", app_theme::mass("leiste_balken"), "-background", farbe("holz_tief"),
         "-borderwidth", 0, "-highlightthickness", 0, "-cursor", "hand2"});
  rufen({"pack", balken_, "-side", "left", "-fill", "y"});
  text_ = app_theme::beschriftung(pfad_, text, "leiste", "tinte_matt", {"-cursor", "hand2"});
  rufen({"pack", text_, "-side", "left", "-fill", "both", "-expand", 1, "-padx",
         tk::Wort::liste({LEISTENRAND - app_theme::mass("leiste_balken"), 8})});
  app_theme::fokusring(pfad_);
  auto ausloesen = [this] {
    if (befehl_) befehl_();
  };
  for (const auto& w : {pfad_, balken_, text_}) {
    tk::widget_binden(w, "<ButtonRelease-1>", ausloesen);
    tk::widget_binden(w, "<Enter>", [this] {
      if (!aktiv_) hintergrund(farbe("holz_karte"));
    });
    tk::widget_binden(w, "<Leave>", [this] {
      if (!aktiv_) hintergrund(farbe("holz_tief"));
    });
  }
  tk::widget_binden(pfad_, "<Return>", ausloesen);
  tk::widget_binden(pfad_, "<space>", ausloesen);
}

void Leisteneintrag::hintergrund(const std::string& f) {
  rufen({pfad_, "configure", "-background", f});
  rufen({text_, "configure", "-background", f});
}

void Leisteneintrag::setzen(bool aktiv) {
  // Every switch sets all entries; only the two that change are drawn anew.
  if (aktiv == aktiv_) return;
  aktiv_ = aktiv;
  hintergrund(farbe(aktiv ? "holz_erhoben" : "holz_tief"));
  rufen({balken_, "configure", "-background", farbe(aktiv ? "kerze" : "holz_tief")});
  rufen({text_, "configure", "-foreground", farbe(aktiv ? "tinte" : "tinte_matt")});
}

void Leisteneintrag::beschriften(const std::string& text) { rufen({text_, "configure", "-text", text}); }

// ---------------------------------------------------------------- message line

Meldungszeile::Meldungszeile(const std::string& eltern, int breite) {
  pfad_ = app_theme::neuer_pfad(eltern);
  rufen({"frame", pfad_, "-class", "Meldungszeile", "-background", farbe("holz_tief"), "-borderwidth", 0,
         "-highlightthickness", 0});
  punkt_ = app_theme::beschriftung(pfad_, "\u25CF", "erklaertext", "tinte_matt");
  tk::schrift_anlegen("qv_meldungspunkt", app_theme::schrift("erklaertext").familie, 12, false);
  rufen({punkt_, "configure", "-font", "qv_meldungspunkt", "-anchor", "nw"});
  zeilenbreite_ = std::max(60, breite - 22);
  text_ = app_theme::beschriftung(pfad_, "", "erklaertext", "tinte_matt",
                                  {"-justify", "left", "-anchor", "nw", "-wraplength", zeilenbreite_});
  rufen({"grid", punkt_, "-row", 0, "-column", 0, "-sticky", "nw"});
  rufen({"grid", text_, "-row", 0, "-column", 1, "-sticky", "nw"});
  rufen({"grid", "columnconfigure", pfad_, 0, "-minsize", 14});
  rufen({"grid", "columnconfigure", pfad_, 1, "-weight", 1});
}

void Meldungszeile::setzen(const std::string& text, const std::string& ton) {
  rufen({text_, "configure", "-text", umbrochen(text)});
  gegeben_ = text;
  ton_ = ton;
  rufen({punkt_, "configure", "-foreground", farbe(app_theme::Statuspunkt::tonfarbe(ton))});
}

namespace {

// The separators a word wider than the line breaks after, each level only inside a piece the
// level before left too wide: the folders of a path first, then the parts of a name.
constexpr std::array<std::string_view, 2> TRENNER{"/\\", "-_."};

// The pieces of `wort` that each fit `zeile` (the separator stays at its piece's end); a piece
// without a separator left to break at goes by its characters.
void teilen(const std::string& wort, std::size_t stufe, int zeile, const std::function<int(const std::string&)>& breite,
            std::vector<std::string>& aus) {
  if (breite(wort) <= zeile) {
    aus.push_back(wort);
    return;
  }
  if (stufe < TRENNER.size()) {
    for (std::size_t von = 0; von < wort.size();) {
      std::size_t bis = wort.find_first_of(TRENNER[stufe], von);
      bis = bis == std::string::npos ? wort.size() : bis + 1;
      teilen(wort.substr(von, bis - von), stufe + 1, zeile, breite, aus);
      von = bis;
    }
    return;
  }
  std::string rest = wort;
  while (breite(rest) > zeile) {
    std::size_t k = 0, passt = 0;
    while (k < rest.size()) {
      std::size_t n = k + 1;
      while (n < rest.size() && (static_cast<unsigned char>(rest[n]) & 0xC0) == 0x80) ++n;
      if (passt > 0 && breite(rest.substr(0, n)) > zeile) break;
      passt = k = n;
    }
    aus.push_back(rest.substr(0, passt));
    rest.erase(0, passt);
  }
  aus.push_back(std::move(rest));
}

}  // namespace

std::string Meldungszeile::umbrochen(const std::string& text) const {
  const std::string schrift = rufen({text_, "cget", "-font"});
  const std::function<int(const std::string&)> breite = [&](const std::string& s) {
    return tk::wert_oder({"font", "measure", schrift, s}, 0);
  };
  std::string aus;
  for (std::size_t i = 0; i <= text.size();) {
    const std::size_t ende = std::min(text.find_first_of(" \n", i), text.size());
    const std::string wort = text.substr(i, ende - i);
    if (breite(wort) <= zeilenbreite_) {
      aus += wort;
    } else {
      std::vector<std::string> stuecke;
      teilen(wort, 0, zeilenbreite_, breite, stuecke);
      std::string zeile;
      for (auto& stueck : stuecke) {
        if (!zeile.empty() && breite(zeile + stueck) > zeilenbreite_) {
          aus += zeile + "\n";
          zeile.clear();
        }
        zeile += stueck;
      }
      aus += zeile;
    }
    if (ende < text.size()) aus += text[ende];
    i = ende + 1;
  }
  return aus;
}

// ---------------------------------------------------------------- main window

Anwendung::Anwendung(Optionen o)
    : config(app_config::konfiguration()), version(std::string(version::VERSION)), autostart(o.autostart) {
  fabriken_ = o.fabriken ? std::move(*o.fabriken) : eingetragene_fabriken();
  meldung_standzeit_ = o.meldung_standzeit;
  sprache::aus_konfiguration();
  if (auto gestartet = tk::starten(); !gestartet) throw start::ohne_fenster(gestartet.error());
  tk::wurzelklasse_setzen(std::string(FENSTERKLASSE));
  app_theme::thema_setzen();
  app_theme::fenster_einrichten(root);
  rufen({"wm", "title", root, std::string(FENSTERTITEL)});
  symbol_setzen();
  rufen({"wm", "geometry", root, config.geometrie_lesen(bildschirm())});
  befehle_.emplace_back([this] { beenden(); });
  rufen({"wm", "protocol", root, "WM_DELETE_WINDOW", befehle_.back().name()});
  tk::nach(std::chrono::milliseconds(0), [this, lebt = std::weak_ptr<int>(lebendig_)] {
    if (!lebt.expired()) ui_bereit_ = true;
  });
  tk::rueckruf_fehler_melden([this](const std::string& text) { fehler_in_rueckrufen_.push_back(text); });

  spiel_ = std::make_shared<game_control::Spielsteuerung>(
      spielfakten::STEAM_APPID, o.spiel_exe.value_or(std::string(game_control::EXE_NAME)), &config);
  kuerzel_ = std::make_unique<Tastenkuerzel>();
  hintergrund_ = std::make_shared<Hintergrund>();
  hintergrund_->anwendung = this;
  hintergrund_->config = &config;
  hintergrund_->spiel = spiel_;
  dienste_.spiel = spiel_.get();
  dienste_.videzar_steuerung = o.videzar_steuerung;
  try {
    dienste_.sprites = std::make_shared<sprite_cache::SpriteCache>(pfade::daten_dir(), SPRITEGROESSE, farbe("holz_karte"));
  } catch (const std::exception& e) {
    log(std::string("Bildspeicher nicht verfügbar: ") + e.what());
  }
  rahmen_bauen();
  durchgang_einrichten();
  dienste_.config = &config;
  dienste_.version = version;
  dienste_.root = root;
  dienste_.inhalt = inhalt_;
  dienste_.melde = [this](const std::string& text, const std::string& art) { melde(text, art); };
  dienste_.zeige_ansicht = [this](const std::string& name) { zeige_ansicht(name); };
  dienste_.sprache_gewechselt = [this](const std::string& code) { sprache_gewechselt(code); };
  dienste_.beenden = [this] { beenden(); };
  dienste_.durchgang_zeigen = [this](const history_archive::Archivlauf& run) { durchgang_zeigen(run); };
  dienste_.fusszeile_auffrischen = [this] { fusszeile_auffrischen(); };
  // The real overlay control unless a substitute was handed in.
  if (!dienste_.videzar_steuerung) {
    videzar_steuerung_ = videzar_steuerung_bauen(*this);
    dienste_.videzar_steuerung = videzar_steuerung_.get();
  }
  auto* steuerung = dienste_.videzar_steuerung;
  videzar_an = [steuerung] { return steuerung->ist_an(); };
  videzar_entsperrt = [steuerung] { return steuerung->ist_entsperrt(); };
  spielfenster_bekannt = [steuerung] { return steuerung->spielfenster_bekannt(); };
  spiel_pid = [spiel = spiel_]() -> std::optional<long> {
    try {
      const auto zustand = spiel->zustand(false);
      if (zustand.laeuft) return zustand.pid.value_or(0);
    } catch (...) {
    }
    return std::nullopt;
  };

  if (o.minimiert || config.lesen(sk::ANWENDUNG_MINIMIERT_STARTEN)) rufen({"wm", "iconify", root});
  sprachrueckruf_ = sprache::beim_wechsel([this](const std::string& code) {
    if (tk::auf_ui_thread())
      sprache_gewechselt(code);
    else
      spaeter([this, code] { sprache_gewechselt(code); });
  });
  // Whoever stored own builds anew (a view, the upkeep), every place that shows them follows.
  eigene_folge_ = std::make_unique<EigeneBuildsFolge>(pfade::daten_dir(), [this] {
    std::vector<Ansicht*> gebaut;
    for (const auto& [_, a] : ansichten_) gebaut.push_back(a.get());
    eigene_builds_weitergeben(dienste_.videzar_steuerung, gebaut);
  });
  std::string erste = config.lesen(sk::ANWENDUNG_LETZTE_ANSICHT);
  if (!ansichtszeile(erste)) erste = "uebersicht";
  zeige_ansicht(erste);
  tk::nach(NACHSTART, [this, lebt = std::weak_ptr<int>(lebendig_)] {
    if (!lebt.expired()) nachstart();
  });
  // The window follows every change of the settings it uses, whoever made it (a view, a
  // reset, a write taken back): a changed hotkey is grabbed anew, once for a burst of
  // changes; the overlay and the footer follow videzar.aktiv.
  einstellungs_hoerer_weg_ = config.beim_aendern([h = std::weak_ptr<Hintergrund>(hintergrund_)](
                                                     const std::string& pfad, const json_io::Json&, const json_io::Json&) {
    auto stark = h.lock();
    if (!stark) return;
    if (pfad.empty() || pfad == sk::VIDEZAR_AKTIV.pfad) stark->auf_ui([](Anwendung& a) { a.videzar_wie_gespeichert(); });
    const bool kuerzel = std::ranges::any_of(KUERZEL, [&pfad](const Kuerzelzeile& z) { return z.einstellung.pfad == pfad; });
    if (!pfad.empty() && !kuerzel) return;
    stark->auf_ui([](Anwendung& a) {
      if (a.kuerzel_neu_geplant_) return;
      a.kuerzel_neu_geplant_ = true;
      tk::nach(std::chrono::milliseconds(0), [&a, lebt = std::weak_ptr<int>(a.lebendig_)] {
        if (!lebt.expired()) a.kuerzel_neu_anmelden();
      });
    });
  });
}

Anwendung::~Anwendung() {
  hintergrund_->anwendung = nullptr;
  eigene_folge_.reset();
  if (einstellungs_hoerer_weg_) einstellungs_hoerer_weg_();
  if (!beendet_) threads_anhalten();
  if (sprachrueckruf_) sprache::nicht_mehr_beim_wechsel(sprachrueckruf_);
  tk::rueckruf_fehler_melden({});
  if (meldung_job_ && tk::aktiv() && tk::auf_ui_thread()) tk::abbrechen(*meldung_job_);
}

void Anwendung::symbol_setzen() {
  std::optional<std::filesystem::path> datei;
  for (const auto& ordner : {pfade::res_dir(), pfade::res_dir() / "bauen"}) {
    std::error_code fehler;
    if (std::filesystem::is_regular_file(ordner / "quarn.ico", fehler)) {
      datei = ordner / "quarn.ico";
      break;
    }
  }
  if (!datei) {
    log("Fenstersymbol nicht gefunden (quarn.ico)");
    return;
  }
  try {
    tk::Worte befehl{"wm", "iconphoto", root, "-default"};
    for (const auto& bild : ico_bilder(*datei)) {
      auto foto = tk::foto(bild);
      if (!foto) throw std::runtime_error(foto.error());
      befehl.emplace_back(*foto);
    }
    rufen(befehl);
  } catch (const std::exception& e) {
    log(fmt::format("Fenstersymbol {} abgelehnt: {}", datei->string(), e.what()));
  }
}

void Anwendung::rahmen_bauen() {
  const std::string tief = farbe("holz_tief");
  const int leistenbreite = app_theme::mass("leiste_breite");
  leiste_ = ".leiste";
  rufen({"frame", leiste_, "-width", leistenbreite, "-background", tief, "-borderwidth", 0, "-highlightthickness",
         0});
  rufen({"pack", "propagate", leiste_, 0});
  rufen({"pack", leiste_, "-side", "left", "-fill", "y"});
  rufen({"frame", ".leistenlinie", "-width", 1, "-background", farbe("linie"), "-borderwidth", 0,
         "-highlightthickness", 0});
  rufen({"pack", ".leistenlinie", "-side", "left", "-fill", "y"});
  inhalt_ = ".inhalt";
  rufen({"frame", inhalt_, "-background", tief, "-borderwidth", 0, "-highlightthickness", 0});
  rufen({"pack", inhalt_, "-side", "left", "-fill", "both", "-expand", 1});

  // Head: the brand and the subtitle.
  const std::string kopf = app_theme::neuer_pfad(leiste_);
  rufen({"frame", kopf, "-background", tief, "-borderwidth", 0, "-highlightthickness", 0});
  rufen({"pack", kopf, "-side", "top", "-fill", "x", "-padx", LEISTENRAND, "-pady",
         tk::Wort::liste({24, LEISTENRAND})});
  // Not "qv_marke": that is the theme's role font of the same name, which views re-create at 11 px.
  tk::schrift_anlegen(MARKENSCHRIFT, app_theme::schrift("text").familie, 20, true);
  const std::string marke = app_theme::beschriftung(kopf, "QUARN", "text", "kerze", {"-font", MARKENSCHRIFT});
  rufen({"pack", marke, "-side", "top", "-anchor", "w"});
  untertitel_ = app_theme::beschriftung(kopf, t("anwendung.untertitel"), "beischrift", "tinte_matt");
  rufen({"pack", untertitel_, "-side", "top", "-anchor", "w"});

  for (const auto& z : ANSICHTEN) {
    const std::string schluessel(z.schluessel);
    auto [it, neu] = eintraege_.try_emplace(schluessel, leiste_, t(z.beschriftung),
                                            [this, schluessel] { zeige_ansicht(schluessel); });
    rufen({"pack", it->second.pfad(), "-side", "top", "-fill", "x", "-pady", 1});
  }

  // Footer, docked at the bottom, with its line above it.
  const std::string fuss = app_theme::neuer_pfad(leiste_);
  rufen({"frame", fuss, "-background", tief, "-borderwidth", 0, "-highlightthickness", 0});
  rufen({"pack", fuss, "-side", "bottom", "-fill", "x", "-padx", LEISTENRAND, "-pady", LEISTENRAND});
  const std::string linie = app_theme::neuer_pfad(leiste_);
  rufen({"frame", linie, "-height", 1, "-background", farbe("linie"), "-borderwidth", 0, "-highlightthickness", 0});
  rufen({"pack", linie, "-side", "bottom", "-fill", "x", "-padx", LEISTENRAND});

  meldung_ = std::make_unique<Meldungszeile>(fuss, leistenbreite - 2 * LEISTENRAND);
  rufen({"pack", meldung_->pfad(), "-side", "top", "-fill", "x", "-pady", tk::Wort::liste({0, 8})});
  // The dots' texts wrap like the message line's: an English state may not fit one line.
  const int umbruch = std::max(60, leistenbreite - 2 * LEISTENRAND - 22);
  punkt_spiel_.emplace(fuss, t("anwendung.spiel_gesucht"), "aus");
  punkt_videzar_.emplace(fuss, t("anwendung.videzar_aus"), "aus");
  for (const auto* punkt : {&*punkt_spiel_, &*punkt_videzar_}) {
    rufen({punkt->text_label(), "configure", "-wraplength", umbruch, "-justify", "left"});
    rufen({"grid", "configure", punkt->punkt(), "-sticky", "nw"});
    rufen({"pack", punkt->pfad(), "-side", "top", "-fill", "x"});
  }
  fassung_ = app_theme::beschriftung(fuss, t("anwendung.version", {{"nummer", version}}), "erklaertext", "tinte_tot");
  rufen({"pack", fassung_, "-side", "top", "-anchor", "w", "-pady", tk::Wort::liste({4, 0})});

  melde(t("anwendung.bereit"), "info");
}

void Anwendung::laufen() { tk::hauptschleife(); }

namespace {

// One step of the shutdown: a failure is printed and the next step taken.
void schritt(const char* was, const std::function<void()>& fn) {
  try {
    fn();
  } catch (...) {
    std::cerr << was << ": " << tk::ausnahme_text(std::current_exception()) << std::endl;
  }
}

}  // namespace

void Anwendung::beenden() {
  if (beendet_) return;
  beendet_ = true;
  ablage::beim_melden({});
  tk::uebergabe_schliessen();
  if (spielpunkt_job_) tk::abbrechen(*std::exchange(spielpunkt_job_, std::nullopt));
  const auto start = std::chrono::steady_clock::now();
  try {
    std::string geo = rufen({"wm", "geometry", root});
    // A window partly off the left or top edge reads "+-12": the sign that counts is the minus.
    for (auto pos = geo.find("+-"); pos != std::string::npos; pos = geo.find("+-")) geo.erase(pos, 1);
    app_config::Fensterlage lage;
    if (std::sscanf(geo.c_str(), "%dx%d%d%d", &lage.breite, &lage.hoehe, &lage.links, &lage.oben) == 4) {
      // Tk knows the position only from a move it made or was told of: a window the
      // window manager placed and nobody moved reads +0+0. Where its frame really
      // sits is what `wm geometry` asks for at the next start.
      if (const auto fenster = eigenes_fenster()) {
        if (const auto rahmen = platform::aussen_rechteck(*fenster)) lage.links = rahmen->x, lage.oben = rahmen->y;
      }
      config.geometrie_merken(lage, bildschirm());
    }
    if (aktuelle_) config.schreiben(sk::ANWENDUNG_LETZTE_ANSICHT, *aktuelle_);
  } catch (...) {
    std::cerr << "Fensterlage nicht gespeichert: " << tk::ausnahme_text(std::current_exception()) << std::endl;
  }
  // The window leaves the screen now, its place stored: the threads it still waits for
  // below are no reason to keep the user looking at it.
  if (tk::versuchen({"wm", "withdraw", root})) (void)tk::versuchen({"update", "idletasks"});
  if (aktuelle_) {
    try {
      ansichten_.at(*aktuelle_)->deaktivieren();
    } catch (...) {
    }
  }
  schritt("Sprachhörer", [this] {
    sprache::nicht_mehr_beim_wechsel(sprachrueckruf_);
    sprachrueckruf_.reset();
    eigene_folge_.reset();
  });
  threads_anhalten();
  // Each view ends its own threads when it goes; they read the archive, the settings and
  // the game control, so the views go now, before the steps that close those.
  schritt("Ansichten", [this] {
    aktuelle_.reset();
    ansichten_.clear();
  });
  schritt("Videzar", [this] {
    if (dienste_.videzar_steuerung) dienste_.videzar_steuerung->beenden();
  });
  schritt("Zwischenbilder", [] { zwischenbilder::leeren(); });
  schritt("Einstellungen", [this] { config.schliessen(); });
  schritt("Einzelinstanz", [] { game_control::einzelinstanz_freigeben(); });
  log(fmt::format("Beendet in {} ms", ms_seit(start)));
  if (meldung_job_) {
    tk::abbrechen(*meldung_job_);
    meldung_job_.reset();
  }
  (void)tk::versuchen({"destroy", root});
}

// The main window's own threads told to stop, each wait bounded.
// Each is joined: they read the program's static state (paths, settings, the
// archive), which goes with the process. One that does not end in its bound is
// named, and the entry ends the process without running the static destructors.
void Anwendung::threads_anhalten() {
  for (auto* faden : {&start_faden_, &nachlese_, &einsende_faden_}) faden->anhalten();
  schritt("Tastenkürzel", [this] { kuerzel_->stoppen(); });
  schritt("Spielbeobachtung", [this] { spiel_->beobachtung_stoppen(1.0); });
  schritt("Spielstand-Wächter", [this] {
    if (auto watch = hintergrund_->beobachter_nehmen()) watch->stoppen(1.0);
  });
  for (auto* faden : {&start_faden_, &nachlese_, &einsende_faden_})
    if (!faden->beitreten(FADEN_WARTEN)) std::cerr << faden->name() << " endete nicht rechtzeitig" << std::endl;
}

void Anwendung::melde(std::function<std::string()> text, const std::string& art) {
  melde(text(), art);
  meldung_text_ = std::move(text);
}

void Anwendung::melde(const std::string& text, const std::string& art) {
  meldung_art_ = art.empty() ? "info" : art;
  meldung_text_ = nullptr;
  zeile_setzen(text, meldung_art_);
  if (meldung_job_) tk::abbrechen(*meldung_job_);
  meldung_job_ = tk::nach(meldung_standzeit_, [this, lebt = std::weak_ptr<int>(lebendig_)] {
    if (lebt.expired()) return;
    meldung_job_.reset();
    meldung_schliessen();
  });
}

void Anwendung::meldung_schliessen() {
  if (meldung_job_) tk::abbrechen(*meldung_job_);
  meldung_job_.reset();
  meldung_text_ = nullptr;
  meldung_art_ = "info";
  try {
    zeile_setzen(t("anwendung.bereit"), "info");
  } catch (...) {
  }
}

namespace {

bool ist_bereit_text(const std::string& text) {
  const std::string gezeigt = textvergleich::getrimmt(text);
  for (const auto& [code, bereit] : sprache::texte("anwendung.bereit"))
    if (gezeigt == bereit) return true;
  return false;
}

std::string ablagen_text(const std::vector<ablage::Vorfall>& vermerke);

}  // namespace

// The open failed writes stand first, in the error tone, in place of the ready text.
void Anwendung::zeile_setzen(const std::string& text, const std::string& ton) {
  meldung_gegeben_ = text;
  if (schreibfehler_.empty()) {
    meldung_->setzen(text, ton);
    return;
  }
  const std::string fehler = ablagen_text(schreibfehler_);
  meldung_->setzen(ist_bereit_text(text) ? fehler : fehler + "\n" + text, "fehler");
}

namespace {

bool schreibfehler(const ablage::Vorfall& v) {
  return v.art == ablage::Art::NICHT_GESCHRIEBEN || v.art == ablage::Art::ZURUECKGENOMMEN;
}

// What the user can do about a folder the program could not write into: its rights, or its disk's room.
std::string abhilfe(const ablage::Vorfall& v) {
  const sprache::Werte werte{{"ordner", v.ordner()}};
  switch (v.fehlernummer) {
    case EACCES:
    case EPERM:
    case EROFS: return t("anwendung.m.abhilfe_rechte", werte);
    case ENOSPC:
    case EDQUOT: return t("anwendung.m.abhilfe_platz", werte);
    default: return t("anwendung.m.abhilfe_ordner", werte);
  }
}

// The footer's sentence on the stores set aside, reset, read with numbers missing or not
// written. Files that failed for the same reason in the same folder share one sentence: a
// full disk stops every store at once. What to do about a folder comes last, once, however
// many files and the single-instance lock it failed.
std::string ablagen_text(const std::vector<ablage::Vorfall>& vermerke) {
  std::vector<std::string> saetze, abhilfen;
  // Per reason and folder the files not written, and where their sentence stands (the first one's place).
  struct Gruppe {
    int nummer;
    std::string ordner;
    std::vector<std::string> dateien;
    std::size_t stelle;
  };
  std::vector<Gruppe> nicht_geschrieben;
  for (const auto& v : vermerke) {
    const sprache::Werte werte{{"datei", v.datei}, {"kopie", v.kopie}, {"grund", systemgrund::text(v.fehlernummer)}};
    switch (v.art) {
      case ablage::Art::BEISEITEGELEGT: saetze.push_back(t("anwendung.m.speicher_beiseitegelegt", werte)); break;
      case ablage::Art::ZURUECKGESETZT:
        saetze.push_back(v.kopie.empty() ? t("anwendung.m.speicher_zurueckgesetzt_ohne_kopie", werte)
                                         : t("anwendung.m.speicher_zurueckgesetzt", werte));
        break;
      case ablage::Art::ZAHLEN_FEHLEND: saetze.push_back(t("anwendung.m.speicher_zahlen", werte)); break;
      case ablage::Art::FELDER_ERSETZT: saetze.push_back(t("anwendung.m.speicher_felder", werte)); break;
      case ablage::Art::ZURUECKGENOMMEN: saetze.push_back(t("anwendung.m.aenderung_zurueck", werte)); break;
      case ablage::Art::NICHT_GESCHRIEBEN: {
        auto gruppe = std::ranges::find_if(nicht_geschrieben, [&v](const Gruppe& g) {
          return g.nummer == v.fehlernummer && g.ordner == v.ordner();
        });
        if (gruppe == nicht_geschrieben.end()) {
          gruppe = nicht_geschrieben.insert(gruppe, {v.fehlernummer, v.ordner(), {}, saetze.size()});
          saetze.emplace_back();
        }
        if (std::ranges::find(gruppe->dateien, v.datei) == gruppe->dateien.end()) gruppe->dateien.push_back(v.datei);
        break;
      }
      case ablage::Art::REPARIERT: saetze.push_back(t("anwendung.m.speicher_repariert", werte)); break;
      case ablage::Art::TEILE_AUSGELASSEN: saetze.push_back(t("anwendung.m.speicher_teile", werte)); break;
      case ablage::Art::UNBENUTZT: saetze.push_back(t("anwendung.m.datei_unbenutzt", werte)); break;
      case ablage::Art::OHNE_EINZELINSTANZ: saetze.push_back(t("anwendung.m.ohne_einzelinstanz", werte)); break;
    }
    const bool ordnerfehler = schreibfehler(v) || v.art == ablage::Art::OHNE_EINZELINSTANZ;
    if (ordnerfehler && !v.ordner().empty() && std::ranges::find(abhilfen, abhilfe(v)) == abhilfen.end())
      abhilfen.push_back(abhilfe(v));
  }
  for (const auto& g : nicht_geschrieben)
    saetze[g.stelle] = t("anwendung.m.nicht_gespeichert", {{"grund", systemgrund::text(g.nummer)},
                                                           {"dateien", fmt::format("{}", fmt::join(g.dateien, ", "))}});
  saetze.insert(saetze.end(), abhilfen.begin(), abhilfen.end());
  return fmt::format("{}", fmt::join(saetze, " "));
}

}  // namespace

void Anwendung::ablagen_melden() {
  const auto vermerke = ablage::abholen();
  auto offen = ablage::offene_schreibfehler();
  const bool anders = offen != schreibfehler_;
  schreibfehler_ = std::move(offen);
  // A failed write stands in the line until it is mended; the other events are told once.
  std::vector<ablage::Vorfall> einmal;
  for (const auto& v : vermerke)
    if (!schreibfehler(v) || v.pfad.empty()) einmal.push_back(v);
  const bool zurueckgenommen =
      std::ranges::any_of(vermerke, [](const auto& v) { return v.art == ablage::Art::ZURUECKGENOMMEN; });
  if (!einmal.empty()) melde([einmal] { return ablagen_text(einmal); }, std::ranges::any_of(einmal, schreibfehler) ? "fehler" : "warn");
  // The message before a change was taken back may announce that change ("Videzar
  // ausgeschaltet."): it no longer holds, and the line says the failure alone.
  else if (zurueckgenommen) meldung_schliessen();
  else if (anders) zeile_setzen(meldung_text_ ? meldung_text_() : meldung_gegeben_, meldung_art_);
  if (zurueckgenommen) videzar_wie_gespeichert();
}

// videzar.aktiv changed (a switch, a reset, a switch taken back): the overlay itself
// follows by the rule of the start, so that no switch shows what it is not, and the
// footer says what is stored.
void Anwendung::videzar_wie_gespeichert() {
  auto* steuerung = dienste_.videzar_steuerung;
  if (steuerung) {
    const bool soll = config.lesen(sk::VIDEZAR_AKTIV);
    try {
      if (!soll && steuerung->ist_an()) steuerung->ausschalten();
      else if (soll && !steuerung->ist_an() && spiel_->laeuft()) videzar_still_an();
    } catch (...) {
      std::cerr << "Videzar nicht angeglichen: " << tk::ausnahme_text(std::current_exception()) << std::endl;
    }
  }
  fusszeile_auffrischen();
}


bool Anwendung::spaeter(std::function<void()> fn) {
  if (beendet_) return false;
  return tk::uebergeben(std::move(fn));
}

Ansicht* Anwendung::ansicht(const std::string& name) const {
  const auto it = ansichten_.find(name);
  return it == ansichten_.end() ? nullptr : it->second.get();
}

bool Anwendung::ansicht_bereit() const {
  const Ansicht* gezeigt = aktuelle_ ? ansicht(*aktuelle_) : nullptr;
  return !gezeigt || gezeigt->bereit();
}

std::string Anwendung::titel() const { return rufen({"wm", "title", root}); }

void Anwendung::zeige_ansicht(const std::string& name) {
  if (beendet_) return;  // the views went with the shutdown
  const auto* zeile = ansichtszeile(name);
  if (!zeile) {
    melde(t("anwendung.m.unbekannte_ansicht", {{"name", name}}), "warn");
    return;
  }
  if (aktuelle_ == name) return;
  flyout_schliessen();
  if (aktuelle_) {
    Ansicht* bisher = ansicht(*aktuelle_);
    try {
      bisher->deaktivieren();
    } catch (...) {
      std::cerr << "Ansicht " << *aktuelle_ << " deaktivieren: " << tk::ausnahme_text(std::current_exception())
                << std::endl;
    }
    (void)tk::versuchen({"pack", "forget", bisher->rahmen()});
  }
  Ansicht* neu = ansicht_holen(name);
  const int rand = zeile->rand ? app_theme::abstand("fensterrand") : 0;
  rufen({"pack", neu->rahmen(), "-in", inhalt_, "-fill", "both", "-expand", 1, "-padx", rand, "-pady", rand});
  try {
    neu->aktivieren();
  } catch (...) {
    std::cerr << "Ansicht " << name << " aktivieren: " << tk::ausnahme_text(std::current_exception()) << std::endl;
  }
  aktuelle_ = name;
  for (auto& [schluessel, eintrag] : eintraege_) eintrag.setzen(schluessel == name);
  rufen({"wm", "title", root, fmt::format("{} \u2013 {}", FENSTERTITEL, beschriftung(name))});
  config.schreiben(sk::ANWENDUNG_LETZTE_ANSICHT, name);
}

Ansicht* Anwendung::ansicht_holen(const std::string& name) {
  if (Ansicht* da = ansicht(name)) return da;
  const auto start = std::chrono::steady_clock::now();
  std::unique_ptr<Ansicht> gebaut;
  const auto fabrik = fabriken_.find(name);
  try {
    gebaut = fabrik != fabriken_.end() && fabrik->second ? fabrik->second(inhalt_, dienste_)
                                                         : platzhalter(inhalt_, name);
    if (!gebaut) throw std::runtime_error("die Fabrik lieferte keine Ansicht");
  } catch (...) {
    // The console names the exception's type for the developer; the card says what went wrong in the user's words.
    std::cerr << "Ansicht " << name << " ließ sich nicht bauen: " << tk::ausnahme_text(std::current_exception())
              << std::endl;
    gebaut = fehleransicht(inhalt_, name, helfer::ausnahme_meldung(std::current_exception()));
  }
  log(fmt::format("Ansicht {} gebaut in {} ms", name, ms_seit(start)));
  return (ansichten_[name] = std::move(gebaut)).get();
}

void Anwendung::sprache_gewechselt(const std::string&) {
  try {
    rufen({untertitel_, "configure", "-text", t("anwendung.untertitel")});
    rufen({fassung_, "configure", "-text", t("anwendung.version", {{"nummer", version}})});
    for (auto& [schluessel, eintrag] : eintraege_) eintrag.beschriften(beschriftung(schluessel));
    if (aktuelle_) rufen({"wm", "title", root, fmt::format("{} \u2013 {}", FENSTERTITEL, beschriftung(*aktuelle_))});
    fusszeile_auffrischen();
    spielpunkt_neu_texten();
    if (meldung_text_) zeile_setzen(meldung_text_(), meldung_art_);
    else if (ist_bereit_text(meldung_gegeben_)) zeile_setzen(t("anwendung.bereit"), "info");
    else zeile_setzen(meldung_gegeben_, meldung_art_);
    for (auto& [schluessel, ansicht] : ansichten_) ansicht->texte_erneuern();
    durchgang_neu_texten();
  } catch (...) {
    std::cerr << "Sprachwechsel im Hauptfenster: " << tk::ausnahme_text(std::current_exception()) << std::endl;
  }
}

std::optional<std::uint64_t> Anwendung::eigenes_fenster() const {
  // Tk moves and maps its windows when idle; our own X connection must see that done.
  if (!tk::versuchen({"update", "idletasks"})) return std::nullopt;
  const auto id = tk::versuchen({"winfo", "id", root});
  if (!id) return std::nullopt;
  try {
    return platform::anwendungsfenster_von(std::stoull(*id, nullptr, 0));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

app_config::Bildschirm Anwendung::bildschirm() const {
  return {tk::rufen_als<int>({"winfo", "screenwidth", root}), tk::rufen_als<int>({"winfo", "screenheight", root})};
}

void Anwendung::spielpunkt_neu_texten() {
  const bool fenster = spielfenster_bekannt && spielfenster_bekannt();
  const std::optional<long> pid = spiel_pid ? spiel_pid() : std::nullopt;
  if (fenster && pid)
    punkt_spiel_->setzen(t("anwendung.spiel_erkannt", {{"pid", *pid}}), "gut");
  else if (fenster)
    punkt_spiel_->setzen(t("anwendung.spiel_gesucht"), "aus");
  else
    punkt_spiel_->setzen(t("anwendung.spiel_laeuft_nicht"), "aus");
}

void Anwendung::fusszeile_auffrischen() {
  const bool an = videzar_an && videzar_an();
  if (an && videzar_entsperrt && videzar_entsperrt())
    punkt_videzar_->setzen(t("anwendung.videzar_entsperrt"), "warn");
  else if (an)
    punkt_videzar_->setzen(t("anwendung.videzar_an"), "gut");
  else if (config.lesen(sk::VIDEZAR_AKTIV))
    punkt_videzar_->setzen(t("anwendung.videzar_wartet"), "warn");
  else
    punkt_videzar_->setzen(t("anwendung.videzar_aus"), "aus");
}

std::string Anwendung::fremdtext(const std::string& text) const {
  if (text.empty()) return {};
  if (sprache::aktuelle_sprache() == "de") return text;
  return t("anwendung.fremdtext", {{"text", text}});
}

}  // namespace qv::app
