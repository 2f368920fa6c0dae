/*
 * Computes SHA-1 and SHA-256 digests through OpenSSL's EVP interface, converts to and from Base64
 * and draws random bytes as hex. Each digest takes the same path: neuer_kontext starts a context,
 * EVP_DigestUpdate feeds it once or block by block, and abschliessen closes it and hands the raw
 * bytes to hex. Unreadable input and malformed Base64 come back as nullopt, while a context that
 * can't be started or a failed random source throws.
 */
#include "foundation/pruefsummen.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "foundation/speicher.hpp"

namespace qv::pruefsummen {
namespace {

std::string hex(const unsigned char* d, std::size_t n) {
  static constexpr char ZIFFERN[] = "0123456789abcdef";
  std::string s;
  s.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    s += ZIFFERN[d[i] >> 4];
    s += ZIFFERN[d[i] & 15];
  }
  return s;
}

using Kontext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

Kontext neuer_kontext(const EVP_MD* art) {
  Kontext k(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!k || EVP_DigestInit_ex(k.get(), art, nullptr) != 1) throw std::runtime_error("EVP_DigestInit");
  return k;
}

// Ends the context, so no block may be fed to it afterwards. The buffer fits the largest digest
// and n receives the real length: SHA-1 fills 20 bytes and gives 40 characters.
std::string abschliessen(EVP_MD_CTX* k) {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_DigestFinal_ex(k, d, &n);
  return hex(d, n);
}

std::string digest(const EVP_MD* art, std::string_view daten) {
  auto k = neuer_kontext(art);
  EVP_DigestUpdate(k.get(), daten.data(), daten.size());
  return abschliessen(k.get());
}

// Returns -1 for '=' too, so the decoder has to deal with padding before it asks here.
int b64_wert(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string sha1_hex(std::string_view daten) { return digest(EVP_sha1(), daten); }
std::string sha256_hex(std::string_view daten) { return digest(EVP_sha256(), daten); }

std::optional<std::string> sha256_datei(const std::filesystem::path& datei) {
  std::ifstream ein(datei, std::ios::binary);
  if (!ein) return std::nullopt;
  auto k = neuer_kontext(EVP_sha256());
  std::array<char, 1 << 16> puffer;
  while (ein) {
    ein.read(puffer.data(), puffer.size());
    // The last, short read already sets the stream's fail state, yet its bytes count: 70000 bytes
    // arrive as 65536 and then 4464.
    if (ein.gcount() > 0) EVP_DigestUpdate(k.get(), puffer.data(), static_cast<std::size_t>(ein.gcount()));
  }
  // The loop ends on a read error as well as at the end of the file; only bad() tells them apart.
  if (ein.bad()) return std::nullopt;
  return abschliessen(k.get());
}

std::optional<std::string> sha256_deskriptor(int fd) {
  Sha256 summe;
  const bool ganz = speicher::bloeckweise_lesen(fd, [&](std::string_view block) {
    summe.dazu(block);
    return true;
  });
  if (!ganz) return std::nullopt;
  return summe.hex();
}

struct Sha256::Zustand {
  Kontext evp = neuer_kontext(EVP_sha256());
};
Sha256::Sha256() : k_(std::make_unique<Zustand>()) {}
Sha256::~Sha256() = default;
void Sha256::dazu(std::string_view block) { EVP_DigestUpdate(k_->evp.get(), block.data(), block.size()); }
std::string Sha256::hex() { return abschliessen(k_->evp.get()); }

std::string base64_kodieren(std::string_view daten) {
  // Four characters for each started group of three bytes: 4 bytes give 8. EVP_EncodeBlock also
  // writes a closing NUL, which lands on the string's own terminator.
  std::string aus(4 * ((daten.size() + 2) / 3), '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(aus.data()),
                                reinterpret_cast<const unsigned char*>(daten.data()), static_cast<int>(daten.size()));
  aus.resize(static_cast<std::size_t>(n));
  return aus;
}

std::optional<std::string> base64_dekodieren(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string aus;
  aus.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    int w[4];
    int fuell = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + k];
      if (c == '=') {
        // Padding only in the last group, only at its end.
        if (i + 4 != text.size() || k < 2) return std::nullopt;
        ++fuell;
        w[k] = 0;
      } else {
        if (fuell) return std::nullopt;
        w[k] = b64_wert(c);
        if (w[k] < 0) return std::nullopt;
      }
    }
    // Four 6-bit values make 24 bits, and each '=' drops one byte: "TWE=" gives 19, 22, 4, 0, so
    // 0x4D6100, and yields "Ma".
    const unsigned v = (w[0] << 18) | (w[1] << 12) | (w[2] << 6) | w[3];
    aus += static_cast<char>((v >> 16) & 0xFF);
    if (fuell < 2) aus += static_cast<char>((v >> 8) & 0xFF);
    if (fuell < 1) aus += static_cast<char>(v & 0xFF);
  }
  return aus;
}

std::string zufall_hex(std::size_t bytes) {
  std::string roh(bytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(roh.data()), static_cast<int>(bytes)) != 1)
    throw std::runtime_error("Keine Zufallszahlen vom System");
  return hex(reinterpret_cast<const unsigned char*>(roh.data()), bytes);
}

}  // namespace qv::pruefsummen
