#pragma once
// The drawing layer of a Metal view, headless: three offscreen drawables of
// the layer's size and pixel format, handed out in turn by nextDrawable. A
// drawable is free again once the command buffer that presents it has
// completed and nobody else holds it; while all three are out nextDrawable
// waits for one, up to its timeout (one second), then answers nil. The
// shell reads the frame last presented back.

#include <cstdint>
#include <vector>

#include "Platform/Metal/MTLObject.h"
#include "Platform/Metal/MTLTypes.h"

namespace mtl
{
class CAMetalLayer;
class MTLDevice;
class MTLTexture;

class MTLDrawable : public MTLObject
{
public:
    static MTLClass* Class();

protected:
    explicit MTLDrawable(MTLClass* cls);
};

class CAMetalDrawable : public MTLDrawable
{
public:
    MTLTexture* texture() const { return m_Texture; }
    CAMetalLayer* layer() const { return m_Layer; }
    // Shown once the presenting command buffer has completed (any thread).
    void presentNow();

private:
    friend class CAMetalLayer;
    CAMetalDrawable();
    ~CAMetalDrawable() override;
    CAMetalLayer* m_Layer = nullptr;
    MTLTexture* m_Texture = nullptr;
};

class CAMetalLayer : public MTLObject
{
public:
    static CAMetalLayer* New();

    MTLDevice* device() const { return m_Device; }
    void setDevice(MTLDevice* device);
    MTLPixelFormat pixelFormat() const { return m_PixelFormat; }
    // BGRA8Unorm, BGRA8Unorm_sRGB, RGBA16Float, BGRA10_XR(_sRGB) or
    // BGR10_XR(_sRGB); others are refused (the format stays).
    void setPixelFormat(MTLPixelFormat format);
    bool framebufferOnly() const { return m_FramebufferOnly; }
    void setFramebufferOnly(bool only);
    MTLSize drawableSize() const { return m_DrawableSize; }
    void setDrawableSize(MTLSize size);
    bool presentsWithTransaction() const { return m_PresentsWithTransaction; }
    void setPresentsWithTransaction(bool b) { m_PresentsWithTransaction = b; }
    bool drawsAsynchronously() const { return m_DrawsAsynchronously; }
    void setDrawsAsynchronously(bool b) { m_DrawsAsynchronously = b; }
    const MTLClearColor& backgroundColor() const { return m_Background; }
    void setBackgroundColor(const MTLClearColor& color) { m_Background = color; }

    // Autoreleased; nil while all three drawables are out, without a device
    // or size, or while drawables are withheld.
    CAMetalDrawable* nextDrawable();
    // Tests: nextDrawable answers nil at once while set.
    void setWithholdDrawables(bool withhold) { m_Withhold = withhold; }
    // How long nextDrawable waits for a free drawable; 1 s as on the device.
    void setNextDrawableTimeout(double seconds) { m_Timeout = seconds; }

    // The frame last presented, as RGBA8 rows top row first; false before
    // the first present.
    bool ReadPresentedPixels(std::vector<uint8_t>& rgba, int& width, int& height);
    int presentedCount() const;

private:
    friend class CAMetalDrawable;
    CAMetalLayer();
    ~CAMetalLayer() override;
    void DropDrawables();
    CAMetalDrawable* TakeFreeDrawable(bool& failed);
    MTLDevice* m_Device = nullptr;
    MTLPixelFormat m_PixelFormat = MTLPixelFormatBGRA8Unorm;
    bool m_FramebufferOnly = true;
    MTLSize m_DrawableSize{0, 0, 1};
    bool m_PresentsWithTransaction = false;
    bool m_DrawsAsynchronously = false;
    bool m_Withhold = false;
    double m_Timeout = 1.0;
    MTLClearColor m_Background{0, 0, 0, 0};
    CAMetalDrawable* m_Drawables[3] = {};
    int m_Next = 0;
    struct PresentState* m_Presented = nullptr;
};
} // namespace mtl
