/*
 * Instantiates the heap over LowLevelAllocator and defines its region exhaustion message.
 */
#include "Runtime/Allocator/VorlaDefaultAllocatorImpl.h"

const char* const kPageTableRegionsExhaustedMessage = "Using memoryadresses from more that 16GB of memory";

template class VorlaDefaultAllocatorT<LowLevelAllocator>;
