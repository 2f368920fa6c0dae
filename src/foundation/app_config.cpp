#include "foundation/app_config.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

#include <fmt/format.h>

#include "foundation/ablage.hpp"
#include "foundation/ganzzahl.hpp"
#include "foundation/helfer.hpp"
#include "foundation/json_schnell.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pywerte.hpp"
#include "foundation/speicher.hpp"
#include "foundation/spielfakten.hpp"

namespace qv::app_config {
namespace {

const char* const VORGABEN_TEXT = R"({
  "version": 2,
  "videzar": {
    "aktiv": true,
    "position": {"links_prozent": 72.5, "oben_prozent": 18.0},
    "deckkraft": 92,
    "groesse": 100,
    "zeige_turm": true,
    "zeige_bilder": true,
    "zeige_balken": true,
    "zeige_zahlenwert": true,
    "zeige_bestes": true,
    "zeige_begruendung": true,
    "zeige_paket": true,
    "zeige_statuszeile": false,
    "nur_im_vordergrund": false,
    "nach_rundenende_verbergen": true,
    "klickdurchlaessig": true,
    "taktrate_s": 0.7
  },
  "daten": {
    "abgleich_beim_start": false,
    "letzter_abgleich": null,
    "letzter_abgleich_bilanz": null,
    "nach_aktualisierungen_suchen": true,
    "mitschnitt": false,
    "bildfakten": true,
    "einsenden": false
  },
  "spiel": {
    "pfad": null,
    "spielstand_pfad": null,
    "start_ueber_steam": true,
    "appid": null,
    "mitstarten": false,
    "mit_spiel_beenden": false,
    "startwarten_ms": 40000,
    "startwarten_stabil_ms": 3000,
    "savewatch_entprellung_ms": 400,
    "savewatch_versuche": 5
  },
  "anwendung": {
    "autostart": false,
    "minimiert_starten": false,
    "in_infobereich_schliessen": true,
    "fenstergeometrie": {"breite": 1180, "hoehe": 760, "links": null, "oben": null, "maximiert": false},
    "letzte_ansicht": "uebersicht",
    "erweiterte_einstellungen": false,
    "protokollstufe": "info"
  },
  "builds": {"automatisch": true, "aktives": null},
  "kuerzel": {"videzar": "ctrl+alt+o", "hauptfenster": "ctrl+alt+h", "entsperren": "ctrl+alt+p"},
  "statistik": {"prozent_ab_beobachtungen": 20, "wert_verbergen_unter": 3, "zeitraum": "alle"}
})";

std::vector<std::string> teile(std::string_view pfad) {
  std::vector<std::string> t;
  std::size_t anfang = 0;
  while (true) {
    const auto punkt = pfad.find('.', anfang);
    t.emplace_back(pfad.substr(anfang, punkt == std::string_view::npos ? std::string_view::npos : punkt - anfang));
    if (punkt == std::string_view::npos) return t;
    anfang = punkt + 1;
  }
}

const Json* hole(const Json& baum, std::string_view pfad) {
  const Json* knoten = &baum;
  for (const auto& teil : teile(pfad)) {
    if (!knoten->is_object()) return nullptr;
    const auto it = knoten->find(teil);
    if (it == knoten->end()) return nullptr;
    knoten = &*it;
  }
  return knoten;
}

// Every node on the way that is missing or no object becomes an empty object.
void setze(Json& baum, std::string_view pfad, Json wert) {
  const auto t = teile(pfad);
  Json* knoten = &baum;
  for (std::size_t i = 0; i + 1 < t.size(); ++i) {
    Json& weiter = (*knoten)[t[i]];
    if (!weiter.is_object()) weiter = Json::object();
    knoten = &weiter;
  }
  (*knoten)[t.back()] = std::move(wert);
}

std::optional<double> als_zahl(const Json& wert) {
  if (wert.is_number()) return wert.get<double>();
  if (!wert.is_string()) return std::nullopt;
  // A numeric text counts as its number; anything else (also "nan", "inf", hex) does not.
  const std::string& s = wert.get_ref<const std::string&>();
  std::string_view kern = helfer::getrimmt(s);
  if (kern.empty()) return std::nullopt;
  if (kern.front() == '+') kern.remove_prefix(1);
  double x = 0;
  const auto [ende, fehler] = std::from_chars(kern.data(), kern.data() + kern.size(), x);
  if (fehler != std::errc{} || ende != kern.data() + kern.size() || !std::isfinite(x)) return std::nullopt;
  return x;
}

// The whole-number reading of a stored value, as the format version and the geometry need it.
std::optional<long long> als_ganzzahl(const Json& wert) {
  if (wert.is_boolean()) return wert.get<bool>() ? 1 : 0;
  if (wert.is_number()) return ganzzahl::aus<long long>(wert);
  if (wert.is_string()) {
    const std::string& s = wert.get_ref<const std::string&>();
    std::string_view kern = helfer::getrimmt(s);
    if (kern.empty()) return std::nullopt;
    if (kern.front() == '+') kern.remove_prefix(1);
    long long n = 0;
    const auto [ende, fehler] = std::from_chars(kern.data(), kern.data() + kern.size(), n);
    if (fehler == std::errc{} && ende == kern.data() + kern.size()) return n;
  }
  return std::nullopt;
}

