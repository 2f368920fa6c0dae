/*
 * Loads a JSON document of entries, or has a registered builder make one, and derives from it the
 * lookup tables that the const methods of Codex read. The constructor settles the document first,
 * because each parsed entry keeps a pointer into it, then prepares search texts and finally fills
 * the index of normalised keys. finde and aufloesen go through that index and let beste choose
 * among candidates, while suche scans the prepared texts; results meant for display pass through
 * aufgeloest, which picks the language. gemeinsam keeps one instance per folder behind a mutex and
 * compares the file's time to decide whether to load again.
 */
#include "game/codex.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <tuple>

#include <fmt/format.h>

#include "foundation/ganzzahl.hpp"
#include "foundation/pfade.hpp"
#include "foundation/quelldatei.hpp"
#include "foundation/systemgrund.hpp"
#include "foundation/textform.hpp"
#include "foundation/textvergleich.hpp"
#include "game/savefile.hpp"

namespace qv::codex {

namespace {

using textvergleich::klein;
using textvergleich::schluessel;

// Deeper documents count as damaged: nothing the builder writes nests this deep, and
// handling deeper ones would recurse without bound.
constexpr int MAX_TIEFE = 100;

// The kinds of index keys, best first as _beste ranks them.
enum class Art { sprite, objekt, bereich_slug, slug, sprite_vermutet, objekt_abgeleitet, name };

// These words reach callers as treffer_ueber in aufloesen. The return after the switch serves only
// a value outside the enumerators.
const char* art_name(Art art) {
  switch (art) {
    case Art::sprite: return "sprite";
    case Art::objekt: return "objekt";
    case Art::bereich_slug: return "bereich:slug";
    case Art::slug: return "slug";
    case Art::sprite_vermutet: return "sprite_vermutet";
    case Art::objekt_abgeleitet: return "objekt_abgeleitet";
    case Art::name: return "name";
  }
  return "";
}

// Lower is better. A given image and an object name tie at 0, so between those two the later parts
// of the rank in beste decide.
int art_rang(Art art) {
  switch (art) {
    case Art::sprite:
    case Art::objekt: return 0;
    case Art::bereich_slug: return 1;
    case Art::slug: return 2;
    case Art::sprite_vermutet: return 3;
    case Art::objekt_abgeleitet: return 4;
    case Art::name: return 5;
  }
  return 9;
}

// Names its entry by position in Daten::eintraege, so a candidate can be copied into a filtered
// list and still lead to the same entry.
struct Kandidat {
  std::size_t eintrag;
  Art art;
};

// A static object, so that extra_von can return a reference that stays valid when an entry has no
// usable "extra".
const Json& leer_objekt() {
  static const Json leer = Json::object();
  return leer;
}

// An "extra" that is missing or no object reads as an empty one, which lets marken_lesen run
// unconditionally and leave its fields at their defaults.
const Json& extra_von(const Json& eintrag) {
  const auto it = eintrag.find("extra");
  return it != eintrag.end() && it->is_object() ? *it : leer_objekt();
}

// A list field as texts; an element that is no text is an empty one, so the count stays.
std::vector<std::string> texte_feld(const Json& objekt, std::string_view feld) {
  std::vector<std::string> aus;
  const auto it = objekt.find(feld);
  // A missing field and one that is no array both give an empty list; a single text is not taken
  // as a list of one.
  if (it == objekt.end() || !it->is_array()) return aus;
  for (const auto& t : *it) aus.push_back(json_io::als_text(t));
  return aus;
}

// A mark shown as it stands: a text, or a number in Python's form; empty otherwise.
std::string anzeige_feld(const Json& objekt, std::string_view feld) {
  const auto it = objekt.find(feld);
  if (it == objekt.end()) return "";
  if (it->is_string()) return it->get<std::string>();
  return it->is_number() ? json_io::py_text(*it) : "";
}

// Whole numbers are accepted too and widened to double. A number written as a text gives nothing,
// unlike 0, which is a value.
std::optional<double> zahl_feld(const Json& objekt, std::string_view feld) {
  const auto it = objekt.find(feld);
  return it != objekt.end() && it->is_number() ? std::optional(it->get<double>()) : std::nullopt;
}

// Each mark is checked for its type on its own, so one of the wrong type costs only itself and the
// rest of the entry stays readable.
Marken marken_lesen(const Json& extra) {
  Marken m;
  m.sprite_vermutet = json_io::feldtext(extra, "sprite_vermutet");
  m.objekt = json_io::feldtext(extra, "objekt");
  m.objekt_vermutet = json_io::feldtext(extra, "objekt_vermutet");
  m.spiel_schluessel = json_io::feldtext(extra, "spiel_schluessel");
  m.sprachen = texte_feld(extra, "sprachen");
  m.platzhalter = json_io::wahr(json_io::feld(extra, "platzhalter"));
  // Three states are kept apart: true, false, and nothing when the file makes no statement.
  // Reading a missing mark as false would lose that difference.
  if (const auto it = extra.find("in_items_json"); it != extra.end() && it->is_boolean())
    m.in_items_json = it->get<bool>();
  if (const auto it = extra.find("sternstufen"); it != extra.end() && it->is_array())
    for (const auto& s : *it) m.sternstufen.push_back(s.is_number_integer() ? s.get<int>() : 0);
  m.begegnung = json_io::feldtext(extra, "begegnung");
  m.optionen = texte_feld(extra, "optionen");
  m.optionen_namen = texte_feld(extra, "optionen_namen");
  m.erster_tag = zahl_feld(extra, "erster_tag");
  m.kosten_gold = zahl_feld(extra, "kosten_gold");
  m.anzahl_items = zahl_feld(extra, "anzahl_items");
  m.items = texte_feld(extra, "items");
  m.typ = anzeige_feld(extra, "typ");
  m.verstaerkt = anzeige_feld(extra, "verstaerkt");
  m.paket = anzeige_feld(extra, "paket");
  m.bonus = anzeige_feld(extra, "bonus");
  m.freischaltung_de = anzeige_feld(extra, "freischaltung_de");
  m.freischaltung_en = anzeige_feld(extra, "freischaltung_en");
  m.tipp_de = anzeige_feld(extra, "tipp_de");
  m.tipp_en = anzeige_feld(extra, "tipp_en");
  return m;
}

Eintrag eintrag_lesen(const Json& e) {
  Eintrag x;
  x.slug = json_io::feldtext(e, "slug");
  x.bereich = json_io::feldtext(e, "bereich");
  x.name = json_io::feldtext(e, "name");
  x.name_de = json_io::feldtext(e, "name_de");
  x.sprite = json_io::feldtext(e, "sprite");
  x.texte = texte_feld(e, "texte");
  x.texte_de = texte_feld(e, "texte_de");
  if (const auto it = e.find("url"); it != e.end() && it->is_string()) x.url = it->get<std::string>();
  x.extra = marken_lesen(extra_von(e));
  // Points into the caller's document, not to a copy: the document must outlive the entry and its
  // list must not be changed afterwards.
  x.roh = &e;
  return x;
}

// Cuts four bytes, the length of "spr_" and "obj_", without checking which they are. A name of
// four bytes or fewer gives an empty text.
std::string ohne_praefix(std::string_view name) {
  return name.size() > 4 ? std::string(name.substr(4)) : "";
}

// A list can be non-empty and still hold nothing to show, because texte_feld keeps empty places;
// aufgeloest therefore asks this instead of empty().
bool hat_inhalt(const std::vector<std::string>& texte) {
  return std::any_of(texte.begin(), texte.end(), [](const std::string& t) { return !t.empty(); });
}

// A blank is added only once something has been written, so leading empty parts vanish while an
// inner one leaves two blanks: "", "a", "", "b" gives "a  b".
std::string verbunden(const std::vector<std::string>& teile) {
  std::string aus;
  for (const auto& t : teile) {
    if (!aus.empty()) aus += ' ';
    aus += t;
  }
  return aus;
}

}  // namespace

// What the constructor derives from the entries once, so that every lookup is a few
// map accesses and the search compares prepared lower-case texts.
struct Codex::Daten {
  // An entry with everything that searching and ranking need, computed once in the constructor so
  // that queries only compare.
  struct Posten {
    Eintrag eintrag;
    std::string slug_klein;
    std::string name_klein;
    std::string name_de_klein;
    std::string heuhaufen;        // slug, names and texts, lower case
    std::string heuhaufen_flach;  // the same in flat form
    bool eigenes_bild = false;    // the image name has the slug's flat form
    int rang = 99;                // SLUG_RANG of the area
  };
  // In file order. Both maps below store positions in this list, and callers receive pointers into
  // it, so it must not grow or be reordered after the constructor.
  std::vector<Posten> eintraege;
  // Area and slug, spelled exactly as in the file, to the position of the entry.
  std::map<std::pair<std::string, std::string>, std::size_t> nach_bereich;
  // Normalised key to its candidates; several entries may share a key, and beste then decides.
  std::unordered_map<std::string, std::vector<Kandidat>> index;

