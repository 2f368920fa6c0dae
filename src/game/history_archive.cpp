#include "game/history_archive.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <iostream>
#include <mutex>
#include <thread>
#include <unordered_set>

#include <fmt/format.h>

#include "foundation/faeden.hpp"
#include "foundation/helfer.hpp"
#include "foundation/json_schnell.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pruefsummen.hpp"
#include "foundation/pywerte.hpp"
#include "foundation/speicher.hpp"
#include "foundation/zeit.hpp"
#include "game/savefile.hpp"
#include "game/spielversion.hpp"

namespace qv::history_archive {
namespace {

constexpr const char* DATEINAME = "verlauf.json";

std::atomic<std::int64_t> g_beratung{0};
// Read, merge and write of one sync must not interleave with another sync of this process.
std::mutex g_sync;

// A value as Python's str() writes it; the fingerprint and the sort keys were defined that way.
std::string py_text(const Json& w) {
  switch (w.type()) {
    case Json::value_t::null: return pywerte::none();
    case Json::value_t::boolean: return pywerte::repr(w.get<bool>());
    case Json::value_t::number_integer: return pywerte::repr(w.get<std::int64_t>());
    case Json::value_t::number_unsigned: return std::to_string(w.get<std::uint64_t>());
    case Json::value_t::number_float: return pywerte::repr(w.get<double>());
    case Json::value_t::string: return w.get<std::string>();
    default: return json_io::text(w, -1);
  }
}

// A field as text: absent gives the empty text.
std::string feldtext(const Json& objekt, const char* k) {
  if (!objekt.is_object()) return "";
  const auto it = objekt.find(k);
  return it == objekt.end() ? "" : py_text(*it);
}

bool wahr(const Json& w) {
  switch (w.type()) {
    case Json::value_t::null: return false;
    case Json::value_t::boolean: return w.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return w.get<double>() != 0;
    case Json::value_t::string:
    case Json::value_t::array:
    case Json::value_t::object: return !w.empty();
    default: return false;
  }
}

Json feld(const Json& objekt, const char* k) {
  if (!objekt.is_object()) return nullptr;
  const auto it = objekt.find(k);
  return it == objekt.end() ? Json(nullptr) : *it;
}

Json leeres_archiv() {
  Json a = Json::object();
  a["version"] = VERSION;
  a["durchgaenge"] = Json::array();
  a["erste_sicherung"] = nullptr;
  a["letzte_sicherung"] = nullptr;
  return a;
}

struct Leseergebnis {
  std::optional<std::string> text;
  int fehler = 0;
};

Leseergebnis einmal_lesen(const fs::path& p) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {std::nullopt, errno};
  // Straight into a string with room for the fast parser's padding: no copy on the way.
  struct stat st {};
  const std::size_t erwartet = ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
  std::string inhalt;
  inhalt.reserve(erwartet + 128);
  std::size_t gelesen = 0;
  for (;;) {
    // One byte more than the file holds, so that its end shows without a new allocation.
    if (gelesen == inhalt.size()) inhalt.resize(std::max(inhalt.size() + 65536, erwartet + 1));
    const ssize_t n = ::read(fd, inhalt.data() + gelesen, inhalt.size() - gelesen);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int fehler = errno;
      ::close(fd);
      return {std::nullopt, fehler};
    }
    gelesen += static_cast<std::size_t>(n);
  }
  ::close(fd);
  inhalt.resize(gelesen);
  return {std::move(inhalt), 0};
}

void beiseitelegen(const fs::path& p, const std::string& grund) {
  const std::string name = fmt::format("verlauf.defekt-{}-{}.json",
                                       static_cast<std::int64_t>(zeit::sekunden_seit_1970()), ::getpid());
  if (::rename(p.c_str(), (p.parent_path() / name).c_str()) != 0) return;
  std::cout << "WARNUNG: Archiv war unlesbar (" << grund << "), beiseitegelegt als " << name << std::endl;
}