// What reading the file found wrong, or nothing when it holds a JSON object. A number
// beyond a double costs its own key, not the whole file: it reads as absent.
std::expected<json_schnell::Nachsichtig, std::string> datei_lesen(const fs::path& pfad) {
  const auto roh = speicher::lesen(pfad);
  if (!roh) return std::unexpected("Datei nicht lesbar");
  if (auto mangel = json_io::utf8_mangel(*roh)) return std::unexpected(std::move(*mangel));
  auto gelesen = json_schnell::parsen_nachsichtig(*roh);
  // The reason in words, as it stands in brackets after the file's name.
  if (!gelesen) return std::unexpected(gelesen.error().starts_with("ist ") ? gelesen.error().substr(4) : gelesen.error());
  if (!gelesen->wert.is_object()) return std::unexpected("oberste Ebene ist kein Objekt");
  for (const auto& stelle : gelesen->fehlend)
    if (Json& oben = gelesen->wert.at(stelle.parent_pointer()); oben.is_object()) oben.erase(stelle.back());
  return gelesen;
}

// "anwendung.fenstergeometrie.breite" for a place in the tree.
std::string punktpfad(const Json::json_pointer& stelle) {
  std::string p = stelle.to_string().substr(1);
  std::replace(p.begin(), p.end(), '/', '.');
  return p;
}

std::mutex g_instanz_mutex;
Konfiguration* g_instanz = nullptr;

}  // namespace

// ---------------------------------------------------------------------------
// Tables and rules

const Json& VORGABEN() {
  static const Json vorgaben = [] {
    Json j = Json::parse(VORGABEN_TEXT);
    j["spiel"]["appid"] = spielfakten::STEAM_APPID;
    return j;
  }();
  return vorgaben;
}

Json klemmen(std::string_view pfad, const Json& wert) {
  const auto grenze = std::find_if(GRENZEN.begin(), GRENZEN.end(), [&](const Grenze& g) { return g.pfad == pfad; });
  if (grenze == GRENZEN.end() || wert.is_null() || wert.is_boolean()) return wert;
  const auto zahl = als_zahl(wert);
  if (!zahl) return wert;
  const double gehalten = std::clamp(*zahl, grenze->min, grenze->max);
  const Json* vorgabe = hole(VORGABEN(), pfad);
  if (vorgabe && vorgabe->is_number_integer()) return static_cast<long long>(pywerte::runden_ganz(gehalten));
  return gehalten;
}

