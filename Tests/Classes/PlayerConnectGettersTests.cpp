// The running player on the built data folder answers the cloud services'
// getters from its own device, screen, graphics record and build settings,
// and its advertising-identifier handler, made by the ordered start-up,
// answers that the fixed device has no identifier.
#include "Runtime/VorlaConnect/AdsIdHandler.h"
#include "Runtime/VorlaConnect/PlatformWrapper.h"
#include "Tests/Support/ChildChecks.h"
#include "Tests/Support/PlayerFrames.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
namespace pw = VorlaEngine::PlatformWrapper;

// The controller is also the listener it hands to the advertising-identifier handler, so the
// answer comes back into the same object and its check counts with the others. It reads all the
// getters once, at frame 10, when the player is up and its graphics record is filled in.
class GetterController : public playerscene::CountingController, public VorlaEngine::Connect::IAdsIdListener
{
public:
    ChildChecks check;
    bool reached = false;
    // Counting the answers, rather than keeping a flag, also catches a request that is answered
    // twice.
    int answers = 0;

    void OnAdsIdRequestDone(const core::string& id, bool tracking, const core::string& error) override
    {
        ++answers;
        // Having no identifier is a normal answer here: the error text must be empty too.
        check(id.empty() && !tracking && error.empty(), "no identifier, no tracking, no error: [" + std::string(id.c_str()) + "]");
    }

protected:
    void AfterFrame(uint64_t frame) override
    {
        if (frame != 10)
            return;
        reached = true;
        check(pw::GetDeviceModel() == "iPhone10,3", "model " + std::string(pw::GetDeviceModel().c_str()));
        check(pw::GetOperatingSystem() == "iOS 12.4", "system " + std::string(pw::GetOperatingSystem().c_str()));
        check(pw::GetScreenResolution() == "1125 x 2436", "resolution " + std::string(pw::GetScreenResolution().c_str()));
        check(pw::GetScreenDPI() == 458, "dpi " + std::to_string(pw::GetScreenDPI()));
        // Either renderer is accepted, depending on what the run gets. The checks that hold for 11
        // alone are in the branch below.
        const uint32_t api = pw::GetRendererAPI();
        check(api == 8 || api == 11, "renderer " + std::to_string(api));
        check(pw::GetMaxTextureSize() == 16384, "max texture size " + std::to_string(pw::GetMaxTextureSize()));
        check(!pw::GetGraphicsRendererString().empty(), "a renderer name");
        // 0x4801 is 0x4000 + 0x800 + 0x1, which is bits 14, 11 and 0. Comparing with the mask
        // demands all three, where a test for non-zero would be content with one.
        check((pw::GetGraphicsCapsSupportFlags() & 0x4801u) == 0x4801u, "caps flags bits 0, 11, 14");
        check((pw::GetInfoFlags() & 1u) == 1u, "build settings exist");
        if (api == 11)
        {
            // OpenGL ES 3 on llvmpipe: sRGB and 3D textures, depth textures;
            // drawing direct, with OpenGL's texture coordinates, no native passes.
            const uint32_t caps = pw::GetGraphicsCapsSupportFlags();
            // Both bits must be set, hence the comparison with the whole mask, 0x200 + 0x2000 =
            // 0x2200. The next check wants three bits clear, so there a comparison with 0 is
            // enough.
            check((caps & ((1u << 9) | (1u << 13))) == ((1u << 9) | (1u << 13)), "caps flags bits 9 and 13");
            check((caps & ((1u << 15) | (1u << 20) | (1u << 21))) == 0, "caps flags bits 15, 20 and 21 clear");
            check((pw::GetInfoFlags() & (1u << 24)) != 0, "depth textures");
            check(pw::GetRenderTextureFormatSupportFlags() != 1u, "some render-target formats");
        }
        check(pw::GetApplicationBuildGUID().size() == 32, "a build GUID of 32 digits");
        check(pw::GetApplicationInstallMode() == "store", "install mode " + std::string(pw::GetApplicationInstallMode().c_str()));
        check(!pw::IsRootedOrJailbroken(), "not rooted");
        VorlaEngine::Connect::AdsIdHandler* handler = VorlaEngine::Connect::GetAdsIdHandler();
        if (check(handler != nullptr, "the advertising-identifier handler exists"))
            handler->RequestAdsIdAsync(*this);
        // The count is read straight after the request, so the handler has to call
        // OnAdsIdRequestDone from inside RequestAdsIdAsync. An answer in a later frame would leave
        // it at 0 here. It is 0 as well when there is no handler.
        check(answers == 1, "one answer before the request returns");
    }
};
} // namespace

TEST(PlayerConnectGettersDeathTest, TheRunningPlayerAnswersTheGettersFromItsDeviceAndGraphics)
{
    auto run = [] {
        GetterController* controller = new GetterController();
        // The run goes on for ten frames after the look at frame 10. A run that ended before it
        // would be caught by the reached check that follows.
        const int status = playerscene::RunBuiltPlayerHere(*controller, 20);
        controller->check(controller->reached, "frame 10 was reached");
        return status == 0 && controller->check.failures == 0 ? 0 : 3;
    };
    EXPECT_EXIT(std::exit(run()), ::testing::ExitedWithCode(0), "");
}
