#pragma once
// Digests and Base64.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qv::pruefsummen {

std::string sha1_hex(std::string_view daten);
std::string sha256_hex(std::string_view daten);
// SHA-256 of a file's bytes, read in pieces; nothing when it can't be read.
std::optional<std::string> sha256_datei(const std::filesystem::path& datei);
// The same for a file already open (read from its current offset to the end).
std::optional<std::string> sha256_deskriptor(int fd);

// SHA-256 fed piece by piece, for data that passes through once (a download written
// to its file while it arrives).
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void dazu(std::string_view block);
  // The digest as lower-case hex; the object is used up.
  std::string hex();

 private:
  struct Zustand;
  std::unique_ptr<Zustand> k_;
};

std::string base64_kodieren(std::string_view daten);
// Strict Base64: alphabet A-Z a-z 0-9 + /, length a multiple of 4, "=" only as padding.
std::optional<std::string> base64_dekodieren(std::string_view text);

// n random bytes from the system's strong source as lower-case hex (2n characters).
std::string zufall_hex(std::size_t bytes);

}  // namespace qv::pruefsummen
