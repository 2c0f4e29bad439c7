#pragma once
// The one hash of the shader layer (sheets, keyword sets, pass values):
// XXH32 with a fixed seed.

#include <cstddef>
#include <cstdint>

enum : uint32_t { kShaderHashSeed = 0x8F37154Bu };

uint32_t ShaderHash(const void* data, size_t length, uint32_t seed = kShaderHashSeed);
