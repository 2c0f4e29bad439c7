/*
 * Looks up built-in resources by exact type and name, first with objects produced in memory and
 * then with a serialized file written by the test. Names map to local file IDs, and the persistent
 * manager turns such an ID plus the resource path into an instance ID, so both fixtures set that
 * manager up before a test body runs. The second fixture adds the async read manager and a
 * temporary file, which a path remap puts in place of the resource path. Failed lookups are
 * checked through the captured log as well as the null result.
 */
#include "Runtime/Misc/BuiltinResourceManager.h"

#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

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

    // Expected IDs go through the same path and local ID mapping as the lookup under test, so no
    // instance ID is hard-coded.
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
    // The name alone is not a key: "Arial.ttf" is 10102 as a font and 10103 as a 2D texture.
    EXPECT_EQ(FileID(10103), manager.GetResourceInstanceID(Texture2D(), "Arial.ttf"));
    EXPECT_EQ(FileID(10001), manager.GetResourceInstanceID(Texture2D(), "Soft.psd"));
    EXPECT_EQ(FileID(11012), manager.GetResourceInstanceID(Texture2D(), "GameSkin/slidert humb hover.png"));
    EXPECT_EQ(0, manager.GetResourceInstanceID(Texture(), "Arial.ttf"));
    EXPECT_EQ(0, manager.GetResourceInstanceID(Font(), "Missing.ttf"));
    // A failed lookup gives 0, so the first comparison would prove nothing if this mapping gave 0
    // too.
    EXPECT_NE(0, FileID(10102));
}

TEST_F(BuiltinResourceManagerTest, GetResourceServesLoadedObjectsAndReportsTheRest)
{
    BuiltinResourceManager manager;
    {
        // Before InitializeResources a lookup fails silently; the same failure is logged once the
        // table exists.
        LogCapture quiet;
        EXPECT_EQ(nullptr, manager.GetResource(Font(), "Arial.ttf"));
        EXPECT_TRUE(quiet.Text().empty());
    }
    manager.InitializeResources();
    // Producing the font under the ID its name resolves to makes it count as loaded, so
    // GetResource can return it without a file.
    Object* font = Object::Produce(Font(), Font(), manager.GetResourceInstanceID(Font(), "Arial.ttf"), kMemBaseObject,
                                   kCreateObjectDefault);
    ASSERT_NE(nullptr, font);
    EXPECT_EQ(font, manager.GetResource(Font(), "Arial.ttf"));

    struct Case { const Vorla::Type* type; const char* name; };
    // The first two cases have no matching entry. The third has one, 10103, but no object is
    // loaded under it and this fixture writes no file.
    const Case failing[] = {{Texture(), "Arial.ttf"}, {Font(), "Nowhere.ttf"}, {Texture2D(), "Arial.ttf"}};
    for (const Case& c : failing)
    {
        LogCapture log;
        EXPECT_EQ(nullptr, manager.GetResource(c.type, c.name)) << c.name;
        EXPECT_NE(std::string::npos,
                  log.Text().find(std::string("The resource ") + c.name + " could not be loaded from the resource file!"));
    }

    // Destruction takes the loaded font as well as the table entries. Later lookups log the
    // failure, unlike those made before initialization.
    manager.DestroyAllResources();
    EXPECT_EQ(0u, manager.GetResourceCount());
    EXPECT_EQ(nullptr, Object::IDToPointer(FileID(10102)));
    LogCapture log;
    EXPECT_EQ(nullptr, manager.GetResource(Font(), "Arial.ttf"));
    EXPECT_NE(std::string::npos, log.Text().find("The resource Arial.ttf could not be loaded from the resource file!"));
}

namespace
{
class BuiltinResourceFileTest : public BuiltinResourceManagerTest
{
protected:
    void SetUp() override
    {
        BuiltinResourceManagerTest::SetUp();
        InitializeAsyncReadManager();
        const std::string folder = MakeTestFolder("builtin");
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
        // without a folder.
        ASSERT_FALSE(folder.empty());
        m_File = core::string(folder.c_str()) + "/vorla default resources";
    }
    void TearDown() override
    {
        BuiltinResourceManagerTest::TearDown();
        CleanupAsyncReadManager();
    }

    static Object* NewNamed(const Vorla::Type* type, const char* name)
    {
        // Passing 0 instead of a file-derived ID keeps these source objects off the IDs that the
        // manager looks up later.
        Object* object = Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault);
        object->SetName(name);
        return object;
    }

    core::string m_File;
};
}

TEST_F(BuiltinResourceFileTest, ResourcesLoadFromTheWrittenFileByExactType)
{
    // The font and its texture share a name; "Soft.psd" is stored with the wrong type.
    {
        Object* font = NewNamed(Font(), "Arial");
        Object* fontTexture = NewNamed(Texture2D(), "Font Texture");
        Object* notATexture = NewNamed(Font(), "Soft");
        SerializedFileWriter writer(true);
        writer.AddObject(*font, 10102);
        writer.AddObject(*fontTexture, 10103);
        writer.AddObject(*notATexture, 10001);
        ASSERT_TRUE(writer.WriteToFile(m_File));
        // With the originals gone, whatever GetResource returns below must have been read from the
        // file.
        for (Object* object : {font, fontTexture, notATexture})
            DestroySingleObject(object);
    }
    // IDs are still derived from kResourcePath; the remap changes just where its data is read
    // from.
    GetPersistentManager().SetPathRemap(BuiltinResourceManager::kResourcePath, m_File);

    BuiltinResourceManager manager;
    manager.InitializeResources();
    // Loading is lazy: initialization fills the table, and the font appears with its first
    // GetResource.
    EXPECT_EQ(nullptr, Object::IDToPointer(FileID(10102)));
    Object* font = manager.GetResource(Font(), "Arial.ttf");
    ASSERT_NE(nullptr, font);
    EXPECT_EQ(FileID(10102), font->GetInstanceID());
    EXPECT_STREQ("Arial", font->GetName());
    EXPECT_TRUE(font->IsPersistent());
    EXPECT_EQ(font, manager.GetResource(Font(), "Arial.ttf"));
    Object* fontTexture = manager.GetResource(Texture2D(), "Arial.ttf");
    ASSERT_NE(nullptr, fontTexture);
    // The lookup name belongs to the manager's table, so it can differ from the name stored in the
    // object.
    EXPECT_STREQ("Font Texture", fontTexture->GetName());
    EXPECT_EQ(Texture2D(), fontTexture->GetType());

    // Listed but absent from the file, or stored as another class.
    for (const char* name : {"WarningSign.psd", "Soft.psd"})
    {
        LogCapture log;
        EXPECT_EQ(nullptr, manager.GetResource(Texture2D(), name)) << name;
        EXPECT_EQ(1u, log.Count(std::string("The resource ") + name + " could not be loaded from the resource file!")) << name;
    }

    // Unloaded resources come back from the file.
    manager.UnloadResource(Font(), "Arial.ttf");
    EXPECT_EQ(nullptr, Object::IDToPointer(FileID(10102)));
    // The unload destroyed the object but kept its entry, so the old pointer is dead and must be
    // fetched again.
    font = manager.GetResource(Font(), "Arial.ttf");
    ASSERT_NE(nullptr, font);
    EXPECT_STREQ("Arial", font->GetName());
    manager.DestroyAllResources();
}
