// Build step of the desktop icon: takes the picture of one size out of the
// program's .ico (whose pictures are stored as PNG files) and writes it as a
// PNG file of its own, so that the Linux menu shows the same icon.
//   ico_png <quarn.ico> <size> <out.png>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::uint32_t wert(const std::vector<unsigned char>& d, std::size_t stelle, int bytes) {
  std::uint32_t w = 0;
  for (int i = bytes - 1; i >= 0; --i) w = (w << 8) | d[stelle + static_cast<std::size_t>(i)];
  return w;
}

constexpr std::string_view PNG_KOPF = "\x89PNG\r\n\x1a\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "Aufruf: ico_png <datei.ico> <groesse> <aus.png>\n";
    return 2;
  }
  std::ifstream ein(argv[1], std::ios::binary);
  const std::vector<unsigned char> d{std::istreambuf_iterator<char>(ein), std::istreambuf_iterator<char>()};
  const unsigned groesse = static_cast<unsigned>(std::stoul(argv[2]));
  if (d.size() < 6 || wert(d, 0, 2) != 0 || wert(d, 2, 2) != 1) {
    std::cerr << argv[1] << ": keine Symboldatei\n";
    return 1;
  }
  const std::uint32_t anzahl = wert(d, 4, 2);
  for (std::uint32_t i = 0; i < anzahl; ++i) {
    const std::size_t eintrag = 6 + 16 * static_cast<std::size_t>(i);
    if (eintrag + 16 > d.size()) break;
    // A width of 0 stands for 256.
    const unsigned breite = d[eintrag] == 0 ? 256 : d[eintrag];
    const std::uint32_t laenge = wert(d, eintrag + 8, 4), anfang = wert(d, eintrag + 12, 4);
    if (breite != groesse || std::size_t{anfang} + laenge > d.size()) continue;
    const std::string_view bild(reinterpret_cast<const char*>(d.data()) + anfang, laenge);
    if (!bild.starts_with(PNG_KOPF)) {
      std::cerr << argv[1] << ": das Bild " << groesse << " ist kein PNG\n";
      return 1;
    }
    std::ofstream aus(argv[3], std::ios::binary | std::ios::trunc);
    aus.write(bild.data(), static_cast<std::streamsize>(bild.size()));
    return aus ? 0 : 1;
  }
  std::cerr << argv[1] << ": kein Bild der Groesse " << groesse << "\n";
  return 1;
}
