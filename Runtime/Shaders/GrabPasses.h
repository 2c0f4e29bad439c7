#pragma once
// Grab passes copy what was rendered so far into a pooled render texture
// and publish it under a property name: unnamed passes as "_GrabTexture",
// grabbing at every application; named ones once per frame, sharing the
// texture. Textures go back to the pool when the render loop clears the
// frame state. Main thread.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <map>
#include <set>

class Camera;
class RenderTexture;
class ShaderPropertySheet;
class Texture;
struct ShaderPassContext;

// What a grab asks of the pool: the fields of the texture description it sets.
struct GrabTextureDesc
{
    int width = 256;
    int height = 256;
    int volumeDepth = 1;
    int dimension = 2;
    int colorFormat = 0;
    uint32_t flags = 0x86;
};

// The render textures and their pool live above this library and install
// these at start-up; with a null member no texture is had and nothing grabs.
struct GrabPassTextureHooks
{
    RenderTexture* (*getTempBuffer)(const GrabTextureDesc& desc);
    void (*releaseTempBuffer)(RenderTexture* texture);
    // The active render texture, or null for the back buffer.
    RenderTexture* (*getActive)(int index);
    // Size, volume depth, dimension, colour format and the dynamic-scale flag (0x400).
    void (*describe)(const RenderTexture& texture, GrabTextureDesc* out);
    // Creates the surfaces, corrects the vertical texel size and sets bilinear filtering.
    bool (*prepare)(RenderTexture* texture);
    void (*setName)(RenderTexture* texture, const char* name);
    void (*grabPixels)(RenderTexture* texture, int x, int y, int width, int height);
    void (*grabIntoSurface)(RenderSurfaceHandle surface, int x, int y, int width, int height);
    // The resolved colour surface when anti-aliased, else the colour surface.
    RenderSurfaceHandle (*getGrabSurface)(const RenderTexture& texture);
    void (*fitGivenRect)(const RenderTexture& texture, int& x, int& y, int& width, int& height);
    const Texture* (*asTexture)(const RenderTexture* texture);
};
void SetGrabPassTextureHooks(const GrabPassTextureHooks& hooks);
const GrabPassTextureHooks& GetGrabPassTextureHooks();

namespace Lumaq
{
extern FastPropertyName kSLPropGrabTexture;

class Pass;

GrabTextureDesc GetDesiredRenderTextureDesc(Camera& camera);
RenderTexture* GetSizedTexture(Camera& camera, FastPropertyName name, bool unnamed, bool grabNow, bool& reused);
// Releases this frame's grab textures to the pool.
void ClearGrabPassFrameState();

// The grab passes a render loop prepares before drawing.
class GrabPasses
{
public:
    struct Entry
    {
        explicit Entry(MemLabelId label);
        ~Entry();
        ShaderPropertySheet* properties;
        RenderSurfaceHandle surface;
        GrabTextureDesc desc;
        int x = 0, y = 0, width = 0, height = 0;
        uint32_t flags = 0;
    };
    enum EntryFlags : uint32_t
    {
        kUnnamed = 1u << 0,
        kGrabbed = 1u << 1,
    };

    explicit GrabPasses(MemLabelId label);
    ~GrabPasses();
    GrabPasses(const GrabPasses&) = delete;
    GrabPasses& operator=(const GrabPasses&) = delete;

    // False when the pool gives no texture for the pass.
    bool Add(const Pass& pass, Camera& camera);
    const Entry* Find(FastPropertyName name) const;

    // Grabs (named ones once) and publishes into the context's global sheet.
    static void ApplyGrabPass(FastPropertyName name, ShaderPassContext& context, const GrabPasses& set);
    static void ApplyGrabPassMainThread(FastPropertyName name, ShaderPassContext& context);
    // The pool destroyed every temporary texture: forget them without releasing.
    static void DidClearAllTempRenderTextures();

private:
    MemLabelId m_Label;
    std::map<int32_t, Entry*> m_Entries;
};
} // namespace Lumaq

// Shader compile errors, ordered and without duplicates; nothing reads them back.
class ShaderErrors
{
public:
    struct ShaderError
    {
        core::string message;
        core::string messageDetails;
        core::string file;
        int32_t platform = -1;
        int32_t line = 0;
        bool warning = false;
        bool programError = false;
        bool operator<(const ShaderError& o) const;
    };
    void AddShaderCompileError(const core::string& message, int line, bool warning);
    size_t size() const { return m_Errors.size(); }

private:
    std::set<ShaderError> m_Errors;
};
