// The shader tests run inside the ordered start-up, as the player does: the
// registries, the built-in name tables and the device seams exist.
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <gtest/gtest.h>

namespace
{
class ShaderTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { RegisterRuntimeInitializeAndCleanup::ExecuteInitializations(); }
    void TearDown() override { RegisterRuntimeInitializeAndCleanup::ExecuteCleanup(); }
};

::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new ShaderTestEnvironment);
} // namespace
