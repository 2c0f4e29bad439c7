// The product walked by scripted touches through home, a meter's readings,
// point averaging and the saved files, once on the direct OpenGL ES device
// and once through the client device and its render thread: every capture of
// the two runs is the same file, byte for byte.
#include "Tests/Support/PlayerSceneBuilder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace playerscene;

namespace
{
struct Walk
{
    int status = -1;
    std::string output;
    std::string frames;
};

// A tap at (x, y) points from the screen's top left.
std::string Tap(int frame, int x, int y)
{
    const std::string at = " " + std::to_string(x) + " " + std::to_string(y) + "\n";
    return std::to_string(frame) + " 0 began" + at + std::to_string(frame + 1) + " 0 ended" + at;
}

Walk RunWalk(const std::string& name, const std::string& environment, const std::string& switches)
{
    const std::string touches = Tap(360, 187, 176) +                                       // card 0: its readings
                                Tap(400, 187, 306) +                                       // point averaging
                                Tap(420, 87, 639) + Tap(430, 87, 639) + Tap(440, 287, 639) +   // Record x 2, Save
                                Tap(460, 187, 739) + Tap(480, 187, 739) +                  // back to the readings, home
                                Tap(500, 37, 36) +                                         // the saved files
                                Tap(540, 247, 131) +                                       // the saved report
                                Tap(580, 187, 739);                                        // back to the list
    Walk walk;
    walk.frames = MakeTestFolder((name + "-frames").c_str());
    const std::string touchesFile = touchesfiletest::WriteTouchesFile(name + "-touches", touches);
    const std::string bundle = shellprocesstest::ProductBundle();
    walk.output = RunCommand(environment + " HOME='" + MakeTestFolder((name + "-home").c_str()) + "' '" + bundle +
                                 "/vorla-player' " + switches + " --bundle '" + bundle + "' --headless --meters '" VORLA_SOURCE_DIR
                                 "/Data/Meters/two-meters.txt' --persistent '" + MakeTestFolder((name + "-persistent").c_str()) +
                                 "' --touches '" + touchesFile + "' --frames 600 --screenshot '" + walk.frames +
                                 "' --screenshot-every 20 2>&1",
                             &walk.status);
    unlink(touchesFile.c_str());
    return walk;
}
} // namespace

TEST(ThreadedDeviceProductFrames, TheClientAndItsRenderThreadDrawTheDirectDevicesFrames)
{
    const Walk direct = RunWalk("walk-direct", "", "-force-gfx-direct");
    const Walk threaded = RunWalk("walk-threaded", "VORLA_GLES_CLIENT=1", "-force-gfx-mt");
    ASSERT_EQ(direct.status, 0) << direct.output;
    ASSERT_EQ(threaded.status, 0) << threaded.output;
    EXPECT_EQ(direct.output.find("GfxDevice: creating device client"), std::string::npos) << direct.output;
    EXPECT_NE(threaded.output.find("GfxDevice: creating device client; threaded=1\n"), std::string::npos) << threaded.output;
    EXPECT_EQ(threaded.output.find("Exception"), std::string::npos) << threaded.output;
    const std::vector<std::string> names = FilesEndingWith(direct.frames, ".png");
    ASSERT_EQ(names.size(), 30u);
    ASSERT_EQ(names, FilesEndingWith(threaded.frames, ".png"));
    for (const std::string& name : names)
    {
        const std::string expected = FileBytes(direct.frames + "/" + name);
        ASSERT_FALSE(expected.empty()) << name;
        EXPECT_TRUE(expected == FileBytes(threaded.frames + "/" + name)) << name << " differs";
    }
}
