#pragma once
// What a draw of a mesh needs: its index buffer, up to four vertex streams
// and the declaration that maps shader channels onto them.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct MeshBuffers
{
    enum { kMaxStreams = 4 };

    GfxBuffer* indexBuffer;
    int32_t vertexStreamCount;
    VertexStreamSource vertexStreams[kMaxStreams];
    VertexDeclaration* vertexDecl;

    MeshBuffers() : indexBuffer(nullptr), vertexStreamCount(0), vertexStreams(), vertexDecl(nullptr) {}
};
