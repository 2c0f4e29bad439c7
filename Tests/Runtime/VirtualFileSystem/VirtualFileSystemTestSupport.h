#pragma once
// A started file system and a fresh folder under HOME for each test.

#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/FileSystemEntry.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

class VirtualFileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string templ = std::string(std::getenv("HOME")) + "/vfs-XXXXXX";
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        m_Dir = templ;
        FileSystem::Start();
    }
    void TearDown() override
    {
        FileSystem::Shutdown();
        std::system(("rm -rf '" + m_Dir + "'").c_str());
    }

    std::string PathOf(const std::string& name) const { return m_Dir + "/" + name; }

    static void WriteText(const std::string& path, const std::string& text)
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    static std::string ReadText(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // Makes nested folders under base whose innermost path is exactly length
    // characters (no name longer than 200) and returns that path.
    static std::string MakeNestedFolder(const std::string& base, size_t length)
    {
        std::string path = base;
        while (path.size() < length)
        {
            size_t left = length - path.size() - 1;
            // Never leave a remainder too short for a "/x" step.
            size_t name = left > 200 ? std::min<size_t>(200, left - 2) : left;
            path += "/" + std::string(name, 'n');
            if (mkdir(path.c_str(), 0755) != 0)
                return "";
        }
        return path;
    }
    // Reads a whole file through the virtual file system.
    static std::string ReadAll(const char* path)
    {
        FileAccessor file;
        if (!file.Open(path, kFilePermissionRead))
            return "<open failed>";
        std::string text;
        char buffer[4096];
        uint64_t read = 0;
        while (file.Read(sizeof(buffer), buffer, &read) && read > 0)
            text.append(buffer, read);
        return text;
    }

    std::string m_Dir;
};
