#pragma once
// The meta builds builds.json (a JSON list of build templates: slug, name, items, core,
// flex, ...): the one reader of the file, so that every module names a damaged file the
// same way instead of taking it for a list without builds.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json_io.hpp"
#include "foundation/quelldatei.hpp"

namespace qv::metabuilds {

inline constexpr const char* DATEINAME = "builds.json";

// The fields of a sound build and their kinds; a build may hold further fields.
inline constexpr quelldatei::Feld FELDER[] = {
    {"slug", quelldatei::Art::text, true},      {"name", quelldatei::Art::text},
    {"tier", quelldatei::Art::text_oder_null},  {"description", quelldatei::Art::text_oder_null},
    {"items", quelldatei::Art::texte},          {"core", quelldatei::Art::texte},
    {"flex", quelldatei::Art::texte},           {"url", quelldatei::Art::text_oder_null},
};

// builds.json in the data folder.
std::filesystem::path standardpfad();

// The list (an empty one is a data set without meta builds, as a missing file is), or why
// the file can't be used, naming it: missing, a folder, unreadable, no JSON, any build or
// field of the wrong kind.
std::expected<json_io::Json, std::string> lesen(const std::filesystem::path& datei = standardpfad());

// The slugs a build's list field names ("items", "core", "flex"; own builds keep the same
// shape), in their order: the texts that are not blank. A blank text or another value names
// no item; a missing field or one that is no list names none.
std::vector<std::string> slugs(const json_io::Json& build, std::string_view feld);

}  // namespace qv::metabuilds
