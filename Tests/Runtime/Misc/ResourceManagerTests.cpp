/*
 * Exercises the resource manager's path lookup, dependency preload and stored form, and then the
 * stored form of PreloadData. The fixture produces a fresh manager through the object factory for
 * each test, and the tests fill its containers directly before calling into it. The round trips
 * write one object to bytes and read them into a second one, which the test has to destroy itself
 * because the fixture knows only its own manager.
 */
#include "Runtime/Misc/ResourceManager.h"

#include "Runtime/PreloadManager/PreloadData.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

namespace
{
class ResourceManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsurePlayerObjectClasses();
        manager = static_cast<ResourceManager*>(
            Object::Produce(TypeOf<ResourceManager>(), TypeOf<ResourceManager>(), 0, kMemManager, kCreateObjectDefault));
    }
    void TearDown() override { DestroySingleObject(manager); }

    // Turns plain instance ids into PPtrs, so a test can write a dependency edge such as 20 to 22
    // in one line.
    static ResourceManager::Dependency Dep(int32_t object, std::vector<int32_t> deps)
    {
        ResourceManager::Dependency d;
        d.object = PPtr<Object>(object);
        for (int32_t id : deps)
            d.dependencies.push_back(PPtr<Object>(id));
        return d;
    }

    ResourceManager* manager = nullptr;
};
}

TEST_F(ResourceManagerTest, PathsMatchWithoutCaseAndSharedPathsKeepInsertionOrder)
{
    // Both stone entries share one key, so the container has to accept duplicates. Id 10 goes in
    // before 4 so that the result {10, 4} proves insertion order and cannot come from sorting by
    // id.
    manager->m_Container.insert({"textures/stone", PPtr<Object>(10)});
    manager->m_Container.insert({"textures/stone", PPtr<Object>(4)});
    manager->m_Container.insert({"textures/wood", PPtr<Object>(6)});
    std::vector<int32_t> found;
    for (auto range = manager->GetPathRange("Textures/STONE"); range.first != range.second; ++range.first)
        found.push_back(range.first->second.GetInstanceID());
    EXPECT_EQ((std::vector<int32_t>{10, 4}), found);
    // Only letter case is folded. A backslash is not turned into a slash, so this path matches
    // nothing and the range comes back empty, with both ends equal.
    auto backslashed = manager->GetPathRange("Textures\\Stone");
    EXPECT_EQ(backslashed.first, backslashed.second);
}

TEST_F(ResourceManagerTest, DependencyPassesVisitEachObjectOnceAndStopWithoutEntry)
{
    // The two entries form a cycle, 20 to 22 and back to 20, so the walk can end only by not
    // entering an id it has already visited.
    manager->AddDependency(Dep(20, {22}));
    manager->AddDependency(Dep(22, {20, 24}));
    ASSERT_EQ(20, manager->m_DependentAssets[0].object.GetInstanceID());
    std::set<int32_t> visited;
    manager->PreloadDependencies(20, visited, false);
    // 24 is named as a dependency of 22 but has no entry of its own, and so it is absent from the
    // visited set.
    EXPECT_EQ((std::set<int32_t>{20, 22}), visited);

    std::set<int32_t> none;
    // 30 has no entry either, so the walk stops before it records even its starting id.
    manager->PreloadDependencies(30, none, false);
    EXPECT_TRUE(none.empty());
    // Without a visited set passed in, the call still has to return despite the cycle.
    manager->PreloadDependencies(20);
}

