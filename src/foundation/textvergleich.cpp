#include "foundation/textvergleich.hpp"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace qv::textvergleich {

std::string getrimmt(std::string_view text) {
  constexpr std::string_view leer = " \t\r\n\f\v";
  const auto a = text.find_first_not_of(leer);
  if (a == std::string_view::npos) return "";
  const auto b = text.find_last_not_of(leer);
  return std::string(text.substr(a, b - a + 1));
}

std::string vorne(std::string_view s, std::size_t n) {
  std::size_t zeichen = 0;
  for (std::size_t i = 0; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && zeichen++ == n) return std::string(s.substr(0, i));
  return std::string(s);
}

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
    i += U16_LENGTH(c);
  }
  std::string aus;
  ohne.toUTF8String(aus);
  return aus;
}

std::string klein(std::string_view text) {
  bool ascii = true;
  for (unsigned char c : text) ascii = ascii && c < 0x80;
  std::string aus;
  if (ascii) {
    aus.reserve(text.size());
    for (unsigned char c : text) aus += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return aus;
  }
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(aus);
  return aus;
}

}  // namespace qv::textvergleich
