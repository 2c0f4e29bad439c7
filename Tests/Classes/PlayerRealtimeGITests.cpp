// Realtime GI in the whole player: the app's first scene sync prepares the GI
// kit once, which starts its worker threads by the tier's CPU-usage rule.
#include "Runtime/GI/Enlighten/HLRTThreadGroup.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace
{
size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}
} // namespace

TEST(PlayerRealtimeGI, AppStartsTheKitsWorkerThreadsOnceByTheCPUUsageRule)
{
    const std::string folder = MakeTestFolder("gi-threads");
    ASSERT_FALSE(folder.empty());
    const std::string product = VORLA_PRODUCT_PLAYER_DATA;
    int status = -1;
    const std::string output = RunCommand("HOME='" + folder + "' '" + product.substr(0, product.rfind('/')) +
                                              "/vorla-player' --headless --frames 120 --persistent '" + folder +
                                              "' 2>&1",
                                          &status);
    ASSERT_EQ(status, 0) << output.substr(0, 2000);
    // The app's data keeps the tiers' default usage.
    const int threads =
        ThreadCountForCPUUsage(TierGraphicsSettings().realtimeGICPUUsage, int(sysconf(_SC_NPROCESSORS_ONLN)));
    const std::string line = "Setting up " + std::to_string(threads) + " worker threads for Enlighten.\n";
    EXPECT_EQ(1u, Occurrences(output, line)) << output.substr(0, 4000);
    EXPECT_EQ(1u, Occurrences(output, "worker threads for Enlighten."));
}