namespace {

enum class Art { SCHALTER, ZAHL, GANZZAHL, TEXT, WAHLTEXT, FREI };

// A key's type is its default's; a null default is a text or nothing only for the keys of WAHLTEXTE.
Art art_von(std::string_view pfad) {
  const Json* vorgabe = hole(VORGABEN(), pfad);
  const bool wahltext = std::ranges::any_of(WAHLTEXTE, [&](const Wahltext& w) { return w.pfad == pfad; });
  if (!vorgabe) return wahltext ? Art::WAHLTEXT : Art::FREI;
  switch (vorgabe->type()) {
    case Json::value_t::boolean: return Art::SCHALTER;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return Art::GANZZAHL;
    case Json::value_t::number_float: return Art::ZAHL;
    case Json::value_t::string: return Art::TEXT;
    case Json::value_t::null: return wahltext ? Art::WAHLTEXT : Art::FREI;
    default: return Art::FREI;
  }
}

// "ist keine ganze Zahl": what a stored value is not, for the log.
const char* nicht_art(Art art) {
  switch (art) {
    case Art::SCHALTER: return "kein Wahrheitswert";
    case Art::ZAHL: return "keine Zahl";
    case Art::GANZZAHL: return "keine ganze Zahl";
    case Art::TEXT: return "kein Text";
    default: return "weder Text noch null";
  }
}

const Json& vorgabe_von(std::string_view pfad, Art art) {
  if (art_von(pfad) != art) throw std::logic_error(fmt::format("Einstellung {} mit falschem Typ gelesen", pfad));
  static const Json null;
  const Json* v = hole(VORGABEN(), pfad);
  return v ? *v : null;
}

const Grenze& grenze_von(std::string_view pfad) {
  const auto g = std::find_if(GRENZEN.begin(), GRENZEN.end(), [&](const Grenze& x) { return x.pfad == pfad; });
  if (g == GRENZEN.end()) throw std::logic_error(fmt::format("Einstellung {} hat keine Grenzen", pfad));
  return *g;
}

// How the store's readers take a stored value: the value as read, or nothing when
// it can't be read as the key's type (the default then holds).
std::optional<Json> lesbar(std::string_view pfad, const Json& wert) {
  switch (art_von(pfad)) {
    case Art::SCHALTER:
      if (wert.is_boolean()) return wert;
      return std::nullopt;
    case Art::ZAHL:
    case Art::GANZZAHL: {
      if (wert.is_boolean() || wert.is_null()) return std::nullopt;
      Json gehalten = klemmen(pfad, wert);
      if (gehalten.is_number()) return gehalten;
      return std::nullopt;
    }
    case Art::TEXT:
    case Art::WAHLTEXT:
      if (wert.is_string() && !wert.get_ref<const std::string&>().empty()) return wert;
      return std::nullopt;
    default: return wert;
  }
}

// Every leaf of the defaults that has a reading rule, with its dotted path.
void blaetter(const Json& knoten, const std::string& pfad, std::vector<std::string>& aus) {
  for (const auto& [schluessel, wert] : knoten.items()) {
    const std::string unter = pfad.empty() ? schluessel : pfad + "." + schluessel;
    if (wert.is_object()) blaetter(wert, unter, aus);
    else if (art_von(unter) != Art::FREI) aus.push_back(unter);
  }
}

// The default as the log names it; a key outside the defaults has none ("null": not set).
std::string vorgabe_text(std::string_view pfad) {
  const Json* v = hole(VORGABEN(), pfad);
  return v ? v->dump() : "null";
}

// What reading makes of the stored values that a reader can't take as they stand:
// one line per key, for the log. The file keeps them (an older or newer program
// may read them differently); only reading replaces them.
std::vector<std::string> unlesbare_werte(const Json& baum) {
  static const std::vector<std::string> pfade = [] {
    std::vector<std::string> p;
    blaetter(VORGABEN(), "", p);
    for (const Wahltext& w : WAHLTEXTE)
      if (!hole(VORGABEN(), w.pfad)) p.emplace_back(w.pfad);
    return p;
  }();
  std::vector<std::string> zeilen;
  for (const auto& pfad : pfade) {
    const Json* wert = hole(baum, pfad);
    if (!wert) continue;
    const Art art = art_von(pfad);
    const auto gelesen = lesbar(pfad, *wert);
    if (!gelesen) {
      // Null or an empty text where a text may be missing is the ordinary "nothing".
      if (art == Art::WAHLTEXT && (wert->is_null() || wert->is_string())) continue;
      const bool leer = wert->is_string() && art == Art::TEXT;
      zeilen.push_back(fmt::format("{} = {} ist {} - es gilt die Vorgabe {}", pfad, wert->dump(),
                                   leer ? "leer" : nicht_art(art), vorgabe_text(pfad)));
    } else if (*gelesen != *wert) {  // 80 and 80.0 are equal
      const Grenze& g = grenze_von(pfad);
      zeilen.push_back(fmt::format("{} = {} gilt als {} (erlaubt {} bis {})", pfad, wert->dump(), gelesen->dump(),
                                   g.min, g.max));
    }
  }
  return zeilen;
}

}  // namespace

bool vorgabe(Schalter s) { return vorgabe_von(s.pfad, Art::SCHALTER).get<bool>(); }
double vorgabe(Zahl z) { return vorgabe_von(z.pfad, Art::ZAHL).get<double>(); }
int vorgabe(Ganzzahl z) { return vorgabe_von(z.pfad, Art::GANZZAHL).get<int>(); }
std::string vorgabe(Text t) { return vorgabe_von(t.pfad, Art::TEXT).get<std::string>(); }
const Grenze& grenze(Ganzzahl z) {
  (void)vorgabe_von(z.pfad, Art::GANZZAHL);
  return grenze_von(z.pfad);
}

int wandern(Json& baum) {
  int zaehler = 0;
  for (const auto& [alt, neu] : ALTE_NAMEN) {
    const std::string alter_name(alt);
    const auto it = baum.find(alter_name);
    if (it == baum.end() || it->is_object()) continue;
    if (!hole(baum, neu)) {
      Json wert = *it;
      setze(baum, neu, std::move(wert));
    }
    baum.erase(alter_name);
    ++zaehler;
  }
  long long version = 0;
  if (const auto it = baum.find("version"); it != baum.end()) version = als_ganzzahl(*it).value_or(0);
  if (version < 2) {
    // Older versions showed the overlay only over the game by default; that was switched off.
    if (const Json* v = hole(baum, "videzar.nur_im_vordergrund"); v && v->is_boolean() && v->get<bool>()) {
      setze(baum, "videzar.nur_im_vordergrund", false);
      ++zaehler;
    }
    version = VERSION;
  }
  if (version != VERSION) {
    baum["version"] = VERSION;
    ++zaehler;
  }
  return zaehler;
}

int ergaenze(Json& ziel, const Json& vorgaben) {
  int zaehler = 0;
  for (const auto& [schluessel, vorgabe] : vorgaben.items()) {
    const auto it = ziel.find(schluessel);
    if (it == ziel.end()) {
      ziel[schluessel] = vorgabe;
      ++zaehler;
    } else if (vorgabe.is_object()) {
      if (it->is_object()) {
        zaehler += ergaenze(*it, vorgabe);
      } else {
        *it = vorgabe;
        ++zaehler;
      }
    }
  }
  return zaehler;
}

// ---------------------------------------------------------------------------
// The store

struct Konfiguration::Hoererliste {
  std::mutex mutex;
  std::uint64_t naechste = 1;
  std::vector<std::pair<std::uint64_t, std::shared_ptr<const Hoerer>>> eintraege;
};

