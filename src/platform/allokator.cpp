#include "platform/allokator.hpp"

#include <cstddef>  // says whether the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qv::platform {

void allokator_einrichten() {
#if defined(__GLIBC__)
  // Freed memory at the heap's top stays up to this much (a tree of 50,000 runs fits).
  constexpr int BEHALTEN = 1 << 30;
  // The heap grows in large steps: fewer calls into the kernel while a tree is built.
  constexpr int ZUWACHS = 64 << 20;
  // Buffers up to this size come from the heap and are reused; larger ones (the archive's
  // text) are mapped on their own, where the huge-page advice of the reader reaches them.
  constexpr int EIGENE_ABBILDUNG_AB = 32 << 20;
  // Setting any of these also ends glibc's own sliding of the thresholds. A refusal only
  // keeps the defaults: slower, never wrong.
  ::mallopt(M_TRIM_THRESHOLD, BEHALTEN);
  ::mallopt(M_TOP_PAD, ZUWACHS);
  ::mallopt(M_MMAP_THRESHOLD, EIGENE_ABBILDUNG_AB);
#endif
}

}  // namespace qv::platform
