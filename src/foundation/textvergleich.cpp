#include "foundation/textvergleich.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace qv::textvergleich {

std::string getrimmt(std::string_view text) {
  constexpr std::string_view leer = " \t\r\n\f\v";
  const auto a = text.find_first_not_of(leer);
  if (a == std::string_view::npos) return "";
  const auto b = text.find_last_not_of(leer);
  return std::string(text.substr(a, b - a + 1));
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