  void aufnehmen(const std::string& schluessel_roh, std::size_t eintrag, Art art) {
    // finde puts its argument through the same schluessel, so stored and requested keys meet in
    // one form. A text that normalises to nothing makes no key.
    const std::string k = schluessel(schluessel_roh);
    if (k.empty()) return;
    // An entry stands on a key once, by its best kind: a perk reached by its slug
    // "perk19" and by its own image "spr_perk19" ranks as that image, so that an entry
    // that only borrows the image never wins over the one it is named after.
    auto& liste = index[k];
    for (auto& kandidat : liste)
      if (kandidat.eintrag == eintrag) {
        if (art_rang(art) < art_rang(kandidat.art)) kandidat.art = art;
        return;
      }
    liste.push_back({eintrag, art});
  }

  void indizieren(std::size_t i);
  const Kandidat* beste(const std::vector<Kandidat>& kandidaten) const;
};

namespace {

// A function-local static is created at its first use, so a builder can register even from another
// static initialiser. Access it only while holding bauer_sperre.
Bauer& registrierter_bauer() {
  static Bauer bauer;
  return bauer;
}

std::mutex& bauer_sperre() {
  static std::mutex m;
  return m;
}

Json leeres_dokument() { return Json{{"eintraege", Json::array()}}; }

// An empty list counts as no compendium, so the constructor goes on to the builder or to the
// unavailable state.
bool hat_eintraege(const Json& doc) {
  if (!doc.is_object()) return false;
  const auto it = doc.find("eintraege");
  return it != doc.end() && it->is_array() && !it->empty();
}

}  // namespace

// Replaces an earlier builder. Instances that exist already are not touched, and an empty function
// leaves the constructor with no builder to call.
void bauer_setzen(Bauer bauer) {
  std::lock_guard sperre(bauer_sperre());
  registrierter_bauer() = std::move(bauer);
}

std::string titel(std::string_view bereich) {
  for (const auto& [k, t] : BEREICH_TITEL)
    if (bereich == k) return t;
  return std::string(bereich);
}

int reihenfolge(std::string_view bereich) {
  // The known areas take 0 to 20, so the 99 for an unknown one sorts behind them.
  for (std::size_t i = 0; i < BEREICH_REIHENFOLGE.size(); ++i)
    if (bereich == BEREICH_REIHENFOLGE[i]) return static_cast<int>(i);
  return 99;
}

int slug_rang(std::string_view bereich) {
  for (const auto& [k, r] : SLUG_RANG)
    if (bereich == k) return r;
  return 99;
}

bool ist_inhaltsbereich(std::string_view bereich) {
  return std::find(INHALTSBEREICHE.begin(), INHALTSBEREICHE.end(), bereich) != INHALTSBEREICHE.end();
}

std::string schlangenform(std::string_view text) {
  std::string aus;
  aus.reserve(text.size() + 4);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // An underscore goes only between a lower-case letter or digit and a capital. A run of
    // capitals stays together: "perk19Icon" gives "perk19_icon", but "HTTPServer" gives
    // "httpserver".
    if (i > 0 && c >= 'A' && c <= 'Z') {
      const char vor = text[i - 1];
      if ((vor >= 'a' && vor <= 'z') || (vor >= '0' && vor <= '9')) aus += '_';
    }
    aus += c;
  }
  // Lowered only at the end, because the loop needs the capitals to find the word borders.
  return klein(aus);
}

