/*
 * Turns an errno value into a few words: a switch picks a catalog key, and the catalog gives the
 * text in the active language or, for the console, in German. Both outputs go through the same
 * switch, so a new reason needs one case here and its catalog entry.
 */
#include "foundation/systemgrund.hpp"

#include <cerrno>
#include <string_view>

#include "foundation/sprache.hpp"

namespace qv::systemgrund {
namespace {

// The catalog key of a reason; empty for a number without a text of ours.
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
    case EWOULDBLOCK: return "grund.gesperrt";
    case EMFILE:
    case ENFILE: return "grund.zu_viele_offen";
    case EXDEV: return "grund.anderes_laufwerk";
    case EEXIST: return "grund.schon_da";
    case EFBIG: return "grund.zu_gross";
    case ENOMEM: return "grund.kein_speicher";
    default: return {};
  }
}

}  // namespace

std::string text(int fehler) {
  const auto s = schluessel(fehler);
  return s.empty() ? sprache::t("grund.nummer", {{"nummer", fehler}}) : sprache::t(s);
}

std::string text(const std::error_code& fehler) {
  // The system category carries errno values on POSIX, as the generic one does, so both fit the
  // switch. Other categories count differently and keep their own message.
  if (fehler.category() == std::generic_category() || fehler.category() == std::system_category())
    return text(fehler.value());
  return fehler.message();
}

std::string protokolltext(int fehler) {
  const auto s = schluessel(fehler);
  const auto texte = sprache::texte(s);
  // A number without a key becomes, for example, "Errno 131".
  if (s.empty() || !texte.contains("de")) return "Errno " + std::to_string(fehler);
  return texte.at("de");
}

}  // namespace qv::systemgrund
