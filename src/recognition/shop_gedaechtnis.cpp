/*
 * Keeps the item names of the last recognised shop, so that they can be given out again while its
 * layout and prices still match. merken stores or completes a shop, bestaetigen renews its time,
 * and aufloesen returns the names when vergleichen finds the shop unchanged. The public operations
 * on the memory hold sperre_ and first call einlesen, which loads the file a single time. After
 * that the copy in laden_ counts, and schreiben carries it to disk, at intervals unless a new shop
 * forces it. An unusable file is copied aside before it is replaced or removed.
 */
#include "recognition/shop_gedaechtnis.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <numeric>

#include <fmt/format.h>

#include "foundation/ablage.hpp"
#include "foundation/ganzzahl.hpp"
#include "foundation/helfer.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pywerte.hpp"
#include "foundation/speicher.hpp"
#include "foundation/zeit.hpp"

namespace qv::shop_gedaechtnis {
namespace {

using json_io::Json;

constexpr const char* REIHEN_PASSEN_NICHT = "Reihenaufteilung passt nicht zur Feldzahl";

// Row counts that add up to the number of centres (and none below zero).
bool reihen_passen(const std::vector<Punkt>& zentren, const std::vector<int>& reihen) {
  // Negative counts are refused first because {7, -1} would also add up to six. The sum starts as
  // a long long, so huge counts from a file cannot overflow it.
  if (zentren.empty() || std::any_of(reihen.begin(), reihen.end(), [](int r) { return r < 0; })) return false;
  return std::accumulate(reihen.begin(), reihen.end(), 0LL) == static_cast<long long>(zentren.size());
}

// Rows of three and three read "3+3".
std::string reihen_text(const std::vector<int>& reihen) {
  std::string s;
  for (std::size_t i = 0; i < reihen.size(); ++i) s += (i ? "+" : "") + std::to_string(reihen[i]);
  return s;
}

// Fills up with empty values or cuts off, so that callers may index every field up to n.
template <class T>
std::vector<std::optional<T>> angepasst(std::vector<std::optional<T>> werte, std::size_t n) {
  werte.resize(n);
  return werte;
}

// An empty name becomes none, so has_value alone tells whether an item was recognised.
Slugs slugs_bereinigt(const Slugs& slugs, std::size_t n) {
  Slugs s = angepasst(slugs, n);
  for (auto& slug : s)
    if (slug && slug->empty()) slug.reset();
  return s;
}

// A stored price: a whole number, a fraction cut toward zero, or numeric text; anything else is none.
std::optional<int> als_preis(const Json& w) {
  if (w.is_number()) return ganzzahl::aus<int>(w);
  if (w.is_string()) {
    const std::string t(helfer::getrimmt(w.get_ref<const std::string&>()));
    int n = 0;
    // The whole trimmed text must be one integer that fits an int: "340" passes, while "12.5",
    // "+12" and "12g" give none.
    const auto [ende, fehler] = std::from_chars(t.data(), t.data() + t.size(), n);
    if (t.empty() || fehler != std::errc{} || ende != t.data() + t.size()) return std::nullopt;
    return n;
  }
  return std::nullopt;  // null, true and false
}

// For the confirmation count, where true and false stand for 1 and 0; as a price they would be
// none.
std::optional<int> als_ganzzahl(const Json& w) {
  if (w.is_boolean()) return w.get<bool>() ? 1 : 0;
  if (w.is_number()) return als_preis(w);
  if (w.is_string()) return als_preis(w);
  return std::nullopt;
}

Json liste(const Slugs& slugs) {
  Json j = Json::array();
  for (const auto& s : slugs) j.push_back(helfer::als_json(s));
  return j;
}
Json liste(const Preise& preise) {
  Json j = Json::array();
  for (const auto& p : preise) j.push_back(helfer::als_json(p));
  return j;
}

}  // namespace

fs::path standard_pfad() { return pfade::daten_dir() / "shop_gedaechtnis.json"; }

// Describes the columns independently of window size and position: each field's x distance from
// the first field of its row, divided by the row distance. Centres at x 1635, 1888, 2139 above
// 1710, 2015, 2318, with rows 365 apart, give (0, 0.6932, 1.3808) and (0, 0.8356, 1.6658). How far
// one row is shifted against the other is not part of it.
Muster spaltenmuster(const std::vector<Punkt>& zentren, const std::vector<int>& reihen) {
  std::vector<std::vector<Punkt>> zeilen;
  std::size_t i = 0;
  for (const int n : reihen) {
    std::vector<Punkt> zeile;
    // The second condition keeps a split that asks for more fields than there are from reading
    // past the end.
    for (int k = 0; k < n && i < zentren.size(); ++k) zeile.push_back(zentren[i++]);
    zeilen.push_back(std::move(zeile));
  }
  // The vertical row distance is a fixed length in the game; with a single row
  // the widest span stands in, so two neighbours always give (0, 1).
  std::vector<int> ys;
  // A row's first centre stands for its height; empty rows have none and are passed over, though
  // they keep their place in the pattern.
  for (const auto& z : zeilen)
    if (!z.empty()) ys.push_back(z.front().second);
  double bezug = 0.0;
  // In double: stored coordinates may lie anywhere in the int range, and their differences beyond it.
  for (std::size_t k = 1; k < ys.size(); ++k) bezug = std::max(bezug, std::abs(static_cast<double>(ys[k]) - ys[k - 1]));
  // Also taken when rows share one height. A single row at 1710, 2015, 2318 is then measured by
  // its span of 608 and gives (0, 0.5016, 1).
  if (ys.size() < 2 || bezug < 1e-6) {
    bezug = 0.0;
    for (const auto& z : zeilen)
      if (z.size() >= 2) bezug = std::max(bezug, static_cast<double>(z.back().first) - z.front().first);
  }
  Muster muster;
  for (const auto& z : zeilen) {
    std::vector<double> werte(z.size(), 0.0);
    // With no usable length, as when no row holds two fields, the zeros stay and nothing is
    // divided by zero.
    if (z.size() >= 2 && bezug >= 1e-6) {
      for (std::size_t k = 0; k < z.size(); ++k) werte[k] = pywerte::runden((static_cast<double>(z[k].first) - z.front().first) / bezug, 4);
    }
    muster.push_back(std::move(werte));
  }
  return muster;
}

// The shapes are compared before the values, so the inner loop can index both patterns. A
// difference of exactly MUSTER_TOL still counts as equal.
bool muster_gleich(const Muster& a, const Muster& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t r = 0; r < a.size(); ++r) {
    if (a[r].size() != b[r].size()) return false;
    for (std::size_t k = 0; k < a[r].size(); ++k)
      if (std::abs(a[r][k] - b[r][k]) > MUSTER_TOL) return false;
  }
  return true;
}

