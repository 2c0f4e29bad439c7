#include "Platform/PhotoGallery/PhotoGallery.h"

#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
using namespace photogallery;

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

SaveOutcome Save(const std::string& persistent, const std::string& album, const std::string& name, const std::string& bytes)
{
    return SaveImage(persistent, album, name, bytes.data(), bytes.size());
}

TEST(PhotoGallery, NumberedNamesGoBeforeTheExtension)
{
    const struct
    {
        const char* name;
        int n;
        const char* numbered;
    } cases[] = {
        {"2026-12-19-1:02:03 PM.png", 1, "2026-12-19-1:02:03 PM.png"},
        {"2026-12-19-1:02:03 PM.png", 2, "2026-12-19-1:02:03 PM (2).png"},
        {"a.b.jpeg", 3, "a.b (3).jpeg"},
        {"noextension", 2, "noextension (2)"},
        {".hidden", 2, ".hidden (2)"},
        {"a.", 2, "a (2)."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberedName(c.name, c.n), c.numbered) << c.name;
}

TEST(PhotoGallery, ATakenNameIsKeptAndTheNewPictureNumbered)
{
    const std::string persistent = MakeTestFolder("gallery-numbered");
    const std::string album = persistent + "/Photos/Album";
    const char* const contents[] = {"first", "second", "third"};
    const char* const files[] = {"p.png", "p (2).png", "p (3).png"};
    for (int i = 0; i < 3; ++i)
    {
        const SaveOutcome outcome = Save(persistent, "Album", "p.png", contents[i]);
        ASSERT_EQ(outcome.status, SaveOutcome::kSaved) << outcome.error;
        EXPECT_EQ(outcome.path, album + "/" + files[i]);
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Read(album + "/" + files[i]), contents[i]);
    // Another album has names of its own.
    EXPECT_EQ(Save(persistent, "Other", "p.png", "x").path, persistent + "/Photos/Other/p.png");
}

TEST(PhotoGallery, SavesAtOnceNeverShareAFile)
{
    const std::string persistent = MakeTestFolder("gallery-threads");
    std::vector<std::thread> threads;
    std::vector<SaveOutcome> outcomes(8);
    for (size_t i = 0; i < outcomes.size(); ++i)
        threads.emplace_back([&, i] { outcomes[i] = Save(persistent, "A", "same.png", std::string(4096, char('a' + i))); });
    for (std::thread& t : threads)
        t.join();
    std::set<std::string> paths;
    for (size_t i = 0; i < outcomes.size(); ++i)
    {
        ASSERT_EQ(outcomes[i].status, SaveOutcome::kSaved);
        paths.insert(outcomes[i].path);
        EXPECT_EQ(Read(outcomes[i].path), std::string(4096, char('a' + i)));
    }
    EXPECT_EQ(paths.size(), outcomes.size());
}

TEST(PhotoGallery, RefusedAccessAndUnsafeNamesWriteNothing)
{
    const std::string persistent = MakeTestFolder("gallery-refused");
    SetAuthorization(Authorization::kDenied);
    EXPECT_FALSE(RequestAddAuthorization());
    EXPECT_EQ(Save(persistent, "Album", "p.png", "x").status, SaveOutcome::kDenied);
    SetAuthorization(Authorization::kGranted);
    EXPECT_TRUE(RequestAddAuthorization());
    EXPECT_FALSE(Exists(persistent + "/Photos"));

    const struct
    {
        std::string album;
        std::string name;
    } bad[] = {
        {"", "p.png"}, {"Album", ""}, {"..", "p.png"}, {"Album", ".."}, {"Album", "."},
        {"a/b", "p.png"}, {"Album", "../p.png"}, {"Album", std::string("p\0.png", 6)},
    };
    for (const auto& c : bad)
        EXPECT_EQ(Save(persistent, c.album, c.name, "x").status, SaveOutcome::kBadName) << c.album << " " << c.name;
    EXPECT_FALSE(Exists(persistent + "/Photos"));
}

TEST(PhotoGallery, AnAlbumThatCannotBeMadeIsAFailureWithItsReason)
{
    const std::string persistent = MakeTestFolder("gallery-blocked");
    std::ofstream(persistent + "/Photos") << "a file in the way";
    const SaveOutcome outcome = Save(persistent, "Album", "p.png", "x");
    EXPECT_EQ(outcome.status, SaveOutcome::kFailed);
    EXPECT_NE(outcome.error.find(persistent + "/Photos/Album"), std::string::npos) << outcome.error;
}
} // namespace