// Newest first by (datum, _gesichert); equal pairs keep their order; runs without a date last.
void sortieren(Json& laeufe) {
  std::vector<std::pair<std::pair<std::string, std::string>, Json>> mit_schluessel;
  mit_schluessel.reserve(laeufe.size());
  const auto schluessel_text = [](const Json& l, const char* k) {
    const Json w = feld(l, k);
    return w.is_null() ? std::string() : py_text(w);
  };
  for (auto& l : laeufe)
    mit_schluessel.push_back({{schluessel_text(l, "datum"), schluessel_text(l, "_gesichert")}, std::move(l)});
  std::stable_sort(mit_schluessel.begin(), mit_schluessel.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  Json sortiert = Json::array();
  for (auto& [k, l] : mit_schluessel) sortiert.push_back(std::move(l));
  laeufe = std::move(sortiert);
}

bool ohne_inhalt(const Json& lauf) {
  const Json turm = feld(lauf, "turm");
  const Json tag = feld(lauf, "tag");
  const bool turm_leer = !turm.is_array() || turm.empty();
  const bool tag_leer = tag.is_null() || (tag.is_number() && tag.get<double>() == 0);
  return turm_leer && tag_leer;
}

std::string code_punkte_kuerzen(const std::string& s, std::size_t n) {
  std::size_t punkte = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && punkte++ == n) return s.substr(0, i);
  }
  return s;
}

// The new text is about as long as the file it replaces: one allocation instead of many.
std::string archivtext(const Json& archiv) {
  std::error_code ec;
  const auto bisher = fs::file_size(archivpfad(), ec);
  return json_io::text(archiv, 2, ec ? 0 : bisher + bisher / 16 + 65536);
}

void text_schreiben(const std::string& text) {
  const fs::path p = archivpfad();
  std::error_code ec;
  fs::create_directories(p.parent_path(), ec);
  if (auto ok = speicher::schreiben(p, text, speicher::GETEILTER_SPEICHER); !ok) throw std::runtime_error(ok.error());
}

volatile std::sig_atomic_t g_abbruch = 0;
extern "C" void bei_strg_c(int) { g_abbruch = 1; }

}  // namespace

void to_json(Json& j, const Sicherungsbilanz& b) {
  j = Json::object();
  j["gelesen"] = b.gelesen;
  j["neu"] = b.neu;
  j["bekannt"] = b.bekannt;
  j["gesamt"] = b.gesamt;
  j["fehler"] = helfer::als_json(b.fehler);
  if (b.uebersprungen > 0) j["uebersprungen"] = b.uebersprungen;
}

fs::path archivpfad() { return pfade::daten_dir() / DATEINAME; }

std::string fingerabdruck(const Json& lauf) {
  std::vector<std::string> turm;
  const Json t = feld(lauf, "turm");
  if (t.is_array()) {
    for (const auto& item : t) {
      const Json objekt = feld(item, "objekt");
      const Json slug = feld(item, "slug");
      const std::string name = wahr(objekt) ? py_text(objekt) : wahr(slug) ? py_text(slug) : "?";
      turm.push_back(name + ":" + feldtext(item, "platz"));
    }
  }
  std::sort(turm.begin(), turm.end());
  std::string text = feldtext(lauf, "datum");
  for (const char* k : {"ergebnis", "tag", "max_lp", "trophaeen", "leben", "gold"}) text += "|" + feldtext(lauf, k);
  for (const auto& s : turm) text += "|" + s;
  return pruefsummen::sha1_hex(text).substr(0, 16);
}

Json lade_archiv() {
  const fs::path p = archivpfad();
  std::error_code ec;
  if (!fs::exists(p, ec) && !ec) return leeres_archiv();

  std::optional<std::string> text;
  std::string letzter_fehler;
  for (int versuch = 1; versuch <= LESE_VERSUCHE && !text; ++versuch) {
    auto ergebnis = einmal_lesen(p);
    if (ergebnis.text) {
      text = std::move(ergebnis.text);
      break;
    }
    if (ergebnis.fehler == ENOENT && !fs::exists(p, ec)) return leeres_archiv();
    letzter_fehler = std::strerror(ergebnis.fehler);
    if (versuch < LESE_VERSUCHE)
      std::this_thread::sleep_for(std::chrono::duration<double>(LESE_PAUSE_S * versuch));
  }
  if (!text)
    throw ArchivGesperrt(fmt::format("Archiv {} liess sich nach {} Anlaeufen nicht lesen ({}). Es wurde NICHT angetastet.",
                                     p.string(), LESE_VERSUCHE, letzter_fehler));
  if (!json_schnell::ist_utf8(*text))
    throw std::runtime_error(fmt::format("Archiv {} ist kein gültiges UTF-8", p.string()));

  auto gelesen = json_schnell::parsen(*text);
  if (!gelesen) {
    beiseitelegen(p, gelesen.error());
    return leeres_archiv();
  }
  Json archiv = std::move(*gelesen);
  if (!archiv.is_object()) {
    beiseitelegen(p, "oberste Ebene ist kein Objekt");
    return leeres_archiv();
  }
  if (!archiv.contains("durchgaenge")) archiv["durchgaenge"] = Json::array();
  // A run list of another kind is no empty archive: writing over it would lose it.
  if (!archiv["durchgaenge"].is_array())
    throw std::runtime_error(fmt::format("Archiv {}: durchgaenge ist keine Liste", p.string()));
  return archiv;
}