Konfiguration::Konfiguration(std::optional<fs::path> pfad, std::optional<Json> daten, Uhr uhr)
    : pfad_(pfad ? std::move(*pfad) : konfigpfad()),
      daten_(daten ? std::move(*daten) : VORGABEN()),
      gespeichert_(daten_),
      uhr_(uhr ? std::move(uhr) : Uhr([] { return std::chrono::steady_clock::now(); })),
      hoerer_(std::make_shared<Hoererliste>()) {}

Konfiguration::~Konfiguration() { faden_beenden(); }

std::unique_ptr<Konfiguration> Konfiguration::laden(std::optional<fs::path> pfad, Uhr uhr) {
  auto k = std::make_unique<Konfiguration>(std::move(pfad), std::nullopt, std::move(uhr));
  const std::string name = k->pfad_.filename().string();
  std::error_code ec;
  if (!fs::exists(k->pfad_, ec)) {
    k->meldungen_.push_back(name + " war nicht vorhanden - mit Vorgabewerten angelegt");
    k->speichern(true);
    return k;
  }
  auto gelesen = datei_lesen(k->pfad_);
  if (!gelesen) {
    const auto kopie = beiseitelegen(k->pfad_);
    if (kopie) {
      k->meldungen_.push_back(fmt::format("{} war unlesbar ({}) - beiseitegelegt nach {}, Vorgabewerte aktiv", name,
                                          gelesen.error(), kopie->filename().string()));
      k->speichern(true);
    } else {
      // Without a copy the unreadable file is the only trace of the user's settings:
      // it stays as it is until a later save manages to set it aside.
      k->unlesbar_grund_ = gelesen.error();
      k->meldungen_.push_back(fmt::format("{} war unlesbar ({}) - konnte nicht beiseitegelegt werden ({}), "
                                          "Datei bleibt unveraendert, Vorgabewerte aktiv",
                                          name, gelesen.error(), kopie.error()));
    }
    // The user's settings are gone from view: the log says so, and the main window once in its footer.
    std::cout << "WARNUNG: " << k->meldungen_.back() << std::endl;
    ablage::melden({.datei = name, .art = ablage::Art::ZURUECKGESETZT,
                    .kopie = kopie ? kopie->filename().string() : std::string()});
    return k;
  }
  Json baum = std::move(gelesen->wert);
  if (!gelesen->fehlend.empty()) {
    // The defaults take those keys at the next write, which would lose the numbers as written: a copy keeps them.
    std::string pfade;
    for (const auto& stelle : gelesen->fehlend) pfade += (pfade.empty() ? "" : ", ") + punktpfad(stelle);
    const auto kopie = beiseitelegen(k->pfad_);
    k->meldungen_.push_back(fmt::format("{} hielt Zahlen ausserhalb jedes Bereichs ({}) - sie gelten als fehlend, {}", name,
                                        pfade,
                                        kopie ? "das Original liegt als " + kopie->filename().string() + " daneben"
                                              : "nicht beiseitegelegt: " + kopie.error()));
    std::cout << "WARNUNG: " << k->meldungen_.back() << std::endl;
    if (kopie) ablage::melden({.datei = name, .art = ablage::Art::ZAHLEN_FEHLEND, .kopie = kopie->filename().string()});
    else k->unlesbar_grund_ = kopie.error();
  }
  // A section of the wrong kind (a list or number where settings belong) is replaced
  // by its defaults at the next write: the user's file is copied aside before that.
  const Json vorgaben = VORGABEN();
  for (const auto& [schluessel, wert] : vorgaben.items())
    if (wert.is_object() && baum.contains(schluessel) && !baum[schluessel].is_object()) {
      const auto kopie = beiseitelegen(k->pfad_);
      k->meldungen_.push_back(fmt::format("{}: Abschnitt \"{}\" unbrauchbar - {}", name, schluessel,
                                          kopie ? "Datei beiseitegelegt nach " + kopie->filename().string()
                                                : "nicht beiseitegelegt: " + kopie.error()));
      std::cout << "WARNUNG: " << k->meldungen_.back() << std::endl;
      if (!kopie) k->unlesbar_grund_ = kopie.error();
      break;
    }
  const int gewandert = wandern(baum);
  const int ergaenzt = ergaenze(baum, VORGABEN());
  baum["version"] = VERSION;
  k->daten_ = std::move(baum);
  // Loading again gives this tree, whether or not the write below gets through.
  k->gespeichert_ = k->daten_;
  if (gewandert > 0) k->meldungen_.push_back(fmt::format("{} alte Schluessel gewandert", gewandert));
  if (ergaenzt > 0) k->meldungen_.push_back(fmt::format("{} fehlende Schluessel ergaenzt", ergaenzt));
  for (const auto& zeile : unlesbare_werte(k->daten_)) {
    k->meldungen_.push_back(name + ": " + zeile);
    std::cout << "WARNUNG: " << k->meldungen_.back() << std::endl;
  }
  if (gewandert > 0 || ergaenzt > 0) k->speichern(true);
  return k;
}

