/*
 * Gives surface tests a recording device whose surface records have the Metal size, and a fixture
 * that makes and frees such surfaces. NewColor and NewDepth only fill a record; its textures come
 * from the Metal create functions and go again in Free. SetUp saves the global capabilities and
 * makes sure the texture id map exists, and TearDown undoes both before the base fixture is torn
 * down.
 */
#pragma once
// What the Metal surface tests share: a device that allocates Metal surface
// records and remembers texture copies, the capability record restored after
// each test, surfaces made and freed, and numpy run from a test folder.

#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/RenderSurfaceMetal.h"
#include "Tests/Runtime/GfxDevice/metal/MetalTestDevice.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

#include <cstdio>
#include <string>

class MetalSurfaceGfxDevice : public GfxDeviceRecording
{
public:
    MetalSurfaceGfxDevice() : GfxDeviceRecording(kGfxRendererMetal) {}
    // NewColor and NewDepth cast the records to the Metal types, so the records must have the size
    // of those types.
    size_t RenderSurfaceStructMemorySize(bool color) override { return metal::RenderSurfaceStructMemorySize(color); }
    RenderSurfaceBase* AllocRenderSurface(bool color) override
    {
        ++allocated;
        return GfxDeviceRecording::AllocRenderSurface(color);
    }
    void CopyTexture(TextureID source, TextureID destination) override
    {
        // Only notes the ids, source first; nothing is copied.
        copies.push_back({source.m_ID, destination.m_ID});
    }
    int allocated = 0;
    std::vector<std::pair<uint32_t, uint32_t>> copies;
};

class MetalSurfaceTest : public MetalDeviceTest
{
protected:
    void SetUp() override
    {
        MetalDeviceTest::SetUp();
        savedCaps = GetGraphicsCaps();
        // A map that already exists belongs to someone else: only one made here is cleaned up in
        // TearDown.
        if (!TextureIdMap::IsInitialized())
        {
            TextureIdMap::Initialize();
            ownsMap = true;
        }
    }
    void TearDown() override
    {
        GetGraphicsCaps() = savedCaps;
        if (ownsMap)
            TextureIdMap::Cleanup();
        MetalDeviceTest::TearDown();
    }

    ColorRenderSurfaceMetal* NewColor(int width, int height, int samples, uint32_t flags)
    {
        return static_cast<ColorRenderSurfaceMetal*>(Fill(gfx.AllocRenderSurface(true), width, height, samples, flags));
    }
    DepthRenderSurfaceMetal* NewDepth(int width, int height, int samples, uint32_t flags)
    {
        return static_cast<DepthRenderSurfaceMetal*>(Fill(gfx.AllocRenderSurface(false), width, height, samples, flags));
    }
    void Free(RenderSurfaceMetal* surface)
    {
        // Destroys what the record refers to while the record still exists, then returns the
        // record to the device.
        metal::DestroyRenderSurface(surface);
        gfx.DeallocRenderSurface(surface);
    }

    // Runs the script under a fresh test folder; what it printed.
    std::string Numpy(const std::string& script)
    {
        const std::string folder = MakeTestFolder("metal-surfaces");
        EXPECT_FALSE(folder.empty());
        const std::string path = folder + "/reference.py";
        // If the file cannot be written, Python fails on the missing script and the status check
        // below reports it.
        if (FILE* file = fopen(path.c_str(), "w"))
        {
            fputs(script.c_str(), file);
            fclose(file);
        }
        int status = -1;
        // Standard error is merged in, so a failed run puts its traceback in the message.
        const std::string out = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " " + path + " 2>&1", &status);
        EXPECT_EQ(0, status) << out;
        return out;
    }

    MetalSurfaceGfxDevice gfx;
    GraphicsCaps savedCaps;
    bool ownsMap = false;

private:
    static RenderSurfaceBase* Fill(RenderSurfaceBase* surface, int width, int height, int samples, uint32_t flags)
    {
        surface->width = width;
        surface->height = height;
        surface->depth = 1;
        surface->samples = samples;
        surface->flags = flags;
        surface->dim = kTexDim2D;
        return surface;
    }
};
