#pragma once
// Shared by the serialized-file fuzzer, its corpus replay and the seed-corpus
// writer: the classes the files hold, registered once per process.

#include <cstddef>
#include <cstdint>

void InitializeSerializedFileFuzzing();

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