Json Konfiguration::get(std::string_view pfad, const Json& vorgabe) const {
  {
    std::lock_guard lock(mutex_);
    if (const Json* wert = hole(daten_, pfad)) return *wert;
  }
  if (const Json* v = hole(VORGABEN(), pfad)) return *v;
  return vorgabe;
}

Json Konfiguration::gelesen(std::string_view pfad) const {
  if (auto wert = lesbar(pfad, get(pfad))) return std::move(*wert);
  const Json* vorgabe = hole(VORGABEN(), pfad);
  return vorgabe ? *vorgabe : Json(nullptr);
}

bool Konfiguration::lesen(Schalter s) const {
  (void)vorgabe_von(s.pfad, Art::SCHALTER);
  return gelesen(s.pfad).get<bool>();
}

double Konfiguration::lesen(Zahl z) const {
  (void)vorgabe_von(z.pfad, Art::ZAHL);
  return gelesen(z.pfad).get<double>();
}

int Konfiguration::lesen(Ganzzahl z) const {
  (void)vorgabe_von(z.pfad, Art::GANZZAHL);
  return gelesen(z.pfad).get<int>();
}

std::string Konfiguration::lesen(Text t) const {
  (void)vorgabe_von(t.pfad, Art::TEXT);
  return gelesen(t.pfad).get<std::string>();
}

std::optional<std::string> Konfiguration::lesen(Wahltext t) const {
  (void)vorgabe_von(t.pfad, Art::WAHLTEXT);
  const Json wert = gelesen(t.pfad);
  if (!wert.is_string()) return std::nullopt;
  return wert.get<std::string>();
}

bool Konfiguration::schreiben(Schalter s, bool wert) {
  (void)vorgabe_von(s.pfad, Art::SCHALTER);
  return set(s.pfad, wert);
}

bool Konfiguration::schreiben(Zahl z, double wert) {
  (void)vorgabe_von(z.pfad, Art::ZAHL);
  return set(z.pfad, wert);
}

bool Konfiguration::schreiben(Ganzzahl z, long long wert) {
  (void)vorgabe_von(z.pfad, Art::GANZZAHL);
  return set(z.pfad, wert);
}

bool Konfiguration::schreiben(Text t, const std::string& wert) {
  (void)vorgabe_von(t.pfad, Art::TEXT);
  return set(t.pfad, wert);
}

bool Konfiguration::schreiben(Wahltext t, const std::optional<std::string>& wert) {
  (void)vorgabe_von(t.pfad, Art::WAHLTEXT);
  return set(t.pfad, wert ? Json(*wert) : Json(nullptr));
}

bool Konfiguration::aktives_build_setzen(const std::optional<std::string>& slug) {
  return aendern({{std::string(schluessel::BUILDS_AUTOMATISCH.pfad), !slug.has_value()},
                  {std::string(schluessel::BUILDS_AKTIVES.pfad), slug ? Json(*slug) : Json(nullptr)}},
                 true) > 0;
}

bool Konfiguration::videzar_lage_setzen(double links, double oben) {
  return aendern({{std::string(schluessel::VIDEZAR_LINKS_PROZENT.pfad), links},
                  {std::string(schluessel::VIDEZAR_OBEN_PROZENT.pfad), oben}},
                 true) > 0;
}

bool Konfiguration::set(std::string_view pfad, Json wert, bool speichern) {
  return aendern({{std::string(pfad), std::move(wert)}}, speichern) > 0;
}

int Konfiguration::setzen_viele(const Json& werte) {
  std::vector<std::pair<std::string, Json>> liste;
  for (const auto& [pfad, wert] : werte.items()) liste.emplace_back(pfad, wert);
  return aendern(liste, true);
}

int Konfiguration::aendern(const std::vector<std::pair<std::string, Json>>& werte, bool speichern) {
  struct Aenderung {
    std::string pfad;
    Json alt, neu;
  };
  std::vector<Aenderung> geaendert;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [pfad, wert] : werte) {
      Json neu = klemmen(pfad, wert);
      Json alt = nullptr;
      if (const Json* vorhanden = hole(daten_, pfad)) {
        if (*vorhanden == neu) continue;
        alt = *vorhanden;
      }
      setze(daten_, pfad, neu);
      geaendert.push_back({pfad, std::move(alt), std::move(neu)});
    }
    if (!geaendert.empty()) schmutzig_ = true;
  }
  for (const auto& a : geaendert) hoerer_rufen(a.pfad, a.alt, a.neu, false);
  if (speichern && !geaendert.empty()) speichern_planen();
  return static_cast<int>(geaendert.size());
}

void Konfiguration::zuruecksetzen(Zahl z) {
  (void)vorgabe_von(z.pfad, Art::ZAHL);
  pfad_zuruecksetzen(z.pfad);
}

void Konfiguration::zuruecksetzen(Ganzzahl z) {
  (void)vorgabe_von(z.pfad, Art::GANZZAHL);
  pfad_zuruecksetzen(z.pfad);
}

void Konfiguration::zuruecksetzen() {
  {
    std::lock_guard lock(mutex_);
    daten_ = VORGABEN();
    schmutzig_ = true;
  }
  hoerer_rufen("", nullptr, nullptr, true);
  speichern(true);
}

