/*
 * Strips accents from a UTF-8 text: ICU decomposes it by NFKD, then code points of the three mark
 * categories are left out, so "é" becomes "e"; if ICU reports a failure, the text comes back as
 * given.
 */
#include "foundation/textvergleich.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace qv::textvergleich {

std::string ohne_zeichen(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
  if (U_FAILURE(status)) return std::string(text);
  const icu::UnicodeString zerlegt =
      nfkd->normalize(icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size()))), status);
  if (U_FAILURE(status)) return std::string(text);
  icu::UnicodeString ohne;
  for (int32_t i = 0; i < zerlegt.length();) {
    const UChar32 c = zerlegt.char32At(i);
    if (u_charType(c) != U_NON_SPACING_MARK && u_charType(c) != U_COMBINING_SPACING_MARK &&
        u_charType(c) != U_ENCLOSING_MARK)
      ohne.append(c);
    // A code point beyond U+FFFF takes two UTF-16 units, so the step is 1 or 2.
    i += U16_LENGTH(c);
  }
  std::string aus;
  ohne.toUTF8String(aus);
  return aus;
}

}  // namespace qv::textvergleich