// How many equal prices prove a shop of n fields: 60 percent rounded up, so (36 + 9) / 10 = 4 for
// six fields and (30 + 9) / 10 = 3 for five. MIN_BELEGE raises this for small shops, but never
// above the number of fields.
int noetige_belege(int n) { return std::min(n, std::max(MIN_BELEGE, (6 * n + 9) / 10)); }

// ---------------------------------------------------------------------------

Ladengedaechtnis::Ladengedaechtnis(fs::path pfad, double verfall_s, Uhr uhr)
    : pfad_(pfad.empty() ? standard_pfad() : std::move(pfad)), verfall_s_(verfall_s), uhr_(std::move(uhr)) {}

// Without a path einlesen and schreiben return early, so this memory lives and ends with the
// object.
Ladengedaechtnis::Ladengedaechtnis(NurImSpeicher, double verfall_s, Uhr uhr)
    : pfad_(std::nullopt), verfall_s_(verfall_s), uhr_(std::move(uhr)) {}

double Ladengedaechtnis::jetzt() const { return uhr_ ? uhr_() : zeit::sekunden_seit_1970(); }

// An age of exactly verfall_s_ is still valid. A negative age means the stored time lies ahead of
// the clock, which is tolerated up to ZUKUNFT_S.
bool Ladengedaechtnis::abgelaufen(double alter) const { return alter > verfall_s_ || alter < -ZUKUNFT_S; }

std::optional<Eintrag> Ladengedaechtnis::eintrag() {
  std::lock_guard sperre(sperre_);
  einlesen();
  if (!laden_) return std::nullopt;
  // Shows the memory as it stands, without testing its expiry; the age in seconds, to one decimal,
  // lets the caller judge.
  return Eintrag{pywerte::runden(jetzt() - laden_->zeit, 1),
                 static_cast<int>(laden_->zentren.size()),
                 laden_->reihen,
                 laden_->slugs,
                 laden_->preise,
                 laden_->bestaetigt};
}

void Ladengedaechtnis::vergessen() {
  std::lock_guard sperre(sperre_);
  einlesen();  // whether the file there is a damaged one to keep
  laden_.reset();
  gelesen_ = true;  // a later operation must not bring the old file back
  zuletzt_geschrieben_ = 0.0;
  // If the damaged file could not be copied aside, it is left where it is.
  if (pfad_ && beschaedigte_sichern()) {
    std::error_code ec;
    fs::remove(*pfad_, ec);
  }
}

