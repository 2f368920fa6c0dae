#pragma once
// Remembers the last shop seen without ice and tells, for a frozen shop, whether it
// is that same shop and which items its ice blocks hold. Template matching on ice
// names wrong items with confidence; what can still be measured on a frozen shop
// (field count, fields per row, a scale-free column pattern, the prices) decides
// whether the memory may be used. An honest unknown beats an invented item.
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/json_io.hpp"

namespace qv::shop_gedaechtnis {

namespace fs = std::filesystem;

inline constexpr double VERFALL_S = 1800;
inline constexpr double SCHREIB_ABSTAND_S = 20.0;
inline constexpr double MUSTER_TOL = 0.08;
inline constexpr int MIN_BELEGE = 2;
inline constexpr double MIN_BELEG_ANTEIL = 0.6;
inline constexpr int VERSION = 1;
// A memory from further ahead than this means the clock was set back.
inline constexpr double ZUKUNFT_S = 60.0;

using Punkt = std::pair<int, int>;
using Slugs = std::vector<std::optional<std::string>>;
using Preise = std::vector<std::optional<int>>;
using Muster = std::vector<std::vector<double>>;

struct Aufloesung {
  std::optional<Slugs> slugs;  // none when the memory was rejected
  double sicherheit = 0.0;     // share of fields whose prices agreed, 3 decimals
  std::string grund;
};

// What eintrag() shows of the memory.
struct Eintrag {
  double alter_s = 0.0;
  int felder = 0;
  std::vector<int> reihen;
  Slugs slugs;
  Preise preise;
  int bestaetigt = 0;
};

// The data folder's shop_gedaechtnis.json, evaluated at each call.
fs::path standard_pfad();

// The column pattern: per row the fields' x offsets from the row's first field,
// divided by the largest vertical distance between rows (a single row: by the
// widest row span), 4 decimals.
Muster spaltenmuster(const std::vector<Punkt>& zentren, const std::vector<int>& reihen);
bool muster_gleich(const Muster& a, const Muster& b);
// Agreeing prices required for n fields: max(2, ceil(0.6 n)), never more than n.
int noetige_belege(int n);

struct NurImSpeicher {};

class Ladengedaechtnis {
 public:
  using Uhr = std::function<double()>;

  // pfad empty: standard_pfad(), fixed now. Nothing is read until the first operation.
  explicit Ladengedaechtnis(fs::path pfad = {}, double verfall_s = VERFALL_S, Uhr uhr = {});
  // Never reads, writes or deletes a file.
  explicit Ladengedaechtnis(NurImSpeicher, double verfall_s = VERFALL_S, Uhr uhr = {});

  std::optional<Eintrag> eintrag();
  void vergessen();
  // Only for shops without any frozen field; the status text is for diagnosis.
  std::string merken(const std::vector<Punkt>& zentren, const Slugs& slugs, const Preise& preise,
                     const std::vector<int>& reihen);
  void bestaetigen();
  Aufloesung aufloesen(const std::vector<Punkt>& zentren, const Preise& preise, const std::vector<int>& reihen);

  const std::optional<fs::path>& pfad() const { return pfad_; }

 private:
  struct Laden {
    double zeit = 0.0;
    std::vector<Punkt> zentren;
    std::vector<int> reihen;
    Slugs slugs;
    Preise preise;
    Muster muster;
    int bestaetigt = 0;
  };
  struct Vergleich {
    bool passt = false;
    int belege = 0;
    std::string grund;
  };

  double jetzt() const;
  void einlesen();
  void schreiben(bool erzwungen);
  // A file that was there and unusable is kept as a copy before the memory writes over or
  // removes it (the main window tells of it); false when that copy could not be made.
  bool beschaedigte_sichern();
  bool abgelaufen(double alter) const;
  static Vergleich vergleichen(const Laden& gemerkt, const Laden& neu);
  static json_io::Json als_json(const Laden& l);
  static std::optional<Laden> pruefen(const json_io::Json& j);

  std::optional<fs::path> pfad_;
  double verfall_s_;
  Uhr uhr_;
  std::optional<Laden> laden_;
  double zuletzt_geschrieben_ = 0.0;
  bool gelesen_ = false;
  bool beschaedigt_ = false;
  std::recursive_mutex sperre_;
};

// The developer self-check: the worked cases on memory-only instances, the file in
// a temporary folder, and reference screenshots when the pictures folder has them.
// 0 when every check passed, else 1.
int selbstpruefung();

}  // namespace qv::shop_gedaechtnis
