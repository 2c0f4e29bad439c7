// The whole player on the built data folder, for what its display does: the
// render delegate's surface calls, the engine's back buffer, the product's
// console lines and its screenshots, read by an independent reader.

#include "Classes/UI/DisplayManager.h"
#include "Classes/UI/RenderSurfaces.h"
#include "Classes/VorlaAppController.h"
#include "PlatformDependent/iPhonePlayer/PluginListeners.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/Graphics/ScreenManagerIPhone.h"
#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/TempFolder.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace playerscene;

namespace
{
class CountingRenderDelegate : public RenderPluginDelegate
{
public:
    uint32_t ImplementedMethods() const override
    {
        return kOnBeforeMainDisplaySurfaceRecreate | kOnAfterMainDisplaySurfaceRecreate;
    }
    void onBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams*) override { ++before; }
    void onAfterMainDisplaySurfaceRecreate() override { ++after; }
    int before = 0, after = 0;
};

const char* FramebufferName(const VorlaDisplaySurfaceGLES& s, uint32_t name)
{
    if (name == 0)
        return "none";
    return name == s.msaaFramebuffer ? "msaa" : name == s.targetFramebuffer ? "target" : name == s.systemFramebuffer ? "system" : "other";
}

class DisplayReportingController : public VorlaAppController
{
public:
    void shouldAttachRenderDelegate() override { renderDelegate = &render; }
    void repaintDisplayLink() override
    {
        if (ticks == 0)
            beforeFrames = render.before;
        VorlaAppController::repaintDisplayLink();
        if (++ticks != 10)
            return;
        // What the engine renders into after the last frame.
        const VorlaDisplaySurfaceGLES& main = *DisplayManager::Instance().mainDisplay()->surfaceGLES();
        GfxFramebufferGLES* framebuffer = VorlaCurrentFramebufferGLES();
        std::fprintf(stderr, "before=%d (at start-up %d) after=%d view=%dx%d backbuffer=%dx%d default framebuffer=%s\n",
                     render.before, beforeFrames, render.after, g_ViewInfo.width, g_ViewInfo.height,
                     framebuffer != nullptr ? framebuffer->GetBackBufferColorSurface()->width : 0,
                     framebuffer != nullptr ? framebuffer->GetBackBufferColorSurface()->height : 0,
                     framebuffer != nullptr ? FramebufferName(main, framebuffer->GetDefaultFBO().name) : "none");
    }
    CountingRenderDelegate render;
    int ticks = 0;
    int beforeFrames = 0;
};

// The surface is built when graphics start and rebuilt once when the game UI
// is shown, never in the frames after; the engine's back buffer is the
// display's framebuffer (the built project multisamples: the MSAA one).
TEST(PlayerDisplayDeathTest, TenFramesKeepTheSurfaceAndRenderIntoTheDisplaysFramebuffer)
{
    EXPECT_EXIT(std::exit(RunBuiltPlayerHere(*new DisplayReportingController(), 10)), ::testing::ExitedWithCode(0),
                "before=2 \\(at start-up 2\\) after=2 view=1125x2436 backbuffer=1125x2436 default framebuffer=msaa\n");
}

struct CommandRun
{
    std::string output;
    int status = -1;
};

CommandRun Shell(const std::string& command)
{
    CommandRun run;
    run.output = RunCommand(("bash -c 'set -o pipefail; " + command + "' 2>/dev/null"), &run.status);
    return run;
}

CommandRun Player(const std::string& options)
{
    return Shell("env -u DISPLAY -u WAYLAND_DISPLAY HOME=\"" + MakeTestFolder("home") + "\" \"" +
                 shellprocesstest::BuiltBundle() + "/vorla-player\" " + options);
}

int CountLines(const std::string& text, const std::string& start)
{
    int count = 0;
    size_t at = 0;
    while (at < text.size())
    {
        const size_t end = text.find('\n', at);
        count += text.compare(at, start.size(), start) == 0;
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return count;
}

std::vector<std::string> Files(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string Bytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(PlayerDisplay, HeadlessRunPrintsTheDeviceAndCapabilityLinesOnce)
{
    const CommandRun run = Player("--headless --frames 10");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(CountLines(run.output, "OPENGL LOG: Creating OpenGL ES "), 1) << run.output;
    EXPECT_NE(run.output.find(" graphics device ; Context level  <OpenGL ES 3.0> ; Context handle "), std::string::npos);
    EXPECT_EQ(CountLines(run.output, "Renderer: llvmpipe"), 1);
    EXPECT_EQ(CountLines(run.output, "Version:  OpenGL ES 3.2"), 1);
}
// Frames 5 and 10 of two runs on the data without the scene's camera: the
// screen's size, opaque black (the back buffer's clear at its first bind of
// a frame that draws nothing), byte for byte the same, read by an
// independent reader.
TEST(PlayerDisplay, ScreenshotsEveryFifthFrameAreOpaqueBlackAndRepeatable)
{
    const std::string reader = VORLA_SOURCE_DIR "/Tests/Classes/UI/read_png.py";
    std::vector<std::string> folders;
    for (const char* name : { "shots-a", "shots-b" })
    {
        const std::string folder = MakeTestFolder(name);
        folders.push_back(folder);
        const std::string withoutCamera = VORLA_BUILT_PLAYER_DATA_WITHOUT_CAMERA;
        const CommandRun run = Player("--bundle \"" + withoutCamera.substr(0, withoutCamera.rfind('/')) +
                                      "\" --headless --frames 10 --screenshot \"" + folder + "\" --screenshot-every 5");
        ASSERT_EQ(run.status, 0) << run.output;
        ASSERT_EQ(Files(folder), (std::vector<std::string>{ "frame-00005.png", "frame-00010.png" }));
        // The second run is compared byte for byte below.
        for (const char* file : { "/frame-00005.png", "/frame-00010.png" })
        {
            if (folders.size() > 1)
                break;
            const CommandRun decoded = Shell("python3 \"" + reader + "\" \"" + folder + file + "\" | sort | uniq -c");
            ASSERT_EQ(decoded.status, 0) << decoded.output.substr(0, 200);
            // Two distinct lines: 2436 equal rows, then the header.
            const size_t header = decoded.output.find("\n      1 1125 2436 8 6\n");
            ASSERT_NE(header, std::string::npos) << file << ": " << decoded.output.substr(0, 120);
            ASSERT_EQ(decoded.output.compare(0, 8, "   2436 "), 0) << file << ": " << decoded.output.substr(0, 120);
            const std::string row = decoded.output.substr(8, header - 8);
            ASSERT_EQ(row.size(), 1125u * 8u) << file;
            std::string black;
            for (int x = 0; x < 1125; ++x)
                black += "000000ff";
            EXPECT_TRUE(row == black) << file << ": " << row.substr(0, 64);
            if (system("command -v pngfix >/dev/null 2>&1") == 0)
            {
                EXPECT_EQ(Shell("pngfix -q \"" + folder + file + "\"").status, 0) << file;
            }
        }
    }
    for (const char* file : { "/frame-00005.png", "/frame-00010.png" })
        EXPECT_TRUE(Bytes(folders[0] + file) == Bytes(folders[1] + file)) << file;
}
} // namespace
