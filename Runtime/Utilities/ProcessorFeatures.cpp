/*
 * Asks the processor once per extension during static initialisation and keeps the answers as
 * constants.
 */
#include "Runtime/Utilities/ProcessorFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
const bool gProcessorHasFMA = [] {
    // Static initialisers may run before the compiler's support library has filled in its
    // processor data, which the query below reads.
    __builtin_cpu_init();
    return __builtin_cpu_supports("fma") != 0;
}();
const bool gProcessorHasSSE41 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse4.1") != 0;
}();
const bool gProcessorHasAVX2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#else
const bool gProcessorHasFMA = false;
const bool gProcessorHasSSE41 = false;
const bool gProcessorHasAVX2 = false;
#endif
