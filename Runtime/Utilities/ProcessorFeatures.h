#pragma once
// Instruction-set extensions beyond the build's generic x86-64 target, for
// code that picks a faster form at run time. Each reads false until static
// initialisation has run, so callers keep a generic form that is always
// correct; false on processors of other families. Plain globals, so that a
// hot path's check is one load.

extern const bool gProcessorHasFMA;
extern const bool gProcessorHasSSE41;
extern const bool gProcessorHasAVX2;
