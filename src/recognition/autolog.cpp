/*
 * Writes shrunken pictures with a JSON description into a recording folder, without making the
 * caller wait for the disk. Mitschnitt::anbieten decides under the mutex whether an offer is due,
 * reserves its number and queues a job; the thread in Kern::schreiber takes jobs out, ablegen
 * writes them, and ring_kuerzen then deletes the oldest. Both sides share one Kern, held by
 * shared_ptr, so the writer can outlive the Mitschnitt. Offers are refused until starten has run
 * and again after stoppen. The free functions at the end work on the folders alone and need no
 * running recording.
 */
#include "recognition/autolog.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

#include <fmt/format.h>
#include <opencv2/imgproc.hpp>

#include "foundation/faeden.hpp"
#include "foundation/ganzzahl.hpp"
#include "foundation/pfade.hpp"
#include "foundation/speicher.hpp"
#include "foundation/zeit.hpp"
#include "platform/bildcodec.hpp"

namespace qv::autolog {
namespace {

// One JSON object per line, only ever appended to. ring_kuerzen leaves it alone, so it still lists
// entries whose pictures are gone.
constexpr const char* SITZUNGSDATEI = "sitzung.jsonl";

double stetige_sekunden() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The number of an entry file ("0057_laden.json" -> 57), or nothing for other names.
std::optional<long long> eintragsnummer(const std::string& name) {
  const auto strich = name.find('_');
  if (strich == 0 || strich == std::string::npos) return std::nullopt;
  long long n = 0;
  for (std::size_t i = 0; i < strich; ++i) {
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
    // Tested before the multiplication, so n stays below about 10^13 and a long run of digits
    // can't overflow it.
    if (n > 1'000'000'000'000LL) return std::nullopt;
    n = n * 10 + (name[i] - '0');
  }
  return n;
}

// is_regular_file follows links, so a link to a regular file would pass without the second test.
bool ist_regulaere_datei(const fs::directory_entry& e) {
  std::error_code ec;
  return e.is_regular_file(ec) && !e.is_symlink(ec);
}

bool ist_eintragsdatei(const fs::directory_entry& e) {
  const auto endung = e.path().extension();
  return (endung == ".jpg" || endung == ".json") && eintragsnummer(e.path().filename().string()) &&
         ist_regulaere_datei(e);
}

cv::Mat verkleinert(const cv::Mat& bild) {
  cv::Mat farbig = bild;
  if (bild.channels() == 4) cv::cvtColor(bild, farbig, cv::COLOR_BGRA2BGR);
  // A plain cv::Mat copy shares its pixels with the caller, who may reuse the frame while the job
  // is still queued; hence the clone.
  if (farbig.rows <= ZIEL_HOEHE) return farbig.clone();
  // Keeps the aspect ratio: 2560x1440 becomes 1280x720. A picture 1 pixel wide and 1440 high would
  // come out at width 0, which resize rejects, so at least 1 is kept.
  const int breite = std::max(1, static_cast<int>(static_cast<long long>(farbig.cols) * ZIEL_HOEHE / farbig.rows));
  cv::Mat klein;
  cv::resize(farbig, klein, cv::Size(breite, ZIEL_HOEHE), 0, 0, cv::INTER_AREA);
  return klein;
}

std::expected<void, std::string> zeile_anhaengen(const fs::path& datei, const std::string& zeile) {
  const int fd = ::open(datei.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
  std::size_t geschrieben = 0;
  // write may take only part of the line or be interrupted by a signal; the loop carries on from
  // the bytes already written.
  while (geschrieben < zeile.size()) {
    const ssize_t n = ::write(fd, zeile.data() + geschrieben, zeile.size() - geschrieben);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The message is fetched before close, which may change errno.
      const std::string fehler = std::strerror(errno);
      ::close(fd);
      return std::unexpected(fehler);
    }
    geschrieben += static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only at close, so its result counts too.
  if (::close(fd) != 0) return std::unexpected(std::string(std::strerror(errno)));
  return {};
}

struct Auftrag {
  long long nr = 0;
  cv::Mat bild;
  std::string art;
  Json slugs;
  Json zusatz;
  std::string zeit;
  std::string grund;
  // Size of the picture as offered, not of the shrunken bild.
  int breite = 0;
  int hoehe = 0;
};

}  // namespace

// State shared by the offering side and the writer. ordner, max_eintraege and uhr are set in the
// constructor, before the thread exists, and don't change afterwards, so they are read without the
// mutex.
struct Mitschnitt::Kern {
  fs::path ordner;
  int max_eintraege = MAX_EINTRAEGE;
  Uhr uhr;
  std::atomic<bool> aktiv{false};

