// The whole player refreshing a realtime reflection probe over a solid
// background: after a few frames the probe camera exists, hidden and of the
// reflection type, and every face of the probe's cubemap reads back the
// background colour as 8 bits a channel, on its blurred mip levels too.
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Tests/Support/PlayerSceneBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace playerscene;

namespace
{
// Times 255, the channels 0.2, 0.6 and 0.8 give exactly 51, 153 and 204. The alpha of 0.5 would
// come out near 128, so the expected 255 tells an opaque clear from one that keeps this alpha.
const ColorRGBAf kBackground(0.2f, 0.6f, 0.8f, 0.5f);
// The background as the probe camera clears with it: 8 bits, opaque.
const int kExpected[4] = {51, 153, 204, 255};

int MakeScene(Scene& scene)
{
    scene.AddCamera();
    GameObject* go = scene.AddPlain("Probe");
    go->QueryComponent<Transform>()->SetPosition(Vector3f(0, 1, 0));
    auto* probe = New<ReflectionProbe>();
    go->AddComponentInternal(probe);
    // Refreshing every frame without time slicing means the faces are not spread over several
    // frames, so a fixed frame can check all six together.
    probe->mode = ReflectionProbe::kModeRealtime;
    probe->refreshMode = ReflectionProbe::kRefreshEveryFrame;
    probe->timeSlicingMode = ReflectionProbe::kNoTimeSlicing;
    // The size settles how many blurred levels there are: 32 halves to 16, 8, 4, 2 and 1, the five
    // levels that the test's pattern names. Change them together.
    probe->resolution = 32;
    probe->hdr = false;
    probe->clearFlags = kCameraClearSolidColor;
    probe->backgroundColor = kBackground;
    // The probe is created directly rather than by a Scene helper, so it is put on the scene's
    // object list by hand.
    scene.objects.push_back(probe);
    return 0;
}

class ProbeController : public CountingController
{
    void BeforeFrame(uint64_t frame) override
    {
        // The built data's quality level may leave realtime probes off.
        if (frame == 1)
            if (QualitySettings* quality = GetQualitySettingsPtr())
                quality->GetCurrent().realtimeReflectionProbes = true;
    }
    void AfterFrame(uint64_t frame) override
    {
        // The readback happens once, after the fifth frame. Nothing here changes the exit status:
        // a failed check shows only as missing or different text on stderr, which the test's
        // pattern then rejects.
        if (frame != 5)
            return;
        dynamic_array<Object*> cameras(kMemTempAlloc);
        Object::FindObjectsOfType(TypeOf<Camera>(), cameras);
        for (Object* object : cameras)
        {
            Camera* camera = static_cast<Camera*>(object);
            if (std::string(camera->GetGameObject().GetName()) == "Reflection Probes Camera")
                std::fprintf(stderr, "probe camera hide flags %d, camera type %d\n",
                             int(camera->GetGameObject().GetHideFlags()), camera->GetCameraType());
        }
        dynamic_array<Object*> probes(kMemTempAlloc);
        Object::FindObjectsOfType(TypeOf<ReflectionProbe>(), probes);
        RenderTexture* cube = nullptr;
        // Anything but exactly one probe leaves the cube null, as does a probe that has no texture
        // yet.
        if (probes.size() == 1)
            cube = static_cast<ReflectionProbe*>(probes[0])->realtimeTexture;
        if (cube == nullptr)
        {
            std::fprintf(stderr, "no probe texture\n");
            return;
        }
        const int size = cube->GetDataWidth();
        // Four bytes a pixel at full face size; the smaller levels below reuse the same buffer.
        std::vector<uint8_t> pixels(size_t(size) * size * 4);
        int matching = 0;
        for (int face = 0; face < 6; ++face)
        {
            // The capture reads whatever target is active, so the mip level and face must be
            // selected before each call.
            RenderTexture::SetActive(cube, 0, face);
            GetGfxDevice().CaptureScreenshot(0, 0, size, size, pixels.data());
            int worst = 0;
            // The index modulo 4 picks the channel: byte 5 is the green of the second pixel and is
            // compared with 153, so a value of 152 gives a difference of 1, which still counts as
            // a match.
            for (size_t i = 0; i < pixels.size(); ++i)
                worst = std::max(worst, std::abs(int(pixels[i]) - kExpected[i % 4]));
            std::fprintf(stderr, "face %d: first texel %d %d %d %d, largest difference %d\n", face, pixels[0],
                         pixels[1], pixels[2], pixels[3], worst);
            matching += worst <= 1 ? 1 : 0;
        }
        RenderTexture::SetActive(nullptr);
        std::fprintf(stderr, "%d of 6 faces show the background\n", matching);
        // The blurred levels, resampled from the chain, show it too.
        int levels = 0;
        // For a size of 32 the loop covers levels 1 to 5; at level 6 the shift gives 0 and ends
        // it.
        for (int level = 1; (size >> level) >= 1; ++level)
        {
            const int side = size >> level;
            // The worst difference is kept across all six faces, so a single bad face fails the
            // whole level.
            int worst = 0;
            for (int face = 0; face < 6; ++face)
            {
                RenderTexture::SetActive(cube, level, face);
                GetGfxDevice().CaptureScreenshot(0, 0, side, side, pixels.data());
                // The bound comes from this level's side, not from the buffer's size, because the
                // bytes beyond it still hold an earlier, larger capture.
                for (size_t i = 0; i < size_t(side) * side * 4; ++i)
                    worst = std::max(worst, std::abs(int(pixels[i]) - kExpected[i % 4]));
            }
            std::fprintf(stderr, "level %d: largest difference %d\n", level, worst);
            levels += worst <= 1 ? 1 : 0;
        }
        RenderTexture::SetActive(nullptr);
        std::fprintf(stderr, "%d of 5 blurred levels show the background\n", levels);
    }
};

// The limit of 6 lets the run get past frame 5, where the readback is done.
[[noreturn]] void RunAndReadProbe(const std::string& bundle)
{
    shellprocesstest::PrepareProcess(bundle);
    std::exit(shellprocesstest::RunApplication(*new ProbeController(), 6));
}
} // namespace

TEST(PlayerReflectionProbeSceneDeathTest, RealtimeProbeFacesShowTheBackground)
{
    const std::string bundle = CopyOfBuiltBundle("reflection-probe");
    ASSERT_FALSE(bundle.empty());
    // The order matters: the first child process writes the scene into the bundle copy, and the
    // second starts a fresh player that loads it from there.
    EXPECT_EXIT(BootAndWriteScene(bundle, MakeScene), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(RunAndReadProbe(bundle), ::testing::ExitedWithCode(0),
                "probe camera hide flags 61, camera type 16.*6 of 6 faces show the background.*5 of 5 blurred levels "
                "show the background");
}