// Splits at runs of anything but ASCII letters and digits, lowers the first part and raises the
// first letter of each later one, whose other letters stay: "ice__spearTip" gives "iceSpearTip".
// Bytes of non-ASCII characters count as separators.
std::string kamelform(std::string_view text) {
  auto ist_wortzeichen = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  };
  // Starts with one empty part so that back() is valid at the first character. A leading separator
  // leaves that part empty, so "_ice" gives "Ice".
  std::vector<std::string> teile{""};
  bool in_trenner = false;
  for (char c : text) {
    if (ist_wortzeichen(c)) {
      teile.back() += c;
      in_trenner = false;
    } else if (!in_trenner) {
      teile.emplace_back();
      in_trenner = true;
    }
  }
  std::string aus = klein(teile.front());
  for (std::size_t i = 1; i < teile.size(); ++i) {
    std::string teil = teile[i];
    // 32 is the distance between the cases in ASCII; the range check before it keeps digits and
    // capitals as they are.
    if (!teil.empty() && teil[0] >= 'a' && teil[0] <= 'z') teil[0] = static_cast<char>(teil[0] - 32);
    aus += teil;
  }
  return aus;
}

std::expected<Json, std::string> fremde_json_datei(const fs::path& datei) {
  // Parsed straight from a buffered stream: the whole text never sits in memory beside
  // the document. The parser skips a byte-order mark and rejects invalid UTF-8.
  // A folder opens as a stream and fails only at its first read, inside the parser.
  if (auto grund = quelldatei::unzugaenglich(datei)) return std::unexpected(std::move(*grund));
  std::ifstream ein(datei, std::ios::binary);
  // errno is read directly after the failed open, before another call can overwrite it.
  if (!ein) return std::unexpected(systemgrund::text(errno));
  try {
    // The callback runs during the parse, so a document nested too deep is stopped before it is
    // complete. std::length_error is no Json::exception, so it passes the first handler and keeps
    // its own wording.
    return Json::parse(ein, [](int tiefe, Json::parse_event_t ereignis, Json&) {
      if (tiefe > MAX_TIEFE && (ereignis == Json::parse_event_t::object_start ||
                                ereignis == Json::parse_event_t::array_start))
        throw std::length_error(fmt::format("mehr als {} Ebenen verschachtelt", MAX_TIEFE));
      return true;
    });
  } catch (const Json::exception&) {
    // The words every source reader uses ("bricht nach 812 Bytes ab"), never the parser's.
    const auto worte = quelldatei::json_lesen(datei);
    // The file is read a second time just for the wording. If that reading finds no fault, the
    // general sentence stands in.
    return std::unexpected(worte ? std::string("ist kein gueltiges JSON") : worte.error());
  } catch (const std::length_error& e) {
    return std::unexpected(std::string(e.what()));
  } catch (const std::ios_base::failure& e) {
    return std::unexpected(systemgrund::text(e.code()));
  }
}

