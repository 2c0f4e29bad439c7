#pragma once
// A real Metal device on the stand-in for tests that draw and copy: the
// stand-in's queue as the shell's, the capabilities of the device, render
// surfaces and textures released with the test, read-backs after the GPU has
// finished, and numpy run on files the test wrote.

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetalShell.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/RenderSurfaceMetal.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Platform/Metal/MTLCommandQueue.h"
#include "Platform/Metal/MTLTexture.h"
#include "Tests/Runtime/GfxDevice/metal/MetalTestDevice.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// One colour surface, its load action; nothing else set.
inline GfxRenderTargetSetup ColorTarget(RenderSurfaceBase* color, uint8_t load)
{
    GfxRenderTargetSetup setup;
    setup.color[0] = color;
    setup.colorCount = 1;
    setup.colorLoadAction[0] = load;
    return setup;
}

// The device over the stand-in with the caps it reports, its queue as the
// shell's (a fixture adds its own shell hooks in AddShellHooks).
class GfxDeviceMetalFixture : public MetalDeviceTest
{
protected:
    void SetUp() override
    {
        MetalDeviceTest::SetUp();
        savedCaps = GetGraphicsCaps();
        savedShell = GetMetalShellHooks();
        if (!TextureIdMap::IsInitialized())
        {
            TextureIdMap::Initialize();
            ownsMap = true;
        }
        s_Queue = queue;
        MetalShellHooks shell = {};
        shell.getMetalCommandQueue = [] { return s_Queue; };
        AddShellHooks(shell);
        SetMetalShellHooks(shell);
        InitMetalGraphicsCaps(GetGraphicsCaps(), QueryMetalCaps(device, 170000));
        gfx = new GfxDeviceMetal(device);
    }
    void TearDown() override
    {
        for (RenderSurfaceHandle& handle : surfaces)
            gfx->DestroyRenderSurface(handle);
        delete gfx;
        SetMetalShellHooks(savedShell);
        GetGraphicsCaps() = savedCaps;
        if (ownsMap)
            TextureIdMap::Cleanup();
        MetalDeviceTest::TearDown();
    }
    virtual void AddShellHooks(MetalShellHooks&) {}

    // Surfaces released with the test.
    RenderSurfaceBase* Color(int width, int height, int samples = 1, RenderTextureFormat format = kRTFormatARGB32,
                             uint32_t flags = 0)
    {
        surfaces.push_back(gfx->CreateRenderColorSurface(gfx->CreateTextureID(), width, height, samples, 1, kTexDim2D,
                                                         format, flags));
        return surfaces.back().object;
    }
    RenderSurfaceBase* Depth(int width, int height, int samples = 1,
                             DepthBufferFormat format = kDepthFormatMin24bits_Stencil)
    {
        surfaces.push_back(
            gfx->CreateRenderDepthSurface(gfx->CreateTextureID(), width, height, samples, 1, kTexDim2D, format, 0));
        return surfaces.back().object;
    }
    static mtl::MTLTexture* TextureOf(RenderSurfaceBase* surface)
    {
        return static_cast<RenderSurfaceMetal*>(surface)->texture;
    }
    static GfxRenderTargetSetup Target(RenderSurfaceBase* color, RenderSurfaceBase* depth,
                                       uint8_t load = kGfxRTLoadActionLoad)
    {
        GfxRenderTargetSetup setup;
        setup.color[0] = color;
        setup.depth = depth;
        setup.colorCount = 1;
        setup.colorLoadAction[0] = load;
        setup.depthLoadAction = load;
        return setup;
    }

    // A program of the stage from GLSL, entry "vmain" or "fmain"; false when
    // it does not compile. The device destroys it (DestroyGpuProgram).
    bool MakeProgram(ShaderType stage, const char* source, GpuProgramMetal*& program)
    {
        program = VORLA_NEW(GpuProgramMetal, kMemGfxDevice)(device);
        return program->CreateFromSource(stage, source, strlen(source), stage == kShaderVertex ? "vmain" : "fmain");
    }
    bool MakePrograms(const char* vertexSource, const char* fragmentSource, GpuProgramMetal*& vertex,
                      GpuProgramMetal*& fragment)
    {
        return MakeProgram(kShaderVertex, vertexSource, vertex) && MakeProgram(kShaderFragment, fragmentSource, fragment);
    }
    // The pair made and bound without parameters.
    bool BindPrograms(const char* vertexSource, const char* fragmentSource, GpuProgramMetal*& vertex,
                      GpuProgramMetal*& fragment)
    {
        if (!MakePrograms(vertexSource, fragmentSource, vertex, fragment))
            return false;
        GpuProgram* programs[kShaderTypeCount] = {};
        programs[kShaderVertex] = vertex;
        programs[kShaderFragment] = fragment;
        gfx->SetShadersThreadable(programs, nullptr, nullptr);
        return true;
    }

