#pragma once
// Strip counting and conversion to triangle lists, and welding of equal
// vertices with an index remap. Every written triangle keeps the winding of
// a strip's first triangle; degenerate triangles (two equal indices) are
// skipped.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Math/Vector3.h"

#include <cstddef>
#include <cstdint>

struct BoneWeights4;

template<class T>
size_t CountTrianglesInStrip(const T* strip, size_t count);
// Writes at most capacity indices; returns the number written.
template<class T>
size_t Destripify(const T* strip, size_t count, uint32_t* destination, size_t capacity);
// Appends 3 x CountTrianglesInStrip indices after the vector's content.
template<class T>
void Destripify(const T* strip, size_t count, dynamic_array<uint32_t>& destination);

// False (nothing changed, remap 0..n-1) when no two vertices are equal.
bool WeldVertexArray(dynamic_array<Vector3f>& vertices, dynamic_array<BoneWeights4, 16>& weights,
                     dynamic_array<uint32_t>& indices, dynamic_array<uint32_t>& remap);
bool WeldVertexArray(dynamic_array<Vector3f>& vertices, dynamic_array<uint32_t>& indices,
                     dynamic_array<uint32_t>& remap);
