#pragma once
// The bridge to Tcl/Tk: one interpreter with Tk, living on the thread that
// started it (the main thread, the UI thread). Every call goes over as a vector
// of words, never as script text with data pasted in: a name holding "[", "$"
// or "{" reaches Tk as exactly that text and runs nothing. No other thread may
// call in here (they hand work over with tk/uebergabe.hpp); a call from another
// thread is a programming error and throws std::logic_error.
#include <chrono>
#include <concepts>
#include <cstdint>
#include <exception>
#include <expected>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace cv {
class Mat;
}

namespace qv::tk {

// One word of a command: a text taken literally, or a list of words as one
// word (a -command with arguments, -values, ...).
class Wort {
 public:
  Wort(const char* text) : text_(text ? text : "") {}
  Wort(std::string_view text) : text_(text) {}
  Wort(const std::string& text) : text_(text) {}
  Wort(std::string&& text) : text_(std::move(text)) {}
  template <std::integral Ganz>
  Wort(Ganz n) : text_(std::to_string(n)) {}
  Wort(double x);

  static Wort liste(std::vector<Wort> worte);

  bool ist_liste() const { return ist_liste_; }
  const std::string& text() const { return text_; }
  const std::vector<Wort>& worte() const { return liste_; }

 private:
  Wort() = default;
  std::string text_;
  std::vector<Wort> liste_;
  bool ist_liste_ = false;
};
using Worte = std::vector<Wort>;

// A Tcl error from a call that is expected to succeed.
class TkFehler : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Creates the interpreter with Tk on the calling thread, which from now on is
// the UI thread, and puts the X error handler in place. Fails with Tk's reason
// (no display, ...). A second call on the same thread changes nothing.
std::expected<void, std::string> starten();
// The root window's class (WM_CLASS), before it is first shown: other
// programs, and a second start of ours, tell our windows apart by it.
void wurzelklasse_setzen(const std::string& klasse);
// The interpreter exists and its root window "." has not been destroyed.
bool aktiv();
bool auf_ui_thread();
// Counts the starts of the interpreter: what was created in Tk (fonts, images)
// under an earlier number is gone.
std::uint64_t sitzung();

// Runs one command; the interpreter's result, or its error text.
std::expected<std::string, std::string> versuchen(const Worte& worte);
// The same where an error is a fault of our own: throws TkFehler.
std::string rufen(const Worte& worte);

// One command's result as a value of the type Tk gives it (a whole number such as
// "winfo width", a number such as "canvasy", or a list of either such as "bbox",
// "coords" or "yview" answer), read from the result object the way Tcl reads it. A
// failing command, or a result that is no such value ("7.0" is no whole number, "12abc"
// no number at all), gives a reason naming the command and the text it answered.
template <class T>
concept Ergebnisart = std::same_as<T, int> || std::same_as<T, double> || std::same_as<T, std::vector<int>> ||
                      std::same_as<T, std::vector<double>>;
template <Ergebnisart T>
std::expected<T, std::string> versuchen_als(const Worte& worte);
// The same where a failure is a fault of our own: throws TkFehler, as rufen does.
template <Ergebnisart T>
T rufen_als(const Worte& worte) {
  auto r = versuchen_als<T>(worte);
  if (!r) throw TkFehler(r.error());
  return *std::move(r);
}
// The same where no answer has a meaning of its own (a widget that is gone, or not laid
// out yet, is 0 wide): the value, else `sonst`.
template <Ergebnisart T>
T wert_oder(const Worte& worte, T sonst) {
  auto r = versuchen_als<T>(worte);
  return r ? *std::move(r) : std::move(sonst);
}
// A text Tk handed out already (an element of "pack info", an option's value) read by
// the same rule.
template <Ergebnisart T>
std::expected<T, std::string> lesen_als(std::string_view text);

// A Tcl list split into its elements (the result of "winfo children", ...).
std::vector<std::string> als_liste(std::string_view tcl_liste);

// A C++ callback as a Tcl command. It gets the words after the command's name;
// its result becomes the command's result. An exception in it is printed
// (kind and message) and the command ends normally with an empty result, so
// that the UI goes on. The command exists as long as this handle.
using Argumente = std::vector<std::string>;
using Rueckruf = std::function<std::string(const Argumente&)>;

template <class F>
Rueckruf als_rueckruf(F fn) {
  if constexpr (std::is_same_v<F, Rueckruf>) {
    return fn;
  } else if constexpr (std::is_invocable_v<F&, const Argumente&>) {
    if constexpr (std::is_void_v<std::invoke_result_t<F&, const Argumente&>>)
      return [fn = std::move(fn)](const Argumente& a) mutable { fn(a); return std::string(); };
    else
      return [fn = std::move(fn)](const Argumente& a) mutable { return std::string(fn(a)); };
  } else {
    static_assert(std::is_invocable_v<F&>, "a callback takes the arguments or nothing");
    if constexpr (std::is_void_v<std::invoke_result_t<F&>>)
      return [fn = std::move(fn)](const Argumente&) mutable { fn(); return std::string(); };
    else
      return [fn = std::move(fn)](const Argumente&) mutable { return std::string(fn()); };
  }
}

class Befehl {
 public:
  Befehl() = default;
  template <class F>
    requires(!std::same_as<std::decay_t<F>, Befehl>)
  explicit Befehl(F fn) : Befehl(Rueckruf(als_rueckruf(std::move(fn))), 0) {}
  Befehl(Befehl&& b) noexcept : name_(std::move(b.name_)) { b.name_.clear(); }
  Befehl& operator=(Befehl&& b) noexcept;
  Befehl(const Befehl&) = delete;
  Befehl& operator=(const Befehl&) = delete;
  ~Befehl();

