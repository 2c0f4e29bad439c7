// The GI test folder the build writes for the player's realtime-GI tests:
// it loads through the data store, and its RGBX texture reads the same in the
// tests' Python reader.
#include "Runtime/GI/Enlighten/RadiosityDataManager.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RunCommand.h"

#include "Runtime/VirtualFileSystem/FileSystem.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

TEST(GITestData, CornerFolderLoadsAndItsRgbxMatchesThePythonReader)
{
    FileSystem::Start();
    const std::string folder = VORLA_GI_TEST_DATA "/corner";
    std::ifstream manifest(folder + "/gi_manifest.txt");
    std::string kind, name, input, radiosity;
    ASSERT_TRUE(bool(manifest >> kind >> name >> input >> radiosity));
    ASSERT_EQ("system", kind);
    Hash128 hash;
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
        int byte = -1;
        in >> byte;
        ASSERT_EQ(byte, int(data->rgbxTexture->GetPixels()[i])) << i;
    }
    // The floor half carries its albedo, 0.8 0.6 0.4, as bytes.
    EXPECT_EQ(204, data->rgbxTexture->GetPixels()[0]);
    EXPECT_EQ(153, data->rgbxTexture->GetPixels()[1]);
}
