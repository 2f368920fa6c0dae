#pragma once
// Whether a text on screen belongs to the other language: a window that was built
// in one language and not re-texted after a switch shows catalog texts of the
// language before. A shown text is compared with every version of the catalog,
// filled placeholders included, in capitals and without the thin spaces of
// captions; texts equal in both languages, numbers and names (which are not in
// the catalog) never count.
#include <optional>
#include <string>
#include <string_view>

namespace qv::sprache {

// The key of the catalog entry whose version in another language than `code` the
// shown text is, when it is no version of `code` itself; nothing otherwise.
std::optional<std::string> fremder_schluessel(std::string_view text, std::string_view code);

// Whether the shown text is a version of an entry in `code` (a placeholder of an
// entry field, a caption), its placeholders filled with anything.
bool ist_katalogtext(std::string_view text, std::string_view code);

// Whether a shortened text (what shows before its "…") is the beginning of an
// entry in `code`: a phrase of the program cut, not a name (at least 3 letters).
bool ist_katalog_anfang(std::string_view anfang, std::string_view code);

}  // namespace qv::sprache