// Takes in one reading of the shop and returns a text saying what became of it. A reading with a
// wrong row split or without any item leaves the memory untouched; one of the same shop completes
// it; any other replaces it.
std::string Ladengedaechtnis::merken(const std::vector<Punkt>& zentren, const Slugs& slugs, const Preise& preise,
                                     const std::vector<int>& reihen) {
  std::lock_guard sperre(sperre_);
  einlesen();
  if (!reihen_passen(zentren, reihen)) return std::string("nicht gemerkt: ") + REIHEN_PASSEN_NICHT;
  const std::size_t n = zentren.size();
  Laden neu{jetzt(), zentren, reihen, slugs_bereinigt(slugs, n), angepasst(preise, n), spaltenmuster(zentren, reihen), 0};
  // A tick that recognised nothing never replaces a memory.
  if (std::none_of(neu.slugs.begin(), neu.slugs.end(), [](const auto& s) { return s.has_value(); })) {
    return "nicht gemerkt: kein einziges Item erkannt";
  }

  // The expiry is tested before the comparison, so an expired memory is replaced and none of its
  // names slip into the new one.
  if (laden_ && !abgelaufen(neu.zeit - laden_->zeit) && vergleichen(*laden_, neu).passt) {
    // The same shop: complete it, so a field hidden by a tooltip in this tick keeps its earlier name.
    Laden zusammen = neu;
    // What this reading recognised wins, and the memory only fills gaps. Names play no part in the
    // comparison, so a field read differently now takes the new name.
    for (std::size_t i = 0; i < n; ++i) {
      if (!zusammen.slugs[i]) zusammen.slugs[i] = laden_->slugs[i];
      if (!zusammen.preise[i]) zusammen.preise[i] = laden_->preise[i];
    }
    zusammen.bestaetigt = ganzzahl::summe_am_rand(laden_->bestaetigt, 1);
    // Must be worked out before the move below overwrites the old state.
    const bool unveraendert = zusammen.slugs == laden_->slugs && zusammen.preise == laden_->preise;
    laden_ = std::move(zusammen);
    schreiben(false);
    return unveraendert ? "unveraendert gemerkt" : "Erinnerung ergaenzt";
  }
  laden_ = std::move(neu);
  // A new shop goes to disk at once, without waiting for the write interval.
  schreiben(true);
  return fmt::format("neu gemerkt: {} Felder, Reihen {}", n, reihen_text(reihen));
}

// Restarts the expiry from now without a new reading. Neither the shop in view nor the age is
// checked here; the caller has to know that the remembered shop is still the one shown.
void Ladengedaechtnis::bestaetigen() {
  std::lock_guard sperre(sperre_);
  einlesen();
  if (!laden_) return;
  laden_->zeit = jetzt();
  // The count comes from the file: one at the end of its range stays there.
  laden_->bestaetigt = ganzzahl::summe_am_rand(laden_->bestaetigt, 1);
  schreiben(false);
}

// Returns the remembered names for the shop now in view, or none with the reason. An expired
// memory is dropped on the way, even if the row split passed in turns out not to fit.
Aufloesung Ladengedaechtnis::aufloesen(const std::vector<Punkt>& zentren, const Preise& preise,
                                       const std::vector<int>& reihen) {
  std::lock_guard sperre(sperre_);
  einlesen();
  if (!laden_) return {std::nullopt, 0.0, "keine Erinnerung vorhanden"};
  const double alter = jetzt() - laden_->zeit;
  if (abgelaufen(alter)) {
    std::string grund = alter < 0 ? "Erinnerung liegt in der Zukunft - Uhr verstellt, verworfen"
                                  : fmt::format("Erinnerung ist {} min alt (Verfall {} min)",
                                                static_cast<long long>(pywerte::runden_ganz(alter / 60.0)),
                                                static_cast<long long>(pywerte::runden_ganz(verfall_s_ / 60.0)));
    // vergessen locks sperre_ again while this call still holds it, so the mutex has to be a
    // recursive one.
    vergessen();
    return {std::nullopt, 0.0, std::move(grund)};
  }
  if (!reihen_passen(zentren, reihen)) return {std::nullopt, 0.0, REIHEN_PASSEN_NICHT};
  const std::size_t n = zentren.size();
  // Time and names are left blank because vergleichen reads neither of them.
  const Laden jetzt_gesehen{0.0, zentren, reihen, {}, angepasst(preise, n), spaltenmuster(zentren, reihen), 0};
  const Vergleich v = vergleichen(*laden_, jetzt_gesehen);
  if (!v.passt) return {std::nullopt, 0.0, v.grund};
  // The second value is the share of fields whose prices agreed: five of six give 0.833. A match
  // has at least the number from noetige_belege, so the share is never below 0.6.
  return {laden_->slugs, pywerte::runden(static_cast<double>(v.belege) / static_cast<double>(n), 3), v.grund};
}

