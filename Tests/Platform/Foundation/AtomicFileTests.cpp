#include "Platform/Foundation/AtomicFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace
{
using foundation::WriteFileAtomically;

std::string TempFolder()
{
    std::string templ = std::string(std::getenv("HOME")) + "/atomic-XXXXXX";
    EXPECT_NE(mkdtemp(templ.data()), nullptr);
    return templ;
}

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every name in the folder, hidden ones too, sorted.
std::string Listing(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (dirent* entry = readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    std::string all;
    for (const std::string& name : names)
        all += name + "\n";
    return all;
}

bool Write(const std::string& path, const std::string& bytes, std::string* error = nullptr)
{
    return WriteFileAtomically(path, bytes.data(), bytes.size(), error);
}
} // namespace

TEST(AtomicFile, CreatesAndReplacesWholeLeavingNoTemporary)
{
    const std::string folder = TempFolder();
    std::string error;
    ASSERT_TRUE(Write(folder + "/a.txt", "first", &error)) << error;
    ASSERT_TRUE(Write(folder + "/a.txt", "second, longer", &error)) << error;
    ASSERT_TRUE(Write(folder + "/empty", "", &error)) << error;
    EXPECT_EQ(Read(folder + "/a.txt"), "second, longer");
    EXPECT_EQ(Read(folder + "/empty"), "");
    EXPECT_EQ(Listing(folder), "a.txt\nempty\n");
}

// A failed write names the file and the system's reason, leaves what was
// there and removes its temporary: a missing folder, a name taken by a
// folder (the rename fails), and a file system that is full (the file size
// limit of a child process stands in for it: the writes come up short).
TEST(AtomicFile, AFailedWriteKeepsTheOldFileAndSaysWhy)
{
    const std::string folder = TempFolder();
    ASSERT_TRUE(Write(folder + "/kept.txt", "old contents"));
    ASSERT_EQ(mkdir((folder + "/taken").c_str(), 0755), 0);
    std::string error;
    EXPECT_FALSE(Write(folder + "/missing/x.txt", "x", &error));
    EXPECT_EQ(error, folder + "/missing/x.txt: No such file or directory");
    EXPECT_FALSE(Write(folder + "/taken", "x", &error));
    EXPECT_EQ(error, folder + "/taken: Is a directory");
    EXPECT_EQ(Listing(folder), "kept.txt\ntaken\n");

    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit;
            limit.rlim_cur = limit.rlim_max = 4096;
            setrlimit(RLIMIT_FSIZE, &limit);
            std::string reason;
            const bool written = Write(folder + "/kept.txt", std::string(100000, 'n'), &reason);
            const std::string seen = reason + "|" + Read(folder + "/kept.txt") + "|" + Listing(folder);
            std::fprintf(stderr, "%s", seen.c_str());
            std::exit(!written && seen == folder + "/kept.txt: File too large|old contents|kept.txt\ntaken\n" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
