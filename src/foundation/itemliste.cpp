/*
 * Reads the item list, indexes it for look-ups and derives display texts from its entries. Both
 * loaders ask the shared store behind gelesene() for a list read earlier from the same file state;
 * otherwise the JSON goes through aus_json_liste, which converts each element with aus_json and
 * hands the entries to Itemliste for indexing. laden explains a failure, with ungelesen's help,
 * where laden_oder_leer gives an empty list. Writers use fuer_schreiber, which bypasses the store
 * and returns checked JSON.
 */
#include "foundation/itemliste.hpp"

#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>

#include <fmt/format.h>

#include "foundation/helfer.hpp"
#include "foundation/json_schnell.hpp"
#include "foundation/pfade.hpp"
#include "foundation/quelldatei.hpp"
#include "foundation/speicher.hpp"

namespace qv::itemliste {
namespace {

using json_io::Json;

// Keeps absent and empty apart: a missing field, null or another type gives nothing, while ""
// stays a present, empty text.
std::optional<std::string> text_oder_nichts(const Json& o, const char* feld) {
  const auto it = o.find(feld);
  if (it == o.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// A non-text element keeps its place as an empty text, so the star numbering holds.
std::optional<std::vector<std::string>> texte_oder_nichts(const Json& o, const char* feld) {
  // An empty array gives an empty list, not nothing; only a missing field or another type counts
  // as absent.
  const auto it = o.find(feld);
  if (it == o.end() || !it->is_array()) return std::nullopt;
  std::vector<std::string> texte;
  for (const auto& t : *it) texte.push_back(json_io::als_text(t));
  return texte;
}

// Elements that are no integers or don't fit an int are dropped without a placeholder: [1, 2.5,
// 3000000000, 4] gives {1, 4}. The unsigned case is tested by itself because a value above int64's
// maximum would turn negative when read as signed and then pass for a small number.
std::optional<std::vector<int>> zahlen_oder_nichts(const Json& o, const char* feld) {
  const auto it = o.find(feld);
  if (it == o.end() || !it->is_array()) return std::nullopt;
  std::vector<int> zahlen;
  for (const auto& z : *it)
    if (z.is_number_integer()) {
      // A number past int's range is no stat of a shipped item: left out, never wrapped.
      const bool passt = z.is_number_unsigned()
                             ? z.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())
                             : z.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                                   z.get<std::int64_t>() <= std::numeric_limits<int>::max();
      if (passt) zahlen.push_back(static_cast<int>(z.get<std::int64_t>()));
    }
  return zahlen;
}

using helfer::getrimmt;
using helfer::ist_leerraum;

// The pointer leads into `eintraege` and is valid only as long as that vector lives unchanged. An
// empty key is turned away before the index is asked, since entries without a slug or sprite are
// not indexed.
const ItemDatensatz* finden(const std::vector<ItemDatensatz>& eintraege,
                            const std::unordered_map<std::string, std::size_t>& index, std::string_view schluessel) {
  if (schluessel.empty()) return nullptr;
  const auto it = index.find(std::string(schluessel));
  return it == index.end() ? nullptr : &eintraege[it->second];
}

}  // namespace

ItemDatensatz aus_json(const Json& o) {
  ItemDatensatz e;
  // The raw value is kept even when it is no object; such an entry then has an empty slug, which
  // aus_json_liste refuses or skips.
  e.roh = o;
  if (!o.is_object()) return e;
  e.slug = json_io::feldtext(o, "slug");
  e.name = json_io::feldtext(o, "name");
  e.name_de = json_io::feldtext(o, "name_de");
  e.pack = json_io::feldtext(o, "pack");
  e.rarity = json_io::feldtext(o, "rarity");
  e.sprite = json_io::feldtext(o, "sprite");
  e.ability = text_oder_nichts(o, "ability");
  e.description = text_oder_nichts(o, "description");
  e.url = text_oder_nichts(o, "url");
  e.damage_type = json_io::feldtext(o, "damage_type");
  e.texte_de = texte_oder_nichts(o, "texte_de");
  e.texte_en = texte_oder_nichts(o, "texte_en");
  e.ability_de = text_oder_nichts(o, "ability_de");
  e.ability_en_spiel = text_oder_nichts(o, "ability_en_spiel");
  e.ability_stufen = zahlen_oder_nichts(o, "ability_stufen");
  e.ability_quelle = text_oder_nichts(o, "ability_quelle");
  return e;
}

// The indexes hold positions, not pointers, so a copied list, such as one from the store, stays
// consistent with its own entries. No method changes the entries afterwards, which keeps the
// positions valid. Assigning through [] lets a later entry replace an earlier one with the same
// key. Sprites that differ only in ASCII case share one place in sprites_klein_ but keep their own
// in sprites_.
Itemliste::Itemliste(std::vector<ItemDatensatz> eintraege, std::optional<std::string> mangel)
    : eintraege_(std::move(eintraege)), mangel_(std::move(mangel)) {
  for (std::size_t i = 0; i < eintraege_.size(); ++i) {
    const auto& e = eintraege_[i];
    if (!e.slug.empty()) slugs_[e.slug] = i;
    if (!e.sprite.empty()) {
      sprites_[e.sprite] = i;
      sprites_klein_[helfer::klein_ascii(e.sprite)] = i;
    }
  }
}

const ItemDatensatz* Itemliste::nach_slug(std::string_view slug) const { return finden(eintraege_, slugs_, slug); }

const ItemDatensatz* Itemliste::nach_sprite(std::string_view sprite) const {
  return finden(eintraege_, sprites_, sprite);
}

// "obj_iceSpear" is looked up as sprite "spr_icespear" first, then as slug "ice_spear". The slug
// is built from the name in its original case, because the capitals mark where the underscores go.
// A bare "obj_" finds nothing.
const ItemDatensatz* Itemliste::nach_objektname(std::string_view objektname) const {
  std::string_view name = objektname;
  if (name.starts_with("obj_")) name.remove_prefix(4);
  if (name.empty()) return nullptr;
  if (const auto* e = finden(eintraege_, sprites_klein_, "spr_" + helfer::klein_ascii(name))) return e;
  return nach_slug(slug_aus_name(name));
}

fs::path standardpfad() { return pfade::daten_dir() / DATEINAME; }

std::optional<std::string> mangel(const Json& liste) { return quelldatei::liste_mangel(liste, FELDER); }

// Returns the JSON itself rather than an Itemliste, and only when mangel finds no fault; one
// faulty entry therefore refuses the whole file. The file is read anew on each call.
std::expected<Json, std::string> fuer_schreiber(const fs::path& datei) {
  auto liste = quelldatei::json_lesen(datei);
  if (!liste) return std::unexpected(quelldatei::benennen(datei, liste.error()));
  if (auto grund = mangel(*liste)) return std::unexpected(quelldatei::benennen(datei, *grund));
  return liste;
}

std::optional<std::string> genannte_fehlen(const fs::path& datei, const Json& liste, const std::set<std::string>& genannt,
                                           std::string_view wer) {
  // Collecting the slugs in a set makes a repeated entry count once, so `gehalten` can't exceed
  // the number of names. With a, b and c named and a, a and b in the list, it is 2 of 3; zu_wenige
  // decides whether that is too few.
  std::set<std::string> slugs;
  for (const auto& e : liste) slugs.insert(json_io::feldtext(e, "slug"));
  std::size_t gehalten = 0;
  for (const auto& slug : genannt) gehalten += slugs.count(slug);
  if (!quelldatei::zu_wenige(gehalten, genannt.size())) return std::nullopt;
  return quelldatei::benennen(datei, fmt::format("enthaelt nur {} der {} Items, die {} nennen", gehalten, genannt.size(), wer));
}

// Strict reading stops at the first entry without a slug and reports its position from 1;
// otherwise such entries are left out. The fault is taken from the JSON as given, so mangel() can
// name an entry that was skipped and is no longer in the list.
std::expected<Itemliste, Ladefehler> aus_json_liste(const Json& liste, bool streng) {
  if (!liste.is_array()) return std::unexpected(Ladefehler{Fehlerart::keine_liste, "items.json ist keine Liste"});
  std::vector<ItemDatensatz> eintraege;
  eintraege.reserve(liste.size());
  for (std::size_t i = 0; i < liste.size(); ++i) {
    ItemDatensatz e = aus_json(liste[i]);
    if (e.slug.empty()) {
      if (streng)
        return std::unexpected(Ladefehler{
            Fehlerart::ohne_slug,
            fmt::format("items.json: Eintrag {}: {}", i + 1,
                        quelldatei::eintrag_mangel(liste[i], std::span(FELDER, 1)).value_or("ohne slug")),
            i + 1});
      continue;
    }
    eintraege.push_back(std::move(e));
  }
  return Itemliste(std::move(eintraege), mangel(liste));
}

namespace {

// Why a file did not read as a list: there but not to be read (a folder, no right, NUL
// bytes, invalid UTF-8), or a text that stops being JSON, with the line where it does,
// so that a reader in the user's language can point there.
Ladefehler ungelesen(const fs::path& datei, std::string_view grund) {
  // Starts as "unreadable" and becomes "no JSON" only when the file can be opened and its bytes
  // are sound text. The file is read a second time here, which happens only after a failed load.
  Ladefehler f{Fehlerart::unlesbar, "items.json nicht lesbar: " + quelldatei::benennen(datei, grund)};
  if (quelldatei::unzugaenglich(datei)) return f;
  const auto bytes = speicher::lesen(datei);
  if (!bytes || quelldatei::text_mangel(*bytes)) return f;
  f.art = Fehlerart::kein_json;
  // Lines count from 1. This value stands when the second parse gives no position, for instance
  // because it succeeds or fails in another way.
  f.stelle = 1;
  try {
    (void)json_io::parse_begrenzt(*bytes);
  } catch (const Json::parse_error& e) {
    // The parser counts the bytes it read up to and with the one it stopped at.
    const auto bis = std::min<std::size_t>(e.byte > 0 ? e.byte - 1 : 0, bytes->size());
    // Adds the line breaks before the failing byte. For "[1,", a line break and "]", the parser
    // stops at byte 5; the four bytes before it hold one break, so the line is 2.
    f.stelle += static_cast<std::size_t>(std::count(bytes->begin(), bytes->begin() + static_cast<std::ptrdiff_t>(bis), '\n'));
  } catch (const Json::out_of_range&) {
    // A number beyond any range: the line it stands on.
    if (const auto zahl = json_schnell::erster_ueberlauf(*bytes))
      f.stelle += static_cast<std::size_t>(
          std::count(bytes->begin(), bytes->begin() + static_cast<std::ptrdiff_t>(zahl->byte), '\n'));
  } catch (const std::exception&) {
  }
  return f;
}

// The lists last read, by file and by how they were read: the start's sprite cache, the
// build identity of each statistics load and others read the same file, and a file not
// changed since (same inode, size, modification and change time) is not parsed again.
class Gelesene {
 public:
  // Both ways of reading are part of the key because they change the result: a lenient list may
  // lack entries that make strict loading fail, so laden must never be handed one.
  struct Schluessel {
    fs::path datei;
    bool streng;
    bool liste_in_objekt;
    bool operator==(const Schluessel&) const = default;
  };