// Decides whether two readings show the same shop. Field count, row split and column pattern must
// agree before prices are looked at; the equal field count is also what lets the loop index both
// price lists, which hold one entry per field.
Ladengedaechtnis::Vergleich Ladengedaechtnis::vergleichen(const Laden& gemerkt, const Laden& neu) {
  const int n = static_cast<int>(neu.zentren.size());
  if (gemerkt.zentren.size() != neu.zentren.size()) {
    return {false, 0, fmt::format("{} Felder gemerkt, jetzt {}", gemerkt.zentren.size(), n)};
  }
  if (gemerkt.reihen != neu.reihen) {
    return {false, 0, fmt::format("Reihen {} gemerkt, jetzt {}", reihen_text(gemerkt.reihen), reihen_text(neu.reihen))};
  }
  if (!muster_gleich(gemerkt.muster, neu.muster)) return {false, 0, "Spaltenmuster weicht ab"};
  int belege = 0;
  for (int i = 0; i < n; ++i) {
    const auto& g = gemerkt.preise[static_cast<std::size_t>(i)];
    const auto& j = neu.preise[static_cast<std::size_t>(i)];
    // A price missing on either side speaks neither for nor against the shop, whereas a single
    // readable difference ends the comparison. With six fields, two unreadable ones still leave
    // the four that are needed.
    if (!g || !j) continue;
    if (*g != *j) return {false, 0, fmt::format("Preis in Feld {}: {} gemerkt, jetzt {}", i + 1, *g, *j)};
    ++belege;
  }
  const int noetig = noetige_belege(n);
  if (belege < noetig) {
    return {false, belege,
            fmt::format("nur {} von {} Preisen sicher lesbar und gleich (mindestens {} noetig)", belege, n, noetig)};
  }
  return {true, belege, fmt::format("{} von {} Preisen stimmen", belege, n)};
}

// ---------------------------------------------------------------------------
// The file

void Ladengedaechtnis::einlesen() {
  if (gelesen_) return;
  // Set before anything can fail, so the file is tried once per object and later changes to it
  // from outside go unnoticed.
  gelesen_ = true;
  if (!pfad_) return;
  std::error_code ec;
  // Looks at the entry itself and not at a link's target, so a link leading nowhere counts as
  // present and is then treated as unusable.
  if (!fs::exists(fs::symlink_status(*pfad_, ec))) return;
  // Read as no memory, as the stores do with an unusable file; kept before it is written over.
  beschaedigt_ = true;
  const auto bytes = speicher::lesen(*pfad_);
  // Text that the UTF-8 clean-up would alter is refused as a whole instead of being loaded with
  // changed names.
  if (!bytes || json_io::utf8_bereinigt(*bytes) != *bytes) return;
  const auto j = json_io::parsen(*bytes);
  if (!j || !j->is_object()) return;
  const auto version = j->find("version");
  // A file with another version number counts as unusable too, and so is copied aside before it is
  // written over.
  if (version == j->end() || !version->is_number() || version->get<double>() != VERSION) return;
  if (auto laden = pruefen(*j)) {
    laden_ = std::move(laden);
    // The stored time stands in for the last write, so the write interval carries on across a
    // restart.
    zuletzt_geschrieben_ = laden_->zeit;
    beschaedigt_ = false;
  }
}

// True means the file may now be overwritten or removed, false that it must stay. Clearing the
// mark after the copy keeps later writes from making another one.
bool Ladengedaechtnis::beschaedigte_sichern() {
  if (!beschaedigt_ || !pfad_) return true;
  std::error_code ec;
  // Only a file can be copied; a folder in its place stays, and no memory is written there.
  if (!fs::is_regular_file(*pfad_, ec)) return false;
  const auto kopie = ablage::kopie_daneben(*pfad_, "kaputt");
  if (!kopie) return false;
  ablage::melden({.datei = pfad_->filename().string(), .art = ablage::Art::BEISEITEGELEGT,
                  .kopie = kopie->filename().string()});
  beschaedigt_ = false;
  return true;
}

