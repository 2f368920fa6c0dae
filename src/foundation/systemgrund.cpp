#include "foundation/systemgrund.hpp"

#include <cerrno>
#include <string_view>

#include "foundation/sprache.hpp"

namespace qv::systemgrund {

using sprache::t;

namespace {

// The catalog key of an error number's reason; "grund.nummer" for one without a text of ours.
std::string_view schluessel(int fehler) {
  switch (fehler) {
    case 0: return "grund.unbekannt";
    case EISDIR: return "grund.ordner";
    case ENOTDIR: return "grund.kein_ordner";
    case ENOENT: return "grund.fehlt";
    case EACCES:
    case EPERM: return "grund.keine_berechtigung";
    case ENOSPC: return "grund.voll";
    case EDQUOT: return "grund.kontingent";
    case EROFS: return "grund.nur_lesbar";
    case EIO: return "grund.ein_ausgabe";
    case ELOOP: return "grund.verknuepfungen";
    case ENAMETOOLONG: return "grund.name_zu_lang";
    case EBUSY:
    case ETXTBSY: return "grund.belegt";
    case EMFILE:
    case ENFILE: return "grund.zu_viele_offen";
    case EXDEV: return "grund.anderes_laufwerk";
    case EEXIST: return "grund.schon_da";
    case EFBIG: return "grund.zu_gross";
    case ENOMEM: return "grund.kein_speicher";
    default: return "grund.nummer";
  }
}

}  // namespace

std::string text(int fehler) { return t(schluessel(fehler), {{"nummer", fehler}}); }

std::string protokolltext(int fehler) {
  const auto texte = sprache::texte(schluessel(fehler));
  const auto de = texte.find(std::string(sprache::VORGABE));
  std::string text = de == texte.end() ? std::string(schluessel(fehler)) : de->second;
  if (const auto stelle = text.find("{nummer}"); stelle != std::string::npos)
    text.replace(stelle, 8, std::to_string(fehler));
  return text;
}

std::string text(const std::error_code& fehler) {
  if (fehler.category() == std::generic_category() || fehler.category() == std::system_category())
    return text(fehler.value());
  return fehler.message();
}

}  // namespace qv::systemgrund
