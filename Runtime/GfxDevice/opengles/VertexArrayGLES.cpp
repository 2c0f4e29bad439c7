#include "Runtime/GfxDevice/opengles/VertexArrayGLES.h"

#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/Logging/LogAssert.h"

VertexDeclarationGLES::VertexDeclarationGLES(const VertexChannelsInfo& info)
{
    for (int channel = 0; channel < kChannelCount; ++channel)
        channels[channel] = info.channels[channel];
}

void SetVertexStateGLES(ShaderChannelMask channelMask, const VertexDeclarationGLES& declaration, const VertexStreamSource* streams,
    uint32_t firstVertex, int streamCount, size_t defaultCount, const VertexStreamSource& defaultStream)
{
    const int maxAttributes = GetGraphicsCapsGLES().maxAttributes;
    uint32_t setMask = 0;
    int attribute = 0;
    for (int channel = 0; channel < VertexDeclarationGLES::kChannelCount; ++channel)
    {
        if ((channelMask & (1u << channel)) == 0)
            continue;
        const int number = attribute++;
        const ChannelInfo& info = declaration.channels[channel];
        if (info.dimension == 0 || info.stream > streamCount)
            continue;
        const VertexStreamSource* source = &defaultStream;
        if (info.stream < streamCount)
            source = &streams[info.stream];
        else if (defaultCount == 0)
            continue;
        if (number >= maxAttributes)
        {
            printf_console("OpenGL warning: Trying to bind too many vertex attributes (got %i max is %i).\n", number, maxAttributes);
            continue;
        }
        const BufferGLES* buffer = static_cast<const BufferGLES*>(source->buffer);
        const GLuint name = buffer != nullptr ? buffer->GetGLName() : 0;
        const uintptr_t offset = info.offset + static_cast<uintptr_t>(firstVertex) * source->stride;
        gGL->SetVertexArrayAttrib(number, name, info.format, info.dimension, source->stride, reinterpret_cast<const void*>(offset));
        setMask |= 1u << number;
    }
    for (int unused = 1; unused < maxAttributes; ++unused)
        if ((setMask & (1u << unused)) == 0)
            gGL->DisableVertexArrayAttrib(unused);
}

VertexDeclaration* VertexDeclarationCacheGLES::CreateVertexDeclaration(const VertexChannelsInfo& info)
{
    return VORLA_NEW(VertexDeclarationGLES, kMemGfxDevice)(info);
}

void VertexDeclarationCacheGLES::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    VORLA_DELETE(declaration, kMemGfxDevice);
}
