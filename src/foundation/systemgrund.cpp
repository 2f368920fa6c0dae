#include "foundation/systemgrund.hpp"

#include <cerrno>

#include "foundation/sprache.hpp"

namespace qv::systemgrund {

using sprache::t;

std::string text(int fehler) {
  switch (fehler) {
    case 0: return t("grund.unbekannt");
    case EISDIR: return t("grund.ordner");
    case ENOTDIR: return t("grund.kein_ordner");
    case ENOENT: return t("grund.fehlt");
    case EACCES:
    case EPERM: return t("grund.keine_berechtigung");
    case ENOSPC: return t("grund.voll");
    case EDQUOT: return t("grund.kontingent");
    case EROFS: return t("grund.nur_lesbar");
    case EIO: return t("grund.ein_ausgabe");
    case ELOOP: return t("grund.verknuepfungen");
    case ENAMETOOLONG: return t("grund.name_zu_lang");
    case EBUSY:
    case ETXTBSY: return t("grund.belegt");
    case EMFILE:
    case ENFILE: return t("grund.zu_viele_offen");
    case EXDEV: return t("grund.anderes_laufwerk");
    case EEXIST: return t("grund.schon_da");
    case EFBIG: return t("grund.zu_gross");
    case ENOMEM: return t("grund.kein_speicher");
    default: return t("grund.nummer", {{"nummer", fehler}});
  }
}

std::string text(const std::error_code& fehler) {
  if (fehler.category() == std::generic_category() || fehler.category() == std::system_category())
    return text(fehler.value());
  return fehler.message();
}

}  // namespace qv::systemgrund
