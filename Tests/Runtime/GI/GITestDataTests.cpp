// The GI test folder the build writes for the player's realtime-GI tests:
// it loads through the data store, and its RGBX texture reads the same in the
// tests' Python reader.
#include "Runtime/GI/Enlighten/RadiosityDataManager.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RunCommand.h"
#include "Tools/GIPrecompute/GIPrecompute.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

TEST(GITestData, CornerFolderLoadsAndItsRgbxMatchesThePythonReader)
{
    // The macros here must expand to string literals, since they are joined to their neighbours by
    // the compiler.
    const std::string folder = VORLA_GI_TEST_DATA "/corner";
    std::ifstream manifest(folder + "/gi_manifest.txt");
    std::string kind, name, input, radiosity;
    // The manifest's first record is read as four words parted by white space; the fourth is the
    // radiosity hash in hex, which later also names the texture for the Python reader.
    ASSERT_TRUE(bool(manifest >> kind >> name >> input >> radiosity));
    ASSERT_EQ("system", kind);
    Hash128 hash;
    // Two hex digits make one byte, in text order: digits 0 and 1 give bytes[0], digits 30 and 31
    // give bytes[15]. A text shorter than that makes substr or stoi throw and ends the test.
    for (int i = 0; i < 16; ++i)
        hash.hashData.bytes[i] = uint8_t(std::stoi(radiosity.substr(size_t(2 * i), 2), nullptr, 16));

    LogCapture log;
    RadiosityDataManager store;
    SortedHashArray<Hash128> systems;
    systems.push_back(hash);
    EXPECT_GT(store.LoadSystemsData(folder.c_str(), systems, 1000), 0);
    EXPECT_EQ("", log.Text());
    const SystemCoreData* data = store.GetSystemData(hash);
    ASSERT_NE(nullptr, data);
    ASSERT_NE(nullptr, data->rgbxTexture);

    int status = -1;
    // The script prints the width, which is shape[1], before the height, which is shape[0], and
    // then the texels flattened to single bytes, so the reads below must keep that order.
    const std::string printed = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " -c \"import sys; sys.path.insert(0, '" +
                                               VORLA_SOURCE_DIR "/Tests/Data/GI'); import gi_files; t = gi_files.read_rgbx('" +
                                               folder + "', '" + radiosity +
                                               "'); print(t.shape[1], t.shape[0], ' '.join(str(b) for b in t.reshape(-1)))\"",
                                           &status);
    ASSERT_EQ(0, status) << printed;
    std::istringstream in(printed);
    int width = 0, height = 0;
    in >> width >> height;
    EXPECT_EQ(data->rgbxTexture->GetWidth(), width);
    EXPECT_EQ(data->rgbxTexture->GetHeight(), height);
    for (int i = 0; i < width * height * 4; ++i)
    {
        // If the output ends early the read leaves -1, which no byte equals, so missing texels
        // fail too.
        int byte = -1;
        in >> byte;
        ASSERT_EQ(byte, int(data->rgbxTexture->GetPixels()[i])) << i;
    }
    // The floor half carries its albedo, 0.8 0.6 0.4, as bytes.
    EXPECT_EQ(204, data->rgbxTexture->GetPixels()[0]);
    // 0.6 × 255 = 153, as 0.8 × 255 = 204 for red.
    EXPECT_EQ(153, data->rgbxTexture->GetPixels()[1]);
}

TEST(GIPrecompute, UnreadableScenesAreRefusedWithTheLine)
{
    const struct
    {
        const char* text;
        const char* message;
    } cases[] = {
        {"system a 0 4 1 1 1\n", "line 1: cannot read \"system a 0 4 1 1 1\""},
        {"# corner\nquad 0 0 0 1 0 0 0 1 0 0 0 1 1\n", "line 2: cannot read"},
        {"system a 4 4 1 1 1\nquad 0 0 0 1 0 0\n", "line 2: cannot read"},
        {"probeset p a\nprobe 1 2\n", "line 2: cannot read"},
    };
    for (const auto& c : cases)
    {
        GIPrecompute::SceneDesc scene;
        std::string error;
        EXPECT_FALSE(GIPrecompute::ParseScene(c.text, scene, error)) << c.text;
        EXPECT_NE(std::string::npos, error.find(c.message)) << error;
    }
    GIPrecompute::SceneDesc scene;
    std::string error;
    // Parsing accepts a probe set whose system is unknown; the name is looked up only when the
    // scene is written.
    ASSERT_TRUE(GIPrecompute::ParseScene("probeset p nowhere\nprobe 0 0 0\n", scene, error));
    GIPrecompute::WrittenScene written;
    EXPECT_FALSE(GIPrecompute::WriteScene(scene, std::string(std::getenv("HOME")) + "/gi-unknown", written, error));
    EXPECT_EQ("probe set p names no system nowhere", error);
}
