#pragma once
// Vertex input of a draw: the GL declaration of a channel layout and the
// attribute set-up that points GL at the draw's streams.
// Thread that owns the GL context only.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

#include <cstddef>

// The eight channels GL shaders read: position, normal, colour, four texture
// coordinates and tangent; a zero dimension is absent.
class VertexDeclarationGLES : public VertexDeclaration
{
public:
    enum { kChannelCount = 8 };
    explicit VertexDeclarationGLES(const VertexChannelsInfo& info);

    ChannelInfo channels[kChannelCount];
};

// Attributes are numbered in channel order over the channels in the mask. A
// channel whose stream index equals streamCount reads defaultStream, and
// only when defaultCount is non-zero. Unused attributes from 1 up are
// disabled; attribute 0 never is.
void SetVertexStateGLES(ShaderChannelMask channels, const VertexDeclarationGLES& declaration, const VertexStreamSource* streams,
    uint32_t firstVertex, int streamCount, size_t defaultCount, const VertexStreamSource& defaultStream);

// The GL device's declarations: one VertexDeclarationGLES per channel layout.
class VertexDeclarationCacheGLES : public VertexDeclarationCache
{
public:
    ~VertexDeclarationCacheGLES() override { Clear(); }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& info) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;
};