// A missing, damaged or unbuildable compendium does not make construction fail: quelle_ and
// lesefehler_ record the reason and the instance simply has no entries.
Codex::Codex(std::optional<fs::path> data_dir, bool bauen_wenn_fehlt)
    : datenverz_(data_dir ? *data_dir : pfade::daten_dir()), d_(std::make_unique<Daten>()) {
  const fs::path datei = datenverz_ / KOMPENDIUMSDATEI;
  std::string& lesefehler = lesefehler_;
  std::error_code ec;
  // With an error code exists does not throw; a path that can't be examined counts as not there.
  if (fs::exists(datei, ec)) {
    auto gelesen = fremde_json_datei(datei);
    // The reason stays in lesefehler_ even when the builder then supplies a document, so quelle_
    // can say "frisch gebaut" beside a non-empty read error.
    if (!gelesen) lesefehler = fmt::format("{} nicht lesbar: {}", datei.string(), gelesen.error());
    else if (!gelesen->is_object()) lesefehler = fmt::format("{} ist kein JSON-Objekt", datei.string());
    else db_ = std::move(*gelesen);
  }
  if (hat_eintraege(db_)) {
    quelle_ = "kompendium";
  } else if (bauen_wenn_fehlt) {
    // The builder is copied under the lock and called without it, so a long build does not block
    // bauer_setzen, and a replacement meanwhile can't pull the running function away.
    Bauer bauer;
    {
      std::lock_guard sperre(bauer_sperre());
      bauer = registrierter_bauer();
    }
    // Starts as an error, so that having no builder takes the same path as a build that failed.
    std::expected<Json, std::string> gebaut = std::unexpected(std::string("kein Kompendium-Bauer vorhanden"));
    if (bauer) {
      try {
        gebaut = bauer(datenverz_);
      } catch (const std::exception& e) {
        gebaut = std::unexpected(std::string(e.what()));
      }
    }
    // Being an object is enough here, even without entries; verfuegbar, not quelle_, tells whether
    // there is anything to look up.
    if (gebaut && gebaut->is_object()) {
      db_ = std::move(*gebaut);
      quelle_ = "frisch gebaut";
    } else {
      db_ = leeres_dokument();
      quelle_ = fmt::format("nicht verfuegbar ({})", gebaut ? "kein JSON-Objekt" : gebaut.error());
    }
  } else {
    // This also replaces a file that was read well but has no entries, so other members it held
    // are not available through db().
    db_ = leeres_dokument();
    // A file that is there but broken says why; a missing one is plainly not there.
    quelle_ = lesefehler.empty() ? "nicht verfuegbar" : fmt::format("nicht verfuegbar ({})", lesefehler);
  }
  // A built object may lack the list. It is supplied before the loop, since from there on pointers
  // into db_ exist and the document must stay as it is.
  if (!db_.contains("eintraege") || !db_["eintraege"].is_array()) db_["eintraege"] = Json::array();

  for (const auto& e : db_["eintraege"]) {
    if (!e.is_object()) continue;  // a damaged entry is left out, the rest stays usable
    Daten::Posten x;
    x.eintrag = eintrag_lesen(e);
    const Eintrag& t = x.eintrag;
    x.slug_klein = klein(t.slug);
    x.name_klein = klein(t.name);
    x.name_de_klein = klein(t.name_de);
    x.heuhaufen = klein(verbunden({t.slug, t.name, t.name_de, verbunden(t.texte), verbunden(t.texte_de)}));
    x.heuhaufen_flach = textform::flach(x.heuhaufen);
    x.rang = slug_rang(t.bereich);
    // A given image comes before a guessed one; the guess is used only when there is none.
    const std::string& bild = !t.sprite.empty() ? t.sprite : t.extra.sprite_vermutet;
    // The image "spr_perk19" without its prefix is "perk19", so it is the own image of the entry
    // with the slug "perk19" and a borrowed one for an entry whose slug has another flat form.
    x.eigenes_bild = !bild.empty() && textform::flach(ohne_praefix(bild)) == textform::flach(t.slug);
    // The size before push_back is the position the entry is about to get: with two entries
    // stored, the third gets 2. For a repeated area and slug the map keeps the last one, while the
    // list keeps both. t refers into x and must not be used after the move.
    d_->nach_bereich[{t.bereich, t.slug}] = d_->eintraege.size();
    d_->eintraege.push_back(std::move(x));
  }
  // Going in file order puts the candidates of each key in file order too, which settles full ties
  // in beste.
  for (std::size_t i = 0; i < d_->eintraege.size(); ++i) d_->indizieren(i);
}

