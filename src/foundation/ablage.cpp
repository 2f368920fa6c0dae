/*
 * Copies a user's file aside under a dated name, and collects events about stores until they are
 * fetched. The event functions share one state behind a mutex with two lists: events not yet
 * taken, which abholen empties, and failed writes, which stay until geschrieben names their path.
 * A failure can therefore still be open after its event was taken.
 */
#include "foundation/ablage.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <utility>

#include "foundation/zeit.hpp"
#include "foundation/systemgrund.hpp"

namespace qv::ablage {
namespace {

namespace fs = std::filesystem;

struct Stand {
  std::mutex sperre;
  std::vector<Vorfall> offen;
  std::vector<Vorfall> schreibfehler;  // not mended yet, one per store
  std::function<void()> hoerer;
};

bool schreibfehler_art(const Vorfall& v) { return v.art == Art::NICHT_GESCHRIEBEN || v.art == Art::ZURUECKGENOMMEN; }

// One spelling of a path, so that "a/./b" and "a/b" are one store.
fs::path gleich_geschrieben(const fs::path& p) { return p.lexically_normal(); }

// Never destroyed: a store may still report while the process ends.
Stand& stand() {
  static Stand& s = *new Stand;
  return s;
}

// The listener is called outside the lock: it may take the events at once.
void rufen(std::unique_lock<std::mutex> lock, bool auch_ohne_ereignis = false) {
  auto hoerer = stand().hoerer;
  const bool etwas = auch_ohne_ereignis || !stand().offen.empty();
  lock.unlock();
  if (hoerer && etwas) hoerer();
}

}  // namespace

std::expected<fs::path, std::string> kopie_daneben(const fs::path& datei, std::string_view wort) {
  const std::string stamm = datei.stem().string() + "." + std::string(wort) + "-" + zeit::lokal_format("%Y%m%d-%H%M%S");
  const std::string endung = datei.extension().string();
  for (int n = 1; n <= 100; ++n) {
    const fs::path ziel = datei.parent_path() / (n == 1 ? stamm + endung : stamm + "-" + std::to_string(n) + endung);
    std::error_code ec;
    // With the option none an existing target is an error, not overwritten; the loop then tries
    // the next number, up to "-100".
    if (fs::copy_file(datei, ziel, fs::copy_options::none, ec)) {
      struct stat st {};
      if (::stat(datei.c_str(), &st) == 0) {
        const timespec zeiten[2] = {st.st_atim, st.st_mtim};
        ::utimensat(AT_FDCWD, ziel.c_str(), zeiten, 0);
      }
      return ziel;
    }
    if (ec != std::errc::file_exists) {
      const std::string fehler = systemgrund::text(ec);
      // The error text is taken first, because this call reuses ec. It clears away a partly
      // written copy.
      fs::remove(ziel, ec);
      return std::unexpected(fehler);
    }
  }
  return std::unexpected("kein freier Name");
}

void melden(Vorfall vorfall) {
  std::unique_lock lock(stand().sperre);
  // Comes before the check for duplicates: a failure that was mended and occurs again while its
  // first event still waits is opened again, though the event is not queued twice.
  if (schreibfehler_art(vorfall) && !vorfall.pfad.empty()) {
    // A store's latest failure, in the place of its first.
    auto& fehler = stand().schreibfehler;
    const auto alt = std::find_if(fehler.begin(), fehler.end(), [&](const Vorfall& v) {
      return gleich_geschrieben(v.pfad) == gleich_geschrieben(vorfall.pfad);
    });
    if (alt != fehler.end()) *alt = vorfall;
    else fehler.push_back(vorfall);
  }
  auto& offen = stand().offen;
  if (std::find(offen.begin(), offen.end(), vorfall) != offen.end()) return;
  offen.push_back(std::move(vorfall));
  rufen(std::move(lock));
}

std::vector<Vorfall> abholen() {
  std::lock_guard lock(stand().sperre);
  // Leaves the open write failures untouched.
  return std::exchange(stand().offen, {});
}

std::vector<Vorfall> offene_schreibfehler() {
  std::lock_guard lock(stand().sperre);
  return stand().schreibfehler;
}

void geschrieben(const fs::path& pfad) {
  std::unique_lock lock(stand().sperre);
  const auto weg = std::erase_if(stand().schreibfehler,
                                 [&](const Vorfall& v) { return gleich_geschrieben(v.pfad) == gleich_geschrieben(pfad); });
  // An ordinary successful write stays silent. A mended failure adds no event, so the listener has
  // to be called even with none waiting.
  if (weg > 0) rufen(std::move(lock), true);
}

void beim_melden(std::function<void()> hoerer) {
  std::unique_lock lock(stand().sperre);
  stand().hoerer = std::move(hoerer);
  rufen(std::move(lock));
}

}  // namespace qv::ablage
