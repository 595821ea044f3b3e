// Whether the SSE2 paths are compiled. They are on wherever the compiler targets SSE2 (every
// x86-64 build); a build configured with TAVROLIN_SIMD off defines TAVROLIN_NO_SIMD, so that
// the plain paths beside them are built and tested too.
#pragma once

#if defined(__SSE2__) && !defined(TAVROLIN_NO_SIMD)
#define TAVROLIN_SSE2 1
#include <emmintrin.h>
#else
#define TAVROLIN_SSE2 0
#endif
