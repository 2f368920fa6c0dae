#pragma once
// The user's own build templates in eigene_builds.json: field-equal to the meta
// builds plus their origin, so that the rating engine treats both alike.
//
// Reading is tolerant for display (an empty store and the reason) and strict
// before every write (a busy file raises DateiGesperrt). A store that reads as
// empty although the file is large is never written over.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/json_io.hpp"

namespace qv::eigene_builds {

namespace fs = std::filesystem;
using Json = json_io::Json;

inline constexpr int VERSION = 1;
inline constexpr const char* DATEINAME = "eigene_builds.json";
inline constexpr const char* SLUG_VORSILBE = "eigen-";
inline constexpr const char* HERKUNFT = "eigen";
inline constexpr double KERN_SCHWELLE = 0.6;
inline constexpr int KERN_MIN_DURCHGAENGE = 2;
inline constexpr int AUTOMATIK_AB_SIEGEN = 2;
inline constexpr const char* AUTOMATISCH = "automatisch";
inline constexpr const char* VERZICHT = "automatik_verzicht";
inline constexpr int QUOTE_AB_BEOBACHTUNGEN = 3;
inline constexpr int PROZENT_AB_BEOBACHTUNGEN = 20;
inline constexpr int LESE_VERSUCHE = 6;
inline constexpr double LESE_PAUSE_S = 0.04;
// A file larger than this that yields no build is taken for a misread, not for an empty store.
inline constexpr std::uintmax_t NETZ_AB_BYTES = 200;

// The store is busy or must not be written; never a sign that it is damaged.
class DateiGesperrt : public fs::filesystem_error {
 public:
  explicit DateiGesperrt(std::string text);
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

// The store's path: basis (or the writable data folder, looked up at each call) / eigene_builds.json.
fs::path pfad(const std::optional<fs::path>& basis = std::nullopt);

// The whole store (at least `version` and `builds`; every other field kept).
// Tolerant: every failure gives the empty store and the reason in letzter_fehler().
// Strict: a read that keeps failing, or a damaged file that can't be moved aside, raises DateiGesperrt.
// In both modes invalid UTF-8 and a build whose core/flex can't be completed raise std::runtime_error.
Json lade(bool streng = false, const std::optional<fs::path>& basis = std::nullopt);

// Writes the store whole (atomic replace from a uniquely named temporary file, retried);
// every failure passes to the caller as std::runtime_error. The caller's mapping is not changed.
void speichere(const Json& daten, const std::optional<fs::path>& basis = std::nullopt);

// One read-change-write under the process-wide writer lock, so that two writers of
// this process never lose each other's change: strict read, the safety net (unless
// `netz` is off), the change, one write. The change returns false to write nothing.
// Returns whether it wrote.
bool bearbeiten(const std::function<bool(Json& daten)>& aenderung, bool netz = true,
                const std::optional<fs::path>& basis = std::nullopt);

// Own builds, newest first, completed; never fails (a failure gives an empty list and the reason).
std::vector<Json> alle(const std::optional<fs::path>& basis = std::nullopt);

// alle() together with the reason of exactly this read, untouched by other threads' reads.
struct Bestand {
  std::vector<Json> builds;
  std::optional<std::string> fehler;
};
Bestand alle_mit_grund(const std::optional<fs::path>& basis = std::nullopt);

// One own build by slug (exact, trimmed key) or, failing that, by display name (any case).
std::optional<Json> nach_slug(const std::string& schluessel, const std::optional<fs::path>& basis = std::nullopt);

// Raises DateiGesperrt when `daten` holds no build although the file exists and is larger than 200 bytes.
void sicherheitsnetz(const Json& daten, const std::optional<fs::path>& basis = std::nullopt);

// The reason of the last problem any read met (cleared when a read starts); nothing when none.
std::optional<std::string> letzter_fehler();

}  // namespace qv::eigene_builds
