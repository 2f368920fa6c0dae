/*
 * Finds out which catalog keys the C++ sources use and reports keys without text, half
 * translations and unused entries. Lexer turns a source into tokens, quelltext_zerlegen picks the
 * t(...) calls and the other text literals out of them, and benutzung_sammeln gathers both over
 * the files. pruefe_uebersetzungen compares that with the entries, and bericht prints the outcome
 * and returns the number of real defects. Sources are judged by tokens alone, so a key put
 * together at run time appears as a prefix or as an unclear place. A file that cannot be read or
 * cut is noted as an error and the rest goes on.
 */
#include "foundation/katalog_pruefung.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "foundation/helfer.hpp"
#include "foundation/json_schnell.hpp"
#include "foundation/pfade.hpp"
#include "foundation/speicher.hpp"
#include "foundation/sprache.hpp"
#include "foundation/tempordner.hpp"

namespace qv::sprache {

namespace {

// ---------------------------------------------------------------- lexer

struct Token {
  // sonst stands for numbers and character literals: they must exist as tokens, so that an
  // argument is not taken for empty, but they can never be a key.
  enum class Art { name, zeichen, text, sonst } art;
  std::string wert;  // a name, a punctuator, a literal's decoded content
  int zeile = 0;
};

// The cast is needed because isalpha is undefined for negative char values, which the bytes of an
// umlaut can be.
bool namensanfang(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool namenszeichen(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Goes through the text once from left to right; position and line are not reset, so each object
// serves for one call of zerlegen. It holds only a view, so the source must outlive it, while the
// tokens own their text.
class Lexer {
 public:
  explicit Lexer(std::string_view q) : q_(q) {}

  // Gives nothing when a comment or literal is not closed, with the reason in grund. The order of
  // the branches matters: comments are tried before single characters, and names before quotes so
  // that a literal's prefix is seen.
  std::optional<std::vector<Token>> zerlegen(std::string* grund) {
    std::vector<Token> aus;
    while (i_ < q_.size()) {
      const char c = q_[i_];
      if (c == '\n') {
        ++zeile_;
        ++i_;
      } else if (helfer::ist_leerraum(c)) {
        ++i_;
      } else if (q_.substr(i_, 2) == "//") {
        while (i_ < q_.size() && q_[i_] != '\n') ++i_;
      } else if (q_.substr(i_, 2) == "/*") {
        const int anfang = zeile_;
        const auto ende = q_.find("*/", i_ + 2);
        if (ende == std::string_view::npos) return fehlschlag(grund, fmt::format("Kommentar ab Zeile {} endet nicht", anfang));
        // The jump to the end passes over line breaks, so they are counted first; otherwise later
        // tokens would carry too small a line.
        zeilen_zaehlen(i_, ende + 2);
        i_ = ende + 2;
      } else if (namensanfang(c)) {
        const std::size_t anfang = i_;
        while (i_ < q_.size() && namenszeichen(q_[i_])) ++i_;
        const std::string_view name = q_.substr(anfang, i_ - anfang);
        const bool vor_text = i_ < q_.size() && q_[i_] == '"';
        // A raw literal has to be told apart before its quote is read, because quotes and
        // backslashes inside it are plain text. The prefix itself gives no token.
        if (vor_text && (name == "R" || name == "u8R" || name == "uR" || name == "UR" || name == "LR")) {
          if (!roh_lesen(aus, grund)) return std::nullopt;
        } else if (vor_text && (name == "u8" || name == "u" || name == "U" || name == "L")) {
          if (!text_lesen(aus, '"', grund)) return std::nullopt;
        } else if (i_ < q_.size() && q_[i_] == '\'' && (name == "u8" || name == "u" || name == "U" || name == "L")) {
          if (!text_lesen(aus, '\'', grund)) return std::nullopt;
        } else {
          aus.push_back({Token::Art::name, std::string(name), zeile_});
        }
      } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                 (c == '.' && i_ + 1 < q_.size() && std::isdigit(static_cast<unsigned char>(q_[i_ + 1])))) {
        // The digits are dropped, but the token stays: without it t(5) would look like t() and be
        // passed over.
        zahl_lesen();
        aus.push_back({Token::Art::sonst, "", zeile_});
      } else if (c == '"' || c == '\'') {
        if (!text_lesen(aus, c, grund)) return std::nullopt;
      } else if (q_.substr(i_, 2) == "::" || q_.substr(i_, 2) == "->") {
        // Kept as one token because klassifizieren looks for "::" as a unit.
        aus.push_back({Token::Art::zeichen, std::string(q_.substr(i_, 2)), zeile_});
        i_ += 2;
      } else {
        aus.push_back({Token::Art::zeichen, std::string(1, c), zeile_});
        ++i_;
      }
    }
    return aus;
  }

 private:
  // Returns nullopt so that zerlegen can report and leave in one statement; the bool methods
  // ignore the result and return false. grund may be null.
  static std::nullopt_t fehlschlag(std::string* grund, std::string text) {
    if (grund) *grund = std::move(text);
    return std::nullopt;
  }

  void zeilen_zaehlen(std::size_t von, std::size_t bis) {
    zeile_ += static_cast<int>(std::count(q_.begin() + von, q_.begin() + bis, '\n'));
  }

  // Digits, letters, separators and signed exponents: 1'000, 0x1Fu, 1.5e-3f.
  void zahl_lesen() {
    while (i_ < q_.size()) {
      const char c = q_[i_];
      // A sign belongs to the number only right after an exponent letter: 1e-3 is one token, 1-3
      // is three. Looking back one character is possible because a number starts with a digit or a
      // dot, never with a sign.
      if ((c == '+' || c == '-') && std::string_view("eEpP").find(q_[i_ - 1]) != std::string_view::npos) {
        ++i_;
      } else if (namenszeichen(c) || c == '.' || (c == '\'' && i_ + 1 < q_.size() && namenszeichen(q_[i_ + 1]))) {
        // Taking the separator in 1'000 here keeps it from opening a character literal that would
        // swallow the code behind it.
        ++i_;
      } else {
        break;
      }
    }
  }

  // A user-defined suffix ("x"s, "x"sv) belongs to the literal.
  void suffix_ueberspringen() {
    while (i_ < q_.size() && namenszeichen(q_[i_])) ++i_;
  }

  // An ordinary text or character literal starting at the quote.
  bool text_lesen(std::vector<Token>& aus, char quote, std::string* grund) {
    // The line of the opening quote is kept, because a continued literal moves zeile_ on before
    // its token is stored.
    const int anfang = zeile_;
    std::string wert;
    ++i_;
    while (true) {
      // A bare line break ends the attempt; one after a backslash is consumed in the switch below
      // and does not get here.
      if (i_ >= q_.size() || q_[i_] == '\n') {
        fehlschlag(grund, fmt::format("{} ab Zeile {} endet nicht", quote == '"' ? "Text" : "Zeichen", anfang));
        return false;
      }
      const char c = q_[i_++];
      if (c == quote) break;
      if (c == '\\' && i_ < q_.size()) {
        // Escapes not listed stay as written, backslash included: \x41 remains four characters and
        // does not become "A". Keys hold no backslash, so none is missed or invented by this.
        const char e = q_[i_++];
        switch (e) {
          case 'n': wert += '\n'; break;
          case 't': wert += '\t'; break;
          case '\n': ++zeile_; break;  // line continuation
          case '\\': case '"': case '\'': case '?': wert += e; break;
          default: wert += '\\'; wert += e; break;
        }
        continue;
      }
      wert += c;
    }
    suffix_ueberspringen();
    // A character literal goes in as sonst, so it neither joins neighbouring texts nor counts as a
    // possible key.
    hinzufuegen(aus, quote == '"' ? Token::Art::text : Token::Art::sonst, std::move(wert), anfang);
    return true;
  }

  // R"delim( ... )delim", with i_ at the quote.
  bool roh_lesen(std::vector<Token>& aus, std::string* grund) {
    const int anfang = zeile_;
    const auto klammer = q_.find('(', i_);
    // C++ allows at most 16 delimiter characters; counted from the quote the bracket is then at
    // distance 17, and anything farther away is no raw literal.
    if (klammer == std::string_view::npos || klammer - i_ > 17) {
      fehlschlag(grund, fmt::format("Rohtext ab Zeile {} ohne Klammer", anfang));
      return false;
    }
    // For R"x(a)x" the end mark is )x" and the value is a. A bare )" inside the text therefore
    // does not end it.
    const std::string ende = ")" + std::string(q_.substr(i_ + 1, klammer - i_ - 1)) + "\"";
    const auto schluss = q_.find(ende, klammer + 1);
    if (schluss == std::string_view::npos) {
      fehlschlag(grund, fmt::format("Rohtext ab Zeile {} endet nicht", anfang));
      return false;
    }
    std::string wert(q_.substr(klammer + 1, schluss - klammer - 1));
    // Counted before i_ moves, as the text may span many lines.
    zeilen_zaehlen(i_, schluss);
    i_ = schluss + ende.size();
    suffix_ueberspringen();
    hinzufuegen(aus, Token::Art::text, std::move(wert), anfang);
    return true;
  }

  // Adjacent text literals are one literal, as the compiler joins them.
  static void hinzufuegen(std::vector<Token>& aus, Token::Art art, std::string wert, int zeile) {
    // Blanks and comments give no tokens, so literals on separate lines meet here as well. The
    // joined token keeps the line of the first one, and a key split over two literals is found
    // whole.
    if (art == Token::Art::text && !aus.empty() && aus.back().art == Token::Art::text) {
      aus.back().wert += wert;
      return;
    }
    aus.push_back({art, std::move(wert), zeile});
  }

  std::string_view q_;
  std::size_t i_ = 0;
  int zeile_ = 1;
};

// The kind is compared too, so a text literal holding "(" is not taken for a bracket.
bool ist(const Token& t, std::string_view zeichen) { return t.art == Token::Art::zeichen && t.wert == zeichen; }
bool ist_name(const Token& t, std::string_view name) { return t.art == Token::Art::name && t.wert == name; }

// Words after which `t(` starts an expression, not a declaration of something named t.
bool vor_ausdruck(const Token& t) {
  static const std::set<std::string, std::less<>> woerter{"return", "co_return", "co_yield", "co_await", "throw",
                                                          "case",   "else",      "do",       "sizeof"};
  // Only asked about a token already known to be a name, so the kind is not tested again.
  return woerter.contains(t.wert);
}

// The called thing is the plain name t or a member t of something (a.t, p->t,
// sprache::t, qv::sprache::t); a name before it makes `T t(...)` a declaration.
bool ist_t_aufruf(const std::vector<Token>& tokens, std::size_t i) {
  if (!ist_name(tokens[i], "t") || i + 1 >= tokens.size() || !ist(tokens[i + 1], "(")) return false;
  if (i == 0) return true;
  const Token& davor = tokens[i - 1];
  // In "Typ t(x)" the name before t makes a declaration, while "return t(x)" is a call because
  // return is on the list. After a punctuator such as "." or "::" it counts as a call.
  return davor.art != Token::Art::name || vor_ausdruck(davor);
}

// Index of the bracket that closes the one at `auf`, or the end.
std::size_t schliessende(const std::vector<Token>& tokens, std::size_t auf) {
  // The three kinds of bracket share one depth, so they are counted but not matched against each
  // other. The token at auf must be an opening bracket for the count to reach zero at its partner.
  int tiefe = 0;
  for (std::size_t i = auf; i < tokens.size(); ++i) {
    if (ist(tokens[i], "(") || ist(tokens[i], "[") || ist(tokens[i], "{")) ++tiefe;
    if (ist(tokens[i], ")") || ist(tokens[i], "]") || ist(tokens[i], "}"))
      if (--tiefe == 0) return i;
  }
  return tokens.size();
}

// End of the first argument: the first comma at the call's own level.
std::size_t erstes_argument_ende(const std::vector<Token>& tokens, std::size_t von, std::size_t bis) {
  for (std::size_t i = von; i < bis; ++i) {
    if (ist(tokens[i], ",")) return i;
    // Jumping to the closing bracket hides inner commas: in t(f(a, b), c) the first argument ends
    // before c. An unclosed bracket gives the token count, which ends the loop, and bis is
    // returned.
    if (ist(tokens[i], "(") || ist(tokens[i], "[") || ist(tokens[i], "{")) i = schliessende(tokens, i);
  }
  return bis;
}

// Classifies a call's first argument [von, bis): a plain literal (also wrapped as
// std::string("...")), a literal head followed by "+ ..." or a format text with a
// literal head ("statistik.bereich.{}"), or anything else. Marks the literal it
// consumed.
Aufruf klassifizieren(const std::vector<Token>& tokens, std::size_t von, std::size_t bis, std::vector<bool>& verbraucht) {
  Aufruf a;
  // The caller has already left out empty arguments, so tokens[von] belongs to the argument.
  a.zeile = tokens[von].zeile;
  std::size_t kopf = von;
  // 1 when a closing bracket of a string wrapper is expected behind the literal, else 0.
  std::size_t huelle = 0;
  const auto name_ist = [&](std::size_t i, std::initializer_list<std::string_view> namen) {
    return i < bis && tokens[i].art == Token::Art::name && std::ranges::find(namen, tokens[i].wert) != namen.end();
  };
  if (name_ist(kopf, {"std"}) && kopf + 1 < bis && ist(tokens[kopf + 1], "::")) kopf += 2;
  if (name_ist(kopf, {"string", "string_view"}) && kopf + 1 < bis &&
      (ist(tokens[kopf + 1], "(") || ist(tokens[kopf + 1], "{"))) {
    kopf += 2;
    huelle = 1;
  } else {
    // No wrapper after all, so a step over "std::" is taken back and the argument is judged from
    // its first token.
    kopf = von;
  }
  const bool format = name_ist(von, {"fmt"}) && von + 3 < bis && ist(tokens[von + 1], "::") &&
                      name_ist(von + 2, {"format"}) && ist(tokens[von + 3], "(");
  // fmt, ::, format and the bracket are four tokens, so the format text is the fifth.
  if (format) kopf = von + 4;
  if (kopf >= bis || tokens[kopf].art != Token::Art::text) return a;
  const std::string& text = tokens[kopf].wert;
  // First token behind the literal and its wrapper. For string("a.b") with von at 0 the literal
  // has index 2, danach is 4 and equals bis, so the whole argument is used up.
  std::size_t danach = kopf + 1 + huelle;
  if (format) {
    const auto feld = text.find('{');
    // Without a placeholder, or with one at the very start, there is no fixed head to compare with
    // keys; the call stays unclassified and its literal unmarked.
    if (feld == std::string::npos || feld == 0) return a;
    a.art = Aufruf::Art::vorsilbe;
    a.schluessel = text.substr(0, feld);
  } else if (danach == bis && (huelle == 0 || ist(tokens[kopf + 1], ")") || ist(tokens[kopf + 1], "}"))) {
    a.art = Aufruf::Art::literal;
    a.schluessel = text;
  } else if (danach < bis && ist(tokens[danach], "+")) {
    a.art = Aufruf::Art::vorsilbe;
    a.schluessel = text;
  } else {
    return a;
  }
  // Marked only when a key or prefix was taken, so that quelltext_zerlegen does not list the same
  // literal a second time as a loose one.
  verbraucht[kopf] = true;
  return a;
}

// ---------------------------------------------------------------- collecting

std::string ort(const fs::path& datei, int zeile) { return fmt::format("{}:{}", datei.filename().string(), zeile); }

// The first two parts of a key with three or more, else the first: "statistik.bereich.x" gives
// "statistik.bereich", "ergebnis.sieg" gives "ergebnis". Without a dot it is the key itself.
std::string gruppe(std::string_view schluessel) {
  const auto erster = schluessel.find('.');
  if (erster == std::string_view::npos) return std::string(schluessel);
  const auto zweiter = schluessel.find('.', erster + 1);
  return std::string(schluessel.substr(0, zweiter == std::string_view::npos ? erster : zweiter));
}

// substr stops at the end of text, so a text shorter than anfang simply compares unequal.
bool beginnt_mit(std::string_view text, std::string_view anfang) { return text.substr(0, anfang.size()) == anfang; }

std::optional<std::string> datei_lesen(const fs::path& datei, std::string& grund) {
  std::ifstream ein(datei, std::ios::binary);
  if (!ein) {
    grund = "nicht lesbar";
    return std::nullopt;
  }
  std::ostringstream puffer;
  puffer << ein.rdbuf();
  // Only the file stream is asked. An empty file makes the insertion above set a failure flag on
  // puffer, yet it is a valid source and comes back as an empty string.
  if (ein.bad()) {
    grund = "Lesefehler";
    return std::nullopt;
  }
  return std::move(puffer).str();
}

// The first `hoechstens` parts, joined by ", ".
std::string verbunden(const std::vector<std::string>& teile, std::size_t hoechstens) {
  return fmt::format("{}", fmt::join(teile.begin(), teile.begin() + std::min(hoechstens, teile.size()), ", "));
}

// vorhanden tells a language that is missing from one whose text is empty, since both return an
// empty view.
std::string_view fassung_von(const Eintrag& e, std::string_view code, bool& vorhanden) {
  for (const auto& f : e.fassungen)
    if (f.code == code) {
      vorhanden = true;
      return f.text;
    }
  vorhanden = false;
  return {};
}

bool leer(std::string_view text) { return helfer::getrimmt(text).empty(); }

}  // namespace

std::optional<Zerlegt> quelltext_zerlegen(std::string_view quelle, std::string* grund) {
  auto tokens = Lexer(quelle).zerlegen(grund);
  if (!tokens) return std::nullopt;
  Zerlegt aus;
  // Runs parallel to the tokens: true at the index of each literal that a call has taken as key or
  // prefix.
  std::vector<bool> verbraucht(tokens->size(), false);
  // Goes on token by token even after a call, so that a t(...) inside another call's argument is
  // found too.
  for (std::size_t i = 0; i < tokens->size(); ++i) {
    if (!ist_t_aufruf(*tokens, i)) continue;
    const std::size_t auf = i + 1;
    const std::size_t zu = schliessende(*tokens, auf);
    if (zu == auf + 1 || auf + 1 >= tokens->size()) continue;  // t(): no argument
    const std::size_t ende = erstes_argument_ende(*tokens, auf + 1, zu);
    if (ende == auf + 1) continue;
    aus.aufrufe.push_back(klassifizieren(*tokens, auf + 1, ende, verbraucht));
  }
  // A second pass, because only after all calls are classified is it known which literals are left
  // over.
  for (std::size_t i = 0; i < tokens->size(); ++i)
    if ((*tokens)[i].art == Token::Art::text && !verbraucht[i]) aus.literale.push_back({(*tokens)[i].wert, (*tokens)[i].zeile});
  return aus;
}

std::optional<fs::path> quellbaum() {
  const fs::path wurzel = pfade::projekt_dir();
  if (wurzel.empty()) return std::nullopt;
  // A folder named src beside an installed program holds nothing of ours: a tree
  // counts by the files the checker stands on, its build file and the catalog
  // module's own source.
  std::error_code ec;
  // Both files must be there. The form with an error code makes an unreadable path count as absent
  // instead of throwing.
  for (const char* datei : {"CMakeLists.txt", "src/foundation/sprache.cpp"})
    if (!fs::is_regular_file(wurzel / datei, ec)) return std::nullopt;
  return wurzel;
}

std::optional<std::vector<fs::path>> quellen_in(const fs::path& ordner, bool mit_kopfdateien) {
  const auto wurzel = quellbaum();
  if (!wurzel) return std::nullopt;
  std::vector<fs::path> aus;
  std::error_code ec;
  // Looks at this folder only, not at those below it. increment reports through ec, where ++ could
  // throw.
  for (fs::directory_iterator it(*wurzel / ordner, ec), ende; !ec && it != ende; it.increment(ec)) {
    const auto endung = it->path().extension();
    if (it->is_regular_file(ec) && (endung == ".cpp" || (mit_kopfdateien && endung == ".hpp"))) aus.push_back(it->path());
  }
  // A folder without a matching file counts as a failure like an unreadable one, so a caller never
  // gets an empty list.
  if (ec || aus.empty()) return std::nullopt;
  std::ranges::sort(aus);
  return aus;
}

// A given list is used as it is, unsorted and without the filters below; these apply only to the
// search through the tree.
std::vector<fs::path> quelldateien(const std::optional<std::vector<fs::path>>& dateien) {
  if (dateien) return *dateien;
  std::vector<fs::path> aus;
  const auto wurzel = quellbaum();
  if (!wurzel) return aus;
  for (const char* teil : {"src", "tools"}) {
    std::error_code ec;
    // ec is new for each folder: if one is missing, only its own loop ends and the other is still
    // searched.
    for (fs::recursive_directory_iterator it(*wurzel / teil, ec), ende; !ec && it != ende; it.increment(ec)) {
      const auto& p = it->path();
      const auto endung = p.extension().string();
      if (!it->is_regular_file(ec) || (endung != ".cpp" && endung != ".hpp" && endung != ".h" && endung != ".cc")) continue;
      // Only the catalog module's own files: the developer command line tools/dev/sprache.cpp is a user.
      if (p.parent_path() == *wurzel / "src" / "foundation" &&
          std::ranges::find(NICHT_PRUEFEN, p.filename().string()) != std::end(NICHT_PRUEFEN))
        continue;
      aus.push_back(p);
    }
  }
  // Directory order is unspecified; sorting keeps the places in the report in the same order from
  // run to run.
  std::sort(aus.begin(), aus.end());
  return aus;
}

Benutzung benutzung_sammeln(const std::optional<std::vector<fs::path>>& dateien, std::span<const Eintrag> eintraege) {
  std::set<std::string_view> schluessel;
  for (const auto& e : eintraege) schluessel.insert(e.schluessel);
  const auto hat_beginn = [&](std::string_view anfang) {
    // In a sorted set the keys with a common beginning stand together, and lower_bound gives the
    // first of them. If that one does not begin with anfang, no key does.
    auto it = schluessel.lower_bound(anfang);
    return it != schluessel.end() && beginnt_mit(*it, anfang);
  };

  Benutzung b;
  for (const auto& datei : quelldateien(dateien)) {
    const std::string name = datei.filename().string();
    std::string grund;
    const auto text = datei_lesen(datei, grund);
    if (!text) {
      b.fehler.push_back(name + ": " + grund);
      continue;
    }
    if (!json_schnell::ist_utf8(*text)) {
      b.fehler.push_back(name + ": kein gueltiges UTF-8");
      continue;
    }
    const auto zerlegt = quelltext_zerlegen(*text, &grund);
    if (!zerlegt) {
      b.fehler.push_back(name + ": " + grund);
      continue;
    }
    // A literal call is noted even when the catalog lacks its key; pruefe_uebersetzungen finds the
    // missing texts that way.
    for (const auto& a : zerlegt->aufrufe) {
      if (a.art == Aufruf::Art::literal)
        b.aufrufe[a.schluessel].push_back(ort(datei, a.zeile));
      else if (a.art == Aufruf::Art::vorsilbe)
        b.vorsilben[a.schluessel].push_back(ort(datei, a.zeile));
      else
        b.dynamisch.push_back(ort(datei, a.zeile));
    }
    for (const auto& l : zerlegt->literale) {
      // A key standing outside a direct t(...) argument, in a table for instance, counts as a use
      // as well.
      if (schluessel.contains(l.text)) {
        b.literale[l.text].push_back(ort(datei, l.zeile));
      } else if (l.text.size() > 1 && l.text.back() == '.' &&
                 ist_schluessel(l.text.substr(0, l.text.size() - 1) + ".x") && hat_beginn(l.text)) {
        // For "statistik." the test builds "statistik.x", which has the form of a key, and some
        // entry must begin with the literal. This is noted as a hint only and does not make any
        // key used.
        b.verdacht[l.text].push_back(ort(datei, l.zeile));
      }
    }
  }
  return b;
}

Pruefergebnis pruefe_uebersetzungen(const std::optional<std::vector<fs::path>>& dateien,
                                    std::span<const Eintrag> eintraege) {
  Pruefergebnis r;
  for (const auto& d : quelldateien(dateien)) r.geprueft.push_back(d.filename().string());
  Benutzung b = benutzung_sammeln(dateien, eintraege);

  std::set<std::string_view> katalog_schluessel;
  for (const auto& e : eintraege) katalog_schluessel.insert(e.schluessel);
  // A key is used when a call names it, a loose literal equals it or it begins with a prefix from
  // a call.
  std::set<std::string, std::less<>> benutzt;
  for (const auto& [k, o] : b.aufrufe) benutzt.insert(k);
  for (const auto& [k, o] : b.literale) benutzt.insert(k);
  for (const auto& e : eintraege)
    for (const auto& [vorsilbe, o] : b.vorsilben)
      if (beginnt_mit(e.schluessel, vorsilbe)) benutzt.emplace(e.schluessel);

  // Only calls are looked at, because loose literals were accepted only if the catalog has them.
  for (const auto& [k, o] : b.aufrufe)
    if (!katalog_schluessel.contains(k)) r.ohne_text[k] = o;

  for (const auto& e : eintraege) {
    std::vector<std::string> fehlend;
    std::set<std::string_view> texte;
    for (const auto& s : sprachen()) {
      bool vorhanden = false;
      const auto text = fassung_von(e, s.code, vorhanden);
      if (!vorhanden || leer(text)) fehlend.emplace_back(s.code);
      // The views are compared by content, so one element in the set means the same text in all
      // languages. That is reported only for entries where no version is missing.
      texte.insert(text);
    }
    if (!fehlend.empty())
      r.halb[std::string(e.schluessel)] = fehlend;
    else if (texte.size() == 1)
      r.gleich.emplace_back(e.schluessel);
  }

  // Groups that some source touches: through a key it names (present or not) or a prefix.
  std::vector<std::string> spuren;
  for (const auto& [k, o] : b.aufrufe) spuren.push_back(k);
  for (const auto& [k, o] : b.literale) spuren.push_back(k);
  for (const auto& [k, o] : b.vorsilben) spuren.push_back(k);
  const auto gruppe_benutzt = [&](const std::string& g) {
    // The added dot keeps whole parts together: group "datum" is touched by "datum.lang" but not
    // by "datumsfeld.x".
    return std::ranges::any_of(spuren, [&](const std::string& s) { return beginnt_mit(s, g + "."); });
  };
  // Remembers the answer for each group, so that spuren is searched once per group and not once
  // per key.
  std::map<std::string, bool> gruppen;
  for (const auto& e : eintraege) {
    if (benutzt.contains(e.schluessel)) continue;
    r.ohne_nutzung.emplace_back(e.schluessel);
    const std::string g = gruppe(e.schluessel);
    auto [it, neu] = gruppen.try_emplace(g, false);
    if (neu) it->second = gruppe_benutzt(g);
    // Without any scanned source nothing is known about the surfaces: every key counts as unused.
    if (!it->second && !r.geprueft.empty()) r.noch_nicht_verwendet.emplace_back(e.schluessel);
  }
  std::sort(r.ohne_nutzung.begin(), r.ohne_nutzung.end());
  std::sort(r.noch_nicht_verwendet.begin(), r.noch_nicht_verwendet.end());
  std::sort(r.gleich.begin(), r.gleich.end());
  // Moved only now, since the steps above still read these maps.
  r.vorsilben = std::move(b.vorsilben);
  r.verdacht = std::move(b.verdacht);
  r.unklar = std::move(b.dynamisch);
  r.fehler = std::move(b.fehler);
  return r;
}

// Returns the number of keys without text plus half translations; unused keys, prefixes and
// unreadable files are printed but do not raise it.
int bericht(const std::optional<std::vector<fs::path>>& dateien, std::span<const Eintrag> eintraege) {
  const Pruefergebnis r = pruefe_uebersetzungen(dateien, eintraege);
  auto& aus = std::cout;
  std::vector<std::string> codes;
  for (const auto& s : sprachen()) codes.emplace_back(s.code);
  aus << fmt::format("Katalog: {} Schluessel, {} Sprachen ({})\n", eintraege.size(), codes.size(), verbunden(codes, 99));
  aus << fmt::format("Geprueft: {} Dateien\n", r.geprueft.size());
  if (!dateien && !quellbaum())
    aus << fmt::format("Keine Quelltexte: {} enthaelt keinen Ordner src (installiertes Programm ohne Quellen)\n",
                       pfade::projekt_dir().string());

  aus << "\n1. Schluessel ohne Text (benutzt, aber nicht im Katalog):\n";
  for (const auto& [k, orte] : r.ohne_text) aus << fmt::format("   FEHLT  {}   ({})\n", k, verbunden(orte, 4));
  if (r.ohne_text.empty()) aus << "   keine\n";

  aus << "\n2. Halbe Uebersetzungen (eine Sprache leer):\n";
  for (const auto& [k, c] : r.halb) aus << fmt::format("   FEHLT  {}   ohne: {}\n", k, verbunden(c, 99));
  if (r.halb.empty()) aus << "   keine\n";

  aus << "\n3. Text ohne Nutzung (im Katalog, im Quelltext nicht gefunden):\n";
  // Splits the unused keys: those in this set are summed up per group, the others are listed one
  // by one.
  const std::set<std::string> noch_nicht(r.noch_nicht_verwendet.begin(), r.noch_nicht_verwendet.end());
  std::map<std::string, int> ohne_oberflaeche;  // group -> keys
  for (const auto& k : r.ohne_nutzung) {
    if (noch_nicht.contains(k))
      ++ohne_oberflaeche[gruppe(k)];
    else
      aus << fmt::format("   unbenutzt  {}\n", k);
  }
  for (const auto& [g, n] : ohne_oberflaeche)
    aus << fmt::format("   noch nicht verwendet  {}.*   ({} Schluessel; keine Quelle nutzt diese Gruppe bisher)\n", g, n);
  if (r.ohne_nutzung.empty()) aus << "   keine\n";

  aus << "\n4. Dynamisch angesprochen (nicht einzeln pruefbar):\n";
  for (const auto& [vorsilbe, orte] : r.vorsilben) {
    const auto anzahl = std::ranges::count_if(eintraege, [&](const Eintrag& e) { return beginnt_mit(e.schluessel, vorsilbe); });
    // front() needs no check, as an entry in vorsilben comes into being together with its first
    // place.
    aus << fmt::format("   t(f\"{}…\")  -> {} Schluessel   ({})\n", vorsilbe, anzahl, orte.front());
  }
  for (const auto& o : r.unklar) aus << fmt::format("   t(<Ausdruck>) in {}\n", o);
  if (r.vorsilben.empty() && r.unklar.empty()) aus << "   keine\n";
  if (!r.verdacht.empty()) {
    aus << "   Vorsilben ohne t() daneben (KEINE Nutzung, nur Hinweis - meist Konfigurationspfade):\n";
    for (const auto& [vorsilbe, orte] : r.verdacht) aus << fmt::format("     {}  ({})\n", vorsilbe, verbunden(orte, 3));
  }

  aus << "\n5. Identischer Text in beiden Sprachen (erlaubt, aber pruefen):\n";
  aus << (r.gleich.empty() ? std::string("   keine") : "   " + verbunden(r.gleich, r.gleich.size())) << "\n";

  if (!r.fehler.empty()) {
    aus << "\nNicht lesbar:\n";
    for (const auto& f : r.fehler) aus << "   " << f << "\n";
  }

  const int maengel = static_cast<int>(r.ohne_text.size() + r.halb.size());
  // Cannot go below zero, because a key enters noch_nicht_verwendet only after it was added to
  // ohne_nutzung.
  const auto unbenutzt = r.ohne_nutzung.size() - r.noch_nicht_verwendet.size();
  if (r.noch_nicht_verwendet.empty())
    aus << fmt::format("\n{} echte Maengel ({} unbenutzte Schluessel als Hinweis).\n", maengel, unbenutzt);
  else
    aus << fmt::format("\n{} echte Maengel ({} unbenutzte Schluessel als Hinweis, {} noch nicht verwendet).\n", maengel,
                       unbenutzt, r.noch_nicht_verwendet.size());
  aus.flush();
  return maengel;
}

// Keys of groups not used so far are in ohne_nutzung as well, so they make this false too.
bool jeder_schluessel_genutzt(const Pruefergebnis& r) { return r.ohne_nutzung.empty(); }

// Tests the checker on a tiny source with one invented and one real key. The invented key must be
// reported as missing, and the real one must be the only key counted as used.
ProbeErgebnis werkzeug_probe() {
  const tempordner::Tempordner ordner("katalogprobe");
  if (ordner.fehler()) return {};
  ProbeErgebnis e;
  try {
    // The result of the writing is dropped on purpose: without the file no call is found and both
    // flags stay false.
    const fs::path datei = ordner.pfad() / "probe_ansicht.cpp";
    (void)speicher::schreiben(datei,
                              "#include \"foundation/sprache.hpp\"\n"
                              "using qv::sprache::t;\n"
                              "void probe() {\n"
                              "  t(\"erfunden.gibt.es.nicht\");\n"
                              "  t(\"ergebnis.sieg\");\n"
                              "}\n");
    const auto r = pruefe_uebersetzungen(std::vector<fs::path>{datei});
    e.ohne_text = r.ohne_text.contains("erfunden.gibt.es.nicht");
    // With 500 entries exactly 499 must be unused; the size check catches a checker that takes
    // further keys for used.
    e.ohne_nutzung = std::ranges::find(r.ohne_nutzung, "ergebnis.sieg") == r.ohne_nutzung.end() &&
                     r.ohne_nutzung.size() + 1 == katalog().size();
  } catch (...) {
    // Clears a flag that was set before the exception, so that a broken run cannot look half
    // successful.
    e = {};
  }
  return e;
}

}  // namespace qv::sprache