// Turns the parsed file into a memory or rejects it whole. Centres, rows, names, prices and time
// are required with their types; bestaetigt may be missing or null.
std::optional<Ladengedaechtnis::Laden> Ladengedaechtnis::pruefen(const Json& j) {
  const auto feld = [&](const char* name) -> const Json* {
    const auto it = j.find(name);
    return it == j.end() ? nullptr : &*it;
  };
  const Json *zentren = feld("zentren"), *reihen = feld("reihen"), *slugs = feld("slugs"), *preise = feld("preise"),
             *zeit = feld("zeit"), *bestaetigt = feld("bestaetigt");
  if (!zentren || !zentren->is_array() || !reihen || !reihen->is_array() || !slugs || !slugs->is_array() || !preise ||
      !preise->is_array() || !zeit || !zeit->is_number()) {
    return std::nullopt;
  }
  Laden l;
  l.zeit = zeit->get<double>();
  // A time the clock can't hold (some 292 years from 1970 and more) is as damaged as
  // one that is no number: every age taken from it would be beyond any figure.
  static const double uhr_grenze = std::chrono::duration<double>(zeit::Uhr::duration::max()).count();
  if (!std::isfinite(l.zeit) || std::abs(l.zeit) >= uhr_grenze) return std::nullopt;
  for (const Json& z : *zentren) {
    if (!z.is_array() || z.size() != 2 || !z[0].is_number() || !z[1].is_number()) return std::nullopt;
    const auto x = als_preis(z[0]), y = als_preis(z[1]);
    if (!x || !y) return std::nullopt;
    l.zentren.emplace_back(*x, *y);
  }
  for (const Json& r : *reihen) {
    const auto n = r.is_number() ? als_preis(r) : std::nullopt;
    if (!n) return std::nullopt;
    l.reihen.push_back(*n);
  }
  for (const Json& s : *slugs) {
    if (s.is_null() || (s.is_string() && s.get<std::string>().empty())) {
      l.slugs.emplace_back();
    } else {
      // A value that is no string is kept as its JSON text, so the number 5 becomes the name "5".
      l.slugs.emplace_back(s.is_string() ? s.get<std::string>() : s.dump());
    }
  }
  // An unusable price becomes none and does not reject the file; vergleichen then leaves that
  // field out of the count.
  for (const Json& p : *preise) l.preise.push_back(als_preis(p));
  if (bestaetigt && !bestaetigt->is_null()) {
    const auto b = als_ganzzahl(*bestaetigt);
    if (!b) return std::nullopt;
    l.bestaetigt = *b;
  }
  // vergleichen and merken index names and prices by field number, so lists of unequal length must
  // not get through.
  if (!reihen_passen(l.zentren, l.reihen) || l.slugs.size() != l.zentren.size() || l.preise.size() != l.zentren.size()) {
    return std::nullopt;
  }
  // The pattern is not stored but derived again, so it cannot contradict the centres.
  l.muster = spaltenmuster(l.zentren, l.reihen);
  return l;
}

Json Ladengedaechtnis::als_json(const Laden& l) {
  Json zentren = Json::array();
  for (const auto& [x, y] : l.zentren) zentren.push_back(Json::array({x, y}));
  // gemerkt_am is only there to be read by people; loading uses zeit alone. The limit in pruefen
  // keeps a loaded time within what this conversion can hold.
  const auto zeitpunkt = zeit::Uhr::time_point(
      std::chrono::duration_cast<zeit::Uhr::duration>(std::chrono::duration<double>(l.zeit)));
  Json j = Json::object();
  j["version"] = VERSION;
  j["zeit"] = l.zeit;
  j["gemerkt_am"] = zeit::lokal_format("%Y-%m-%d %H:%M:%S", zeitpunkt);
  j["zentren"] = zentren;
  j["reihen"] = l.reihen;
  j["slugs"] = liste(l.slugs);
  j["preise"] = liste(l.preise);
  j["bestaetigt"] = l.bestaetigt;
  return j;
}

void Ladengedaechtnis::schreiben(bool erzwungen) {
  if (!pfad_ || !laden_) return;
  const double jetzt_s = jetzt();
  // A skipped change is not lost: it stays in laden_ and goes out with the next write that is due.
  if (!erzwungen && jetzt_s - zuletzt_geschrieben_ < SCHREIB_ABSTAND_S) return;
  if (!beschaedigte_sichern()) return;
  // An exception while saving ends here, so the caller keeps working with the memory in laden_.
  try {
    std::error_code ec;
    fs::create_directories(pfad_->parent_path(), ec);
    // A failed write keeps the old time, so the next call tries again.
    if (speicher::json_schreiben(*pfad_, als_json(*laden_), 2)) zuletzt_geschrieben_ = jetzt_s;
  } catch (const std::exception&) {
  }
}

}  // namespace qv::shop_gedaechtnis
