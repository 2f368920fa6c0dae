/*
 * Turns hotkey texts into modifier bits and a key code, queues them with their callbacks and has a
 * thread of its own grab them. Queueing must come before the start, since the thread reads the
 * queue without a lock. The owner and the thread share one state object; refusals and the flag
 * that all were tried go through its mutex. The owner polls these, while a press runs the queued
 * callback on the thread.
 */
#include "app/kuerzel.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>
#include <iostream>
#include <map>
#include <mutex>
#include <utility>

#include "app/konsole.hpp"
#include "foundation/helfer.hpp"

namespace qv::app {
namespace {

// The words are lower case, as kuerzel_zerlegen folds each part before it looks here. Several
// words give the same bit, so "ctrl+strg+o" is the same as "ctrl+o".
const std::map<std::string, unsigned, std::less<>>& modifikatorwoerter() {
  static const std::map<std::string, unsigned, std::less<>> woerter{
      {"ctrl", platform::TASTE_STRG},        {"control", platform::TASTE_STRG}, {"strg", platform::TASTE_STRG},
      {"alt", platform::TASTE_ALT},          {"shift", platform::TASTE_UMSCHALT},
      {"umschalt", platform::TASTE_UMSCHALT}, {"win", platform::TASTE_WIN}};
  return woerter;
}

std::optional<unsigned> tastencode(std::string_view taste) {
  static const std::map<std::string, unsigned, std::less<>> woerter = [] {
    std::map<std::string, unsigned, std::less<>> w{{"space", platform::TASTE_LEER},
                                                   {"leertaste", platform::TASTE_LEER},
                                                   {"esc", platform::TASTE_ESC},
                                                   {"escape", platform::TASTE_ESC},
                                                   {"tab", platform::TASTE_TAB}};
    for (unsigned i = 0; i < 12; ++i) w["f" + std::to_string(i + 1)] = platform::TASTE_F1 + i;
    return w;
  }();
  if (const auto it = woerter.find(taste); it != woerter.end()) return it->second;
  // One character: the code of its upper-case form.
  std::int32_t i = 0;
  UChar32 zeichen = 0;
  // U8_NEXT needs at least one byte, which the caller ensures by skipping empty parts. It moves i
  // past one character and gives a negative value for broken UTF-8; i short of the end means more
  // characters follow, as with "op", so there is no key.
  U8_NEXT(taste.data(), i, static_cast<std::int32_t>(taste.size()), zeichen);
  if (zeichen < 0 || static_cast<std::size_t>(i) != taste.size()) return std::nullopt;
  return static_cast<unsigned>(u_toupper(zeichen));
}

}  // namespace

std::optional<platform::Tastenkombination> kuerzel_zerlegen(std::string_view text) {
  platform::Tastenkombination k;
  std::optional<std::string> taste;
  std::size_t ab = 0;
  while (ab <= text.size()) {
    // Without a further plus the part runs to the end, and ab then lands one past it, which ends
    // the loop: "alt+o" gives the parts 0 to 3 and 4 to 5, then ab is 6.
    const std::size_t bis = std::min(text.find('+', ab), text.size());
    const std::string teil = helfer::klein_unicode(helfer::getrimmt(text.substr(ab, bis - ab)));
    ab = bis + 1;
    // "ctrl++" has two empty parts and so no key: the plus sign itself can't be named.
    if (teil.empty()) continue;
    if (const auto it = modifikatorwoerter().find(teil); it != modifikatorwoerter().end())
      k.modifikatoren |= it->second;
    else
      taste = teil;
  }
  if (!taste) return std::nullopt;
  const auto code = tastencode(*taste);
  if (!code) return std::nullopt;
  k.taste = *code;
  return k;
}

// What the thread shares with its owner; it outlives the owner while the thread runs.
struct Tastenkuerzel::Zustand {
  struct Wunsch {
    platform::Tastenkombination kombination;
    Rueckruf rueckruf;
    std::string name;
  };
  std::vector<Wunsch> wuensche;  // fixed once the thread started
  mutable std::mutex mutex;
  std::vector<std::string> vergeben;
  bool angemeldet = false;
};

Tastenkuerzel::Tastenkuerzel() : zustand_(std::make_shared<Zustand>()) {}

// The thread ends at once when told; waiting for it keeps its last requests
// from meeting a display that is closing behind it.
Tastenkuerzel::~Tastenkuerzel() { stoppen(std::chrono::milliseconds(1000)); }

bool Tastenkuerzel::anmelden(const std::string& kuerzel, Rueckruf rueckruf, std::string name) {
  if (faden_.gestartet()) return false;
  const auto kombination = kuerzel_zerlegen(kuerzel);
  if (!kombination) return false;
  zustand_->wuensche.push_back({*kombination, std::move(rueckruf), name.empty() ? kuerzel : std::move(name)});
  return true;
}

void Tastenkuerzel::starten() {
  if (zustand_->wuensche.empty() || faden_.gestartet()) return;
  faden_ = faeden::Faden("quarn-kuerzel", [z = zustand_](std::stop_token stopp) {
    std::vector<platform::Tastenkombination> kombinationen;
    for (const auto& w : z->wuensche) kombinationen.push_back(w.kombination);
    platform::Fangrueckrufe r;
    // The index counts in kombinationen, which has the order of wuensche, so it finds the name.
    r.abgelehnt = [&z](std::size_t i) {
      std::lock_guard lock(z->mutex);
      z->vergeben.push_back(z->wuensche[i].name);
    };
    r.bereit = [&z] {
      std::lock_guard lock(z->mutex);
      z->angemeldet = true;
    };
    r.gedrueckt = [&z](std::size_t i) {
      // A callback that throws is reported here and goes no further, so the other hotkeys keep
      // working.
      try {
        if (z->wuensche[i].rueckruf) z->wuensche[i].rueckruf();
      } catch (...) {
        std::cerr << "Tastenkürzel " << z->wuensche[i].name << ": "
                  << helfer::ausnahme_meldung(std::current_exception()) << std::endl;
      }
    };
    // Without a connection no hotkey works: every name counts as refused, and angemeldet still
    // turns true, so an owner waiting for it isn't left hanging.
    if (!platform::tasten_fangen(kombinationen, stopp, r)) {
      log("Tastenkürzel nicht angemeldet: keine Verbindung zur Anzeige");
      std::lock_guard lock(z->mutex);
      for (const auto& w : z->wuensche) z->vergeben.push_back(w.name);
      z->angemeldet = true;
    }
  });
}

void Tastenkuerzel::stoppen(std::chrono::milliseconds warten) {
  if (!faden_.gestartet()) return;
  faden_.anhalten();
  if (warten.count() > 0) faden_.beitreten(warten);
}

std::vector<std::string> Tastenkuerzel::vergeben() const {
  std::lock_guard lock(zustand_->mutex);
  return zustand_->vergeben;
}

bool Tastenkuerzel::angemeldet() const {
  std::lock_guard lock(zustand_->mutex);
  return zustand_->angemeldet;
}

}  // namespace qv::app