void Konfiguration::pfad_zuruecksetzen(std::string_view pfad) {
  const Json* vorgabe = hole(VORGABEN(), pfad);
  if (!vorgabe) return;
  if (vorgabe->is_object()) {
    for (const auto& [schluessel, unter] : vorgabe->items()) pfad_zuruecksetzen(std::string(pfad) + "." + schluessel);
    return;
  }
  set(pfad, *vorgabe);
}

Json Konfiguration::alle() const {
  std::lock_guard lock(mutex_);
  return daten_;
}

std::function<void()> Konfiguration::beim_aendern(Hoerer rueckruf) {
  std::uint64_t id;
  {
    std::lock_guard lock(hoerer_->mutex);
    id = hoerer_->naechste++;
    hoerer_->eintraege.emplace_back(id, std::make_shared<const Hoerer>(std::move(rueckruf)));
  }
  return [liste = std::weak_ptr<Hoererliste>(hoerer_), id] {
    const auto l = liste.lock();
    if (!l) return;
    std::lock_guard lock(l->mutex);
    std::erase_if(l->eintraege, [id](const auto& e) { return e.first == id; });
  };
}

void Konfiguration::hoerer_rufen(const std::string& pfad, const Json& alt, const Json& neu, bool still) {
  std::vector<std::shared_ptr<const Hoerer>> kopie;
  {
    std::lock_guard lock(hoerer_->mutex);
    for (const auto& [id, h] : hoerer_->eintraege) kopie.push_back(h);
  }
  for (const auto& h : kopie) {
    try {
      (*h)(pfad, alt, neu);
    } catch (const std::exception& e) {
      if (!still) std::cerr << "Rueckruf zu " << pfad << " scheiterte: " << e.what() << std::endl;
    } catch (...) {
      if (!still) std::cerr << "Rueckruf zu " << pfad << " scheiterte: unbekannter Fehler" << std::endl;
    }
  }
}

namespace {

struct Rueckkehr {
  std::string pfad;
  Json jetzt;
  Json gespeichert;
};

// The leaves in which two trees differ, by dotted path, as listeners hear of changes; an
// absent side is null, and a subtree on one side only differs in each of its leaves.
void unterschiede(const Json* jetzt, const Json* gespeichert, const std::string& pfad, std::vector<Rueckkehr>& aus) {
  const Json* j = jetzt && jetzt->is_object() ? jetzt : nullptr;
  const Json* g = gespeichert && gespeichert->is_object() ? gespeichert : nullptr;
  if (!j && !g) {
    if (jetzt && gespeichert && *jetzt == *gespeichert) return;
    aus.push_back({pfad, jetzt ? *jetzt : Json(nullptr), gespeichert ? *gespeichert : Json(nullptr)});
    return;
  }
  const auto unter = [&](const std::string& schluessel) { return pfad.empty() ? schluessel : pfad + "." + schluessel; };
  if (j)
    for (const auto& [schluessel, wert] : j->items()) {
      const auto it = g ? g->find(schluessel) : Json::const_iterator();
      unterschiede(&wert, g && it != g->end() ? &*it : nullptr, unter(schluessel), aus);
    }
  if (g)
    for (const auto& [schluessel, wert] : g->items())
      if (!j || !j->contains(schluessel)) unterschiede(nullptr, &wert, unter(schluessel), aus);
  // A value where the other side holds a subtree.
  const Json* j_wert = j ? nullptr : jetzt;
  const Json* g_wert = g ? nullptr : gespeichert;
  if (j_wert || g_wert) aus.push_back({pfad, j_wert ? *j_wert : Json(nullptr), g_wert ? *g_wert : Json(nullptr)});
}

}  // namespace

bool Konfiguration::speichern(bool sofort) {
  std::optional<int> fehlernummer;
  std::vector<std::tuple<std::string, Json, Json>> von_anderen;
  {
    std::lock_guard schreibsperre(schreib_mutex_);
    timer_absagen();
    // One writer at a time across processes (a tool setting a key while the program runs):
    // the file as the other left it, with this process's changes on top.
    std::error_code ec;
    fs::create_directories(pfad_.parent_path(), ec);
    const auto dateisperre = speicher::sperren(pfad_);
    std::string text;
    Json stand;
    {
      std::lock_guard lock(mutex_);
      if (!schmutzig_ && !sofort) return true;
      if (!beiseitelegen_falls_noetig()) {
        schmutzig_ = true;
        return false;
      }
      if (dateisperre) von_anderen = uebernehmen();
      stand = daten_;
      text = json_io::text(daten_, 2);
      schmutzig_ = false;
    }
    const auto ok = dateisperre ? speicher::schreiben_mit_grund(pfad_, text)
                                : std::expected<void, speicher::Schreibfehler>(std::unexpected(dateisperre.error()));
    if (ok) {
      std::lock_guard lock(mutex_);
      gespeichert_ = std::move(stand);
    } else {
      std::cerr << "Einstellungen konnten nicht geschrieben werden: " << ok.error().text << std::endl;
      fehlernummer = ok.error().fehlernummer;
    }
  }
  // Outside the write lock: a listener may save again.
  for (const auto& [pfad, neu, alt] : von_anderen) hoerer_rufen(pfad, alt, neu, false);
  if (!fehlernummer) return true;
  zuruecknehmen(*fehlernummer);
  return false;
}


