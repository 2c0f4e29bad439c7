#pragma once
// What a camera tells the LOD computation and the culling about its view.

#include "Runtime/Math/Vector3.h"

#include <cstdint>

struct LODParameters
{
    int32_t isOrthographic;
    Vector3f cameraPosition;
    float fieldOfView; // degrees, vertical
    float orthoSize;
    int32_t cameraPixelHeight;
};

// The culling view of one LOD group manager's per-camera results: one mask
// byte (visible levels) and one fade per group.
struct LODDataArray
{
    const uint8_t* masks;
    const float* fades;
    size_t count;
};
