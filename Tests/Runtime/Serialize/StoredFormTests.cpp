/*
 * Checks how references and stored layouts pass through the serializer's different transfers: the
 * remapper, the streamed writer, the type tree generator, the tolerant reader and the collector of
 * strong references. Local types supply what the game object does not have, such as references
 * used as container keys or an older component list. A functor that records its calls shows what
 * the remapper visits and in which order. The layout tests compare exact byte counts, so a field
 * added to the game object or component changes them.
 */
#include "Runtime/Serialize/SerializedFile.h"
#include "Tests/Runtime/BaseClasses/ObjectTestEnvironment.h"
#include "Tests/Runtime/Serialize/SerializeTestClasses.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace
{
// Records each ID in call order and answers with the ID plus 1000, so a remapped reference can be
// told from an untouched one: -4 becomes 996 and 6 becomes 1006.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) override
    {
        seen.push_back({instanceID, metaFlags});
        return instanceID + 1000;
    }
    std::vector<std::pair<int32_t, uint32_t>> seen;
};

// The older stored form: components as (class ID, component) pairs.
struct OldComponentList
{
    dynamic_array<std::pair<int32_t, PPtr<Object>>> m_Component;
    uint32_t m_Layer = 0;
    core::string m_Name;
    uint16_t m_Tag = 0;
    bool m_IsActive = false;
    // Gives the struct the type name that a stored game object has, so the tree made from it can
    // be read into a real one.
    static const char* GetTypeString() { return "GameObject"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return true; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // One below the version 5 that the current game object puts in its tree, so the data
        // counts as older.
        transfer.SetVersion(4);
        // The field names equal those in the current class's tree. What differs is the m_Component
        // entry, which here is a pair that starts with a number.
        transfer.Transfer(m_Component, "m_Component", kStrongInternalReference);
        transfer.Transfer(m_Layer, "m_Layer");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Tag, "m_Tag");
        transfer.Transfer(m_IsActive, "m_IsActive");
    }
};
// Orders references by number, so negative IDs come first and the visiting order can be foretold.
// Adding 1000 to every ID keeps that order after a remap.
struct ByInstanceID
{
    bool operator()(const PPtr<Object>& a, const PPtr<Object>& b) const { return a.GetInstanceID() < b.GetInstanceID(); }
};

// Holds references as container keys. std::map and std::set expose their keys as const, so writing
// back a new ID takes more than assigning to a field.
struct ReferenceKeys
{
    std::map<PPtr<Object>, int32_t, ByInstanceID> byReference;
    std::set<PPtr<Object>, ByInstanceID> references;
    DECLARE_SERIALIZE(ReferenceKeys)
};
template<class TransferFunction>
void ReferenceKeys::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(byReference, "byReference");
    transfer.Transfer(references, "references");
}

// Folds each map entry into key * 10 + value, so one number shows both the key and that its value
// stayed with it: key -4 with value 1 gives -39. Set members follow as plain IDs.
std::vector<int32_t> IDsOf(const ReferenceKeys& keys)
{
    std::vector<int32_t> ids;
    for (const auto& entry : keys.byReference)
        ids.push_back(entry.first.GetInstanceID() * 10 + entry.second);
    for (const PPtr<Object>& reference : keys.references)
        ids.push_back(reference.GetInstanceID());
    return ids;
}
} // namespace

