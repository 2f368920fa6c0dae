#include "foundation/saat.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "foundation/ablage.hpp"
#include "foundation/datenformen.hpp"
#include "foundation/helfer.hpp"
#include "foundation/itemliste.hpp"
#include "foundation/json_io.hpp"
#include "foundation/pruefsummen.hpp"
#include "foundation/quelldatei.hpp"
#include "foundation/speicher.hpp"
#include "foundation/zeit.hpp"
#include "foundation/systemgrund.hpp"

namespace qv::pfade {
namespace {

using json_io::Json;

enum Phase : int { NIE = 0, LAEUFT = 1, FERTIG = 2 };

std::mutex g_saat_mutex;
int g_phase = NIE;
Saatbilanz g_ergebnis;

std::optional<std::string> summe(const fs::path& datei) {
  std::error_code ec;
  if (!fs::is_regular_file(datei, ec)) return std::nullopt;
  return pruefsummen::sha256_datei(datei);
}

std::optional<std::string> aufgezeichnet(const Json& saat, const char* name) {
  const auto it = saat.find(name);
  if (it == saat.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

bool ist_leer(const Json& eintrag, const char* feld) {
  const auto it = eintrag.find(feld);
  return it == eintrag.end() || it->is_null() || (it->is_string() && it->get_ref<const std::string&>().empty());
}

// Whether the merged entry carries the user's entry on: every field the user's entry holds
// stands in it unchanged, except a learned field the user left empty or the shipped entry
// fills itself (the shipped list knows better). Fields the shipped entry adds are its own.
bool traegt_weiter(const Json& nutzer, const Json& geliefert, const Json& zusammen) {
  for (const auto& [feld, wert] : nutzer.items()) {
    const auto it = zusammen.find(feld);
    if (it != zusammen.end() && *it == wert) continue;
    const bool gelernt = std::find_if(GELERNTE_FELDER.begin(), GELERNTE_FELDER.end(), [&](const char* g) {
                           return feld == g;
                         }) != GELERNTE_FELDER.end();
    if (!gelernt || !(ist_leer(nutzer, feld.c_str()) || !ist_leer(geliefert, feld.c_str()))) return false;
  }
  return true;
}

// The user's entries that the merged list no longer holds as they were (an item only the
// user had, an entry the user edited, a slug the shipped list renamed), by slug, else by
// their place in the list. geliefert and zusammen are the shipped list before and after
// the merge, entry for entry.
std::vector<std::string> nicht_uebernommen(const Json& alt, const Json& geliefert, const Json& zusammen) {
  std::unordered_multimap<std::string, std::size_t> je_slug;
  for (std::size_t i = 0; i < zusammen.size(); ++i)
    if (zusammen[i].is_object()) je_slug.emplace(json_io::feldtext(zusammen[i], "slug"), i);
  std::vector<std::string> fehlend;
  for (std::size_t k = 0; k < alt.size(); ++k) {
    const Json& e = alt[k];
    bool weiter = false;
    if (e.is_object()) {
      const auto [von, bis] = je_slug.equal_range(json_io::feldtext(e, "slug"));
      weiter = std::any_of(von, bis, [&](const auto& t) { return traegt_weiter(e, geliefert[t.second], zusammen[t.second]); });
    } else {
      weiter = std::find(zusammen.begin(), zusammen.end(), e) != zusammen.end();
    }
    if (weiter) continue;
    const std::string slug = e.is_object() ? json_io::feldtext(e, "slug") : "";
    fehlend.push_back(slug.empty() ? fmt::format("Eintrag {}", k + 1) : slug);
  }
  return fehlend;
}

// Folder files are many and small: one flush of the file system after all of them
// instead of two per file keeps the first start quick.
void alles_synchronisieren(const fs::path& ordner) {
  const int fd = ::open(ordner.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::syncfs(fd);
  ::close(fd);
}

void ordner_saeen(const fs::path& quelle, const fs::path& ziel, const std::string& ordner, Saatbilanz& b) {
  std::error_code ec;
  fs::create_directories(ziel, ec);
  if (ec || !fs::is_directory(ziel)) {
    b.fehler.push_back(ordner + ": " + (ec ? systemgrund::text(ec) : "kein Ordner: " + ziel.string()));
    return;
  }
  fs::recursive_directory_iterator it(quelle, ec), ende;
  for (; !ec && it != ende; it.increment(ec)) {
    std::error_code ec2;
    if (!it->is_regular_file(ec2)) continue;
    const fs::path ziel_datei = ziel / it->path().lexically_relative(quelle);
    if (fs::exists(ziel_datei, ec2)) continue;
    if (auto ok = datei_kopieren(it->path(), ziel_datei, {.sync = false}); !ok)
      b.fehler.push_back(ordner + "/" + it->path().filename().string() + ": " + ok.error());
    else
      ++b.sprites;
  }
  if (ec) b.fehler.push_back(ordner + ": " + systemgrund::text(ec));
}

// Names for one console line: the first ten, then how many more.
std::string aufzaehlung(const std::vector<std::string>& namen) {
  constexpr std::size_t HOECHSTENS = 10;
  std::string aus;
  for (std::size_t i = 0; i < namen.size() && i < HOECHSTENS; ++i) aus += (i ? ", " : "") + namen[i];
  if (namen.size() > HOECHSTENS) aus += fmt::format(" und {} weitere", namen.size() - HOECHSTENS);
  return aus;
}

// Why a shipped file must not take the place of the user's copy, naming it: it fails a
// check its readers apply, or it holds far fewer entries than the copy it would replace
// (a cut or emptied file in the program folder).
std::optional<std::string> mitlieferung_mangel(const fs::path& quelle, const fs::path& ziel, const char* name) {
  const auto geliefert = quelldatei::json_lesen(quelle);
  if (!geliefert) return quelldatei::benennen(quelle, geliefert.error());
  if (auto grund = datenformen::mangel(name, *geliefert)) return quelldatei::benennen(quelle, *grund);
  const auto neu = datenformen::umfang(name, *geliefert);
  const auto bisher = quelldatei::json_lesen(ziel);
  const auto alt = bisher ? datenformen::umfang(name, *bisher) : std::nullopt;
  if (neu && alt && quelldatei::zu_wenige(*neu, *alt))
    return quelldatei::benennen(quelle, fmt::format("enthaelt nur {}, die bisherige Datei {}", quelldatei::eintraege(*neu),
                                                    quelldatei::eintraege(*alt)));
  return std::nullopt;
}

// One seed file; the recorded sums change only when the file was handled without error.
void datei_saeen(const fs::path& quelle, const fs::path& ziel, const char* name, Json& saat, Saatbilanz& b) {
  std::error_code ec;
  if (!fs::is_regular_file(quelle, ec)) return;
  const auto neu = summe(quelle);
  const Json neu_json = helfer::als_json(neu);
  auto fehler = [&](const std::string& text) { b.fehler.push_back(std::string(name) + ": " + text); };

  if (!fs::exists(ziel, ec)) {
    if (auto ok = datei_kopieren(quelle, ziel); !ok) return fehler(ok.error());
    saat[name] = neu_json;
    b.gesaet.emplace_back(name);
    return;
  }
  const auto alt = aufgezeichnet(saat, name);
  if (alt == neu) return;
  if (alt && summe(ziel) == alt) {
    // A damaged shipped file renews nothing, and its sum is not recorded: the untouched
    // copy stays untouched, and a sound file of a later update renews it.
    if (auto grund = mitlieferung_mangel(quelle, ziel, name)) {
      fehler("nicht erneuert, die bisherige Datei bleibt - die mitgelieferte " + *grund);
      b.behalten.emplace_back(name);
      return;
    }
    if (auto ok = datei_kopieren(quelle, ziel); !ok) return fehler(ok.error());
    b.erneuert.emplace_back(name);
  } else if (std::string_view(name) == "items.json") {
    const auto v = items_verschmelzen(quelle, ziel);
    if (!v) return fehler(v.error());
    if (v->unbrauchbar) b.fehler.push_back(fmt::format("{}: nicht zusammengefuehrt, die bisherige Liste bleibt - {}", name,
                                                       *v->unbrauchbar));
    if (v->kopie) {
      const std::size_t n = v->nicht_uebernommen.size();
      b.gesichert.push_back(fmt::format("{}: {} {} der bisherigen Liste {} so nicht in der neuen ({}) - die bisherige "
                                        "Liste liegt als {} daneben",
                                        name, n, n == 1 ? "Eintrag" : "Eintraege", n == 1 ? "steht" : "stehen",
                                        aufzaehlung(v->nicht_uebernommen), v->kopie->filename().string()));
    }
    if (v->geschrieben) {
      if (!b.verschmolzen) b.verschmolzen.emplace();
      b.verschmolzen->emplace_back(name);
    } else {
      b.behalten.emplace_back(name);
    }
  } else {
    b.behalten.emplace_back(name);
  }
  saat[name] = neu_json;
}

}  // namespace

Saatbilanz bereit() {
  {
    std::lock_guard lock(g_saat_mutex);
    if (g_phase == FERTIG) return g_ergebnis;
    if (g_phase == LAEUFT) return {};
    g_phase = LAEUFT;
  }
  Saatbilanz b;
  try {
    b = erstbefuellen();
  } catch (const std::exception& e) {
    // Never repeated in this process; the entry shows it as a warning.
    b.fehler.push_back(e.what());
  }
  std::lock_guard lock(g_saat_mutex);
  g_ergebnis = b;
  g_phase = FERTIG;
  return b;
}

Saatbilanz erstbefuellen(bool verbose) {
  Saatbilanz b;
  b.betrieb = ist_gefroren() ? "gefroren" : "entwicklung";
  const fs::path quelle = res_daten_dir();
  const fs::path ziel = daten_dir();

  std::error_code ec;
  if (fs::equivalent(quelle, ziel, ec) && !ec) {
    b.uebersprungen = "Quelle und Ziel sind derselbe Ordner";
    if (verbose)
      std::cout << "pfade: nichts zu erstbefuellen - " << ziel.string() << " ist selbst die Mitlieferung." << std::endl;
    return b;
  }
  if (!fs::is_directory(quelle, ec)) {
    b.uebersprungen = "keine Mitlieferung unter " + quelle.string();
    if (verbose) std::cout << "pfade: " << *b.uebersprungen << std::endl;
    return b;
  }

  const fs::path buchpfad = ziel / SAATBUCH;
  auto gelesen = json_io::lesen(buchpfad);
  // A damaged book is trusted for nothing (every copy then counts as changed) and is not
  // written over before a copy keeps it; without that copy the next start decides again.
  bool buch_schreiben = true;
  if ((!gelesen && fs::exists(buchpfad, ec)) || (gelesen && !gelesen->is_object())) {
    const std::string grund = gelesen ? "oberste Ebene ist kein Objekt" : "kein JSON";
    if (const auto kopie = ablage::kopie_daneben(buchpfad, "kaputt")) {
      b.gesichert.push_back(fmt::format("{} war unlesbar ({}) - beiseitegelegt als {}, jede Kopie gilt als geaendert",
                                        SAATBUCH, grund, kopie->filename().string()));
    } else {
      b.fehler.push_back(fmt::format("{}: unlesbar ({}), nicht beiseitezulegen ({}) - bleibt, wie es ist", SAATBUCH,
                                     grund, kopie.error()));
      buch_schreiben = false;
    }
  }
  Json buch = gelesen && gelesen->is_object() ? std::move(*gelesen) : Json::object();
  Json saat = buch.contains("saat") && buch["saat"].is_object() ? buch["saat"] : Json::object();

  for (const char* name : SAAT_DATEIEN) datei_saeen(quelle / name, ziel / name, name, saat, b);
  for (const char* ordner : SAAT_ORDNER) {
    if (fs::is_directory(quelle / ordner, ec)) ordner_saeen(quelle / ordner, ziel / ordner, ordner, b);
  }
  if (b.sprites > 0) alles_synchronisieren(ziel);

  // The book is written only when the run changed something: a start with nothing to do
  // (and so every command that fails after it) leaves it byte for byte.
  const bool geaendert = json_io::feld(buch, "saat") != saat || json_io::feld(buch, "res_dir") != quelle.string() ||
                         b.sprites > 0;
  if (geaendert && buch_schreiben) {
    buch["saat"] = std::move(saat);
    buch["zuletzt"] = zeit::iso_lokal();
    buch["res_dir"] = quelle.string();
    (void)speicher::json_schreiben(buchpfad, buch, 1);  // the next start repeats the decisions
  }

  if (verbose)
    std::cout << fmt::format("pfade: {} erstbefuellt, {} erneuert, {} behalten, {} Bilder ergaenzt.", b.gesaet.size(),
                             b.erneuert.size(), b.behalten.size(), b.sprites)
              << std::endl;
  return b;
}

std::expected<Verschmelzung, std::string> items_verschmelzen(const fs::path& mitlieferung,
                                                             const fs::path& beim_nutzer) {
  // Both lists whole and sound down to every field: a learned field of the wrong kind would be
  // carried into the new list, and invalid UTF-8 repaired into replacement characters.
  auto neu = itemliste::fuer_schreiber(mitlieferung);
  if (!neu) return Verschmelzung{.unbrauchbar = neu.error()};
  if (auto grund = datenformen::slug_doppelt(*neu))
    return Verschmelzung{.unbrauchbar = quelldatei::benennen(mitlieferung, *grund)};
  const auto alt = itemliste::fuer_schreiber(beim_nutzer);
  if (!alt) return Verschmelzung{.unbrauchbar = alt.error()};
  // A shipped list that lost most of its entries would become the user's with them gone.
  if (quelldatei::zu_wenige(neu->size(), alt->size()))
    return Verschmelzung{.unbrauchbar = quelldatei::benennen(
                             mitlieferung, fmt::format("enthaelt nur {}, die bisherige Liste {}",
                                                       quelldatei::eintraege(neu->size()), quelldatei::eintraege(alt->size())))};
  const Json geliefert = *neu;

  // The slug of an item can change between game versions while its image name stays.
  std::unordered_map<std::string, const Json*> nach_slug, nach_sprite;
  for (const auto& e : *alt) {
    if (!e.is_object()) continue;
    if (auto slug = json_io::feldtext(e, "slug"); !slug.empty()) nach_slug[slug] = &e;
    if (auto sprite = json_io::feldtext(e, "sprite"); !sprite.empty()) nach_sprite.try_emplace(sprite, &e);
  }
  for (auto& e : *neu) {
    if (!e.is_object()) continue;
    const Json* nutzer = nullptr;
    if (auto it = nach_slug.find(json_io::feldtext(e, "slug")); it != nach_slug.end()) nutzer = it->second;
    else if (auto it2 = nach_sprite.find(json_io::feldtext(e, "sprite")); it2 != nach_sprite.end()) nutzer = it2->second;
    if (!nutzer) continue;
    for (const char* feld : GELERNTE_FELDER)
      if (ist_leer(e, feld) && !ist_leer(*nutzer, feld)) e[feld] = (*nutzer)[feld];
  }

  Verschmelzung v;
  v.nicht_uebernommen = nicht_uebernommen(*alt, geliefert, *neu);
  if (!v.nicht_uebernommen.empty()) {
    auto kopie = ablage::kopie_daneben(beim_nutzer, "vor-abgleich");
    if (!kopie) return std::unexpected("bisherige Liste nicht zu sichern (" + kopie.error() + ") - nicht zusammengefuehrt");
    v.kopie = std::move(*kopie);
  }
  if (auto ok = speicher::json_schreiben(beim_nutzer, *neu, 1); !ok) return std::unexpected(ok.error());
  v.geschrieben = true;
  return v;
}

Zwischenstand::Zwischenstand() {
  auto wert = [](const char* name) -> std::optional<std::string> {
    const char* w = std::getenv(name);
    return w ? std::optional<std::string>(w) : std::nullopt;
  };
  quarn_daten_ = wert(SCHALTER_WURZEL);
  localappdata_ = wert("LOCALAPPDATA");
  angelegt_ = angelegte();
  vorgabe_ = vorgabe();
  std::lock_guard lock(g_saat_mutex);
  saat_phase_ = g_phase;
  saat_ergebnis_ = g_ergebnis;
}

Zwischenstand::~Zwischenstand() {
  auto setzen = [](const char* name, const std::optional<std::string>& w) {
    if (w) ::setenv(name, w->c_str(), 1);
    else ::unsetenv(name);
  };
  setzen(SCHALTER_WURZEL, quarn_daten_);
  setzen("LOCALAPPDATA", localappdata_);
  angelegte_setzen(angelegt_);
  vorgeben(vorgabe_);
  std::lock_guard lock(g_saat_mutex);
  g_phase = saat_phase_;
  g_ergebnis = saat_ergebnis_;
}

void Zwischenstand::saat_vergessen() {
  std::lock_guard lock(g_saat_mutex);
  g_phase = NIE;
  g_ergebnis = {};
}

void Zwischenstand::saat_ueberspringen() {
  std::lock_guard lock(g_saat_mutex);
  g_phase = FERTIG;
  g_ergebnis = {};
}

}  // namespace qv::pfade