void speichere_archiv(const Json& archiv) { text_schreiben(archivtext(archiv)); }

std::string zusammenfassung(const Sicherungsbilanz& b) {
  std::string s = fmt::format("{} im Spielstand, {} neu gesichert, {} schon bekannt -> {} im Archiv", b.gelesen, b.neu,
                              b.bekannt, b.gesamt);
  if (b.uebersprungen > 0)
    s += fmt::format(", {} DEFEKT UEBERSPRUNGEN (Spielstand prufen - Kodierung geaendert?)", b.uebersprungen);
  return s;
}

Sicherungsbilanz sichere(bool verbose) {
  std::lock_guard sperre(g_sync);
  Sicherungsbilanz b;
  const auto melden = [&](const std::string& text, const char* praefix = "") {
    b.fehler = text;
    if (verbose) std::cout << praefix << text << std::endl;
    return b;
  };

  const auto dateien = savefile::find_save_files();
  if (dateien.empty()) return melden("keine Spielstanddatei gefunden");
  Json inhalt;
  try {
    inhalt = savefile::read_save(dateien.front());
  } catch (const std::exception& e) {
    return melden(std::string("Spielstand nicht lesbar: ") + e.what());
  }
  Json archiv;
  try {
    archiv = lade_archiv();
  } catch (const ArchivGesperrt& e) {
    return melden(e.what());
  }

  Json& laeufe = archiv["durchgaenge"];
  if (laeufe.empty()) {
    const fs::path p = archivpfad();
    std::error_code ec;
    const auto groesse = fs::file_size(p, ec);
    if (!ec && groesse > BREMSE_BYTES)
      return melden(fmt::format("Archiv verlauf.json ist {} Bytes gross, liefert aber keinen Durchgang - nicht "
                                "ueberschrieben. Bitte die Datei ansehen.",
                                groesse),
                    "WARNUNG: ");
  }

  std::unordered_set<std::string> bekannt;
  for (const auto& l : laeufe)
    if (const Json id = feld(l, "_id"); id.is_string()) bekannt.insert(id.get<std::string>());
  const std::string jetzt = zeit::iso_lokal();

  for (const auto& lauf : inhalt["durchgaenge"]) {
    ++b.gelesen;
    if (ohne_inhalt(lauf)) {
      ++b.uebersprungen;
      continue;
    }
    const std::string id = fingerabdruck(lauf);
    if (bekannt.contains(id)) {
      ++b.bekannt;
      continue;
    }
    Json satz = lauf;
    satz["_id"] = id;
    satz["_gesichert"] = jetzt;
    satz["_wertung"] = inhalt["wertung"];
    satz["_rang"] = inhalt["rang"];
    try {
      satz["_spiel"] = spielversion::stempel();
    } catch (const std::exception&) {
      satz["_spiel"] = nullptr;
    }
    if (feld(lauf, "quelle") == "match1" && beratung_stand() > 0) satz["_beraten"] = true;
    laeufe.push_back(std::move(satz));
    bekannt.insert(id);
    ++b.neu;
  }

  sortieren(laeufe);
  // Adding a top-level key may move the run list inside the document: count it first.
  const int anzahl = static_cast<int>(laeufe.size());
  if (!wahr(feld(archiv, "erste_sicherung"))) archiv["erste_sicherung"] = jetzt;
  archiv["letzte_sicherung"] = jetzt;
  archiv["version"] = VERSION;

  const std::string text = archivtext(archiv);
  // Freeing tens of thousands of records takes about as long as writing them: beside it.
  std::optional<std::string> schreibfehler;
  faeden::nebeneinander(
      "quarn-archiv-freigeben",
      [&] {
        try {
          text_schreiben(text);
        } catch (const std::exception& e) {
          schreibfehler = e.what();
        }
      },
      [&archiv] { archiv = Json(); });
  if (schreibfehler) {
    b.gesamt = anzahl - b.neu;
    b.neu = 0;
    return melden("Archiv nicht geschrieben: " + *schreibfehler);
  }
  b.gesamt = anzahl;
  if (verbose) std::cout << zusammenfassung(b) << std::endl;
  return b;
}