  // The command's name, to be given as -command or in a list with fixed arguments.
  const std::string& name() const { return name_; }
  // The command followed by fixed arguments, as one word.
  Wort mit(Worte argumente) const;

 private:
  Befehl(Rueckruf fn, int);
  void loeschen();
  std::string name_;
};

// Binds an event of a widget (or tag, class) to a callback. Tk fills the
// %-fields listed in felder ("%x", "%W", "%D", ...) and passes them as the
// callback's arguments; no other text goes into the binding, so nothing of the
// program's data is ever %-substituted.
Befehl binden_rueckruf(const std::string& ziel, const std::string& ereignis, Rueckruf fn,
                      const std::vector<std::string>& felder);
template <class F>
Befehl binden(const std::string& ziel, const std::string& ereignis, F fn, const std::vector<std::string>& felder = {}) {
  return binden_rueckruf(ziel, ereignis, als_rueckruf(std::move(fn)), felder);
}

// Keeps something (a widget's callbacks, its state) alive exactly as long as
// the widget lives: it is released when the widget is destroyed, or at the end
// of the UI. A widget that does not exist releases it at once.
void am_widget_halten(const std::string& widget, std::shared_ptr<void> etwas);
// A callback that lives as long as the widget; its command name.
template <class F>
std::string widget_befehl(const std::string& widget, F fn) {
  auto b = std::make_shared<Befehl>(std::move(fn));
  std::string name = b->name();
  am_widget_halten(widget, std::move(b));
  return name;
}
// A binding whose callback lives as long as the widget it is bound to.
template <class F>
void widget_binden(const std::string& widget, const std::string& ereignis, F fn,
                   const std::vector<std::string>& felder = {}) {
  am_widget_halten(widget, std::make_shared<Befehl>(binden(widget, ereignis, std::move(fn), felder)));
}

// Timers of the event loop (UI thread). fn runs once after the delay;
// an exception is printed. The id cancels it until it ran.
using ZeitgeberId = std::uint64_t;
ZeitgeberId nach(std::chrono::milliseconds verzoegerung, std::function<void()> fn);
void abbrechen(ZeitgeberId id);

// A Tk photo image from an 8-bit grey, BGR or BGRA image (alpha kept); an
// existing photo of that name is replaced. Returns the image's name (new when
// name is empty) or why it failed.
std::expected<std::string, std::string> foto(const cv::Mat& bild, const std::string& name = "");

// A named font sized in pixels (a negative Tk size: points would follow the
// display's resolution). Replaces the settings of an existing font of that name;
// one that has them already is left as it is.
void schrift_anlegen(const std::string& name, const std::string& familie, int pixel, bool fett,
                     bool unterstrichen = false);
// The families the window system offers.
std::vector<std::string> schriftfamilien();

// Runs pending events and idle work without waiting ("update").
void abarbeiten();
// The same, but only until the time point: false when work was still coming then
// (a window that never settles), so that a caller waiting on it can give up.
bool abarbeiten(std::chrono::steady_clock::time_point bis);
// Runs the event loop until the root window is destroyed.
void hauptschleife();
// Shutdown of the UI: hand-offs are dropped from now on, the root window is
// destroyed, pending events run out and the interpreter is deleted.
void beenden();

// Who hears of every exception that escaped a callback, a timer or a script
// run by Tk (besides the error stream): gets "kind: message". UI thread; an
// empty function removes it.
void rueckruf_fehler_melden(std::function<void(const std::string& text)> hoerer);
// "kind: message" of an exception, as callbacks print it.
std::string ausnahme_text(std::exception_ptr ausnahme);

}  // namespace qv::tk
