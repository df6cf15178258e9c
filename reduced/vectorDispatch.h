#pragma once
// Run-time choice of vector width for the hot kernels. A function marked
// HAPTICSIM_WIDEST_VECTORS is compiled three times (AVX-512, AVX2 with FMA,
// and the baseline x86-64) and the program picks the widest copy the
// processor runs when it loads, so one binary is fast on this machine and
// still runs on any x86-64.
//
// A sanitizer build keeps the baseline copy only: the loader runs the
// chooser before the sanitizer's runtime exists, and instrumented code
// crashes there.

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define HAPTICSIM_SANITIZED_BUILD
#endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define HAPTICSIM_SANITIZED_BUILD
#endif

#if defined(HAPTICSIM_SANITIZED_BUILD) || !defined(__x86_64__)
#define HAPTICSIM_WIDEST_VECTORS
#else
#define HAPTICSIM_WIDEST_VECTORS \
    __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#endif