// Defined here because unique_ptr needs the complete Daten to delete it, and the header only
// declares that type.
Codex::~Codex() = default;

// Enters an entry under the spellings by which it may be asked for. Order does not matter, since
// aufnehmen keeps the best kind when two spellings fall on one key.
void Codex::Daten::indizieren(std::size_t i) {
  const Eintrag& x = eintraege[i].eintrag;
  aufnehmen(x.slug, i, Art::slug);
  aufnehmen(x.bereich + ":" + x.slug, i, Art::bereich_slug);
  for (const auto& [bild, art] :
       {std::pair{x.sprite, Art::sprite}, std::pair{x.extra.sprite_vermutet, Art::sprite_vermutet}}) {
    if (bild.empty()) continue;
    // One image gives three keys of the same kind: "spr_iceSpear" itself, "obj_iceSpear" and
    // "ice_spear".
    aufnehmen(bild, i, art);
    aufnehmen("obj_" + ohne_praefix(bild), i, art);
    aufnehmen(schlangenform(ohne_praefix(bild)), i, art);
  }
  for (const std::string& objekt : {x.extra.objekt, x.extra.objekt_vermutet}) {
    if (objekt.empty()) continue;
    // A guessed object name ranks like a given one, whereas a guessed image has a weaker kind of
    // its own.
    aufnehmen(objekt, i, Art::objekt);
    aufnehmen("spr_" + ohne_praefix(objekt), i, Art::objekt);
  }
  if (x.bereich == "platz") {
    const std::string& spiel = !x.extra.spiel_schluessel.empty() ? x.extra.spiel_schluessel : x.slug;
    for (const std::string& wort : {x.slug, spiel}) {
      std::string kern = wort;
      // The ending is dropped in any case, so "damageSlot" leaves "damage" and gives the keys
      // "obj_slotdamage" and, below, "obj_slotDmg".
      if (kern.size() >= 4 && klein(kern.substr(kern.size() - 4)) == "slot") kern.resize(kern.size() - 4);
      aufnehmen("obj_slot" + kern, i, Art::objekt);
      // The game spells the damage upgrade both ways.
      if (klein(kern) == "damage") aufnehmen("obj_slotDmg", i, Art::objekt);
      if (klein(kern) == "dmg") aufnehmen("obj_slotDamage", i, Art::objekt);
    }
  }
  // Built from the slug alone, with no evidence in the entry, hence a kind that only display names
  // rank below.
  aufnehmen("obj_" + kamelform(x.slug), i, Art::objekt_abgeleitet);
  for (const std::string& name : {x.name, x.name_de})
    if (!name.empty()) aufnehmen(textform::flach(name), i, Art::name);
}

// The smallest rank wins, and the strict comparison leaves the earlier candidate in front on a
// tie. The result points into the list passed in, so it lasts only as long as that list; it is
// null only for an empty one.
const Kandidat* Codex::Daten::beste(const std::vector<Kandidat>& kandidaten) const {
  const Kandidat* bester = nullptr;
  std::tuple<int, int, int> bester_rang{};
  for (const auto& k : kandidaten) {
    const Posten& x = eintraege[k.eintrag];
    const bool bildart = k.art == Art::sprite || k.art == Art::sprite_vermutet;
    // Compared from left to right: kind, own image, area. If a perk "perk19" and an item both have
    // the image "spr_perk19", the perk gets (0, 0, 7) and the item (0, 1, 0), so the perk wins
    // despite its weaker area.
    const std::tuple<int, int, int> rang{art_rang(k.art), bildart && x.eigenes_bild ? 0 : 1, x.rang};
    if (!bester || rang < bester_rang) {
      bester = &k;
      bester_rang = rang;
    }
  }
  return bester;
}

