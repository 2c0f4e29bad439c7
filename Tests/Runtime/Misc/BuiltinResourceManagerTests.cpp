#include "Runtime/Misc/BuiltinResourceManager.h"

#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
class BuiltinResourceManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsurePlayerObjectClasses();
        InitPathNamePersistentManager();
    }
    void TearDown() override { CleanupPersistentManager(); }

    static int32_t FileID(int64_t local)
    {
        return GetPersistentManager().GetInstanceIDFromPathAndFileID(BuiltinResourceManager::kResourcePath, local);
    }
    static const Vorla::Type* Font() { return TypeOf<FontStandInTag>(); }
    static const Vorla::Type* Texture2D() { return TypeOf<Texture2DStandInTag>(); }
    static const Vorla::Type* Texture() { return TypeOf<TextureStandInTag>(); }
};
}

TEST_F(BuiltinResourceManagerTest, NamesResolveByExactType)
{
    BuiltinResourceManager manager;
    manager.InitializeResources();
    EXPECT_TRUE(manager.IsInitialized());
    EXPECT_EQ(FileID(10102), manager.GetResourceInstanceID(Font(), "Arial.ttf"));
    EXPECT_EQ(FileID(10103), manager.GetResourceInstanceID(Texture2D(), "Arial.ttf"));
    EXPECT_EQ(FileID(10001), manager.GetResourceInstanceID(Texture2D(), "Soft.psd"));
    EXPECT_EQ(FileID(11012), manager.GetResourceInstanceID(Texture2D(), "GameSkin/slidert humb hover.png"));
    EXPECT_EQ(0, manager.GetResourceInstanceID(Texture(), "Arial.ttf"));
    EXPECT_EQ(0, manager.GetResourceInstanceID(Font(), "Missing.ttf"));
    EXPECT_NE(0, FileID(10102));
}

TEST_F(BuiltinResourceManagerTest, GetResourceServesLoadedObjectsAndReportsTheRest)
{
    BuiltinResourceManager manager;
    {
        LogCapture quiet;
        EXPECT_EQ(nullptr, manager.GetResource(Font(), "Arial.ttf"));
        EXPECT_TRUE(quiet.Text().empty());
    }
    manager.InitializeResources();
    Object* font = Object::Produce(Font(), Font(), manager.GetResourceInstanceID(Font(), "Arial.ttf"), kMemBaseObject,
                                   kCreateObjectDefault);
    ASSERT_NE(nullptr, font);
    EXPECT_EQ(font, manager.GetResource(Font(), "Arial.ttf"));

    struct Case { const Vorla::Type* type; const char* name; };
    const Case failing[] = {{Texture(), "Arial.ttf"}, {Font(), "Nowhere.ttf"}, {Texture2D(), "Arial.ttf"}};
    for (const Case& c : failing)
    {
        LogCapture log;
        EXPECT_EQ(nullptr, manager.GetResource(c.type, c.name)) << c.name;
        EXPECT_NE(std::string::npos,
                  log.Text().find(std::string("The resource ") + c.name + " could not be loaded from the resource file!"));
    }

    manager.DestroyAllResources();
    EXPECT_EQ(0u, manager.GetResourceCount());
    EXPECT_EQ(nullptr, Object::IDToPointer(FileID(10102)));
    LogCapture log;
    EXPECT_EQ(nullptr, manager.GetResource(Font(), "Arial.ttf"));
    EXPECT_NE(std::string::npos, log.Text().find("The resource Arial.ttf could not be loaded from the resource file!"));
}
