#include "foundation/abschirmung.hpp"

#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <span>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "foundation/app_config.hpp"
#include "foundation/json_io.hpp"
#include "foundation/pfade.hpp"
#include "foundation/speicher.hpp"
#include "foundation/spielfakten.hpp"
#include "foundation/zeit.hpp"
#include "foundation/systemgrund.hpp"

namespace qv::abschirmung {

namespace {

// A name beside `datei` that nothing reads and nothing exists under yet.
fs::path freier_name(const fs::path& datei) {
  const std::string stamm = datei.string() + ".aus-selbsttest-" + zeit::lokal_format("%Y%m%d-%H%M%S");
  std::error_code ec;
  for (int n = 1;; ++n) {
    fs::path p = n == 1 ? fs::path(stamm) : fs::path(fmt::format("{}-{}", stamm, n));
    if (!fs::exists(p, ec)) return p;
  }
}

// Every leaf of a settings text by its dotted path, as JSON text.
std::map<std::string, std::string> blaetter(const std::optional<std::string>& bytes) {
  std::map<std::string, std::string> aus;
  if (!bytes || bytes->empty()) return aus;
  json_io::Json baum;
  try {
    baum = json_io::Json::parse(*bytes);
  } catch (const std::exception& e) {
    aus["<unlesbar>"] = e.what();
    return aus;
  }
  const auto absteigen = [&](auto& selbst, const json_io::Json& j, const std::string& pfad) -> void {
    if (!j.is_object()) {
      aus[pfad] = j.dump();
      return;
    }
    for (const auto& [k, v] : j.items()) selbst(selbst, v, pfad.empty() ? k : pfad + "." + k);
  };
  absteigen(absteigen, baum, "");
  return aus;
}

}  // namespace

std::string konfig_unterschied(const std::optional<std::string>& vorher, const std::optional<std::string>& nachher,
                               const fs::path& datei, std::string_view eigene) {
  if (vorher == nachher) return "";
  const auto alt = blaetter(vorher), neu = blaetter(nachher);
  std::vector<std::string> anders, davon_eigene;
  const auto pruefen = [&](const std::string& k) {
    const auto a = alt.find(k), n = neu.find(k);
    if (a == alt.end() || n == neu.end() || a->second != n->second) anders.push_back(k);
  };
  // Both maps are sorted: merged, the changed keys come out sorted and once each.
  auto a = alt.begin(), n = neu.begin();
  while (a != alt.end() || n != neu.end()) {
    if (n == neu.end() || (a != alt.end() && a->first < n->first)) pruefen((a++)->first);
    else if (a == alt.end() || n->first < a->first) pruefen((n++)->first);
    else pruefen(a->first), ++a, ++n;
  }
  for (const auto& k : anders)
    if (k.starts_with(eigene)) davon_eigene.push_back(k);
  std::error_code ec;
  const auto zeit = fs::last_write_time(datei, ec);
  const std::string geschrieben =
      ec ? "-"
         : zeit::lokal_format("%H:%M:%S", std::chrono::time_point_cast<zeit::Uhr::duration>(std::chrono::file_clock::to_sys(zeit)));
  const std::string herkunft =
      davon_eigene.empty()
          ? fmt::format("kein {}*-Schluessel darunter - also NICHT von dieser Ansicht", eigene)
          : fmt::format("davon {}*: {}", eigene, fmt::join(davon_eigene, ", "));
  const auto erste = std::span(anders).first(std::min<std::size_t>(6, anders.size()));
  return fmt::format("{} Schluessel anders ({}), geschrieben {}; {}", anders.size(),
                     anders.empty() ? "nur Formatierung" : fmt::format("{}", fmt::join(erste, ", ")), geschrieben, herkunft);
}

std::vector<std::string> altlasten_zurueckholen(const fs::path& daten) {
  std::vector<std::string> zeilen;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(daten, ec)) {
    const std::string name = e.path().filename().string();
    for (const char* endung : ALTE_ENDUNGEN) {
      if (!name.ends_with(endung) || name.size() == std::strlen(endung) || !e.is_regular_file(ec)) continue;
      const fs::path sicherung = e.path();
      const fs::path datei = daten / name.substr(0, name.size() - std::strlen(endung));
      std::error_code f;
      std::string zeile;
      if (!fs::exists(datei, f)) {
        fs::rename(sicherung, datei, f);
        zeile = f ? fmt::format("{} bleibt liegen: nicht zurückzuholen ({})", sicherung.string(), systemgrund::text(f))
                  : fmt::format("{} aus der Sicherung eines abgebrochenen Selbsttests zurückgeholt", datei.string());
      } else if (speicher::lesen(datei) == speicher::lesen(sicherung)) {
        fs::remove(sicherung, f);
        zeile = fmt::format("Sicherung {} gleicht {} und ist entfernt", sicherung.filename().string(), datei.string());
      } else {
        // Two different versions: neither is thrown away, the newer one stays in use.
        const bool sicherung_neuer = fs::last_write_time(sicherung, f) > fs::last_write_time(datei, f);
        const fs::path beiseite = freier_name(datei);
        if (sicherung_neuer) {
          fs::rename(datei, beiseite, f);
          if (!f) fs::rename(sicherung, datei, f);
        } else {
          fs::rename(sicherung, beiseite, f);
        }
        zeile = f ? fmt::format("{} bleibt liegen: nicht zurückzuholen ({})", sicherung.string(), systemgrund::text(f))
            : sicherung_neuer
                ? fmt::format("{} aus der neueren Sicherung eines abgebrochenen Selbsttests zurückgeholt; "
                              "die ältere Fassung liegt unter {}",
                              datei.string(), beiseite.string())
                : fmt::format("{} bleibt in Gebrauch (neuer); die ältere Sicherung eines abgebrochenen "
                              "Selbsttests liegt unter {}",
                              datei.string(), beiseite.string());
      }
      std::cout << zeile << std::endl;
      zeilen.push_back(std::move(zeile));
    }
  }
  return zeilen;
}

