/*
 * Runs a load operation through the global preload manager against a small serialized file and
 * checks what ends up in memory. The fixture creates an asset that refers to a texture, writes
 * both to a temporary file and destroys the originals. The test then asks the persistent manager
 * for the instance IDs of the stored objects, queues an operation listing them and waits for it.
 */
#include "Runtime/PreloadManager/LoadOperation.h"

#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
class LoadOperationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsurePlayerObjectClasses();
        InitializeAsyncReadManager();
        InitPathNamePersistentManager();
        const std::string folder = MakeTestFolder("load");
        ASSERT_FALSE(folder.empty());
        m_Path = core::string(folder.c_str()) + "/assets.assets";

        // An asset (1) referring to a texture (2); the texture is one of the
        // types integrated time-sliced.
        TestAsset* asset = NewPlayerTestObject<TestAsset>();
        asset->m_Amount = 4.0f;
        Object* texture = Object::Produce(TypeOf<Texture2DStandInTag>(), TypeOf<Texture2DStandInTag>(), 0, kMemBaseObject,
                                          kCreateObjectDefault);
        // The reference is held as an instance ID. Both objects go into the same file, as 1 and 2,
        // so the loaded asset is expected to refer to the loaded texture's ID.
        asset->m_Other = PPtr<Object>(texture->GetInstanceID());
        SerializedFileWriter writer(true);
        writer.AddObject(*asset, 1);
        writer.AddObject(*texture, 2);
        ASSERT_TRUE(writer.WriteToFile(m_Path));
        // With the originals gone, an object found later under the file's IDs must have come from
        // the file.
        DestroySingleObject(asset);
        DestroySingleObject(texture);
    }
    void TearDown() override
    {
        // The preload manager goes first, while the managers its operations use still exist. The
        // persistent manager has to outlast the loop, which asks it for the instance IDs of the
        // loaded objects.
        ReleasePreloadManager();
        PersistentManager& manager = GetPersistentManager();
        for (int64_t local : {1, 2})
            DestroySingleObject(Object::IDToPointer(manager.GetInstanceIDFromPathAndFileID(m_Path, local)));
        CleanupPersistentManager();
        CleanupAsyncReadManager();
    }

    core::string m_Path;
};
} // namespace

TEST_F(LoadOperationTest, ListedObjectsAreLoadedAndIntegrated)
{
    PersistentManager& manager = GetPersistentManager();
    const int32_t assetID = manager.GetInstanceIDFromPathAndFileID(m_Path, 1);
    const int32_t textureID = manager.GetInstanceIDFromPathAndFileID(m_Path, 2);
    LoadOperation* operation = VORLA_NEW(LoadOperation, kMemManager)(kMemManager);
    operation->m_InstanceIDs.push_back(textureID);
    // An ID of 0 names no object. Placed between two real IDs, it shows that such an entry does
    // not stop the rest of the list from loading.
    operation->m_InstanceIDs.push_back(0);
    operation->m_InstanceIDs.push_back(assetID);
    GetPreloadManager().AddToQueue(operation);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();

    EXPECT_TRUE(operation->IsDone());
    EXPECT_FLOAT_EQ(1.0f, operation->GetProgress());
    EXPECT_TRUE(operation->m_InstanceIDs.empty());
    TestAsset* asset = dynamic_pptr_cast<TestAsset>(Object::IDToPointer(assetID));
    ASSERT_NE(nullptr, asset);
    EXPECT_FLOAT_EQ(4.0f, asset->m_Amount);
    EXPECT_EQ(textureID, asset->m_Other.GetInstanceID());
    EXPECT_NE(nullptr, Object::IDToPointer(textureID));
    EXPECT_EQ(0u, manager.GetActivationQueueSize());
    // The test still holds its own reference after the manager has finished, which is why the
    // operation could be inspected above.
    operation->Release();
}
