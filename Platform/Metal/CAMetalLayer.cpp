/*
 * Hands out up to three offscreen textures in turn and remembers which one was presented last, so
 * a layer works without a screen. nextDrawable polls TakeFreeDrawable, which fills an empty slot
 * on demand and picks one that nobody but the layer holds. presentNow records the drawable in
 * PresentState, and ReadPresentedPixels copies the frame out from there. A changed device, format,
 * usage or size goes through DropDrawables, so the next request builds textures with the new
 * settings. g_LayerMutex guards the links between layer and drawables, because presents may come
 * from another thread.
 */
#include "Platform/Metal/CAMetalLayer.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "Platform/Metal/MetalNative.h"

namespace mtl
{
namespace
{
// Guards the drawables' link to their layer and the presented record.
std::mutex g_LayerMutex;
} // namespace

struct PresentState
{
    CAMetalDrawable* last = nullptr; // not retained; cleared with the drawables
    int count = 0;
};

MTLClass* MTLDrawable::Class()
{
    static MTLClass cls("CAMetalDrawable", nullptr, {"texture", "layer", "present"});
    return &cls;
}

MTLDrawable::MTLDrawable(MTLClass* cls) : MTLObject(cls) {}

CAMetalDrawable::CAMetalDrawable() : MTLDrawable(MTLDrawable::Class()) {}

CAMetalDrawable::~CAMetalDrawable()
{
    Release(m_Texture);
}

void CAMetalDrawable::presentNow()
{
    std::lock_guard<std::mutex> lock(g_LayerMutex);
    // The link is null when the layer dropped this drawable, by a resize for example, while a
    // command buffer still held it. Such a late present is neither recorded nor counted.
    if (!m_Layer)
        return;
    m_Layer->m_Presented->last = this;
    ++m_Layer->m_Presented->count;
}

MTLClass* LayerClass()
{
    static MTLClass cls("CAMetalLayer", [] { return static_cast<MTLObject*>(CAMetalLayer::New()); },
        {"device", "setDevice:", "pixelFormat", "setPixelFormat:", "framebufferOnly", "setFramebufferOnly:",
            "drawableSize", "setDrawableSize:", "presentsWithTransaction", "setPresentsWithTransaction:",
            "drawsAsynchronously", "setDrawsAsynchronously:", "backgroundColor", "setBackgroundColor:",
            "nextDrawable"});
    return &cls;
}

CAMetalLayer::CAMetalLayer() : MTLObject(LayerClass()), m_Presented(new PresentState()) {}

CAMetalLayer* CAMetalLayer::New()
{
    return new CAMetalLayer();
}

CAMetalLayer::~CAMetalLayer()
{
    // Must come first: it cuts the drawables' links back to this layer and still writes to
    // m_Presented, which the next line deletes.
    DropDrawables();
    delete m_Presented;
    Release(m_Device);
}

void CAMetalLayer::DropDrawables()
{
    std::lock_guard<std::mutex> lock(g_LayerMutex);
    for (CAMetalDrawable*& drawable : m_Drawables)
    {
        if (!drawable)
            continue;
        // Someone else may still hold the drawable after the release below, so its link is cleared
        // first; a later presentNow then finds null instead of a dead layer.
        drawable->m_Layer = nullptr;
        drawable->release();
        drawable = nullptr;
    }
    // last holds no reference and would dangle once its drawable is freed. The count is kept, so
    // it runs on across a resize.
    m_Presented->last = nullptr;
}

void CAMetalLayer::setDevice(MTLDevice* device)
{
    if (device == m_Device)
        return;
    // The cached textures were made by the old device, so they go before the new one is stored.
    DropDrawables();
    Assign(m_Device, device);
}

void CAMetalLayer::setPixelFormat(MTLPixelFormat format)
{
    switch (format)
    {
        case MTLPixelFormatBGRA8Unorm:
        case MTLPixelFormatBGRA8Unorm_sRGB:
        case MTLPixelFormatRGBA16Float:
        case MTLPixelFormatBGRA10_XR:
        case MTLPixelFormatBGRA10_XR_sRGB:
        case MTLPixelFormatBGR10_XR:
        case MTLPixelFormatBGR10_XR_sRGB: break;
        default: return LogOnce("Metal stand-in: CAMetalLayer refuses that pixel format");
    }
    // A refused format has returned above, so it costs no drawables; neither does setting the same
    // format again.
    if (format != m_PixelFormat)
        DropDrawables();
    m_PixelFormat = format;
}

void CAMetalLayer::setFramebufferOnly(bool only)
{
    if (only != m_FramebufferOnly)
        DropDrawables();
    m_FramebufferOnly = only;
}

void CAMetalLayer::setDrawableSize(MTLSize size)
{
    if (size.width != m_DrawableSize.width || size.height != m_DrawableSize.height)
        DropDrawables();
    m_DrawableSize = {size.width, size.height, 1};
}

CAMetalDrawable* CAMetalLayer::nextDrawable()
{
    // These cases can't be cured by waiting, so they answer at once and don't use up the timeout.
    if (m_Withhold || !m_Device || m_DrawableSize.width == 0 || m_DrawableSize.height == 0)
        return nullptr;
    // Drawables come back from the queues' threads; a short poll stands for
    // the real layer's wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(m_Timeout);
    for (;;)
    {
        bool failed = false;
        if (CAMetalDrawable* drawable = TakeFreeDrawable(failed))
            return drawable;
        // Tested after the attempt, so even a timeout of 0 gets one try. A failed texture creation
        // ends the wait early.
        if (failed || std::chrono::steady_clock::now() >= deadline)
            return nullptr;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

CAMetalDrawable* CAMetalLayer::TakeFreeDrawable(bool& failed)
{
    for (int tries = 0; tries < 3; ++tries)
    {
        // Starts at the slot after the one last handed out: with m_Next at 2 the order is 2, 0, 1.
        const int index = (m_Next + tries) % 3;
        CAMetalDrawable*& drawable = m_Drawables[index];
        if (!drawable)
        {
            MTLTextureDescriptor* descriptor = MTLTextureDescriptor::New();
            descriptor->setPixelFormat(m_PixelFormat);
            descriptor->setWidth(m_DrawableSize.width);
            descriptor->setHeight(m_DrawableSize.height);
            descriptor->setUsage(m_FramebufferOnly ? MTLTextureUsageRenderTarget
                                                   : MTLTextureUsage(MTLTextureUsageRenderTarget |
                                                         MTLTextureUsageShaderRead));
            MTLTexture* texture = m_Device->newTextureWithDescriptor(descriptor);
            descriptor->release();
            if (!texture)
            {
                failed = true;
                return nullptr;
            }
            texture->m_FramebufferOnly = m_FramebufferOnly;
            std::lock_guard<std::mutex> lock(g_LayerMutex);
            drawable = new CAMetalDrawable();
            drawable->m_Layer = this;
            drawable->m_Texture = texture;
        }
        // Free when only the layer holds it: a presenting command buffer
        // keeps it until it has completed.
        if (drawable->retainCount() != 1)
            continue;
        m_Next = (index + 1) % 3;
        // The added reference lifts the count above 1 until the caller's pool drains, which keeps
        // this slot from being handed out twice.
        return Autorelease(Retain(drawable));
    }
    return nullptr;
}

bool CAMetalLayer::ReadPresentedPixels(std::vector<uint8_t>& rgba, int& width, int& height)
{
    MTLTexture* texture;
    {
        std::lock_guard<std::mutex> lock(g_LayerMutex);
        if (!m_Presented->last)
            return false;
        // Retained under the lock, so a DropDrawables on another thread can't free the texture
        // while it is read below. The lock isn't held during the slow copy.
        texture = Retain(m_Presented->last->texture());
    }
    width = int(texture->width());
    height = int(texture->height());
    const uint32_t bytes = PixelFormatBytesPerBlock(texture->pixelFormat());
    std::vector<uint8_t> raw(size_t(width) * height * bytes);
    // The layer reads its own images even when they are framebuffer-only.
    const bool only = texture->m_FramebufferOnly;
    // Lifted just for this read and put back afterwards, so the texture's own setting is unchanged
    // for others.
    texture->m_FramebufferOnly = false;
    texture->getBytes(raw.data(), uint64_t(width) * bytes, MTLRegionMake2D(0, 0, width, height), 0);
    texture->m_FramebufferOnly = only;
    rgba.resize(size_t(width) * height * 4);
    const MTLPixelFormat format = texture->pixelFormat();
    for (size_t i = 0; i < size_t(width) * height; ++i)
    {
        // BGRA bytes lie as B, G, R, A, so red comes from byte 2 and blue from byte 0.
        if (format == MTLPixelFormatBGRA8Unorm || format == MTLPixelFormatBGRA8Unorm_sRGB)
        {
            rgba[i * 4 + 0] = raw[i * 4 + 2];
            rgba[i * 4 + 1] = raw[i * 4 + 1];
            rgba[i * 4 + 2] = raw[i * 4 + 0];
            rgba[i * 4 + 3] = raw[i * 4 + 3];
        }
        else
            memcpy(&rgba[i * 4], &raw[i * bytes], std::min<uint32_t>(4, bytes));
    }
    texture->release();
    return true;
}

int CAMetalLayer::presentedCount() const
{
    std::lock_guard<std::mutex> lock(g_LayerMutex);
    return m_Presented->count;
}
} // namespace mtl
