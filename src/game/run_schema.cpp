/*
 * Converts recorded game runs between JSON and typed records, and works out which build a set of
 * items belongs to. Reading is lenient: a value of the wrong kind becomes nothing or a default,
 * and unusable list entries are dropped. Writing leaves some absent fields out and writes others
 * as null. Build recognition first brings item lists into one cleaned, sorted form, because the
 * hashes and set comparisons further down depend on it. Towers that match no template get a key
 * derived from their items, and a later pass over many runs merges keys whose towers look alike.
 */
#include "game/run_schema.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <regex>
#include <set>

#include <fmt/format.h>

#include "foundation/ganzzahl.hpp"
#include "foundation/helfer.hpp"
#include "foundation/pruefsummen.hpp"
#include "foundation/pywerte.hpp"
#include "foundation/textvergleich.hpp"
#include "foundation/zeit.hpp"

namespace qv::run_schema {

namespace {

using json_io::feld;
using json_io::wahr;

// --- enumeration tables ---

struct ErgebnisEintrag {
  Ergebnis e;
  std::string_view wert, beschriftung, zeichen;
  bool gewertet;
};
// Texts read from JSON are normalised before they are compared with wert, so a wert with a capital
// letter or outer blanks would never be found again.
constexpr ErgebnisEintrag ERGEBNISSE[] = {
    {Ergebnis::SIEG, "sieg", "Sieg", "✔", true},
    {Ergebnis::NIEDERLAGE, "niederlage", "Niederlage", "✘", true},
    {Ergebnis::ABGEBROCHEN, "abgebrochen", "Abgebrochen", "–", false},
    {Ergebnis::UNBEKANNT, "unbekannt", "Unbekannt", "?", false},
};

struct QuellenEintrag {
  Quelle q;
  std::string_view wert, beschriftung;
};
constexpr QuellenEintrag QUELLEN[] = {
    {Quelle::SPIELSTAND, "spielstand", "aus Spielstand"},
    {Quelle::BILDSCHIRM, "bildschirm", "vom Bildschirm erkannt"},
    {Quelle::NUTZER, "nutzer", "vom Nutzer eingetragen"},
    {Quelle::ABGELEITET, "abgeleitet", "berechnet"},
    {Quelle::UNBEKANNT, "unbekannt", "Herkunft unbekannt"},
};

struct ArtEintrag {
  BuildArt a;
  std::string_view wert;
};
constexpr ArtEintrag ARTEN[] = {{BuildArt::META, "meta"}, {BuildArt::EIGEN, "eigen"}, {BuildArt::UNBEKANNT, "unbekannt"}};

// The trimmed, lower-cased text of a value, or nothing for null and non-texts.
std::optional<std::string> wertschluessel(const Json& w) {
  if (!w.is_string()) return std::nullopt;
  return textvergleich::schluessel(w.get_ref<const std::string&>());
}

// A value as it stands, as text; null and the empty text give nothing.
std::optional<std::string> text_oder_nichts(const Json& w) {
  // Other kinds of value are not rejected: a slug stored as a number comes back as its text.
  if (w.is_null()) return std::nullopt;
  std::string s = json_io::py_text(w);
  if (s.empty()) return std::nullopt;
  return s;
}

// A value that is no array gives an empty list. Entries are taken over unfiltered and in order;
// blanks and duplicates only go when saubere_menge runs.
std::vector<std::string> texte(const Json& liste) {
  std::vector<std::string> aus;
  if (!liste.is_array()) return aus;
  aus.reserve(liste.size());
  for (const auto& e : liste) aus.push_back(json_io::py_text(e));
  return aus;
}

Json optional_json(const std::optional<double>& w) { return w ? Json(*w) : Json(nullptr); }
Json optional_json(const std::optional<std::int64_t>& w) { return w ? Json(*w) : Json(nullptr); }
Json optional_json(const std::optional<std::string>& w) { return w ? Json(*w) : Json(nullptr); }

Json liste_json(const std::vector<std::string>& l) {
  Json a = Json::array();
  for (const auto& s : l) a.push_back(s);
  return a;
}

// The order of the parts changes the hash, so callers pass a sorted list. {"a", "b"} is hashed as
// "a|b", and the first 12 hex digits are kept.
std::string sha1_12(const std::vector<std::string>& teile) {
  std::string text;
  for (std::size_t i = 0; i < teile.size(); ++i) {
    if (i) text += '|';
    text += teile[i];
  }
  return pruefsummen::sha1_hex(text).substr(0, 12);
}

}  // namespace

// ------------------------------------------------------------------ enumerations

std::string_view wert(Ergebnis e) {
  // A linear search is enough for so few rows. The text after the loop covers an enum value that
  // has no row.
  for (const auto& x : ERGEBNISSE)
    if (x.e == e) return x.wert;
  return "unbekannt";
}
std::string_view wert(Quelle q) {
  for (const auto& x : QUELLEN)
    if (x.q == q) return x.wert;
  return "unbekannt";
}
std::string_view wert(BuildArt a) {
  for (const auto& x : ARTEN)
    if (x.a == a) return x.wert;
  return "unbekannt";
}
std::string_view beschriftung(Ergebnis e) {
  for (const auto& x : ERGEBNISSE)
    if (x.e == e) return x.beschriftung;
  return "Unbekannt";
}
std::string_view beschriftung(Quelle q) {
  for (const auto& x : QUELLEN)
    if (x.q == q) return x.beschriftung;
  return "Herkunft unbekannt";
}
std::string_view zeichen(Ergebnis e) {
  for (const auto& x : ERGEBNISSE)
    if (x.e == e) return x.zeichen;
  return "?";
}
bool gewertet(Ergebnis e) { return e == Ergebnis::SIEG || e == Ergebnis::NIEDERLAGE; }

Ergebnis als_ergebnis(const Json& w, Ergebnis vorgabe) {
  return w.is_string() ? als_ergebnis_wort(w.get_ref<const std::string&>(), vorgabe) : vorgabe;
}
// Only the whole normalised text matches: " Sieg " gives SIEG, while "sieg!" gives vorgabe.
Ergebnis als_ergebnis_wort(std::string_view text, Ergebnis vorgabe) {
  const std::string s = textvergleich::schluessel(text);
  for (const auto& x : ERGEBNISSE)
    if (x.wert == s) return x.e;
  return vorgabe;
}
Quelle als_quelle(const Json& w, Quelle vorgabe) {
  if (const auto s = wertschluessel(w))
    for (const auto& x : QUELLEN)
      if (x.wert == *s) return x.q;
  return vorgabe;
}
BuildArt als_buildart(const Json& w, BuildArt vorgabe) {
  if (const auto s = wertschluessel(w))
    for (const auto& x : ARTEN)
      if (x.wert == *s) return x.a;
  return vorgabe;
}

// Accepts numbers, booleans (true is 1.0) and texts that are a number from end to end. Everything
// else, an empty text included, gives nothing rather than 0, so callers can tell "unknown" from a
// real zero.
std::optional<double> als_zahl(const Json& w) {
  double d = 0;
  if (w.is_boolean()) {
    d = w.get<bool>() ? 1.0 : 0.0;
  } else if (w.is_number()) {
    d = w.get<double>();
  } else if (w.is_string()) {
    std::string_view s = helfer::getrimmt(w.get_ref<const std::string&>());
    if (s.empty()) return std::nullopt;
    // Python's float() takes a leading "+", from_chars doesn't.
    if (s.size() > 1 && s[0] == '+' && s[1] != '-' && s[1] != '+') s.remove_prefix(1);
    // from_chars stops at the first character it can't use, so the end must be compared too: "12x"
    // would otherwise count as 12. "+-5" kept its plus above and fails here.
    const auto [ende, fehler] = std::from_chars(s.data(), s.data() + s.size(), d);
    if (fehler != std::errc() || ende != s.data() + s.size()) return std::nullopt;
  } else {
    return std::nullopt;
  }
  // from_chars also reads the text "nan". NaN is unequal even to itself and would upset later
  // comparisons; infinity does pass.
  if (std::isnan(d)) return std::nullopt;
  return d;
}

// JSON numbers go straight to the integer conversion instead of through als_zahl, whose double
// holds whole numbers exactly only up to 2^53. Texts and booleans take the detour.
std::optional<std::int64_t> als_ganzzahl(const Json& w) {
  if (w.is_number()) return ganzzahl::aus<std::int64_t>(w);
  const auto d = als_zahl(w);
  return d ? ganzzahl::aus<std::int64_t>(*d) : std::nullopt;
}

// ------------------------------------------------------------------ records

Json Herkunft::to_dict() const {
  // Rounding makes the written form lossy: a sicherheit of 0.98765 is read back as 0.988.
  Json j = Json::object();
  j["quelle"] = wert(quelle);
  if (sicherheit) j["sicherheit"] = pywerte::runden(*sicherheit, 3);
  if (hinweis && !hinweis->empty()) j["hinweis"] = *hinweis;
  return j;
}

// Also takes the short form, a bare text naming the source. Writing always produces the object
// form, so a short entry changes shape once it is saved again.
Herkunft Herkunft::from_dict(const Json& w) {
  if (w.is_string()) {
    Herkunft h;
    h.quelle = als_quelle(w);
    return h;
  }
  if (!w.is_object()) return {};
  return Herkunft{.quelle = als_quelle(feld(w, "quelle")),
                  .sicherheit = als_zahl(feld(w, "sicherheit")),
                  .hinweis = text_oder_nichts(feld(w, "hinweis"))};
}

Json ItemSchaden::to_dict() const {
  Json j = Json::object();
  j["slug"] = slug;
  if (schaden) j["schaden"] = pywerte::runden(*schaden, 2);
  if (ausloesungen) j["ausloesungen"] = *ausloesungen;
  if (anteil) j["anteil"] = pywerte::runden(*anteil, 4);
  return j;
}

// A bare text stands for an item without figures. An entry without a slug gives nothing, and
// Durchgang::from_dict then skips it instead of rejecting the whole run.
std::optional<ItemSchaden> ItemSchaden::from_dict(const Json& w) {
  if (w.is_string()) {
    if (w.get_ref<const std::string&>().empty()) return std::nullopt;
    ItemSchaden nur_slug;
    nur_slug.slug = w.get<std::string>();
    return nur_slug;
  }
  if (!w.is_object()) return std::nullopt;
  auto slug = text_oder_nichts(feld(w, "slug"));
  if (!slug) return std::nullopt;
  return ItemSchaden{.slug = std::move(*slug),
                     .schaden = als_zahl(feld(w, "schaden")),
                     .ausloesungen = als_ganzzahl(feld(w, "ausloesungen")),
                     .anteil = als_zahl(feld(w, "anteil"))};
}

std::string BuildZuordnung::anzeigename() const {
  if (name && !name->empty()) return *name;
  if (slug && !slug->empty()) return *slug;
  return "Unbekannte Zusammenstellung";
}

// slug and name are written even when absent, as null, while figures and lists are left out when
// they hold nothing. Code that reads this JSON must cope with both.
Json BuildZuordnung::to_dict() const {
  Json j = Json::object();
  j["art"] = wert(art);
  j["slug"] = optional_json(slug);
  j["name"] = optional_json(name);
  j["fingerabdruck"] = fingerabdruck;
  j["signatur"] = signatur;
  if (uebereinstimmung) j["uebereinstimmung"] = pywerte::runden(*uebereinstimmung, 4);
  if (kern_treffer) j["kern_treffer"] = *kern_treffer;
  if (kern_gesamt) j["kern_gesamt"] = *kern_gesamt;
  if (!fehlend.empty()) j["fehlend"] = liste_json(fehlend);
  if (!zusaetzlich.empty()) j["zusaetzlich"] = liste_json(zusaetzlich);
  return j;
}

// Takes the stored fingerprint and signature as they are; nothing is recomputed from the items of
// the run.
BuildZuordnung BuildZuordnung::from_dict(const Json& w) {
  if (!w.is_object()) return {};
  BuildZuordnung b;
  b.art = als_buildart(feld(w, "art"));
  b.slug = text_oder_nichts(feld(w, "slug"));
  b.name = text_oder_nichts(feld(w, "name"));
  b.uebereinstimmung = als_zahl(feld(w, "uebereinstimmung"));
  b.fingerabdruck = text_oder_nichts(feld(w, "fingerabdruck")).value_or("");
  b.signatur = text_oder_nichts(feld(w, "signatur")).value_or("");
  b.kern_treffer = als_ganzzahl(feld(w, "kern_treffer"));
  b.kern_gesamt = als_ganzzahl(feld(w, "kern_gesamt"));
  b.fehlend = texte(feld(w, "fehlend"));
  b.zusaetzlich = texte(feld(w, "zusaetzlich"));
  return b;
}

// A stored dauer_s wins over the two timestamps, even when it is 0. 90 seconds give 1.5.
std::optional<double> Durchgang::dauer_minuten() const {
  const auto s = dauer_s ? dauer_s : dauer_aus_zeitpunkten(beginn, ende);
  if (!s) return std::nullopt;
  return *s / 60.0;
}

Quelle Durchgang::quelle_von(std::string_view feldname) const {
  for (const auto& [name, h] : herkunft)
    if (name == feldname) return h.quelle;
  return Quelle::UNBEKANNT;
}

// Replaces an existing entry in place, so a field keeps one entry and its position. With two
// entries quelle_von would answer with the first, while to_dict would write the last.
void Durchgang::setze_herkunft(const std::string& feldname, Quelle quelle, std::optional<double> sicherheit,
                               std::optional<std::string> hinweis) {
  Herkunft h{.quelle = quelle, .sicherheit = sicherheit, .hinweis = std::move(hinweis)};
  for (auto& [name, alt] : herkunft)
    if (name == feldname) {
      alt = std::move(h);
      return;
    }
  herkunft.emplace_back(feldname, std::move(h));
}

Json Durchgang::to_dict(bool mit_zusatz) const {
  Json j = Json::object();
  j["run_id"] = run_id;
  j["beginn"] = optional_json(beginn);
  j["ende"] = optional_json(ende);
  j["dauer_s"] = optional_json(dauer_s);
  j["ergebnis"] = wert(ergebnis);
  j["tag_erreicht"] = optional_json(tag_erreicht);
  j["welle_erreicht"] = optional_json(welle_erreicht);
  j["rovaz_items"] = liste_json(rovaz_items);
  j["schaden_gesamt"] = optional_json(schaden_gesamt);
  Json schaeden = Json::array();
  for (const auto& s : schaden_je_item) schaeden.push_back(s.to_dict());
  j["schaden_je_item"] = std::move(schaeden);
  j["build"] = build.to_dict();
  Json h = Json::object();
  for (const auto& [name, wert_] : herkunft) h[name] = wert_.to_dict();
  j["herkunft"] = std::move(h);
  if (notiz && !notiz->empty()) j["notiz"] = *notiz;
  if (spiel_version && !spiel_version->empty()) j["spiel_version"] = *spiel_version;
  if (mit_zusatz && zusatz.is_object() && !zusatz.empty()) j["zusatz"] = zusatz;
  return j;
}

// Missing or malformed fields don't make the reading fail; they fall back one by one.
Durchgang Durchgang::from_dict(const Json& w) {
  Durchgang d;
  d.run_id = text_oder_nichts(feld(w, "run_id")).value_or("");
  // The substitute id holds the time of reading and a random part, so reading the same record
  // again gives another id until the run has been saved with one.
  if (d.run_id.empty()) d.run_id = neue_run_id();
  d.beginn = text_oder_nichts(feld(w, "beginn"));
  d.ende = text_oder_nichts(feld(w, "ende"));
  d.dauer_s = als_zahl(feld(w, "dauer_s"));
  d.ergebnis = als_ergebnis(feld(w, "ergebnis"));
  d.tag_erreicht = als_ganzzahl(feld(w, "tag_erreicht"));
  d.welle_erreicht = als_ganzzahl(feld(w, "welle_erreicht"));
  d.rovaz_items = texte(feld(w, "rovaz_items"));
  d.schaden_gesamt = als_zahl(feld(w, "schaden_gesamt"));
  if (const Json& s = feld(w, "schaden_je_item"); s.is_array())
    for (const auto& e : s)
      if (auto eintrag = ItemSchaden::from_dict(e)) d.schaden_je_item.push_back(std::move(*eintrag));
  d.build = BuildZuordnung::from_dict(feld(w, "build"));
  if (const Json& h = feld(w, "herkunft"); h.is_object())
    for (const auto& [name, wert_] : h.items()) d.herkunft.emplace_back(name, Herkunft::from_dict(wert_));
  d.notiz = text_oder_nichts(feld(w, "notiz"));
  d.spiel_version = text_oder_nichts(feld(w, "spiel_version"));
  if (const Json& z = feld(w, "zusatz"); z.is_object()) d.zusatz = z;
  return d;
}

// One clock reading serves both stamps, so a new log shows them equal. Members are initialised in
// the order of their declaration, so erzeugt has to be declared before aktualisiert.
Protokoll::Protokoll() : erzeugt(jetzt()), aktualisiert(erzeugt) {}

// Doesn't look for an existing run_id. Adding to durchgaenge directly would leave aktualisiert at
// its old value.
void Protokoll::anhaengen(Durchgang lauf) {
  durchgaenge.push_back(std::move(lauf));
  aktualisiert = jetzt();
}

// Returns a sorted copy; the stored order stays as it was. A run counts by its end, or by its
// beginning if it has no end, and runs with neither come last.
std::vector<Durchgang> Protokoll::sortiert() const {
  std::vector<Durchgang> aus = durchgaenge;
  const auto zeit = [](const Durchgang& d) -> const std::optional<std::string>& { return d.ende ? d.ende : d.beginn; };
  std::stable_sort(aus.begin(), aus.end(), [&](const Durchgang& a, const Durchgang& b) {
    const auto& za = zeit(a);
    const auto& zb = zeit(b);
    if (za.has_value() != zb.has_value()) return za.has_value();
    // Times are compared as text. That equals the order in time as long as the texts share one
    // format and one UTC offset.
    if (za && *za != *zb) return *za < *zb;
    return a.run_id < b.run_id;
  });
  return aus;
}

Json Protokoll::to_dict(bool mit_zusatz) const {
  Json j = Json::object();
  j["schema_version"] = schema_version;
  j["erzeugt"] = erzeugt;
  j["aktualisiert"] = aktualisiert;
  // JSON has no comments, so the warning to people who open the file has to be a field of its own.
  if (abgeleitet_aus && !abgeleitet_aus->empty()) {
    j["abgeleitet_aus"] = *abgeleitet_aus;
    j["hinweis"] = fmt::format(
        "ABGELEITET aus {0} - nur zum Nachsehen. Diese Datei wird nie als Datenquelle gelesen; wer sie laedt, "
        "bekommt {0} frisch abgeleitet. Aenderungen hier bleiben also wirkungslos.",
        *abgeleitet_aus);
  }
  Json laeufe = Json::array();
  for (const auto& d : durchgaenge) laeufe.push_back(d.to_dict(mit_zusatz));
  j["durchgaenge"] = std::move(laeufe);
  return j;
}

// ------------------------------------------------------------------ times and ids

std::string jetzt() {
  const std::time_t t = std::time(nullptr);
  std::tm lokal{};
  localtime_r(&t, &lokal);
  char puffer[32];
  std::strftime(puffer, sizeof puffer, "%Y-%m-%dT%H:%M:%S", &lokal);
  const long versatz = lokal.tm_gmtoff;
  // The sign is taken off before dividing, or hours and minutes would each come out negative. An
  // offset of -12600 seconds gives 3 and 30, printed as -03:30.
  const long betrag = versatz < 0 ? -versatz : versatz;
  return fmt::format("{}{}{:02}:{:02}", puffer, versatz < 0 ? '-' : '+', betrag / 3600, betrag % 3600 / 60);
}

// "2024-05-06T07:08" gives "20240506-070800-" and a random hex part, which keeps runs with the
// same start apart.
std::string neue_run_id(std::optional<std::string_view> beginn) {
  std::string zeitteil;
  // The pattern below only checks for digits in the right places, so iso_parsen decides first
  // whether the text is a time at all.
  if (beginn && zeit::iso_parsen(*beginn)) {
    // The wall-clock time the text states, whatever its zone.
    static const std::regex MUSTER(R"(^\s*(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2}))?)?)");
    std::match_results<std::string_view::const_iterator> m;
    if (std::regex_search(beginn->begin(), beginn->end(), m, MUSTER)) {
      const auto teil = [&](int i) { return m[i].matched ? m[i].str() : std::string("00"); };
      zeitteil = m[1].str() + m[2].str() + m[3].str() + "-" + teil(4) + teil(5) + teil(6);
    }
  }
  // Reached without a beginn, with an unreadable one, or with a form the pattern doesn't know; the
  // current local time steps in.
  if (zeitteil.empty()) zeitteil = zeit::lokal_format("%Y%m%d-%H%M%S");
  return zeitteil + "-" + pruefsummen::zufall_hex(3);
}

std::optional<double> dauer_aus_zeitpunkten(const std::optional<std::string>& beginn,
                                           const std::optional<std::string>& ende) {
  if (!beginn || !ende) return std::nullopt;
  const auto a = zeit::iso_parsen(*beginn);
  const auto b = zeit::iso_parsen(*ende);
  // A time with a zone and one without can't be subtracted: the result would be off by the unknown
  // offset.
  if (!a || !b || a->mit_zone != b->mit_zone) return std::nullopt;
  const double s = std::chrono::duration<double>(b->zeitpunkt - a->zeitpunkt).count();
  // An end before the beginning gives nothing, not a negative duration; equal times give 0.
  if (s < 0) return std::nullopt;
  return s;
}

// ------------------------------------------------------------------ build recognition

int raritaet_rang(std::string_view r) {
  // Expects lower-case names. forged and cursed share a rank, and an unknown name gets 0, below
  // common.
  static constexpr std::pair<std::string_view, int> RAENGE[] = {{"legendary", 6}, {"forged", 5}, {"cursed", 5},
                                                                {"epic", 4},      {"rare", 3},   {"special", 2},
                                                                {"common", 1}};
  for (const auto& [name, rang] : RAENGE)
    if (name == r) return rang;
  return 0;
}

// The common form for all set work here: normalised, without empties, sorted, each item once.
// {"B", " a", "b", ""} becomes {"a", "b"}. Sorting must come before unique, which only removes
// equal neighbours.
std::vector<std::string> saubere_menge(const std::vector<std::string>& items) {
  std::vector<std::string> aus;
  aus.reserve(items.size());
  for (const auto& i : items)
    if (std::string s = textvergleich::schluessel(i); !s.empty()) aus.push_back(std::move(s));
  std::sort(aus.begin(), aus.end());
  aus.erase(std::unique(aus.begin(), aus.end()), aus.end());
  return aus;
}

// Covers the whole set, so a single item more or less changes it, while order, case and duplicates
// don't. An empty set gives an empty text, not the hash of nothing.
std::string fingerabdruck(const std::vector<std::string>& items) {
  const auto menge = saubere_menge(items);
  return menge.empty() ? std::string() : sha1_12(menge);
}

// Hashes only the rarest groesse items, so towers that differ in lesser ones share a signature.
// With groesse 2, a legendary x, an epic b and a common a give the hash of "b|x". Without a rarity
// table all ranks are 0 and the alphabet decides.
std::string signatur(const std::vector<std::string>& items, const Raritaeten* raritaeten, int groesse) {
  auto menge = saubere_menge(items);
  if (menge.empty()) return "";
  const auto rang = [&](const std::string& slug) {
    if (!raritaeten) return 0;
    const auto it = raritaeten->find(slug);
    return it == raritaeten->end() ? 0 : raritaet_rang(textvergleich::schluessel(it->second));
  };
  std::stable_sort(menge.begin(), menge.end(), [&](const std::string& a, const std::string& b) {
    const int ra = rang(a), rb = rang(b);
    return ra != rb ? ra > rb : a < b;
  });
  // The lower bound of 1 also keeps a negative groesse from turning into a huge size_t.
  menge.resize(std::min(menge.size(), static_cast<std::size_t>(std::max(1, groesse))));
  // Back to alphabetical order, so that the hash depends on which items were chosen and not on
  // their ranks.
  std::sort(menge.begin(), menge.end());
  return sha1_12(menge);
}

namespace {

// Walks both lists once in step; this counts correctly only if both are sorted and free of
// duplicates, as saubere_menge leaves them.
std::size_t schnitt(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::size_t n = 0;
  for (std::size_t i = 0, j = 0; i < a.size() && j < b.size();) {
    if (a[i] == b[j]) ++n, ++i, ++j;
    else if (a[i] < b[j]) ++i;
    else ++j;
  }
  return n;
}

std::vector<std::string> ohne(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::vector<std::string> aus;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(aus));
  return aus;
}

// Shared items divided by all distinct items: {a, b, c} and {b, c, d} give 2 / (6 - 2) = 0.5. Two
// empty sets count as equal, which also avoids 0 / 0.
double jaccard_sauber(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a.empty() && b.empty()) return 1.0;
  const std::size_t s = schnitt(a, b);
  return static_cast<double>(s) / static_cast<double>(a.size() + b.size() - s);
}

}  // namespace

