#include "foundation/textform.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "foundation/textvergleich.hpp"

namespace qv::textform {

namespace {

icu::UnicodeString unicode(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
  std::string aus;
  text.toUTF8String(aus);
  return aus;
}

bool ist_ascii(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

// Fetched once behind the language's own guard, which orders the first fetch before every
// use on every thread; ICU's own once-flag alone is invisible to the thread checker.
const icu::Normalizer2* nfkd_normalisierer() {
  static const icu::Normalizer2* const normalisierer = [] {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFKDInstance(status);
    return U_FAILURE(status) ? nullptr : n;
  }();
  return normalisierer;
}

icu::UnicodeString nfkd(std::string_view text) {
  const icu::Normalizer2* normalisierer = nfkd_normalisierer();
  if (!normalisierer) return unicode(text);
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString aus = normalisierer->normalize(unicode(text), status);
  return U_FAILURE(status) ? unicode(text) : aus;
}

icu::UnicodeString ohne_marken(const icu::UnicodeString& text) {
  icu::UnicodeString aus;
  for (int32_t i = 0; i < text.length();) {
    const UChar32 c = text.char32At(i);
    if (u_charType(c) != U_NON_SPACING_MARK) aus.append(c);
    i += U16_LENGTH(c);
  }
  return aus;
}

}  // namespace

std::string gueltiges_utf8(std::string_view text) {
  if (ist_ascii(text)) return std::string(text);
  return utf8(unicode(text));
}

std::string zerlegt(std::string_view text) {
  if (ist_ascii(text)) return std::string(text);
  return utf8(nfkd(text));
}

std::string ohne_zeichen(std::string_view text) {
  if (ist_ascii(text)) return std::string(text);
  return utf8(ohne_marken(nfkd(text)));
}

std::string gefaltet(std::string_view text) {
  if (ist_ascii(text)) return textvergleich::klein(text);
  return utf8(unicode(text).foldCase());
}

std::string flach(std::string_view text) {
  // After decomposition only ASCII letters and digits survive, so the lower-casing
  // of what is left can be ASCII.
  const std::string basis = ist_ascii(text) ? std::string(text) : ohne_zeichen(text);
  std::string aus;
  aus.reserve(basis.size());
  for (unsigned char c : basis) {
    if (c >= 'A' && c <= 'Z') aus += static_cast<char>(c + 32);
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) aus += static_cast<char>(c);
  }
  return aus;
}

}  // namespace qv::textform