  mutable std::mutex mutex;  // counters, last time, state and number, queue
  std::condition_variable geweckt_cv;
  // Set under the mutex before each notify, so a wake-up sent while the writer is busy with the
  // disk is not lost: its next wait returns at once.
  bool geweckt = false;
  long long letzte_nr = 0;
  std::optional<double> letzte_zeit;
  Json letzter_zustand;
  std::deque<Auftrag> schlange;
  Zaehler zaehler;

  void schreiber();
  void ablegen(Auftrag& a);
  void ring_kuerzen();
};

Mitschnitt::Mitschnitt(std::optional<fs::path> ordner, int max_eintraege, Uhr uhr)
    : kern_(std::make_shared<Kern>()) {
  // The day is fixed here; a recording that runs past midnight stays in the folder it began with.
  kern_->ordner = ordner ? std::move(*ordner) : pfade::mitschnitt_dir() / zeit::datum_lokal();
  kern_->max_eintraege = max_eintraege;
  kern_->uhr = uhr ? std::move(uhr) : Uhr(stetige_sekunden);
}

Mitschnitt::~Mitschnitt() {
  kern_->aktiv = false;
  {
    std::lock_guard lock(kern_->mutex);
    kern_->geweckt = true;
  }
  kern_->geweckt_cv.notify_all();
}

void Mitschnitt::starten() {
  if (kern_->aktiv) return;
  fs::create_directories(kern_->ordner);
  // Numbering goes on after the highest entry file: with 0057_laden.json present the next entry
  // gets 58, so a restart on the same day doesn't overwrite earlier files.
  long long hoechste = 0;
  for (const auto& e : fs::directory_iterator(kern_->ordner))
    if (e.path().extension() == ".json")
      hoechste = std::max(hoechste, eintragsnummer(e.path().filename().string()).value_or(0));
  {
    std::lock_guard lock(kern_->mutex);
    kern_->letzte_nr = hoechste;
  }
  // Must be set before the thread starts: a writer that finds the queue empty and aktiv false
  // ends.
  kern_->aktiv = true;
  // The thread holds the core, so that a writer still draining never outlives what it writes with.
  schreiber_ = faeden::Faden("quarn-mitschnitt", [kern = kern_](std::stop_token) { kern->schreiber(); });
}

// Pacing is measured from the last accepted offer, and a rejected one leaves the remembered state
// as it was. If state A is accepted at 10 s, B is refused at 11 s (under MIN_ABSTAND) but taken at
// 12 s as "aenderung"; B again is refused at 56 s and taken at 57 s as "zeit", once MAX_ABSTAND
// has passed. zusatz plays no part in the comparison. The first offer counts as a change.
bool Mitschnitt::anbieten(const cv::Mat& bild, const std::string& art, const Json& slugs, const Json& zusatz) {
  if (!kern_->aktiv || bild.empty()) return false;
  const double jetzt = kern_->uhr();
  Json zustand = Json::array({art, slugs});
  Auftrag a;
  {
    std::lock_guard lock(kern_->mutex);
    ++kern_->zaehler.angeboten;
    const bool gleich = kern_->letzte_zeit && zustand == kern_->letzter_zustand;
    if (kern_->letzte_zeit &&
        (jetzt - *kern_->letzte_zeit < MIN_ABSTAND || (gleich && jetzt - *kern_->letzte_zeit < MAX_ABSTAND))) {
      ++kern_->zaehler.verworfen;
      return false;
    }
    kern_->letzte_zeit = jetzt;
    kern_->letzter_zustand = std::move(zustand);
    a.nr = ++kern_->letzte_nr;
    a.grund = gleich ? "zeit" : "aenderung";
  }
  // Shrinking is done outside the lock, so it holds up neither the writer nor zaehler().
  a.bild = verkleinert(bild);
  a.art = art;
  a.slugs = slugs;
  a.zusatz = zusatz;
  a.zeit = zeit::iso_lokal();
  a.breite = bild.cols;
  a.hoehe = bild.rows;
  {
    std::lock_guard lock(kern_->mutex);
    kern_->schlange.push_back(std::move(a));
    kern_->geweckt = true;
  }
  kern_->geweckt_cv.notify_all();
  return true;
}

bool Mitschnitt::stoppen(double warten) {
  kern_->aktiv = false;
  {
    std::lock_guard lock(kern_->mutex);
    kern_->geweckt = true;
  }
  kern_->geweckt_cv.notify_all();
  // A negative wait counts as 0; 1.5 becomes 1500 ms. On false the writer is still working through
  // its queue.
  return schreiber_.beitreten(std::chrono::milliseconds(static_cast<long long>(std::max(0.0, warten) * 1000)));
}

Zaehler Mitschnitt::zaehler() const {
  std::lock_guard lock(kern_->mutex);
  return kern_->zaehler;
}

const fs::path& Mitschnitt::ordner() const { return kern_->ordner; }
int Mitschnitt::max_eintraege() const { return kern_->max_eintraege; }
bool Mitschnitt::aktiv() const { return kern_->aktiv; }

// Sleeps until woken, or for a second at most, then empties the queue. The lock is held only to
// take a job out, never during the disk work, so offers get through meanwhile.
void Mitschnitt::Kern::schreiber() {
  while (true) {
    {
      std::unique_lock lock(mutex);
      geweckt_cv.wait_for(lock, std::chrono::seconds(1), [&] { return geweckt; });
      geweckt = false;
    }
    while (true) {
      Auftrag a;
      {
        std::lock_guard lock(mutex);
        if (schlange.empty()) break;
        a = std::move(schlange.front());
        schlange.pop_front();
      }
      try {
        ablegen(a);
      } catch (...) {
        std::lock_guard lock(mutex);
        ++zaehler.fehler;
      }
    }
    std::lock_guard lock(mutex);
    // Both conditions are needed: jobs queued before the stop are still written.
    if (schlange.empty() && !aktiv) return;
  }
}

// An entry is its picture first: without the picture on disk no entry file and no
// session line are written, so the folder never holds a record of a missing picture.
void Mitschnitt::Kern::ablegen(Auftrag& a) {
  // Four digits are a minimum width: 57 gives "0057", 12345 stays as it is.
  const std::string stamm = fmt::format("{:04d}_{}", a.nr, a.art);
  const fs::path bilddatei = ordner / (stamm + ".jpg");
  std::vector<uchar> jpeg;
  const bool kodiert = bildcodec::kodieren(".jpg", a.bild, jpeg, {cv::IMWRITE_JPEG_QUALITY, JPEG_GUETE});
  const auto bild_ok =
      kodiert ? speicher::schreiben(bilddatei, std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size()),
                                    {.sync = false})
              : std::expected<void, std::string>(std::unexpected("JPEG nicht kodierbar"));
  if (!bild_ok) {
    std::lock_guard lock(mutex);
    ++zaehler.fehler;
    return;
  }

