#include "foundation/pfadumschrift.hpp"

#include <algorithm>
#include <iostream>
#include <mutex>
#include <streambuf>

namespace qv::pfadumschrift {

std::string umschreiben(std::string text, Ersetzungen ersetzungen) {
  std::stable_sort(ersetzungen.begin(), ersetzungen.end(),
                   [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  for (const auto& [von, nach] : ersetzungen) {
    if (von.empty()) continue;
    for (auto i = text.find(von); i != std::string::npos; i = text.find(von, i + nach.size())) text.replace(i, von.size(), nach);
  }
  return text;
}

// Collects what a stream is given and hands it on rewritten, at each line end
// and at each flush.
class Pfadumschrift::Puffer : public std::streambuf {
 public:
  Puffer(std::ostream& strom, const Ersetzungen& ersetzungen)
      : strom_(strom), ziel_(strom.rdbuf()), ersetzungen_(ersetzungen) {
    strom_.rdbuf(this);
  }
  ~Puffer() override {
    sync();
    // Another holder that swapped in its own buffer meanwhile keeps it.
    if (strom_.rdbuf() == this) strom_.rdbuf(ziel_);
  }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char z = traits_type::to_char_type(c);
    return xsputn(&z, 1) == 1 ? c : traits_type::eof();
  }

  std::streamsize xsputn(const char* s, std::streamsize n) override {
    std::lock_guard sperre(sperre_);
    zeile_.append(s, static_cast<std::size_t>(n));
    if (const auto ende = zeile_.rfind('\n'); ende != std::string::npos) {
      if (!weitergeben(zeile_.substr(0, ende + 1))) return 0;
      zeile_.erase(0, ende + 1);
    }
    return n;
  }

  int sync() override {
    std::lock_guard sperre(sperre_);
    const bool ok = weitergeben(zeile_);
    zeile_.clear();
    return ok && ziel_->pubsync() == 0 ? 0 : -1;
  }

 private:
  bool weitergeben(const std::string& text) {
    if (text.empty()) return true;
    const std::string neu = umschreiben(text, ersetzungen_);
    return ziel_->sputn(neu.data(), static_cast<std::streamsize>(neu.size())) == static_cast<std::streamsize>(neu.size());
  }

  std::ostream& strom_;
  std::streambuf* ziel_;
  const Ersetzungen& ersetzungen_;
  std::mutex sperre_;
  std::string zeile_;
};

Pfadumschrift::Pfadumschrift(Ersetzungen ersetzungen)
    : ersetzungen_(std::move(ersetzungen)),
      aus_(std::make_unique<Puffer>(std::cout, ersetzungen_)),
      fehler_(std::make_unique<Puffer>(std::cerr, ersetzungen_)) {}

Pfadumschrift::~Pfadumschrift() = default;

}  // namespace qv::pfadumschrift