    // Ends the pass, commits and waits for every command buffer so far.
    void WaitForGPU()
    {
        gfx->FinishRendering();
        mtl::MTLCommandBuffer* buffer = s_Queue->commandBuffer();
        buffer->commit();
        buffer->waitUntilCompleted();
    }
    static uint64_t LevelSize(uint64_t size, int level) { return std::max<uint64_t>(1, size >> level); }
    // A level and slice after the GPU has finished, rows of texels (or of
    // blocks) packed tightly.
    std::vector<uint8_t> Read(mtl::MTLTexture* texture, int level = 0, int slice = 0)
    {
        WaitForGPU();
        const uint64_t w = LevelSize(texture->width(), level), h = LevelSize(texture->height(), level);
        const uint64_t bw = mtl::PixelFormatBlockWidth(texture->pixelFormat());
        const uint64_t bh = mtl::PixelFormatBlockHeight(texture->pixelFormat());
        const uint64_t row = (w + bw - 1) / bw * mtl::PixelFormatBytesPerBlock(texture->pixelFormat());
        std::vector<uint8_t> bytes(row * ((h + bh - 1) / bh), 0xCD);
        texture->getBytes(bytes.data(), row, 0, mtl::MTLRegionMake2D(0, 0, w, h), uint64_t(level), uint64_t(slice));
        return bytes;
    }

    static mtl::MTLCommandQueue* s_Queue;
    GfxDeviceMetal* gfx = nullptr;
    GraphicsCaps savedCaps;
    MetalShellHooks savedShell;
    bool ownsMap = false;
    std::vector<RenderSurfaceHandle> surfaces;
};
inline mtl::MTLCommandQueue* GfxDeviceMetalFixture::s_Queue = nullptr;

// With textures of any format registered under texture ids, and numpy.
class MetalDeviceDrawTest : public GfxDeviceMetalFixture
{
protected:
    void TearDown() override
    {
        for (TextureID id : textures)
            TexturesMetal::RemoveCreatedTexture(id);
        GfxDeviceMetalFixture::TearDown();
    }
    // A texture (released with the test) registered under a new id.
    mtl::MTLTexture* NewTexture(mtl::MTLPixelFormat format, int width, int height, int mips = 1,
                                mtl::MTLTextureType type = mtl::MTLTextureType2D, int slices = 1,
                                mtl::MTLTextureUsage usage = mtl::MTLTextureUsage(mtl::MTLTextureUsageShaderRead |
                                                                                  mtl::MTLTextureUsageRenderTarget),
                                TextureID* id = nullptr)
    {
        mtl::MTLTextureDescriptor* desc = mtl::MTLTextureDescriptor::New();
        desc->setPixelFormat(format);
        desc->setTextureType(type);
        desc->setWidth(uint64_t(width));
        desc->setHeight(uint64_t(height));
        desc->setMipmapLevelCount(uint64_t(mips));
        desc->setArrayLength(uint64_t(slices));
        desc->setUsage(usage);
        mtl::MTLTexture* texture = device->newTextureWithDescriptor(desc);
        mtl::Release(desc);
        EXPECT_NE(nullptr, texture) << "pixel format " << int(format);
        const TextureID textureID = gfx->CreateTextureID();
        TexturesMetal::AddCreatedTexture(textureID, texture, false);
        textures.push_back(textureID);
        mtl::Release(texture);
        if (id != nullptr)
            *id = textureID;
        return texture;
    }
    // Rows of texels (or of blocks) packed tightly.
    static void Fill(mtl::MTLTexture* texture, int level, int slice, const std::vector<uint8_t>& bytes)
    {
        const uint64_t w = LevelSize(texture->width(), level), h = LevelSize(texture->height(), level);
        const uint64_t blocksWide = (w + mtl::PixelFormatBlockWidth(texture->pixelFormat()) - 1) /
                                    mtl::PixelFormatBlockWidth(texture->pixelFormat());
        texture->replaceRegion(mtl::MTLRegionMake2D(0, 0, w, h), uint64_t(level), uint64_t(slice), bytes.data(),
                               blocksWide * mtl::PixelFormatBytesPerBlock(texture->pixelFormat()), 0);
    }
    // Deterministic bytes that differ per seed.
    static std::vector<uint8_t> Pattern(size_t count, uint32_t seed)
    {
        std::vector<uint8_t> bytes(count);
        uint32_t state = seed * 2654435761u + 12345u;
        for (uint8_t& b : bytes)
        {
            state = state * 1103515245u + 12345u;
            b = uint8_t(state >> 16);
        }
        return bytes;
    }

    std::string Folder()
    {
        if (folder.empty())
            folder = MakeTestFolder("metal-draws");
        return folder;
    }
    void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        if (FILE* file = fopen((Folder() + "/" + name).c_str(), "wb"))
        {
            fwrite(bytes.data(), 1, bytes.size(), file);
            fclose(file);
        }
    }
    // Runs the script in the test folder (its files beside it); what it printed.
    std::string Numpy(const std::string& script)
    {
        const std::string path = Folder() + "/reference.py";
        if (FILE* file = fopen(path.c_str(), "w"))
        {
            fputs(script.c_str(), file);
            fclose(file);
        }
        int status = -1;
        const std::string out =
            RunCommand("cd " + Folder() + " && " + std::string(VORLA_NUMPY_PYTHON) + " reference.py 2>&1", &status);
        EXPECT_EQ(0, status) << out;
        return out;
    }

    std::vector<TextureID> textures;
    std::string folder;
};