  Json eintrag = Json::object();
  eintrag["nr"] = a.nr;
  eintrag["zeit"] = a.zeit;
  eintrag["art"] = a.art;
  eintrag["grund"] = a.grund;
  eintrag["slugs"] = a.slugs;
  // Counts the slugs that are neither null nor an empty string: ["a", null, ""] gives erkannt 1
  // and felder 3.
  long long erkannt = 0;
  for (const auto& s : a.slugs)
    if (!s.is_null() && !(s.is_string() && s.get_ref<const std::string&>().empty())) ++erkannt;
  eintrag["erkannt"] = erkannt;
  eintrag["felder"] = a.slugs.size();
  eintrag["bild"] = bilddatei.filename().string();
  eintrag["original"] = Json::array({a.breite, a.hoehe});
  // Copied in last, so a key in zusatz replaces a field of the same name set above.
  if (a.zusatz.is_object())
    for (const auto& [schluessel, wert] : a.zusatz.items()) eintrag[schluessel] = wert;

  if (!speicher::schreiben(ordner / (stamm + ".json"), json_io::text(eintrag, 1), {.sync = false})) {
    std::error_code ec;
    // Without its entry file the picture goes as well, so the two exist only as a pair.
    fs::remove(bilddatei, ec);
    std::lock_guard lock(mutex);
    ++zaehler.fehler;
    return;
  }
  const bool zeile_ok = zeile_anhaengen(ordner / SITZUNGSDATEI, json_io::text(eintrag, -1) + "\n").has_value();
  {
    std::lock_guard lock(mutex);
    // When only the session line fails, picture and entry stay on disk but the job counts as an
    // error; gespeichert means all three were written.
    ++(zeile_ok ? zaehler.gespeichert : zaehler.fehler);
  }
  ring_kuerzen();
}

void Mitschnitt::Kern::ring_kuerzen() {
  std::vector<std::pair<long long, fs::path>> bilder;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(ordner, ec))
    if (e.path().extension() == ".jpg" && ist_eintragsdatei(e))
      bilder.emplace_back(*eintragsnummer(e.path().filename().string()), e.path());
  if (static_cast<long long>(bilder.size()) <= max_eintraege) return;
  // Sorted by number, not by name: as text "10000_" would come before "9999_" and the newest
  // picture would be deleted first.
  std::sort(bilder.begin(), bilder.end());
  // With 403 pictures and a limit of 400 the three lowest numbers go. A negative limit counts as
  // 0, which removes them all.
  const std::size_t zuviel = bilder.size() - static_cast<std::size_t>(std::max(0, max_eintraege));
  for (std::size_t i = 0; i < zuviel; ++i) {
    std::error_code fehler;
    const bool weg = fs::remove(bilder[i].second, fehler);
    fs::remove(fs::path(bilder[i].second).replace_extension(".json"), fehler);
    if (weg) {
      std::lock_guard lock(mutex);
      ++zaehler.geloescht;
    }
  }
}