// What the copy held when it was made: every file and folder below the copy's
// folders with its stand. A replaced file brings another inode, a file written in
// place another time or size, a folder another time when an entry comes or goes.
class Abschirmung::Kopiestand {
 public:
  explicit Kopiestand(const pfadumschrift::Ersetzungen& ersetzungen) {
    for (const auto& [kopie, nutzer] : ersetzungen) {
      merken(kopie);
      std::error_code ec;
      for (fs::recursive_directory_iterator e(kopie, ec), ende; !ec && e != ende; e.increment(ec)) merken(e->path());
    }
  }

  // A path the copy did not hold is written when it exists now; a folder when
  // anything below it changed, came or went.
  bool geschrieben(const fs::path& pfad) const {
    if (anders(pfad)) return true;
    std::error_code ec;
    if (!fs::is_directory(pfad, ec)) return false;
    std::size_t jetzt = 0;
    for (fs::recursive_directory_iterator e(pfad, ec), ende; !ec && e != ende; e.increment(ec), ++jetzt)
      if (anders(e->path())) return true;
    const std::string innen = pfad.string() + "/";
    std::size_t damals = 0;
    for (auto it = stand_.lower_bound(innen); it != stand_.end() && it->first.starts_with(innen); ++it) ++damals;
    return ec || jetzt != damals;
  }

 private:
  void merken(const fs::path& pfad) {
    if (const auto s = speicher::dateistand(pfad)) stand_[pfad.string()] = *s;
  }
  bool anders(const fs::path& pfad) const {
    const auto jetzt = speicher::dateistand(pfad);
    const auto damals = stand_.find(pfad.string());
    if (damals == stand_.end()) return jetzt.has_value();
    return !jetzt || *jetzt != damals->second;
  }

  std::map<std::string, speicher::Dateistand> stand_;
};

Abschirmung::Abschirmung(const std::string& name, Umfang umfang) : ordner_(name) {
  echte_daten_ = pfade::daten_dir();
  const fs::path echte_shots = pfade::bilder_dir();
  // Inside another copy the pictures still go where that one sends them: the user's.
  const fs::path pruefbilder = pfade::pruefbilder_dir();
  (void)altlasten_zurueckholen(echte_daten_);
  if (ordner_.fehler()) {
    fehler_ = ordner_.fehler();
    echte_bilder_ = pfade::app_bilder_dir();
    return;
  }
  stand_.emplace();
  auto vorgabe = pfade::vorgabe();
  vorgabe.pruefbilder = pruefbilder;
  pfade::vorgeben(vorgabe);
  echte_bilder_ = pfade::app_bilder_dir();
  // What the process prints about a file of the copy names the user's file: the copy
  // is gone when the user reads it, and it holds the user's bytes.
  pfadumschrift::Ersetzungen ersetzungen;
  if (umfang.nur_dateien) {
    dateien_kopieren(*umfang.nur_dateien);
    ersetzungen = {{pfade::daten_dir().string(), echte_daten_.string()}};
  } else {
    voll_ = true;
    voll_kopieren(umfang.ordner, ersetzungen);
  }
  if (fehler_) return;
  // A picture a check draws into the copy (a reference picture) is named as the check's
  // copy in the user's pictures folder, never in a folder that is gone when it ends.
  if (pfade::bilder_dir() != echte_shots) ersetzungen.emplace_back(pfade::bilder_dir().string(), echte_shots.string());
  // What the check writes into the copy from here on is no longer the user's file.
  kopiestand_ = std::make_shared<const Kopiestand>(ersetzungen);
  umschrift_.emplace(std::move(ersetzungen),
                     [stand = kopiestand_](const std::string& pfad) { return stand->geschrieben(pfad); });
}