double aehnlichkeit(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  return jaccard_sauber(saubere_menge(a), saubere_menge(b));
}

Raritaeten raritaeten_aus_items(const itemliste::Itemliste& items) {
  Raritaeten aus;
  // The item a tower's slug names where the list has it as written; another spelling of the
  // same key only where none does.
  std::set<std::string, std::less<>> wie_geschrieben;
  for (const auto& e : items.eintraege()) {
    std::string s = textvergleich::schluessel(e.slug);
    if (s.empty()) continue;
    // For "Foo", "foo", "FOO" in this order, the second overwrites the first and the third is
    // skipped. If no entry is written like its key, the last one stays.
    if (s == e.slug) wie_geschrieben.insert(s);
    else if (wie_geschrieben.contains(s)) continue;
    aus[std::move(s)] = itemliste::rarity_klein(e);
  }
  return aus;
}

// Scores each template against the tower, keeps the best and accepts it only if it passes both
// limits; otherwise the tower becomes a build of its own.
BuildZuordnung erkenne_build(const std::vector<std::string>& rovaz_items, const Json& builds,
                             const Raritaeten* raritaeten, const ErkennungsOptionen& optionen) {
  const auto m = saubere_menge(rovaz_items);
  BuildZuordnung b;
  b.fingerabdruck = m.empty() ? std::string() : sha1_12(m);
  b.signatur = signatur(m, raritaeten);

  struct Bester {
    const Json* vorlage = nullptr;
    // Starts below zero so that even a template with grade 0 becomes the candidate; the limits are
    // checked after the loop.
    double grad = -1;
    std::vector<std::string> kern, alle;
    std::size_t kern_treffer = 0;
  } bester;
  if (builds.is_array()) {
    for (const auto& vorlage : builds) {
      if (!vorlage.is_object()) continue;
      auto kern = saubere_menge(texte(feld(vorlage, "core")));
      auto alle = saubere_menge(texte(feld(vorlage, "items")));
      // A template without a full list is measured by its core alone; one with neither is skipped.
      if (alle.empty()) alle = kern;
      if (alle.empty()) continue;
      const std::size_t k = schnitt(kern, m);
      const std::size_t g = schnitt(alle, m);
      const double kern_anteil = kern.empty() ? 0.0 : static_cast<double>(k) / static_cast<double>(kern.size());
      // Dividing by the smaller set keeps an unfinished tower from losing points: 3 items, all
      // among a template's 8, give 3 / 3 = 1. The 1 in max prevents a division by zero for an
      // empty tower.
      const double gesamt_anteil =
          static_cast<double>(g) / static_cast<double>(std::max<std::size_t>(1, std::min(m.size(), alle.size())));
      const double grad = GEWICHT_KERN * kern_anteil + GEWICHT_GESAMT * gesamt_anteil;
      // Strictly greater, so on a tie the template listed first wins. kern and alle are moved away
      // here and must not be used afterwards.
      if (grad > bester.grad) bester = {&vorlage, grad, std::move(kern), std::move(alle), k};
    }
  }

  // The required core hits are capped by the core's size: with kern_mindest 3, a core of 2 items
  // needs both. The grade is tested unrounded.
  if (bester.vorlage && bester.grad >= optionen.schwelle &&
      bester.kern_treffer >= std::min(static_cast<std::size_t>(std::max(0, optionen.kern_mindest)), bester.kern.size())) {
    const auto getrimmt = [](const Json& w) -> std::optional<std::string> {
      if (w.is_null()) return std::nullopt;
      std::string s(helfer::getrimmt(json_io::py_text(w)));
      if (s.empty()) return std::nullopt;
      return s;
    };
    b.art = BuildArt::META;
    b.slug = getrimmt(feld(*bester.vorlage, "slug"));
    b.name = getrimmt(feld(*bester.vorlage, "name"));
    b.uebereinstimmung = pywerte::runden(bester.grad, 4);
    b.kern_treffer = static_cast<std::int64_t>(bester.kern_treffer);
    b.kern_gesamt = static_cast<std::int64_t>(bester.kern.size());
    // Missing items are measured against the core, extra ones against the full list. Core {a, b},
    // items {a, b, c} and tower {a, d} give fehlend {b} and zusaetzlich {d}; the absent c is not
    // reported.
    b.fehlend = ohne(bester.kern, m);
    b.zusaetzlich = ohne(m, bester.alle);
    return b;
  }
  if (m.empty()) return BuildZuordnung{};
  b.art = BuildArt::EIGEN;
  // verschmelze_gruppen builds the same key when a run has no slug, so both forms must stay alike.
  b.slug = "eigen:" + b.signatur;
  b.name = optionen.eigener_name;
  return b;
}