TEST(StoredForms, RemapWithWriteBackRewritesTheKeysOfMapsAndSets)
{
    for (bool writeBack : {false, true})
    {
        SCOPED_TRACE(writeBack);
        // Built anew for each pass, since writing back changes the keys.
        ReferenceKeys keys;
        keys.byReference[PPtr<Object>(-4)] = 1;
        keys.byReference[PPtr<Object>(6)] = 2;
        keys.references.insert(PPtr<Object>(8));
        keys.references.insert(PPtr<Object>(-2));
        RecordingFunctor functor;
        RemapPPtrTransfer transfer(0, writeBack);
        transfer.SetGenerateIDFunctor(&functor);
        keys.Transfer(transfer);
        // Every key is visited once, in container order.
        std::vector<int32_t> visited;
        for (const auto& seen : functor.seen)
            visited.push_back(seen.first);
        EXPECT_EQ(visited, (std::vector<int32_t>{-4, 6, -2, 8}));
        // The functor is asked in both modes, but its answers reach the keys only with write back:
        // key 6 with value 2 becomes 1006 * 10 + 2 = 10062.
        if (writeBack)
            EXPECT_EQ(IDsOf(keys), (std::vector<int32_t>{9961, 10062, 998, 1008}));
        else
            EXPECT_EQ(IDsOf(keys), (std::vector<int32_t>{-39, 62, -2, 8}));
    }
}

TEST(StoredForms, GameObjectTreeAndStreamRoundTrip)
{
    GameObject* go = NewTestGameObject("Hero", {TypeOf<TestComponent>()});
    go->SetLayer(5);
    TypeTree tree;
    SerializedFile::GenerateTypeTree(*go, tree, 0);
    EXPECT_STREQ("Base", tree.Root().Name());
    EXPECT_STREQ("GameObject", tree.Root().Type());
    EXPECT_EQ(5, tree.Root().GetNode().m_Version);
    // Bit 0x8000 is masked out, so the check holds whether or not the tree sets it on this node.
    EXPECT_EQ(0x41u, FindNode(tree, "m_Component").GetNode().m_MetaFlag & ~0x8000u);
    EXPECT_STREQ("ComponentPair", FindNode(tree, "m_Component/Array/data").Type());
    EXPECT_STREQ("PPtr<Component>", FindNode(tree, "m_Component/Array/data/component").Type());
    EXPECT_STREQ("unsigned int", FindNode(tree, "m_Layer").Type());
    EXPECT_STREQ("string", FindNode(tree, "m_Name").Type());
    EXPECT_STREQ("UInt16", FindNode(tree, "m_Tag").Type());
    EXPECT_STREQ("bool", FindNode(tree, "m_IsActive").Type());

    std::vector<uint8_t> bytes = WriteStreamed(*go);
    // count, one reference (4 + 8), layer, "Hero", tag, active.
    EXPECT_EQ(4u + 12u + 4u + 8u + 2u + 1u, bytes.size());
    // Ignoring ownership fields drops the whole component list, its 4-byte count and one 12-byte
    // reference, so 31 bytes become 15.
    std::vector<uint8_t> skipped = WriteStreamed(*go, kIgnoreOwnershipFields);
    EXPECT_EQ(bytes.size() - 16, skipped.size());

    Vorla::Component& component = go->GetComponentAtIndex(0);
    std::vector<uint8_t> componentBytes = WriteStreamed(component);
    // The component stores just the reference to its owner. This is an ASSERT because the copy
    // below reads the first 4 bytes.
    ASSERT_EQ(12u, componentBytes.size());
    int32_t owner;
    std::memcpy(&owner, componentBytes.data(), 4);
    EXPECT_EQ(go->GetInstanceID(), owner);
    DestroyTestGameObject(go);
}

