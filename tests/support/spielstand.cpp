/*
 * Packs runs into the text of a save file, layer by layer: each run's JSON becomes one encoded
 * history value, the values become lines of an inner INI, and that INI is encoded again for the
 * outer one. A run has to be complete before SynthSpielstand::lauf takes it, because the save
 * keeps only the encoded text. Nothing reaches the disk until spielstand_ablegen.
 */
#include "support/spielstand.hpp"

#include <zlib.h>

#include <cstdlib>
#include <stdexcept>

#include "foundation/pruefsummen.hpp"
#include "support/testumgebung.hpp"

namespace qv::test {

SynthLauf SynthLauf::mit(int trophaeen, int leben, int tag, const std::string& datum, int max_lp, int gold) {
  SynthLauf l;
  // The date is cut by position: "2026-07-27" gives 2026, 7 and 27. A text of any other length
  // leaves the three keys out of the head.
  if (datum.size() == 10) {
    l.kopf["year"] = std::stoi(datum.substr(0, 4));
    l.kopf["month"] = std::stoi(datum.substr(5, 2));
    l.kopf["date"] = std::stoi(datum.substr(8, 2));
  }
  l.kopf["day"] = tag;
  l.kopf["trophies"] = trophaeen;
  l.kopf["lives"] = leben;
  l.kopf["maxhp"] = max_lp;
  l.kopf["gold"] = gold;
  return l;
}

SynthLauf& SynthLauf::item(int platz, const std::string& objekt, const SJson& werte) {
  SJson o = {{"item", objekt}};
  // A key "item" in werte replaces objekt, and a second call for the same slot replaces the first.
  for (const auto& [k, v] : werte.items()) o[k] = v;
  felder[std::to_string(platz)] = o.dump();
  return *this;
}

SJson SynthLauf::match_objekt() const {
  SJson m = SJson::object();
  m["__playerhp"] = kopf.dump();
  for (const auto& [k, v] : felder.items()) m[k] = v;
  // Decoration the decoder must ignore.
  m["-1000"] = SJson{{"x", 120}, {"y", 48}};
  return m;
}

std::string text_kodieren(const std::string& text) {
  // compressBound gives the largest size the packed text can need; compress2 then sets laenge to
  // the real one, and resize cuts off the rest.
  uLongf laenge = compressBound(static_cast<uLong>(text.size()));
  std::string gepackt(laenge, '\0');
  if (compress2(reinterpret_cast<Bytef*>(gepackt.data()), &laenge, reinterpret_cast<const Bytef*>(text.data()),
                static_cast<uLong>(text.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
    throw std::runtime_error("compress2");
  gepackt.resize(laenge);
  const std::string b64 = pruefsummen::base64_kodieren(gepackt);
  return std::string(b64.rbegin(), b64.rend());
}

std::string match_kodieren(const SJson& match) { return text_kodieren(match.dump()); }

std::string SynthSpielstand::inneres_ini() const {
  std::string s;
  if (mit_standard) {
    s += "[default]\r\n";
    // dump would put quotes of its own around a string, so strings are taken out plain:
    // rating="1520".
    for (const auto& [k, v] : standard.items()) s += k + "=\"" + (v.is_string() ? v.get<std::string>() : v.dump()) + "\"\r\n";
  }
  s += "[titles]\r\nt1=\"1.000000\"\r\n[perks]\r\nobj_perkLuck=\"1.000000\"\r\n";
  s += "[encounters]\r\nenc_merchant=\"1.000000\"\r\n[history]\r\n";
  for (std::size_t i = 0; i < verlauf.size(); ++i) s += "match" + std::to_string(i + 1) + "=\"" + verlauf[i] + "\"\r\n";
  s += "[types]\r\nfrost=\"1.000000\"\r\n";
  return s;
}

std::string SynthSpielstand::wolke() const { return pruefsummen::base64_kodieren(inneres_ini()); }

std::string SynthSpielstand::lokal() const { return "[save1]\r\nstring=\"" + wolke() + "\"\r\n"; }

std::filesystem::path spielstand_ablegen(const SynthSpielstand& stand) {
  // LOCALAPPDATA must be set. The test environment points it into the running test's folder.
  const std::filesystem::path p = std::filesystem::path(std::getenv("LOCALAPPDATA")) / "ironShelf" / "zvSave.ini";
  schreiben(p, stand.lokal());
  return p;
}

}  // namespace qv::test