// Maps the key of each group of own builds to the key of the group it is merged into; a group that
// stays separate maps to itself. Runs with another art don't appear in the result.
std::map<std::string, std::string> verschmelze_gruppen(const std::vector<Durchgang>& durchgaenge, double schwelle) {
  struct Gruppe {
    std::string schluessel;
    std::vector<std::vector<std::string>> tuerme;
    std::vector<std::string> vertreter;
  };
  std::map<std::string, Gruppe> gruppen;
  for (const auto& d : durchgaenge) {
    if (d.build.art != BuildArt::EIGEN) continue;
    const std::string key =
        d.build.slug && !d.build.slug->empty() ? *d.build.slug : "eigen:" + d.build.signatur;
    auto& g = gruppen[key];
    g.schluessel = key;
    g.tuerme.push_back(saubere_menge(d.rovaz_items));
  }
  // The pointers stay valid because std::map doesn't move its nodes and gruppen gets no new
  // entries from here on.
  std::vector<Gruppe*> geordnet;
  for (auto& [key, g] : gruppen) {
    std::map<std::string, std::size_t> zaehler;
    for (const auto& t : g.tuerme)
      for (const auto& s : t) ++zaehler[s];
    // An item represents the group if at least half of its towers have it: 2 of 3, but 1 of 2 is
    // enough. If none gets that far, all items do. The map yields them sorted, as jaccard_sauber
    // needs.
    const double haelfte = static_cast<double>(g.tuerme.size()) / 2.0;
    for (const auto& [s, n] : zaehler)
      if (static_cast<double>(n) >= haelfte) g.vertreter.push_back(s);
    if (g.vertreter.empty())
      for (const auto& [s, n] : zaehler) g.vertreter.push_back(s);
    geordnet.push_back(&g);
  }
  // Larger groups come first and so become the targets for smaller ones. The key breaks ties,
  // which makes the result independent of the order of the runs.
  std::stable_sort(geordnet.begin(), geordnet.end(), [](const Gruppe* a, const Gruppe* b) {
    if (a->tuerme.size() != b->tuerme.size()) return a->tuerme.size() > b->tuerme.size();
    return a->schluessel < b->schluessel;
  });
  std::map<std::string, std::string> ziel_von;
  std::vector<const Gruppe*> ziele;
  for (const Gruppe* g : geordnet) {
    const Gruppe* ziel = nullptr;
    // Compares only with targets, not with groups already merged, so likeness doesn't chain: if B
    // joined A and C resembles only B, C becomes a target itself. The first target that reaches
    // schwelle is taken, not the closest.
    for (const Gruppe* z : ziele)
      if (jaccard_sauber(z->vertreter, g->vertreter) >= schwelle) {
        ziel = z;
        break;
      }
    if (!ziel) {
      ziele.push_back(g);
      ziel = g;
    }
    ziel_von[g->schluessel] = ziel->schluessel;
  }
  return ziel_von;
}

}  // namespace qv::run_schema