// A change the file could not take would show a state that the next start does not
// have: the tree returns to what the file holds, and the window says why. A write
// that only had to create or renew the file takes nothing back and is tried again.
void Konfiguration::zuruecknehmen(int fehlernummer) {
  std::vector<Rueckkehr> zurueck;
  {
    std::lock_guard lock(mutex_);
    unterschiede(&daten_, &gespeichert_, "", zurueck);
    daten_ = gespeichert_;
    schmutzig_ = zurueck.empty();
  }
  for (const auto& r : zurueck) hoerer_rufen(r.pfad, r.jetzt, r.gespeichert, false);
  ablage::melden({.datei = pfad_.filename().string(),
                  .art = zurueck.empty() ? ablage::Art::NICHT_GESCHRIEBEN : ablage::Art::ZURUECKGENOMMEN,
                  .kopie = {},
                  .fehlernummer = fehlernummer,
                  .pfad = pfad_});
}

std::vector<std::tuple<std::string, Json, Json>> Konfiguration::uebernehmen() {
  if (unlesbar_grund_) return {};
  auto datei = datei_lesen(pfad_);
  // Only a file every value of which reads as written: anything else is this process's to renew.
  if (!datei || !datei->fehlend.empty() || datei->wert == gespeichert_) return {};
  std::vector<Rueckkehr> eigene;
  unterschiede(&daten_, &gespeichert_, "", eigene);
  Json neu = datei->wert;
  wandern(neu);
  ergaenze(neu, VORGABEN());
  neu["version"] = VERSION;
  for (const auto& e : eigene)
    if (!e.pfad.empty()) setze(neu, e.pfad, e.jetzt);
  std::vector<Rueckkehr> anders;
  unterschiede(&neu, &daten_, "", anders);
  daten_ = std::move(neu);
  std::vector<std::tuple<std::string, Json, Json>> aus;
  for (auto& r : anders) aus.emplace_back(std::move(r.pfad), std::move(r.jetzt), std::move(r.gespeichert));
  return aus;
}

// Called under mutex_: an unreadable file that is still only on disk must be copied aside first.
bool Konfiguration::beiseitelegen_falls_noetig() {
  if (!unlesbar_grund_) return true;
  std::error_code ec;
  if (!fs::exists(pfad_, ec)) {
    unlesbar_grund_.reset();
    return true;
  }
  const auto kopie = beiseitelegen(pfad_);
  if (!kopie) {
    std::cerr << "Einstellungen konnten nicht geschrieben werden: die unlesbare Datei " << pfad_.string()
              << " liess sich nicht beiseitelegen (" << kopie.error() << ")" << std::endl;
    return false;
  }
  std::cerr << "Unlesbare Einstellungen beiseitegelegt nach " << kopie->string() << std::endl;
  unlesbar_grund_.reset();
  return true;
}

void Konfiguration::faden_beenden() {
  faeden::Faden timer;
  {
    std::lock_guard lock(timer_mutex_);
    frist_.reset();
    timer_cv_.notify_all();
    timer = std::move(timer_);
  }
  timer.anhalten();
  // The timer may be in the middle of a write of this store; let it finish.
  timer.beitreten();
}

void Konfiguration::schliessen() {
  // The pending write's thread ends and is joined first (it may be writing under the lock below).
  faden_beenden();
  std::lock_guard schreibsperre(schreib_mutex_);
  timer_absagen();
  bool schmutzig;
  {
    std::lock_guard lock(mutex_);
    schmutzig = schmutzig_;
  }
  if (schmutzig) speichern(true);
}

void Konfiguration::speichern_planen() {
  const auto frist = uhr_() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(SCHREIBVERZOEGERUNG));
  std::lock_guard lock(timer_mutex_);
  frist_ = frist;
  timer_cv_.notify_all();
  if (timer_aktiv_) return;
  // A quiet store has no thread; the first change after a write starts one,
  // and every further change only moves its deadline.
  timer_aktiv_ = true;
  // The last thread marked itself inactive under this lock and touches nothing after it:
  // joined here, so no finished thread is left unjoined.
  timer_.beitreten();
  timer_ = faeden::Faden("quarn-konfig-speichern", [this](std::stop_token stopp) { timer_lauf(stopp); });
}

void Konfiguration::timer_lauf(std::stop_token stopp) {
  // The one thread of the pending write: it writes when the deadline passes and
  // stays for a change that came in meanwhile; only this thread touches the store
  // until it marks itself inactive, which the destructor's join relies on. It
  // waits for the time left on the store's clock, then asks that clock again.
  std::unique_lock lock(timer_mutex_);
  while (!stopp.stop_requested() && frist_) {
    const auto frist = *frist_;
    const auto jetzt = uhr_();
    if (jetzt >= frist) {
      frist_.reset();
      lock.unlock();
      speichern(false);
      lock.lock();
      continue;
    }
    timer_cv_.wait_for(lock, stopp, frist - jetzt, [&] { return !frist_ || *frist_ != frist; });
  }
  timer_aktiv_ = false;
}

