#pragma once
// Hot loops built twice, for AVX2 and for any x86-64; the loader picks one at start.
// ThreadSanitizer's runtime is not up yet when the loader makes that choice, so a
// ThreadSanitizer build (QV_OHNE_TARGET_CLONES) keeps the plain version alone.
#if defined(__x86_64__) && !defined(QV_OHNE_TARGET_CLONES)
#define QV_AVX2_UND_STANDARD __attribute__((target_clones("avx2", "default")))
#else
#define QV_AVX2_UND_STANDARD
#endif
