#include "foundation/sprachmischung.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "foundation/helfer.hpp"
#include "foundation/katalog.hpp"

namespace qv::sprache {

namespace {

constexpr std::string_view DUENN = "\u2009";

// Capitals without the thin spaces that captions put between their letters and
// without blanks at either end: how a caption and its catalog text compare.
std::string angeglichen(std::string_view text) {
  std::string ohne;
  ohne.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text.substr(i, DUENN.size()) == DUENN) {
      i += DUENN.size();
      continue;
    }
    ohne += text[i++];
  }
  return helfer::gross_unicode(helfer::getrimmt(ohne));
}

int buchstaben(std::string_view text) {
  return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (static_cast<unsigned char>(c) & 0x80);
  }));
}

// A pattern with placeholders: literal runs between them; a placeholder stands for
// at least one character.
struct Muster {
  std::string schluessel;
  bool anfang_frei = false, ende_frei = false;  // starts or ends with a placeholder
  std::vector<std::string> teile;               // literal runs, in capitals
};

bool passt(const Muster& m, std::string_view text) {
  if (m.teile.empty()) return false;
  std::size_t pos = 0;
  for (std::size_t i = 0; i < m.teile.size(); ++i) {
    const std::string& teil = m.teile[i];
    const bool erster = i == 0, letzter = i + 1 == m.teile.size();
    if (erster && !m.anfang_frei) {
      if (!text.starts_with(teil)) return false;
      pos = teil.size();
    } else {
      // A placeholder before this run takes at least one character; the leftmost
      // place that leaves room for the rest is always the right one.
      const std::size_t von = pos + 1;
      if (letzter && !m.ende_frei) {
        if (text.size() < von + teil.size() || !text.ends_with(teil)) return false;
        pos = text.size();
      } else {
        const std::size_t fund = von > text.size() ? std::string_view::npos : text.find(teil, von);
        if (fund == std::string_view::npos) return false;
        pos = fund + teil.size();
      }
    }
    if (letzter && !m.ende_frei && pos != text.size()) return false;
  }
  return !m.ende_frei || pos < text.size();
}

struct Sprachstand {
  std::unordered_map<std::string, std::string> woertlich;  // whole text -> key
  std::vector<Muster> muster;
};

// Per language code the catalog's texts, built once.
const std::map<std::string, Sprachstand, std::less<>>& staende() {
  static const auto alle = [] {
    std::map<std::string, Sprachstand, std::less<>> aus;
    for (const auto& e : katalog())
      for (const auto& f : e.fassungen) {
        Sprachstand& s = aus[std::string(f.code)];
        const auto stuecke = zerlegen(f.text);
        if (!stuecke) continue;
        const bool mit_platzhalter =
            std::any_of(stuecke->begin(), stuecke->end(), [](const Stueck& st) { return st.platzhalter; });
        if (!mit_platzhalter) {
          s.woertlich.emplace(angeglichen(f.text), std::string(e.schluessel));
          continue;
        }
        Muster m;
        m.schluessel = std::string(e.schluessel);
        m.anfang_frei = stuecke->front().platzhalter;
        m.ende_frei = stuecke->back().platzhalter;
        int gesamt = 0;
        for (const auto& st : *stuecke) {
          if (st.platzhalter) continue;
          // The blanks at the pattern's ends belong to the match; only the shown
          // text as a whole is trimmed.
          std::string teil = helfer::gross_unicode(st.text);
          gesamt += buchstaben(teil);
          if (!teil.empty()) m.teile.push_back(std::move(teil));
        }
        // A pattern of a few letters around its placeholders ("{wert} %", "{a} · {b}")
        // would take any text for its own.
        if (gesamt >= 3) s.muster.push_back(std::move(m));
      }
    return aus;
  }();
  return alle;
}

std::optional<std::string> schluessel_in(const Sprachstand& s, const std::string& text) {
  if (const auto it = s.woertlich.find(text); it != s.woertlich.end()) return it->second;
  for (const auto& m : s.muster)
    if (passt(m, text)) return m.schluessel;
  return std::nullopt;
}

// The other language's key of a text brought to capitals, unless `code` has it too.
std::optional<std::string> fremd(const std::string& gleich, std::string_view code) {
  if (buchstaben(gleich) == 0) return std::nullopt;
  const auto& alle = staende();
  const auto eigen = alle.find(code);
  if (eigen != alle.end() && schluessel_in(eigen->second, gleich)) return std::nullopt;
  for (const auto& [andere, stand] : alle)
    if (andere != code)
      if (auto schluessel = schluessel_in(stand, gleich)) return schluessel;
  return std::nullopt;
}

}  // namespace

bool ist_katalog_anfang(std::string_view anfang, std::string_view code) {
  const std::string gleich = angeglichen(anfang);
  if (buchstaben(gleich) < 3) return false;
  const auto& alle = staende();
  const auto it = alle.find(code);
  if (it == alle.end()) return false;
  for (const auto& [text, schluessel] : it->second.woertlich)
    if (text.starts_with(gleich)) return true;
  // A pattern that begins with a placeholder would take any start for its own.
  for (const auto& m : it->second.muster)
    if (!m.anfang_frei && (m.teile.front().starts_with(gleich) || gleich.starts_with(m.teile.front()))) return true;
  return false;
}

bool ist_katalogtext(std::string_view text, std::string_view code) {
  const auto& alle = staende();
  const auto it = alle.find(code);
  return it != alle.end() && schluessel_in(it->second, angeglichen(text)).has_value();
}

std::optional<std::string> fremder_schluessel(std::string_view text, std::string_view code) {
  // A label of several lines may hold one catalog text per line.
  if (text.find('\n') != std::string_view::npos && !ist_katalogtext(text, code)) {
    std::optional<std::string> ganz = fremd(angeglichen(text), code);
    for (std::size_t von = 0; !ganz && von <= text.size();) {
      const std::size_t bis = std::min(text.find('\n', von), text.size());
      ganz = fremd(angeglichen(text.substr(von, bis - von)), code);
      von = bis + 1;
    }
    return ganz;
  }
  return fremd(angeglichen(text), code);
}

}  // namespace qv::sprache
