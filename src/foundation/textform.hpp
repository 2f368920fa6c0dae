#pragma once
// Unicode forms of a text for search keys and slugs: decomposition (NFKD), accents
// dropped, case folding, and the flat form that keeps only a-z and 0-9. Every search
// and slug in the program derives its keys here, so that two places never disagree
// on what counts as the same word.
#include <string>
#include <string_view>

namespace qv::textform {

// The text as valid UTF-8: every byte sequence that is no UTF-8 becomes U+FFFD
// (the output of another program, read as text).
std::string gueltiges_utf8(std::string_view text);
// Compatibility decomposition (NFKD) of a UTF-8 text.
std::string zerlegt(std::string_view text);
// NFKD with the combining marks dropped ("Müde" gives "Mude").
std::string ohne_zeichen(std::string_view text);
// Full Unicode case folding ("Straße" gives "strasse"), independent of the locale.
std::string gefaltet(std::string_view text);
// The flat form: accents dropped, lower case, every character other than a-z and 0-9
// removed ("Listen, Kid.." gives "listenkid").
std::string flach(std::string_view text);

}  // namespace qv::textform
