#pragma once
// Shared by the fuzz targets: one private data root per fuzzing process, and a file
// written with exactly the fuzzer's bytes.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace qv::fuzz {

// Points QUARN_DATEN, LOCALAPPDATA, APPDATA and HOME below a fresh temporary folder
// (once per process) and returns that folder.
const std::filesystem::path& wurzel();

// What the data folder holds when the first input comes: the seeded shipped data, or
// nothing (for a target that empties the folder for every input anyway). Each target
// defines it; LLVMFuzzerInitialize (gemeinsam.cpp) sets the root up before the first
// input, so that no input's time holds the set-up.
enum class Datenordner { gesaet, leer };
extern const Datenordner DATENORDNER;

// Writes the bytes to the file (creating its folder), replacing what was there.
void ablegen(const std::filesystem::path& datei, std::string_view bytes);

// Empties a folder, so that what one input left (a file set aside) can't steer the next.
void leeren(const std::filesystem::path& ordner);

// Every file below a folder by its full path, with its bytes (a link as "-> target"),
// links never followed.
std::map<std::string, std::string> inhalt(const std::filesystem::path& ordner);

// The file's bytes ("" when it can't be read).
std::string lesen(const std::filesystem::path& datei);

// Whether the input is still on disk: the file holds exactly these bytes, or a copy
// set aside beside it ("<stamm>.kaputt-...", "<stamm>.defekt-...") does. A reader may keep or set aside a
// damaged store, never lose it.
bool erhalten(const std::filesystem::path& datei, std::string_view bytes);

inline std::string_view als_text(const std::uint8_t* daten, std::size_t n) {
  return {reinterpret_cast<const char*>(daten), n};
}

}  // namespace qv::fuzz
