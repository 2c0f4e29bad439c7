// The GI tests read their data files through the engine's file system.

#include "Runtime/VirtualFileSystem/FileSystem.h"

#include <gtest/gtest.h>

namespace
{
class FileSystemEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { FileSystem::Start(); }
    void TearDown() override { FileSystem::Shutdown(); }
};

const ::testing::Environment* const s_FileSystem = ::testing::AddGlobalTestEnvironment(new FileSystemEnvironment);
} // namespace
