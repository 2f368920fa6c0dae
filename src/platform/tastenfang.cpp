#include "platform/tastenfang.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "platform/x_verbindung.hpp"

namespace qv::platform {
namespace {

// The modifier bit that carries one of the keysyms (Alt_L on Mod1, Num_Lock on
// Mod2 on most keyboards, but the map says where they really are); 0: none.
unsigned modifikator_mit(Display* d, std::initializer_list<KeySym> zeichen) {
  XModifierKeymap* karte = XGetModifierMapping(d);
  if (!karte) return 0;
  unsigned maske = 0;
  for (int mod = 0; mod < 8 && !maske; ++mod) {
    for (int i = 0; i < karte->max_keypermod && !maske; ++i) {
      const KeyCode kc = karte->modifiermap[mod * karte->max_keypermod + i];
      if (kc == 0) continue;
      for (KeySym z : zeichen)
        if (XkbKeycodeToKeysym(d, kc, 0, 0) == z) maske = 1u << mod;
    }
  }
  XFreeModifiermap(karte);
  return maske;
}

struct Masken {
  unsigned alt, win, num;
};

unsigned x_maske(unsigned modifikatoren, const Masken& m) {
  unsigned maske = 0;
  if (modifikatoren & TASTE_ALT) maske |= m.alt;
  if (modifikatoren & TASTE_STRG) maske |= ControlMask;
  if (modifikatoren & TASTE_UMSCHALT) maske |= ShiftMask;
  if (modifikatoren & TASTE_WIN) maske |= m.win;
  return maske;
}

// A key code of the combinations (an upper-case character or one of the named
// keys) as the keysym the keyboard map knows.
KeySym zeichen_von(unsigned taste) {
  if (taste >= TASTE_F1 && taste < TASTE_F1 + 12) return XK_F1 + (taste - TASTE_F1);
  switch (taste) {
    case TASTE_TAB: return XK_Tab;
    case TASTE_ESC: return XK_Escape;
    case TASTE_LEER: return XK_space;
    default: break;
  }
  if (taste >= 'A' && taste <= 'Z') return XK_a + (taste - 'A');
  if (taste < 0x100) return taste;  // Latin-1 keysyms are their code points
  return 0x01000000 | taste;        // every other character by its Unicode keysym
}

struct Griff {
  KeyCode code;
  unsigned maske;
};

// Wakes poll() when a stop is requested.
class Weckruf {
 public:
  Weckruf() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~Weckruf() {
    if (fd_ >= 0) ::close(fd_);
  }
  Weckruf(const Weckruf&) = delete;
  Weckruf& operator=(const Weckruf&) = delete;
  int fd() const { return fd_; }
  void wecken() const {
    const std::uint64_t eins = 1;
    [[maybe_unused]] const auto n = ::write(fd_, &eins, sizeof eins);
  }

 private:
  int fd_;
};

}  // namespace

bool tasten_fangen(const std::vector<Tastenkombination>& kombinationen, std::stop_token stopp,
                   const Fangrueckrufe& r) {
  XVerbindung* v = XVerbindung::dieses_threads();
  if (!v) return false;
  Display* d = v->display();
  const Window wurzel = DefaultRootWindow(d);
  Bool unterstuetzt = False;
  XkbSetDetectableAutoRepeat(d, True, &unterstuetzt);
  const Masken m{modifikator_mit(d, {XK_Alt_L, XK_Alt_R, XK_Meta_L}),
                 modifikator_mit(d, {XK_Super_L, XK_Super_R}), modifikator_mit(d, {XK_Num_Lock})};
  // The combination fires whatever the lock keys' state, so each is grabbed
  // with and without them.
  const std::array<unsigned, 4> sperren{0u, static_cast<unsigned>(LockMask), m.num,
                                        static_cast<unsigned>(LockMask) | m.num};

  std::vector<Griff> gegriffen;
  std::map<std::pair<KeyCode, unsigned>, std::size_t> ziele;  // (key, modifiers) -> index
  v->fehler_nehmen();
  for (std::size_t i = 0; i < kombinationen.size(); ++i) {
    const auto& k = kombinationen[i];
    const KeyCode code = XKeysymToKeycode(d, zeichen_von(k.taste));
    const unsigned maske = x_maske(k.modifikatoren, m);
    // A modifier the keyboard lacks would leave a grab of fewer keys than asked for.
    const bool fehlt = ((k.modifikatoren & TASTE_ALT) && !m.alt) || ((k.modifikatoren & TASTE_WIN) && !m.win);
    bool ok = code != 0 && !fehlt && !ziele.contains({code, maske});
    std::vector<Griff> diese;
    std::set<unsigned> versucht;
    for (unsigned sperre : sperren) {
      if (!ok) break;
      if (!versucht.insert(maske | sperre).second) continue;  // no Num Lock on this keyboard
      XGrabKey(d, code, maske | sperre, wurzel, False, GrabModeAsync, GrabModeAsync);
      // The grab has no reply: only the round trip brings a refusal in.
      v->abgleichen();
      if (v->fehler_nehmen() != 0) {
        ok = false;
      } else {
        diese.push_back({code, maske | sperre});
      }
    }
    if (!ok) {
      // Half a combination is worse than none: it would fire only with some lock keys.
      for (const auto& g : diese) XUngrabKey(d, g.code, g.maske, wurzel);
      v->abgleichen();
      v->fehler_nehmen();
      if (r.abgelehnt) r.abgelehnt(i);
      continue;
    }
    gegriffen.insert(gegriffen.end(), diese.begin(), diese.end());
    ziele[{code, maske}] = i;
  }
  if (r.bereit) r.bereit();

  Weckruf weckruf;
  std::stop_callback beim_stopp(stopp, [&weckruf] { weckruf.wecken(); });
  const unsigned ohne_sperren = ~(static_cast<unsigned>(LockMask) | m.num);
  std::set<KeyCode> gehalten;  // pressed and not yet released: repeats are no new presses
  while (!stopp.stop_requested()) {
    while (!stopp.stop_requested() && XPending(d) > 0) {
      XEvent e{};
      XNextEvent(d, &e);
      if (e.type == KeyRelease) {
        gehalten.erase(static_cast<KeyCode>(e.xkey.keycode));
      } else if (e.type == KeyPress) {
        const auto code = static_cast<KeyCode>(e.xkey.keycode);
        if (!gehalten.insert(code).second) continue;
        const unsigned maske = e.xkey.state & ohne_sperren & 0xFF;
        if (auto it = ziele.find({code, maske}); it != ziele.end() && r.gedrueckt) r.gedrueckt(it->second);
      }
    }
    std::array<pollfd, 2> fds{{{ConnectionNumber(d), POLLIN, 0}, {weckruf.fd(), POLLIN, 0}}};
    if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
  }
  for (const auto& g : gegriffen) XUngrabKey(d, g.code, g.maske, wurzel);
  v->abgleichen();
  v->fehler_nehmen();
  return true;
}

}  // namespace qv::platform