// Counts the entries taken over, not the elements of the JSON list: a list of nothing but
// non-objects is unavailable too.
bool Codex::verfuegbar() const { return !d_->eintraege.empty(); }

std::vector<Bereichsangabe> Codex::bereiche() const {
  std::vector<std::string> reihe;
  std::map<std::string, std::size_t> anzahl;
  for (const auto& x : d_->eintraege)
    if (anzahl[x.eintrag.bereich]++ == 0) reihe.push_back(x.eintrag.bereich);
  // Unknown areas share position 99, so only a stable sort keeps them in the order of their first
  // appearance.
  std::stable_sort(reihe.begin(), reihe.end(),
                   [](const std::string& a, const std::string& b) { return reihenfolge(a) < reihenfolge(b); });
  std::vector<Bereichsangabe> aus;
  for (const auto& b : reihe) aus.push_back({b, titel(b), anzahl[b], ist_inhaltsbereich(b)});
  return aus;
}

std::vector<AufgeloesterEintrag> Codex::alle(std::optional<std::string_view> bereich, std::string_view sprache) const {
  std::vector<AufgeloesterEintrag> aus;
  for (const auto& x : d_->eintraege)
    if (!bereich || x.eintrag.bereich == *bereich) aus.push_back(aufgeloest(x.eintrag, sprache));
  return aus;
}

const Eintrag* Codex::finde(std::string_view slug, std::optional<std::string_view> bereich) const {
  if (bereich) {
    // This path compares the exact spelling, without the normalisation the other path uses.
    const auto it = d_->nach_bereich.find({std::string(*bereich), std::string(slug)});
    return it == d_->nach_bereich.end() ? nullptr : &d_->eintraege[it->second].eintrag;
  }
  // The index also holds images, objects and names, so without an area a text such as "spr_perk3"
  // can find an entry as well.
  const std::string k = schluessel(slug);
  if (k.empty()) return nullptr;
  const auto it = d_->index.find(k);
  if (it == d_->index.end()) return nullptr;
  const Kandidat* beste = d_->beste(it->second);
  return beste ? &d_->eintraege[beste->eintrag].eintrag : nullptr;
}

// Lower ranks come first: -1 for the exact slug, 0 for a hit in a name, 2 for one elsewhere in the
// slug or texts, 3 for one in the flat form only. Equal ranks are ordered by area and then slug.
std::vector<AufgeloesterEintrag> Codex::suche(std::string_view text, std::optional<std::string_view> bereich,
                                              std::string_view sprache) const {
  const std::string nadel = schluessel(text);
  if (nadel.empty()) return {};
  // May be empty although the needle is not. It is tested before use, because an empty text is
  // found in every haystack.
  const std::string nadel_flach = textform::flach(nadel);
  struct Treffer {
    int rang;
    const Daten::Posten* posten;
  };
  std::vector<Treffer> treffer;
  for (const auto& x : d_->eintraege) {
    if (bereich && x.eintrag.bereich != *bereich) continue;
    int rang;
    if (x.heuhaufen.find(nadel) != std::string::npos)
      rang = x.name_klein.find(nadel) != std::string::npos || x.name_de_klein.find(nadel) != std::string::npos ? 0 : 2;
    else if (!nadel_flach.empty() && x.heuhaufen_flach.find(nadel_flach) != std::string::npos)
      rang = 3;
    else
      continue;
    // An exact slug is part of the haystack, so such an entry has been matched above and only its
    // rank is raised.
    if (x.slug_klein == nadel) rang = -1;
    treffer.push_back({rang, &x});
  }
  std::stable_sort(treffer.begin(), treffer.end(), [](const Treffer& a, const Treffer& b) {
    return std::tie(a.rang, a.posten->rang, a.posten->eintrag.slug) <
           std::tie(b.rang, b.posten->rang, b.posten->eintrag.slug);
  });
  std::vector<AufgeloesterEintrag> aus;
  aus.reserve(treffer.size());
  for (const auto& t : treffer) aus.push_back(aufgeloest(t.posten->eintrag, sprache));
  return aus;
}

