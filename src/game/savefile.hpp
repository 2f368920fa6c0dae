#pragma once
// The game's save file: where it lies, its layers (INI wrapper, Base64, inner INI,
// reversed Base64 of zlib of JSON per finished run) and the run records decoded
// from it. Game files are only ever read.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/json_io.hpp"

namespace qv::itemliste {
class Itemliste;
}

namespace qv::savefile {

namespace fs = std::filesystem;
using Json = json_io::Json;

inline constexpr int SIEG_TROPHAEEN = 10;
// The status fields whose damage counts beside the hit damage.
inline constexpr const char* SCHADEN_STATUS[] = {"brand", "gift", "blutung", "schock"};
// A history entry inflates to a few kilobytes; a stream that would grow past this is refused.
inline constexpr std::size_t ENTPACKT_GRENZE = 8u << 20;

// Sections of an INI text in file order; a key's later value replaces the earlier one.
using IniAbschnitt = nlohmann::ordered_map<std::string, std::string>;
using Ini = nlohmann::ordered_map<std::string, IniAbschnitt>;

// The tower-strength figures of one tower, each rounded to one decimal place.
struct Kampfkraftwerte {
  double schaden_roh = 0;
  double schaden_status = 0;
  double schaden_je_zyklus = 0;
  double kampfkraft = 0;
};
void to_json(Json& j, const Kampfkraftwerte& k);

// Save files, most likely first: LOCALAPPDATA's, APPDATA's, then Steam's cloud copies.
std::vector<std::string> find_save_files();
// Where find_save_files looks, in its order: the two paths, and Steam's cloud copies as a
// pattern with "*" for the Steam user (only when Steam's folder is known).
std::vector<std::string> suchorte();
// When find_save_files finds none: what stands where the save belongs and is no readable
// file ("<path> ist ein Ordner - kein Spielstand gelesen"); nothing when nothing stands there.
std::optional<std::string> spielstand_unbrauchbar();
// The path of that place alone.
std::optional<std::filesystem::path> unbrauchbarer_spielstand();
// Steam's install folder: the registry stand-in, else Steam's Linux folders.
std::optional<std::string> _steam_pfad();

// Layers 1 and 2: the inner INI text. Throws std::runtime_error (read after 5 tries, a
// wrapper cut off inside its value, nothing to decode, Base64).
std::string entpacke_ini(const fs::path& pfad);
Ini _parse_ini(std::string_view text);
// One encoded history value to its JSON value. Throws std::runtime_error naming the layer.
Json dekodiere_match(std::string_view wert);
// Lenient Base64: characters outside the alphabet are skipped; an incomplete last group
// and non-ASCII characters are errors (nothing then).
std::optional<std::string> base64_nachsichtig(std::string_view text);

// Object names of the game to the item list's slugs and display names, from the
// current items.json or from an index the caller took once for many lookups.
// The item list of the data folder, read once and kept while items.json stays the same
// file (a list replaced since, or another data folder, is read anew); empty when unreadable.
std::shared_ptr<const itemliste::Itemliste> itemindex();
std::optional<std::string> item_slug(std::string_view objekt);
std::string item_name(std::string_view objekt);
std::optional<std::string> item_slug(std::string_view objekt, const itemliste::Itemliste& index);
std::string item_name(std::string_view objekt, const itemliste::Itemliste& index);

// Triggers per cycle of one item record (Turmposten), at least 1.
std::int64_t ausloesungen(const Json& item, const Json& platz_verbesserungen = Json::object());
Kampfkraftwerte kampfkraft(const Json& turm, const Json& platz_verbesserungen = Json::object());
std::string build_signatur(const Json& turm);

// One run record (Durchgangssatz) from a history key and its encoded value; throws on
// any failure of the entry.
Json durchgang(const std::string& quelle, std::string_view wert);
Json durchgang(const std::string& quelle, std::string_view wert, const itemliste::Itemliste& index);
// The whole save (Spielstandinhalt); broken history entries become {quelle, fehler}.
// Throws std::runtime_error when the file can't be read, its outer layers decoded, or
// the payload holds none of a save's sections; a missing [default] reads as empty.
Json read_save(const fs::path& pfad);

// Developer watch: polls the files every intervall_s and calls rueckruf(path, read_save)
// when change time or size changed; returns after dauer_s or when halt is stopped
// (never without one of them).
using Beobachter = std::function<void(const std::string& pfad, const Json& inhalt)>;
void watch_save(const Beobachter& rueckruf, std::optional<std::vector<std::string>> dateien = std::nullopt,
                double intervall_s = 2.0, std::optional<double> dauer_s = std::nullopt,
                std::stop_token halt = {});

}  // namespace qv::savefile
