#pragma once

#include <cstdint>

class Shader;

// One visible node and material: what every loop sorts and draws.
struct RenderObjectData
{
    Shader* shader;
    uint32_t materialSortKey;
    uint32_t nodeIndex;
    int16_t renderQueue;
    uint16_t subMeshIndex;
    int16_t subShaderIndex; // -1: the loop chooses
    uint16_t materialIndex;
    float sortDistance; // larger is nearer
    float viewDepth;    // positive in front of the camera
    uint32_t meshSortKey;
    uint32_t globalLayeringData;
    uint32_t sortingGroupKey;
};