// Tries the spellings of the identifier one after another against the index and returns at the
// first key that leaves a candidate; only when none does is savefile::item_slug asked.
std::optional<AufgeloesterEintrag> Codex::aufloesen(std::string_view kennung_roh, std::string_view sprache) const {
  const std::string kennung = textvergleich::getrimmt(kennung_roh);
  const std::string kennung_klein = klein(kennung);
  // In the save file "none" means that nothing was chosen.
  if (kennung.empty() || kennung_klein == "none" || kennung_klein == "null" || kennung_klein == "-" ||
      kennung_klein == "0")
    return std::nullopt;
  const bool formkennung = kennung_klein.starts_with("spr_") || kennung_klein.starts_with("obj_");
  // Cut from the original spelling, because schlangenform needs the capitals that kennung_klein
  // has lost.
  const std::string kern = formkennung ? kennung.substr(4) : kennung;

  // The order is a preference, closest spelling first, and repeats are dropped after lowering.
  // "spr_iceSpear" begins with "spr_icespear", "icespear", "ice_spear" and "obj_icespear".
  std::vector<std::string> varianten;
  for (const std::string& v : {kennung, kennung_klein, kern, schlangenform(kern), "spr_" + kern, "obj_" + kern,
                               textform::flach(kennung), textform::flach(kern)}) {
    std::string k = klein(v);
    if (!k.empty() && std::find(varianten.begin(), varianten.end(), k) == varianten.end())
      varianten.push_back(std::move(k));
  }

  for (const auto& v : varianten) {
    const auto it = d_->index.find(v);
    if (it == d_->index.end()) continue;
    std::vector<Kandidat> kandidaten;
    const bool namen_da = std::any_of(it->second.begin(), it->second.end(),
                                      [](const Kandidat& k) { return k.art == Art::name; });
    for (const auto& k : it->second) {
      // A form identifier never resolves by a display name; a bare word that is
      // somebody's name means that entry.
      if (formkennung ? k.art == Art::name : (namen_da && k.art != Art::name)) continue;
      kandidaten.push_back(k);
    }
    // Happens for a form identifier whose key holds display names only; a later variant may still
    // fit.
    if (kandidaten.empty()) continue;
    const Kandidat* beste = d_->beste(kandidaten);
    AufgeloesterEintrag aus = aufgeloest(d_->eintraege[beste->eintrag].eintrag, sprache);
    // beste points into kandidaten, so comparing addresses leaves out just the winner. As an entry
    // stands once on a key, no other entry is listed twice.
    for (const auto& k : kandidaten)
      if (&k != beste) {
        const Eintrag& andere = d_->eintraege[k.eintrag].eintrag;
        aus.mehrdeutig.push_back(andere.bereich + "/" + andere.slug);
      }
    aus.kennung = kennung;
    aus.treffer_ueber = art_name(beste->art);
    return aus;
  }

  std::optional<std::string> slug;
  try {
    // An exception from the conversion counts as no slug, so an odd identifier gives nothing
    // instead of failing the caller.
    slug = savefile::item_slug(kennung);
  } catch (const std::exception&) {
    slug.reset();
  }
  if (slug && !slug->empty()) {
    // Items go first because the slug came from item_slug; the search across all areas follows
    // only when no item has exactly this slug.
    const Eintrag* e = finde(*slug, "gegenstand");
    if (!e) e = finde(*slug);
    if (e) {
      AufgeloesterEintrag aus = aufgeloest(*e, sprache);
      aus.kennung = kennung;
      aus.treffer_ueber = "savefile.item_slug";
      return aus;
    }
  }
  return std::nullopt;
}

// Name and texts choose their language separately. Asked for "de" with only an English name but
// German texts, the result has sprache_name "en", sprache_texte "de" and rueckfall true.
AufgeloesterEintrag Codex::aufgeloest(const Eintrag& eintrag, std::string_view sprache) {
  const bool englisch = sprache == "en";
  const std::string gewuenscht = englisch ? "en" : "de";
  const std::string andere = englisch ? "de" : "en";
  auto name_in = [&](const std::string& s) {
    return textvergleich::getrimmt(s == "en" ? eintrag.name : eintrag.name_de);
  };
  // The explicit reference type matters: without it the lambda would return a copy, and the span
  // taken from it would dangle.
  auto texte_in = [&](const std::string& s) -> const std::vector<std::string>& {
    return s == "en" ? eintrag.texte : eintrag.texte_de;
  };

  AufgeloesterEintrag aus;
  aus.eintrag = &eintrag;
  aus.anzeige_name = name_in(gewuenscht);
  aus.sprache_name = gewuenscht;
  if (aus.anzeige_name.empty()) {
    aus.anzeige_name = name_in(andere);
    aus.sprache_name = aus.anzeige_name.empty() ? "" : andere;
  }
  if (aus.anzeige_name.empty()) aus.anzeige_name = eintrag.slug;

  aus.anzeige_texte = texte_in(gewuenscht);
  aus.sprache_texte = gewuenscht;
  if (!hat_inhalt(texte_in(gewuenscht))) {
    aus.anzeige_texte = texte_in(andere);
    aus.sprache_texte = hat_inhalt(texte_in(andere)) ? andere : "";
  }
  // When neither language has a name, sprache_name is empty, so showing the slug does not count as
  // a fallback.
  aus.rueckfall = aus.sprache_name == andere || aus.sprache_texte == andere;
  aus.titel = titel(eintrag.bereich);
  return aus;
}