Json alle_durchgaenge() { return lade_archiv()["durchgaenge"]; }

void beratung_zaehlen(std::int64_t n) { g_beratung += n; }
std::int64_t beratung_stand() { return g_beratung.load(); }
void beratung_zuruecksetzen() { g_beratung = 0; }

void beobachten(double intervall_s) {
  const auto dateien = savefile::find_save_files();
  if (dateien.empty()) {
    std::cout << "keine Spielstanddatei gefunden" << std::endl;
    return;
  }
  const fs::path datei = dateien.front();
  std::cout << "Beobachte " << datei.string() << std::endl;
  std::cout << "Alle " << static_cast<std::int64_t>(intervall_s) << "s pruefen. Abbruch mit Strg+C." << std::endl;

  g_abbruch = 0;
  const auto vorher = std::signal(SIGINT, bei_strg_c);
  const auto schlafen = [](double sekunden) {
    const auto ende = std::chrono::steady_clock::now() + std::chrono::duration<double>(sekunden);
    while (!g_abbruch && std::chrono::steady_clock::now() < ende)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  };
  std::optional<fs::file_time_type> zuletzt;
  bool erster = true;
  while (!g_abbruch) {
    std::error_code ec;
    const auto t = fs::last_write_time(datei, ec);
    if (!ec && t != zuletzt) {
      zuletzt = t;
      schlafen(1.5);
      if (g_abbruch) break;
      const auto b = sichere(false);
      const std::string uhr = "[" + zeit::lokal_format("%H:%M:%S") + "] ";
      if (b.fehler) std::cout << uhr << *b.fehler << std::endl;
      else if (b.neu > 0)
        std::cout << uhr << b.neu << " neue(r) Durchgang/Durchgaenge -> " << b.gesamt << " im Archiv" << std::endl;
      else if (!erster) std::cout << uhr << "Datei geaendert, aber kein neuer Durchgang" << std::endl;
      erster = false;
    }
    schlafen(intervall_s);
  }
  std::signal(SIGINT, vorher);
  std::cout << "Beobachtung beendet." << std::endl;
}

void bilanz_zeigen() {
  const Json laeufe = alle_durchgaenge();
  if (laeufe.empty()) {
    std::cout << "Archiv ist leer." << std::endl;
    return;
  }
  const auto n = laeufe.size();
  const auto siege = std::count_if(laeufe.begin(), laeufe.end(), [](const Json& l) { return feld(l, "ergebnis") == "sieg"; });
  const auto datum = [](const Json& l) {
    const Json d = feld(l, "datum");
    return d.is_null() ? std::string() : py_text(d);
  };
  std::cout << fmt::format("{} Durchgaenge im Archiv, {} Siege ({:.0f} %)", n, siege,
                           pywerte::runden_ganz(100.0 * static_cast<double>(siege) / static_cast<double>(n)))
            << std::endl;
  std::cout << fmt::format("Zeitraum: {} bis {}", datum(laeufe.back()), datum(laeufe.front())) << std::endl;
  std::cout << fmt::format("{:<12}{:<12}{:>4}{:>8}  {}", "Datum", "Ergebnis", "Tag", "MaxLP", "Turm") << std::endl;
  std::cout << std::string(96, '-') << std::endl;
  for (std::size_t i = 0; i < std::min<std::size_t>(n, 12); ++i) {
    const Json& l = laeufe[i];
    std::string turm;
    const Json t = feld(l, "turm");
    if (t.is_array())
      for (const auto& p : t) {
        const Json name = feld(p, "name");
        const Json slug = feld(p, "slug");
        turm += (turm.empty() ? "" : ", ") + (wahr(name) ? py_text(name) : wahr(slug) ? py_text(slug) : "?");
      }
    std::cout << fmt::format("{:<12}{:<12}{:>4}{:>8}  {}", datum(l), feldtext(l, "ergebnis"), feldtext(l, "tag"),
                             feldtext(l, "max_lp"), code_punkte_kuerzen(turm, 48))
              << std::endl;
  }
  if (n > 12) std::cout << "... und " << n - 12 << " weitere" << std::endl;
}

}  // namespace qv::history_archive