  // Returns a copy made under the lock, so the caller owns its list and a later merken can't take
  // it away.
  std::optional<Itemliste> holen(const Schluessel& s, const speicher::Dateistand& stand) {
    std::lock_guard lock(mutex_);
    for (const auto& e : eintraege_)
      if (e.schluessel == s && e.stand == stand) return *e.liste;
    return std::nullopt;
  }

  void merken(Schluessel s, const speicher::Dateistand& stand, const Itemliste& liste) {
    // The list is copied before the lock is taken, so other threads don't wait for that copy.
    auto kopie = std::make_shared<const Itemliste>(liste);
    std::lock_guard lock(mutex_);
    std::erase_if(eintraege_, [&](const Eintrag& e) { return e.schluessel == s; });
    // The key's older state was removed above, so each key holds one place at most. When all
    // places are taken, the entry stored longest ago goes; a hit in holen doesn't renew its place.
    if (eintraege_.size() >= PLAETZE) eintraege_.erase(eintraege_.begin());
    eintraege_.push_back({std::move(s), stand, std::move(kopie)});
  }

 private:
  static constexpr std::size_t PLAETZE = 4;
  struct Eintrag {
    Schluessel schluessel;
    speicher::Dateistand stand;
    std::shared_ptr<const Itemliste> liste;
  };
  std::mutex mutex_;
  std::vector<Eintrag> eintraege_;
};

// A function-local static is built on first use, and C++ guarantees this happens once even when
// several threads arrive together.
Gelesene& gelesene() {
  static Gelesene g;
  return g;
}

}  // namespace

std::expected<Itemliste, Ladefehler> laden(const fs::path& datei, Ladeart art) {
  std::error_code ec;
  // symlink_status looks at the link itself, so a link whose target is gone is not reported as
  // missing but goes on to the reading error.
  if (!fs::exists(fs::symlink_status(datei, ec)))
    return std::unexpected(Ladefehler{Fehlerart::fehlt, "items.json nicht gefunden: " + datei.string()});
  // The state is taken before the file is read. If the file changes in between, the list is stored
  // under the old state, and the next call sees a different one and reads again. Without a state
  // the store is neither asked nor filled.
  const auto stand = speicher::dateistand(datei);
  const Gelesene::Schluessel schluessel{datei, true, art.liste_in_objekt};
  if (stand)
    if (auto gemerkt = gelesene().holen(schluessel, *stand)) return std::move(*gemerkt);
  auto json = quelldatei::json_lesen(datei);
  if (!json) return std::unexpected(ungelesen(datei, json.error()));
  if (art.liste_in_objekt && json->is_object() && json->contains("items")) json = (*json)["items"];
  auto liste = aus_json_liste(*json, true);
  if (!liste) liste.error().text += ": " + datei.string();
  else if (stand) gelesene().merken(schluessel, *stand, *liste);
  return liste;
}

std::optional<pruefrahmen::Ursache> ursache(const fs::path& datei) {
  // Loads with the default Ladeart, so an object holding the list under "items" counts as
  // unreadable here. A readable list without entries is a cause of its own.
  const auto liste = laden(datei);
  if (liste && !liste->empty()) return std::nullopt;
  if (liste) return pruefrahmen::Ursache{datei.string(), "items.json enthaelt keine Eintraege: " + datei.string(),
                                         "Gegenstandsliste ohne Eintraege"};
  const bool fehlt = liste.error().art == Fehlerart::fehlt;
  return pruefrahmen::Ursache{datei.string(), liste.error().text,
                              fehlt ? "Gegenstandsliste fehlt" : "Gegenstandsliste nicht lesbar"};
}

Itemliste laden_oder_leer(const fs::path& datei, Ladeart art) {
  // As in laden, the state comes before the read. Only lists that were read are stored; a failure
  // is tried again on the next call.
  const auto stand = speicher::dateistand(datei);
  const Gelesene::Schluessel schluessel{datei, false, art.liste_in_objekt};
  if (stand)
    if (auto gemerkt = gelesene().holen(schluessel, *stand)) return std::move(*gemerkt);
  auto json = json_io::lesen(datei);
  if (!json) return {};
  if (art.liste_in_objekt && json->is_object() && json->contains("items")) json = (*json)["items"];
  auto liste = aus_json_liste(*json, false);
  if (!liste) return {};
  if (stand) gelesene().merken(schluessel, *stand, *liste);
  return std::move(*liste);
}

std::optional<std::string> name_in_sprache(const ItemDatensatz& e, std::string_view sprache) {
  // Any language other than "de" is treated as English.
  const bool deutsch = sprache == "de";
  const std::string& erster = deutsch ? e.name_de : e.name;
  const std::string& zweiter = deutsch ? e.name : e.name_de;
  if (!erster.empty()) return erster;
  if (!zweiter.empty()) return zweiter;
  return std::nullopt;
}

std::string anzeigename(const ItemDatensatz& e, std::string_view sprache) {
  return name_in_sprache(e, sprache).value_or(e.slug);
}

std::vector<std::string> packs_teilen(std::string_view pack) {
  std::vector<std::string> teile;
  auto nehmen = [&](std::string_view teil) {
    teil = getrimmt(teil);
    if (!teil.empty()) teile.emplace_back(teil);
  };
  std::size_t anfang = 0;
  // The search goes on one byte after each hit, so an "and" inside a word is passed over: in "Sand
  // and Moon" only the second one splits. The space on both sides stays in the parts until nehmen
  // trims it.
  for (std::size_t pos = pack.find("and"); pos != std::string_view::npos; pos = pack.find("and", pos + 1)) {
    const bool frei_davor = pos > anfang && ist_leerraum(pack[pos - 1]);
    const bool frei_danach = pos + 3 < pack.size() && ist_leerraum(pack[pos + 3]);
    if (!frei_davor || !frei_danach) continue;
    nehmen(pack.substr(anfang, pos - anfang));
    anfang = pos + 3;
  }
  nehmen(pack.substr(anfang));
  return teile;
}

std::optional<std::string> ability_englisch(const ItemDatensatz& e) {
  if (e.ability)
    if (const auto eigen = getrimmt(*e.ability); !eigen.empty()) return std::string(eigen);
  if (!e.description) return std::nullopt;
  // The first ending found decides: if nothing but whitespace follows it, the result is nothing
  // and the other ending is not tried.
  for (const char* ende : DATENBLATT_ENDEN) {
    const auto pos = e.description->find(ende);
    if (pos == std::string::npos) continue;
    const auto rest = getrimmt(std::string_view(*e.description).substr(pos + std::string_view(ende).size()));
    if (rest.empty()) return std::nullopt;
    return std::string(rest);
  }
  return std::nullopt;
}

// The level comes from the position in the full list, so skipped empty texts leave gaps: {"", "a",
// "", "b"} gives levels 2 and 4. This relies on texte_oder_nichts keeping places.
std::vector<Stufentext> stufentexte(const std::vector<std::string>& texte) {
  std::vector<Stufentext> aus;
  for (std::size_t i = 0; i < texte.size(); ++i)
    if (!texte[i].empty()) aus.push_back({static_cast<int>(i + 1), texte[i]});
  return aus;
}

std::string slug_aus_name(std::string_view name) {
  std::string slug;
  slug.reserve(name.size() + 4);
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool gross = c >= 'A' && c <= 'Z';
    if (gross && i > 0) {
      // Looks at the original character, not the lowered one, so a run of capitals stays together:
      // "fire2Ball" becomes "fire2_ball", but "HPBoost" becomes "hpboost".
      const char v = name[i - 1];
      if ((v >= 'a' && v <= 'z') || (v >= '0' && v <= '9')) slug += '_';
    }
    slug += gross ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return slug;
}

// Trimming removes ASCII whitespace only, while lowering covers Unicode; " Rare " and "RARE" both
// give "rare".
std::string rarity_schluessel(std::string_view rarity) { return helfer::klein_unicode(getrimmt(rarity)); }

std::string rarity_klein(const ItemDatensatz& e) { return rarity_schluessel(e.rarity); }

}  // namespace qv::itemliste