void Abschirmung::dateien_kopieren(const std::vector<std::string>& dateien) {
  ::setenv(pfade::SCHALTER_WURZEL, ordner_.pfad().c_str(), 1);
  pfade::angelegte_vergessen();
  pfade::Zwischenstand::saat_ueberspringen();
  for (const auto& name : dateien) {
    if (auto r = pfade::datei_kopieren(echte_daten_ / name, pfade::daten_dir() / name); !r) {
      fehler_ = fmt::format("{} nicht kopiert: {}", (echte_daten_ / name).string(), r.error());
      return;
    }
  }
}

void Abschirmung::voll_kopieren(const std::vector<std::string>& ordner, pfadumschrift::Ersetzungen& ersetzungen) {
  const fs::path echte_konfig = pfade::konfig_dir();
  const char* lokal = std::getenv("LOCALAPPDATA");
  const std::optional<fs::path> spielstand =
      lokal ? std::optional<fs::path>(fs::path(lokal) / spielfakten::SPIELSTAND_ORDNER) : std::nullopt;
  const fs::path kopie = ordner_.pfad();
  ::setenv(pfade::SCHALTER_WURZEL, (kopie / "daten").c_str(), 1);
  ::setenv("LOCALAPPDATA", (kopie / "lokal").c_str(), 1);
  pfade::Zwischenstand::saat_vergessen();
  (void)pfade::bereit();
  // The user's stores over the shipped sample: the top-level files of the data folder and the settings.
  std::error_code ec;
  auto kopieren = [&](const fs::path& von, const fs::path& nach) {
    if (fehler_) return;
    if (auto r = pfade::datei_kopieren(von, nach); !r) fehler_ = fmt::format("{} nicht kopiert: {}", von.string(), r.error());
  };
  for (const auto& e : fs::directory_iterator(echte_daten_, ec))
    if (e.is_regular_file(ec)) kopieren(e.path(), pfade::daten_dir() / e.path().filename());
  if (ec && !fehler_) fehler_ = fmt::format("{} nicht lesbar: {}", echte_daten_.string(), systemgrund::text(ec));
  // The user's own templates over the shipped ones, so the checks read what the user has.
  for (const auto& name : ordner) {
    if (fehler_ || !fs::is_directory(echte_daten_ / name, ec)) continue;
    fs::remove_all(pfade::daten_dir() / name, ec);
    fs::copy(echte_daten_ / name, pfade::daten_dir() / name, fs::copy_options::recursive, ec);
    if (ec) fehler_ = fmt::format("{} nicht kopiert: {}", (echte_daten_ / name).string(), systemgrund::text(ec));
  }
  if (fs::exists(echte_konfig / "config.json", ec)) kopieren(echte_konfig / "config.json", pfade::konfig_dir() / "config.json");
  // The save file stays readable where the game writes it.
  if (spielstand && fs::exists(*spielstand, ec)) {
    fs::create_directories(kopie / "lokal", ec);
    fs::copy(*spielstand, kopie / "lokal" / spielfakten::SPIELSTAND_ORDNER, fs::copy_options::recursive, ec);
    if (ec && !fehler_) fehler_ = fmt::format("{} nicht kopiert: {}", spielstand->string(), systemgrund::text(ec));
  }
  app_config::konfiguration(true);
  ersetzungen = {{pfade::daten_dir().string(), echte_daten_.string()}, {pfade::konfig_dir().string(), echte_konfig.string()}};
  if (spielstand) ersetzungen.emplace_back((kopie / "lokal" / spielfakten::SPIELSTAND_ORDNER).string(), spielstand->string());
}

Abschirmung::~Abschirmung() {
  // A delayed write of the settings lands in the copy before it goes. The settings
  // object is not loaded again from the user's file: loading writes a missing or
  // broken file, and the user's files are not the self-check's to write.
  if (voll_) app_config::konfiguration().schliessen();
  // The roots go back before the folder goes (the members in reverse order).
}

}  // namespace qv::abschirmung