void Konfiguration::timer_absagen() {
  std::lock_guard lock(timer_mutex_);
  frist_.reset();
  timer_cv_.notify_all();
}

std::string Konfiguration::geometrie_lesen(const std::optional<Bildschirm>& bildschirm) const {
  Json g = get("anwendung.fenstergeometrie");
  if (!g.is_object()) g = Json::object();
  // A size of -1 or 99999 from a hand-edited file would stop every start ("bad geometry
  // specifier"): stored sizes are read held in their clamps; 0 counts as not yet known.
  const auto mass = [&](Ganzzahl k) {
    const Json w = get(k.pfad);
    return w.is_number() && w.get<double>() == 0 ? vorgabe(k) : lesen(k);
  };
  const long long breite = mass(schluessel::ANWENDUNG_BREITE);
  const long long hoehe = mass(schluessel::ANWENDUNG_HOEHE);
  std::string text = fmt::format("{}x{}", breite, hoehe);
  const auto links = g.find("links");
  const auto oben = g.find("oben");
  if (links == g.end() || oben == g.end() || links->is_null() || oben->is_null()) return text;
  const auto l = als_ganzzahl(*links);
  const auto o = als_ganzzahl(*oben);
  if (!l || !o) return text;
  const auto [x, y] = bildschirm ? lage_auf_bildschirm(*l, *o, breite, *bildschirm) : std::pair{*l, *o};
  return text + fmt::format("+{}+{}", x, y);
}

void Konfiguration::geometrie_merken(const std::optional<Fensterlage>& fenster,
                                     const std::optional<Bildschirm>& bildschirm) {
  if (!fenster || fenster->breite < 200 || fenster->hoehe < 200) return;
  long long links = fenster->links;
  long long oben = fenster->oben;
  if (bildschirm) std::tie(links, oben) = lage_auf_bildschirm(links, oben, fenster->breite, *bildschirm);
  setzen_viele(Json{{"anwendung.fenstergeometrie.breite", fenster->breite},
                    {"anwendung.fenstergeometrie.hoehe", fenster->hoehe},
                    {"anwendung.fenstergeometrie.links", links},
                    {"anwendung.fenstergeometrie.oben", oben}});
}

std::vector<std::string> Konfiguration::meldungen() const {
  std::lock_guard lock(mutex_);
  return meldungen_;
}

// ---------------------------------------------------------------------------
// Module functions

Konfiguration& konfiguration(bool neu_laden) {
  std::lock_guard lock(g_instanz_mutex);
  if (g_instanz && !neu_laden) return *g_instanz;
  // An earlier instance stays alive (callers may hold references) but writes what it
  // still owes first; it stays reachable, so the leak check does not count it as lost.
  if (g_instanz) {
    g_instanz->schliessen();
    static auto& fruehere = *new std::vector<Konfiguration*>;
    fruehere.push_back(g_instanz);
  }
  const bool erste = !g_instanz;
  g_instanz = Konfiguration::laden().release();
  // The instance outlives main; its timer thread must not: it is joined before the
  // static objects it writes through (paths, the store helpers, made while loading)
  // are destroyed. The process ends, so a write still pending is dropped: whoever
  // needs it written calls schliessen, as the main window does.
  if (erste)
    std::atexit([] {
      std::lock_guard lock(g_instanz_mutex);
      if (g_instanz) g_instanz->faden_beenden();
    });
  return *g_instanz;
}

std::optional<std::string> sprache_aus_datei() {
  auto gelesen = datei_lesen(konfigpfad());
  if (!gelesen) return std::nullopt;
  (void)wandern(gelesen->wert);
  const Konfiguration nur_gelesen(konfigpfad(), std::move(gelesen->wert));
  return nur_gelesen.lesen(schluessel::ANWENDUNG_SPRACHE);
}

fs::path datenordner() { return pfade::konfig_dir(); }
fs::path konfigpfad() { return datenordner() / "config.json"; }
fs::path protokollordner() { return pfade::protokoll_dir(); }
fs::path sicherungsordner() { return pfade::sicherungen_dir(); }
fs::path programmordner() { return pfade::projekt_dir(); }

std::pair<long long, long long> lage_auf_bildschirm(long long links, long long oben, long long breite,
                                                    const Bildschirm& bildschirm) {
  // The lower bound wins where a tiny screen leaves no room between the two.
  const auto halten = [](long long wert, long long unten, long long obergrenze) {
    return std::max(unten, std::min(wert, obergrenze));
  };
  return {halten(links, SICHTBAR_MINDESTENS - breite, bildschirm.breite - SICHTBAR_MINDESTENS),
          halten(oben, 0, bildschirm.hoehe - SICHTBAR_MINDESTENS)};
}

std::expected<fs::path, std::string> beiseitelegen(const fs::path& datei) {
  return ablage::kopie_daneben(datei, "kaputt");
}

}  // namespace qv::app_config