TEST(StoredForms, OlderGameObjectReadsComponentPairs)
{
    GameObject* source = NewTestGameObject("Old", {TypeOf<TestComponent>()});
    OldComponentList old;
    old.m_Component.push_back(std::make_pair(114, PPtr<Object>(source->GetComponentPtrAtIndex(0)->GetInstanceID())));
    // ID 0 is a null reference. The read has to drop this entry, so two stored pairs give a
    // component count of 1.
    old.m_Component.push_back(std::make_pair(4, PPtr<Object>(0)));
    old.m_Layer = 3;
    old.m_Name = "Old";
    old.m_IsActive = true;
    TypeTree tree;
    GenerateTree(old, tree);
    std::vector<uint8_t> bytes = WriteValue(old);

    GameObject* go = NewTestObject<GameObject>();
    go->Reset();
    MemoryCacheReader reader(bytes.data(), bytes.size());
    SafeBinaryRead transfer;
    // Init takes the tree and returns the cached reader, which is then pointed at the bytes. Both
    // steps must come before the object is transferred.
    transfer.Init(tree.Root(), 0, bytes.size(), 0).InitRead(reader, 0, bytes.size());
    LogCapture log;
    go->VirtualRedirectTransfer(transfer);
    transfer.GetCachedReader().End();
    EXPECT_EQ("", log.Text());
    ASSERT_EQ(1, go->GetComponentCount());
    EXPECT_EQ(source->GetComponentPtrAtIndex(0), go->GetComponentPtrAtIndex(0));
    // The entry ends up with the runtime type index of the component's type, although the stored
    // pair held a class ID.
    EXPECT_EQ(TypeOf<TestComponent>()->GetRuntimeTypeIndex(), go->GetComponentTypeIndexAtIndex(0));
    EXPECT_EQ(3u, go->GetLayer());
    EXPECT_STREQ("Old", go->GetName());
    // Both game objects now list the same component. Emptying this list first leaves source as the
    // only one that still refers to it when they are destroyed.
    go->GetComponentContainerInternal().clear();
    DestroySingleObject(go);
    DestroyTestGameObject(source);
}

TEST(StoredForms, RemapVisitsReferencesWithFlagsAndWritesBackOnlyWhenAsked)
{
    SerializeTestAsset* asset = NewTestObject<SerializeTestAsset>();
    asset->m_Other.SetInstanceID(-44);
    // The same asset serves both passes, so the order matters: the first must leave -44 in place
    // for the second to turn into 956.
    for (bool writeBack : {false, true})
    {
        RecordingFunctor functor;
        RemapPPtrTransfer transfer(0, writeBack);
        transfer.SetGenerateIDFunctor(&functor);
        asset->VirtualRedirectTransfer(transfer);
        ASSERT_EQ(1u, functor.seen.size());
        EXPECT_EQ(0u, functor.seen[0].second);
        EXPECT_EQ(writeBack ? 956 : -44, asset->m_Other.GetInstanceID());
        // Flags pushed during the transfer must all have been popped again by its end.
        EXPECT_EQ(0u, transfer.GetMetaFlags());
    }
    RemapPPtrTransfer nested(0, false);
    nested.PushMetaFlag(0x1);
    // A pushed flag is combined with those already in force, 0x1 | 0x40 = 0x41, and each pop
    // returns to the value before the matching push.
    nested.PushMetaFlag(0x40);
    EXPECT_EQ(0x41u, nested.GetMetaFlags());
    nested.PopMetaFlag();
    EXPECT_EQ(0x1u, nested.GetMetaFlags());
    nested.PopMetaFlag();
    EXPECT_EQ(0u, nested.GetMetaFlags());
    DestroySingleObject(asset);
}

TEST(StoredForms, CollectPPtrsFollowsStrongReferences)
{
    GameObject* go = NewTestGameObject("Root", {TypeOf<TestComponent>(), TypeOf<OtherTestComponent>()});
    std::set<int32_t> collected;
    // The starting object is collected along with what it strongly refers to. A component's
    // reference back to its owner adds nothing, as the set keeps one of each ID.
    CollectPPtrs(*go, collected);
    std::set<int32_t> expected = {go->GetInstanceID(), go->GetComponentPtrAtIndex(0)->GetInstanceID(),
                                  go->GetComponentPtrAtIndex(1)->GetInstanceID()};
    EXPECT_EQ(expected, collected);
    // The asset's reference is not strong: only the asset itself.
    SerializeTestAsset* asset = NewTestObject<SerializeTestAsset>();
    asset->m_Other = go;
    std::set<int32_t> fromAsset;
    CollectPPtrs(*asset, fromAsset);
    EXPECT_EQ(std::set<int32_t>{asset->GetInstanceID()}, fromAsset);
    DestroySingleObject(asset);
    DestroyTestGameObject(go);
}
