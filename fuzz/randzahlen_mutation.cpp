// A mutation for targets whose readers add up or average numbers from their input:
// every other mutation moves one number of the input a step past where it stands or
// sets it to an edge of its type, the rest is libFuzzer's own. A byte-wise mutation
// breaks the text around a number far more often than it moves the number, and the
// inputs it breaks fill the corpus, so a seed whose sum sits at the edge of the type
// is rarely taken up again; moved numbers keep the text as it was.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* daten, std::size_t n, std::size_t hoechstens);

namespace {

bool ziffer(std::uint8_t c) { return c >= '0' && c <= '9'; }

std::string als_text(__int128 wert) {
  if (wert == 0) return "0";
  const bool negativ = wert < 0;
  unsigned __int128 betrag = negativ ? -static_cast<unsigned __int128>(wert) : static_cast<unsigned __int128>(wert);
  std::string text;
  while (betrag > 0) {
    text.insert(text.begin(), static_cast<char>('0' + static_cast<int>(betrag % 10)));
    betrag /= 10;
  }
  return negativ ? "-" + text : text;
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* daten, std::size_t n, std::size_t hoechstens,
                                               unsigned int saat) {
  std::minstd_rand zufall(saat);
  if (zufall() % 2 == 0) return LLVMFuzzerMutate(daten, n, hoechstens);
  // Every number of the input as [start, end), a minus sign right before it included.
  std::vector<std::pair<std::size_t, std::size_t>> zahlen;
  for (std::size_t i = 0; i < n;) {
    if (!ziffer(daten[i])) {
      ++i;
      continue;
    }
    std::size_t anfang = i;
    while (i < n && ziffer(daten[i])) ++i;
    if (anfang > 0 && daten[anfang - 1] == '-') --anfang;
    if (i - anfang <= 30) zahlen.emplace_back(anfang, i);
  }
  if (zahlen.empty()) return LLVMFuzzerMutate(daten, n, hoechstens);
  const auto [anfang, ende] = zahlen[zufall() % zahlen.size()];
  __int128 wert = 0;
  for (std::size_t i = anfang + (daten[anfang] == '-'); i < ende; ++i) wert = wert * 10 + (daten[i] - '0');
  if (daten[anfang] == '-') wert = -wert;
  constexpr std::int64_t klein = std::numeric_limits<std::int64_t>::min(), gross = std::numeric_limits<std::int64_t>::max();
  const std::array<__int128, 9> raender{gross, klein, __int128{gross} + 1, std::numeric_limits<std::uint64_t>::max(),
                                        __int128{1} << 62, std::numeric_limits<std::int32_t>::max(),
                                        std::numeric_limits<std::int32_t>::min(), 0, -1};
  // Away from zero: a step up for a positive number, down for a negative one.
  const __int128 weg = wert < 0 ? -1 : 1;
  switch (zufall() % 5) {
    case 0: wert += weg; break;
    case 1: wert -= weg; break;
    case 2: wert *= 2; break;
    case 3: wert += weg * (__int128{1} << (zufall() % 63)); break;
    default: wert = raender[zufall() % raender.size()]; break;
  }
  const std::string neu = als_text(wert);
  const std::size_t laenge = n - (ende - anfang) + neu.size();
  if (laenge > hoechstens) return LLVMFuzzerMutate(daten, n, hoechstens);
  std::memmove(daten + anfang + neu.size(), daten + ende, n - ende);
  std::memcpy(daten + anfang, neu.data(), neu.size());
  return laenge;
}