TEST_F(ResourceManagerTest, StoredFormKeepsDuplicatesAndSortsDependencies)
{
    manager->m_Container.insert({"a", PPtr<Object>(0)});
    manager->m_Container.insert({"a", PPtr<Object>(0)});
    manager->m_Container.insert({"b", PPtr<Object>(0)});
    manager->m_DependentAssets = {Dep(0, {0, 0}), Dep(0, {})};

    TypeTree tree;
    GenerateTypeTreeTransfer generate(tree, 0, manager, sizeof(ResourceManager));
    manager->VirtualRedirectTransfer(generate);
    // The container holds duplicate keys, yet its stored type name is plain map, with each entry a
    // pair of path and reference.
    EXPECT_STREQ("map", FindNode(tree, "m_Container").Type());
    EXPECT_STREQ("pair", FindNode(tree, "m_Container/Array/data").Type());
    EXPECT_STREQ("string", FindNode(tree, "m_Container/Array/data/first").Type());
    EXPECT_STREQ("PPtr<Object>", FindNode(tree, "m_Container/Array/data/second").Type());
    EXPECT_STREQ("ResourceManager_Dependency", FindNode(tree, "m_DependentAssets/Array/data").Type());
    EXPECT_STREQ("vector", FindNode(tree, "m_DependentAssets/Array/data/m_Dependencies").Type());

    std::vector<uint8_t> bytes = WriteValue(*manager);
    ResourceManager* read = static_cast<ResourceManager*>(
        Object::Produce(TypeOf<ResourceManager>(), TypeOf<ResourceManager>(), 0, kMemManager, kCreateObjectDefault));
    // Reading has to replace the old contents, not add to them. The stale entry must vanish and
    // leave three: two under "a" and one under "b".
    read->m_Container.insert({"stale", PPtr<Object>(0)});
    EXPECT_EQ(bytes.size(), ReadValue(*read, bytes));
    EXPECT_EQ(3u, read->m_Container.size());
    EXPECT_EQ(2u, read->m_Container.count("a"));
    EXPECT_EQ(0u, read->m_Container.count("stale"));
    ASSERT_EQ(2u, read->m_DependentAssets.size());
    // Both entries tie on object id 0, and the one with two dependencies is still expected first.
    EXPECT_EQ(2u, read->m_DependentAssets[0].dependencies.size());
    DestroySingleObject(read);
}

TEST_F(ResourceManagerTest, PreloadDataStoresAssetsAndDependencyNames)
{
    PreloadData* data = static_cast<PreloadData*>(
        Object::Produce(TypeOf<PreloadData>(), TypeOf<PreloadData>(), 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_EQ(150, TypeOf<PreloadData>()->GetPersistentTypeID());
    EXPECT_TRUE(data->ShouldIgnoreInGarbageDependencyTracking());
    data->m_Assets.push_back(PPtr<Object>(0));
    data->m_Dependencies.push_back(ConstantString("bundle-a", kMemResource));
    data->m_Dependencies.push_back(ConstantString("bundle-b", kMemResource));

    TypeTree tree;
    GenerateTypeTreeTransfer generate(tree, 0, data, sizeof(PreloadData));
    data->VirtualRedirectTransfer(generate);
    EXPECT_STREQ("vector", FindNode(tree, "m_Assets").Type());
    EXPECT_STREQ("PPtr<Object>", FindNode(tree, "m_Assets/Array/data").Type());
    EXPECT_STREQ("vector", FindNode(tree, "m_Dependencies").Type());
    EXPECT_STREQ("string", FindNode(tree, "m_Dependencies/Array/data").Type());

    std::vector<uint8_t> bytes = WriteValue(*data);
    PreloadData* read = static_cast<PreloadData*>(
        Object::Produce(TypeOf<PreloadData>(), TypeOf<PreloadData>(), 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_EQ(bytes.size(), ReadValue(*read, bytes));
    ASSERT_EQ(2u, read->m_Dependencies.size());
    EXPECT_STREQ("bundle-b", read->m_Dependencies[1].c_str());
    dynamic_array<int32_t> ids;
    read->GetInstanceIDArray(ids);
    // A null asset reference keeps its slot, so one asset with id 0 gives an array of length one.
    EXPECT_EQ(1u, ids.size());
    DestroySingleObject(read);
    DestroySingleObject(data);
}