std::vector<fs::path> sitzungen(std::optional<fs::path> basis) {
  const fs::path b = basis ? *basis : pfade::mitschnitt_dir();
  std::vector<fs::path> ordner;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(b, ec))
    if (e.is_directory(ec)) ordner.push_back(e.path());
  // Orders by folder name, descending, not by file times; newest first therefore rests on names
  // that sort like their dates.
  std::sort(ordner.begin(), ordner.end(),
            [](const fs::path& x, const fs::path& y) { return x.filename().string() > y.filename().string(); });
  return ordner;
}

// Combines two sources that may differ: entries and their kinds come from the session file, bytes
// and vorhandene_bilder from the pictures still there. After the ring has dropped some, eintraege
// is the larger number.
Json uebersicht(const fs::path& sitzung) {
  Json arten = Json::object();
  Json erkannt = Json::object();
  long long eintraege = 0;
  if (const auto text = speicher::lesen(sitzung / SITZUNGSDATEI)) {
    std::size_t anfang = 0;
    while (anfang < text->size()) {
      auto ende = text->find('\n', anfang);
      // A last line without a newline is still read; if it was cut short and doesn't parse, it is
      // skipped below.
      if (ende == std::string::npos) ende = text->size();
      const auto zeile = json_io::parsen(std::string_view(*text).substr(anfang, ende - anfang));
      anfang = ende + 1;
      if (!zeile || !zeile->is_object()) continue;
      ++eintraege;
      const auto art_it = zeile->find("art");
      const std::string art = art_it != zeile->end() && art_it->is_string() ? art_it->get<std::string>() : "?";
      arten[art] = arten.value(art, 0LL) + 1;
      const auto e = zeile->find("erkannt");
      erkannt[art] = ganzzahl::summe_am_rand(erkannt.value(art, 0LL),
                                             e != zeile->end() ? ganzzahl::oder<long long>(*e, 0) : 0LL);
    }
  }
  std::uintmax_t bytes = 0;
  long long bilder = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(sitzung, ec)) {
    if (e.path().extension() != ".jpg" || !e.is_regular_file(ec)) continue;
    ++bilder;
    bytes += e.file_size(ec);
  }
  return Json{{"ordner", sitzung.string()}, {"eintraege", eintraege},  {"arten", arten},
              {"erkannt_je_art", erkannt},  {"bytes", bytes},          {"vorhandene_bilder", bilder}};
}

int loeschen(const fs::path& sitzung) {
  int entfernt = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(sitzung, ec)) {
    // The session file needs its own test, since its name carries no entry number.
    const bool eigen = ist_eintragsdatei(e) || (e.path().filename() == SITZUNGSDATEI && ist_regulaere_datei(e));
    std::error_code fehler;
    if (eigen && fs::remove(e.path(), fehler)) ++entfernt;
  }
  // Only an empty folder goes: whatever else someone put there stays with it.
  fs::remove(sitzung, ec);
  return entfernt;
}

}  // namespace qv::autolog