// The shared instances: one per data folder, replaced when codex.json's time changes.
namespace {

// The instance last chosen for a folder and the file time it was chosen at. The time can be newer
// than the instance when a damaged file was passed over.
struct Ablage {
  double stempel = 0.0;
  std::shared_ptr<const Codex> codex;
};

std::mutex& ablage_sperre() {
  static std::mutex m;
  return m;
}

// Access only while holding ablage_sperre.
std::map<std::string, Ablage>& ablage() {
  static std::map<std::string, Ablage> a;
  return a;
}

// 0.0 stands for a file that is missing or can't be examined. Callers compare only for equality,
// so the clock's starting point does not matter.
double aenderungszeit(const fs::path& datei) {
  std::error_code ec;
  const auto t = fs::last_write_time(datei, ec);
  if (ec) return 0.0;
  return std::chrono::duration<double>(t.time_since_epoch()).count();
}

}  // namespace

std::shared_ptr<const Codex> gemeinsam(std::optional<fs::path> datenverz, bool bauen_wenn_fehlt) {
  const fs::path ordner = datenverz ? *datenverz : pfade::daten_dir();
  std::error_code ec;
  // Different spellings of one folder should share an instance. weakly_canonical also accepts a
  // path whose end does not exist yet; if it fails, the path is only tidied as text.
  fs::path voll = fs::weakly_canonical(fs::absolute(ordner, ec), ec);
  if (ec) voll = fs::absolute(ordner, ec).lexically_normal();
  const std::string schluessel_ = voll.string();
  // Taken before the file is read: if it changes during the parse, the stored time is the older
  // one and the next call loads again.
  const double stempel = aenderungszeit(voll / KOMPENDIUMSDATEI);
  {
    std::lock_guard sperre(ablage_sperre());
    const auto it = ablage().find(schluessel_);
    // The folder and time alone decide a hit; bauen_wenn_fehlt has an effect only when an instance
    // is made.
    if (it != ablage().end() && it->second.stempel == stempel) return it->second.codex;
  }
  // Built outside the lock: a slow parse must not hold up readers of other folders.
  // Two threads that miss together both build; the later store wins.
  auto neu = std::make_shared<const Codex>(voll, bauen_wenn_fehlt);
  std::lock_guard sperre(ablage_sperre());
  // A new folder gets a slot with a null codex here, which is why the condition below tests the
  // pointer first.
  Ablage& platz = ablage()[schluessel_];
  // A damaged file (a half-copied one, a hand edit gone wrong) must not take away a
  // compendium that worked: the earlier instance, read from a sound file, stays until a
  // readable file comes. One made from a damaged file too is no better than the new one.
  if (!neu->lesefehler().empty() && platz.codex && platz.codex->verfuegbar() && platz.codex->lesefehler().empty()) {
    // Another thread may have stored this time already while this one was parsing; then the
    // message is out and is not repeated.
    if (platz.stempel != stempel)
      std::cout << fmt::format("codex: {} - das bisher geladene Kompendium bleibt in Gebrauch.", neu->lesefehler())
                << std::endl;
    // Recording the damaged file's time makes later calls hit the cache instead of parsing the
    // same file again.
    platz.stempel = stempel;
    return platz.codex;
  }
  // Callers that hold the earlier instance keep it alive through their shared_ptr, so entries they
  // point to stay valid until they let go.
  platz = Ablage{stempel, neu};
  return neu;
}

// Reads the stored tally without making a Codex, so nothing is counted or indexed here. The duos
// figure lies deeper, under "statistik", "je_bereich", "duos", "nur_englisch".
std::optional<Sprachstand> sprachstand_lesen(const fs::path& daten_dir) {
  const auto doc = json_io::lesen(daten_dir / KOMPENDIUMSDATEI);
  if (!doc) return std::nullopt;
  const Json& st = json_io::feld(*doc, "statistik");
  const auto zahl = [](const Json& w) { return ganzzahl::oder<long long>(w, 0); };
  return Sprachstand{.eintraege = zahl(json_io::feld(st, "eintraege")),
                     .nur_englisch = zahl(json_io::feld(st, "nur_englisch")),
                     .duos_nur_englisch = zahl(json_io::feld(
                         json_io::feld(json_io::feld(st, "je_bereich"), "duos"), "nur_englisch"))};
}

}  // namespace qv::codex
