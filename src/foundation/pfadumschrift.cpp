/*
 * Puts its own buffers into std::cout and std::cerr, which collect text up to a line end or a
 * flush, rewrite the paths in it and pass it to the buffer that was there before. umschreiben does
 * the replacing, both for these buffers and for fuer_nutzer, which goes through the list of living
 * rewrites. The constructor and destructor keep that list under its own lock.
 */
#include "foundation/pfadumschrift.hpp"

#include <algorithm>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <vector>

namespace qv::pfadumschrift {

namespace {

// The replacements of the living rewrites, the innermost last.
std::mutex g_lebende_sperre;
// Points into the living objects, so each must leave the list before its members are destroyed.
std::vector<const Ersetzungen*> g_lebende;

// Where a path that begins at `ab` ends; a full stop at its end closes the sentence.
std::size_t pfad_ende(const std::string& text, std::size_t ab) {
  // When no delimiter follows, find_first_of gives npos and min turns it into the text's length.
  std::size_t ende = std::min(text.find_first_of(" \t\r\n'\"()[],;:", ab), text.size());
  while (ende > ab && text[ende - 1] == '.') --ende;
  return ende;
}

bool steht_dahinter(const std::string& text, std::size_t i, std::string_view davor) {
  return i >= davor.size() && std::string_view(text).substr(i - davor.size(), davor.size()) == davor;
}

}  // namespace

std::string umschreiben(std::string text, Ersetzungen ersetzungen, const Geschrieben& geschrieben) {
  // With "/k" and "/k/data" the longer must go first, or "/k/data/x" would take the replacement of
  // "/k".
  std::stable_sort(ersetzungen.begin(), ersetzungen.end(),
                   [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  for (const auto& [von, nach] : ersetzungen) {
    // An empty text is found at every position, so the loop below would never end.
    if (von.empty()) continue;
    for (auto i = text.find(von); i != std::string::npos;) {
      std::string ersatz = nach;
      // A copy nested in another one is named once as a copy.
      if (geschrieben && !steht_dahinter(text, i, KOPIE_VON) && geschrieben(text.substr(i, pfad_ende(text, i + von.size()) - i)))
        ersatz.insert(0, KOPIE_VON);
      text.replace(i, von.size(), ersatz);
      // Goes on behind the inserted text, so a replacement that contains the searched folder ("/a"
      // to "/a/b") is not rewritten again.
      i = text.find(von, i + ersatz.size());
    }
  }
  return text;
}

// Collects what a stream is given and hands it on rewritten, at each line end
// and at each flush.
class Pfadumschrift::Puffer : public std::streambuf {
 public:
  // Keeps references, not copies: the owner declares both values before its buffers, so they are
  // built earlier and destroyed later.
  Puffer(std::ostream& strom, const Ersetzungen& ersetzungen, const Geschrieben& geschrieben)
      : strom_(strom), ziel_(strom.rdbuf()), ersetzungen_(ersetzungen), geschrieben_(geschrieben) {
    strom_.rdbuf(this);
  }
  ~Puffer() override {
    // Hands on an unfinished last line while the old buffer is still known.
    sync();
    // Another holder that swapped in its own buffer meanwhile keeps it.
    if (strom_.rdbuf() == this) strom_.rdbuf(ziel_);
  }

 protected:
  int_type overflow(int_type c) override {
    // An eof call carries no character; it is answered as a success and writes nothing.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char z = traits_type::to_char_type(c);
    return xsputn(&z, 1) == 1 ? c : traits_type::eof();
  }

  std::streamsize xsputn(const char* s, std::streamsize n) override {
    std::lock_guard sperre(sperre_);
    zeile_.append(s, static_cast<std::size_t>(n));
    // Passes on everything up to the last line end: "a\nb" sends "a\n" and keeps "b" for the next
    // write.
    if (const auto ende = zeile_.rfind('\n'); ende != std::string::npos) {
      if (!weitergeben(zeile_.substr(0, ende + 1))) return 0;
      zeile_.erase(0, ende + 1);
    }
    return n;
  }

  int sync() override {
    std::lock_guard sperre(sperre_);
    const bool ok = weitergeben(zeile_);
    // Cleared even after a failure, so the next flush does not send the same text again.
    zeile_.clear();
    return ok && ziel_->pubsync() == 0 ? 0 : -1;
  }

 private:
  // Expects the caller to hold sperre_.
  bool weitergeben(const std::string& text) {
    if (text.empty()) return true;
    const std::string neu = umschreiben(text, ersetzungen_, geschrieben_);
    return ziel_->sputn(neu.data(), static_cast<std::streamsize>(neu.size())) == static_cast<std::streamsize>(neu.size());
  }

  std::ostream& strom_;
  std::streambuf* ziel_;
  const Ersetzungen& ersetzungen_;
  const Geschrieben& geschrieben_;
  std::mutex sperre_;
  std::string zeile_;
};

std::string fuer_nutzer(std::string pfad) {
  const std::lock_guard sperre(g_lebende_sperre);
  // Backwards, because a nested copy may map to a folder of the outer copy, which the outer
  // rewrite then maps to the user's.
  for (auto it = g_lebende.rbegin(); it != g_lebende.rend(); ++it) pfad = umschreiben(std::move(pfad), **it);
  return pfad;
}

Pfadumschrift::Pfadumschrift(Ersetzungen ersetzungen, Geschrieben geschrieben)
    : ersetzungen_(std::move(ersetzungen)),
      geschrieben_(std::move(geschrieben)),
      aus_(std::make_unique<Puffer>(std::cout, ersetzungen_, geschrieben_)),
      fehler_(std::make_unique<Puffer>(std::cerr, ersetzungen_, geschrieben_)) {
  const std::lock_guard sperre(g_lebende_sperre);
  g_lebende.push_back(&ersetzungen_);
}

Pfadumschrift::~Pfadumschrift() {
  const std::lock_guard sperre(g_lebende_sperre);
  // Runs before the members are destroyed, so fuer_nutzer cannot meet a dangling pointer.
  std::erase(g_lebende, &ersetzungen_);
}

}  // namespace qv::pfadumschrift
