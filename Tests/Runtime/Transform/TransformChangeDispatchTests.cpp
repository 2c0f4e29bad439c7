/*
 * Drives the global change dispatcher and the separate hierarchy-event dispatcher with hand-built
 * blocks of nodes. A test registers systems, each holding one bit of a 64-bit mask, builds blocks
 * whose nodes list the interested bits, marks nodes as changed and queues the block. Collecting
 * for a system reports its changed nodes, clears its bits and takes a block off the queue once no
 * queuing system has a change left there. A queued block knows its own slot through dispatchIndex,
 * and several tests check that the two stay in step. Both dispatchers outlive a test, so blocks,
 * handles and settings have to be given back.
 */
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

#include "Tests/Runtime/Transform/TransformTestFixture.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <utility>

namespace
{
using namespace TransformInternal;

TransformChangeDispatch& Dispatch()
{
    return *TransformChangeDispatch::gTransformChangeDispatch;
}

// A bare block of n nodes in a line, interested in the given systems.
TransformHierarchy* MakeBlock(uint32_t n, uint64_t interested)
{
    TransformHierarchy* h = CreateTransformHierarchy(n, kMemTransform);
    for (uint32_t i = 0; i < n; ++i)
    {
        // Node 0 gets parent -1 and is the root; the rest hang below the node before them. For n =
        // 3 the parents are -1, 0, 1.
        h->parentIndices[i] = static_cast<int32_t>(i) - 1;
        // The count includes the node itself, so n = 3 gives 3, 2, 1, and the subtree of node i is
        // the run from i to n - 1.
        h->deepChildCount[i] = n - i;
        // No Transform object stands behind these nodes, so tests on blocks identify nodes by
        // hierarchy and index alone.
        h->transforms[i] = nullptr;
        h->interestedSystems[i] = interested;
        h->changedSystems[i] = 0;
        h->hierarchyInterests[i] = 0;
        h->transformHandles[i] = -1;
    }
    h->firstFree = -1;
    return h;
}

void Mark(TransformHierarchy& h, uint32_t node, uint64_t systems)
{
    // In a straight-line block this covers the node and everything after it: marking node 1 of 3
    // touches nodes 1 and 2.
    MarkSubtreeChanged(TransformAccess{&h, node}, systems);
}

typedef std::set<std::pair<const TransformHierarchy*, uint32_t>> AccessSet;

AccessSet ToSet(const dynamic_array<TransformAccessReadOnly>& accesses)
{
    // A set makes comparisons independent of collection order, but it also folds duplicates
    // together, so tests compare the returned count or out.size() as well where a double report
    // matters.
    AccessSet s;
    for (const TransformAccessReadOnly& a : accesses)
        s.insert({a.hierarchy, a.index});
    return s;
}

class ChangeDispatchTest : public TransformTest
{
protected:
    void TearDown() override
    {
        // Blocks go before the systems: destroying a queued block also removes it from the
        // dispatcher's queue, so none of these blocks is still pending when its bits are freed for
        // a later registration.
        for (TransformHierarchy* h : m_Blocks)
            DestroyTransformHierarchy(h);
        m_Blocks.clear();
        // Taken by reference because UnregisterSystem sets the index to -1. A handle that a test
        // has already unregistered arrives here invalid, and unregistering an invalid handle is
        // accepted.
        for (TransformChangeSystemHandle& handle : m_Handles)
            Dispatch().UnregisterSystem(handle);
        m_Handles.clear();
        TransformTest::TearDown();
    }
    TransformChangeSystemHandle Register(uint32_t interests)
    {
        // The stored copy is the one TearDown releases. The returned copy keeps its index and mask
        // even after the stored one has been reset.
        m_Handles.push_back(Dispatch().RegisterSystem(interests));
        return m_Handles.back();
    }
    TransformHierarchy* Block(uint32_t n, uint64_t interested)
    {
        // The fixture owns the block from here on, so a test must not destroy it while it is still
        // in m_Blocks.
        m_Blocks.push_back(MakeBlock(n, interested));
        return m_Blocks.back();
    }

    std::vector<TransformHierarchy*> m_Blocks;
    std::vector<TransformChangeSystemHandle> m_Handles;
};
} // namespace

TEST_F(ChangeDispatchTest, The65thSystemIsRefused)
{
    // Systems registered outside this test, such as the deprecated one, already hold bits. With
    // one taken, the loop registers 63 more and the table is full.
    const int alreadyRegistered = __builtin_popcountll(Dispatch().GetRegisteredSystems());
    for (int i = alreadyRegistered; i < 64; ++i)
        ASSERT_TRUE(Register(TransformChangeDispatch::kInterestedInGlobalPosition).IsValid());
    // Capturing starts only when the table is full, so the single message counted belongs to the
    // refused call.
    LogCapture log;
    TransformChangeSystemHandle refused = Dispatch().RegisterSystem(TransformChangeDispatch::kInterestedInGlobalPosition);
    EXPECT_EQ(refused.index, -1);
    EXPECT_EQ(log.Count("Only up to 64 systems are supported in TransformChangeDispatch"), 1u);
    // Permanent systems draw on the same 64 bits. A refused one must also leave no interest behind
    // for its type, or components would carry a bit that no system owns.
    EXPECT_EQ(Dispatch().RegisterPermanentInterestSystem(TypeOf<TestComponent>(), 1).index, -1);
    EXPECT_EQ(Dispatch().GetPermanentInterests(TypeOf<TestComponent>()->GetRuntimeTypeIndex()), 0u);

    // Earlier handles keep working.
    TransformChangeSystemHandle last = m_Handles.back();
    // Bits are handed out lowest first, so the last handle holds the highest bit that was free,
    // which exercises the upper end of the masks.
    TransformHierarchy* h = Block(1, last.Mask());
    // The mask names every system interested in global position, yet the node lists only one of
    // them, so exactly one change comes back.
    Mark(*h, 0, Dispatch().GetChangeMaskForInterest(TransformChangeDispatch::kInterestedInGlobalPosition));
    Dispatch().QueueTransformChangeIfHasChanged(*h);
    dynamic_array<TransformAccessReadOnly> out(kMemTempAlloc);
    EXPECT_EQ(Dispatch().GetAndClearChangedTransforms(last, out), 1u);

    // A freed bit is handed out again, lowest first.
    TransformChangeSystemHandle freed = m_Handles[0];
    // Unregistering through the stored element resets that element only; the copy in freed still
    // remembers the index to compare with.
    Dispatch().UnregisterSystem(m_Handles[0]);
    EXPECT_EQ(m_Handles[0].index, -1);
    // Writing the new handle back into the vector lets TearDown release it like the others.
    m_Handles[0] = Dispatch().RegisterSystem(TransformChangeDispatch::kInterestedInParent);
    EXPECT_EQ(m_Handles[0].index, freed.index);
    TransformChangeSystemHandle none;
    Dispatch().UnregisterSystem(none);
}

TEST_F(ChangeDispatchTest, InterestMasksFollowRegistration)
{
    TransformChangeSystemHandle a = Register(TransformChangeDispatch::kInterestedInGlobalPosition |
                                             TransformChangeDispatch::kInterestedInGlobalScale);
    TransformChangeSystemHandle b = Register(TransformChangeDispatch::kInterestedInSiblingOrder);
    // Tested with & rather than equality, because systems registered elsewhere may share this
    // interest. The sibling order check below uses equality and so relies on b being the sole
    // system with that interest.
    EXPECT_NE(Dispatch().GetChangeMaskForInterest(TransformChangeDispatch::kInterestedInGlobalScale) & a.Mask(), 0u);
    EXPECT_EQ(Dispatch().GetChangeMaskForInterest(TransformChangeDispatch::kInterestedInGlobalRotation) & a.Mask(), 0u);
    EXPECT_EQ(Dispatch().GetChangeMaskForInterest(TransformChangeDispatch::kInterestedInSiblingOrder), b.Mask());
    // A block made now copies the masks; setting an interest refreshes them.
    TransformHierarchy* h = Block(1, 0);
    EXPECT_NE(h->globalPositionSystems & a.Mask(), 0u);
    // Wiping the block's copy imitates a block whose masks are out of date, so the next check can
    // pass only if SetSystemInterested writes them again.
    h->globalPositionSystems = 0;
    Dispatch().SetSystemInterested(TransformAccess{h, 0}, a, true);
    EXPECT_NE(h->globalPositionSystems & a.Mask(), 0u);
    EXPECT_TRUE(Dispatch().GetSystemInterested(TransformAccessReadOnly(h, 0), a));
    // Losing interest drops a pending change.
    Mark(*h, 0, a.Mask());
    EXPECT_NE(h->changedSystems[0] & a.Mask(), 0u);
    Dispatch().SetSystemInterested(TransformAccess{h, 0}, a, false);
    EXPECT_EQ(h->changedSystems[0] & a.Mask(), 0u);
    EXPECT_FALSE(Dispatch().GetSystemInterested(TransformAccessReadOnly(h, 0), a));
}

TEST_F(ChangeDispatchTest, CollectionKeepsHierarchiesOtherSystemsStillWant)
{
    TransformChangeSystemHandle a = Register(TransformChangeDispatch::kInterestedInGlobalPosition);
    TransformChangeSystemHandle b = Register(TransformChangeDispatch::kInterestedInGlobalPosition);
    // The block names tell which system has a change pending, not who is interested: the nodes of
    // onlyA list both systems.
    TransformHierarchy* onlyA = Block(3, a.Mask() | b.Mask());
    TransformHierarchy* both = Block(2, a.Mask() | b.Mask());
    TransformHierarchy* onlyB = Block(2, b.Mask());
    Mark(*onlyA, 1, a.Mask());
    Mark(*both, 0, a.Mask() | b.Mask());
    // Marked for both systems, but the nodes list only b, so collecting for a must not report
    // them.
    Mark(*onlyB, 0, a.Mask() | b.Mask());
    for (TransformHierarchy* h : {onlyA, both, onlyB})
        Dispatch().QueueTransformChangeIfHasChanged(*h);
    EXPECT_EQ(Dispatch().GetChangedHierarchies().size(), 3u);

    dynamic_array<TransformAccessReadOnly> out(kMemTempAlloc);
    EXPECT_EQ(Dispatch().GetAndClearChangedTransforms(a, out), 4u); // nodes 1, 2 of onlyA; 0, 1 of both
    EXPECT_EQ(ToSet(out), (AccessSet{{onlyA, 1}, {onlyA, 2}, {both, 0}, {both, 1}}));
    // With a's bits cleared nothing is pending in onlyA, so it leaves the queue; -1 means not
    // queued.
    EXPECT_EQ(onlyA->dispatchIndex, -1);
    EXPECT_EQ(onlyA->combinedChangedSystems, 0u);
    ASSERT_EQ(Dispatch().GetChangedHierarchies().size(), 2u);
    // Removing a block may move others to new slots, so each kept block is looked up through its
    // own dispatchIndex instead of an assumed position.
    for (TransformHierarchy* kept : {both, onlyB})
    {
        ASSERT_GE(kept->dispatchIndex, 0);
        EXPECT_EQ(Dispatch().GetChangedHierarchies()[kept->dispatchIndex], kept);
        EXPECT_EQ(kept->combinedChangedSystems, b.Mask());
    }
    // Nothing left for a.
    EXPECT_EQ(Dispatch().GetAndClearChangedTransforms(a, out), 0u);
    // Two nodes of both plus two of onlyB. Collecting for a twice beforehand must not have cost b
    // any of them.
    EXPECT_EQ(Dispatch().GetAndClearChangedTransforms(b, out), 4u);
    EXPECT_TRUE(Dispatch().GetChangedHierarchies().empty());
}

TEST_F(ChangeDispatchTest, OnlyDeprecatedBitsDoNotQueue)
{
    ASSERT_TRUE(gHasChangedDeprecatedSystem.IsValid());
    // Equality matters here: the deprecated system is the only one whose bits alone do not put a
    // block in the queue.
    EXPECT_EQ(Dispatch().GetNonQueuingSystems(), gHasChangedDeprecatedSystem.Mask());
    TransformChangeSystemHandle a = Register(TransformChangeDispatch::kInterestedInGlobalPosition);
    TransformHierarchy* h = Block(2, gHasChangedDeprecatedSystem.Mask() | a.Mask());
    Mark(*h, 0, gHasChangedDeprecatedSystem.Mask());
    Dispatch().QueueTransformChangeIfHasChanged(*h);
    EXPECT_EQ(h->dispatchIndex, -1);

    // Once another system has a change it is queued; collecting that system
    // leaves the deprecated bits in the nodes.
    Mark(*h, 1, a.Mask());
    Dispatch().QueueTransformChangeIfHasChanged(*h);
    EXPECT_EQ(h->dispatchIndex, 0);
    dynamic_array<TransformAccessReadOnly> out(kMemTempAlloc);
    EXPECT_EQ(Dispatch().GetAndClearChangedTransforms(a, out), 1u);
    EXPECT_EQ(h->dispatchIndex, -1);
    // Node 0 was marked for the deprecated system only. Its bit survives both the collection for a
    // and the block's removal from the queue, so pending bits in a node do not imply a queued
    // block.
    EXPECT_EQ(h->changedSystems[0], gHasChangedDeprecatedSystem.Mask());
}

TEST_F(ChangeDispatchTest, UninterestedNodesAreNeverReported)
{
    TransformChangeSystemHandle a = Register(TransformChangeDispatch::kInterestedInGlobalPosition);
    TransformHierarchy* h = Block(3, 0);
    h->interestedSystems[2] = a.Mask();
    // All 64 bits are marked from the root down, but only node 2 lists a, so one node is reported
    // out of three.
    Mark(*h, 0, ~uint64_t(0));
    Dispatch().QueueTransformChangeIfHasChanged(*h);
    dynamic_array<TransformAccessReadOnly> out(kMemTempAlloc);
    EXPECT_EQ(Dispatch().GetAndClearChangedTransforms(a, out), 1u);
    EXPECT_EQ(out[0].index, 2u);
}

TEST_F(ChangeDispatchTest, DestroyingAQueuedHierarchyMovesTheLastIntoItsSlot)
{
    TransformChangeSystemHandle a = Register(TransformChangeDispatch::kInterestedInGlobalPosition);
    // Made without the fixture because the test destroys it itself; in m_Blocks it would be
    // destroyed a second time by TearDown.
    TransformHierarchy* first = MakeBlock(1, a.Mask());
    TransformHierarchy* second = Block(1, a.Mask());
    TransformHierarchy* third = Block(1, a.Mask());
    for (TransformHierarchy* h : {first, second, third})
    {
        Mark(*h, 0, a.Mask());
        Dispatch().QueueTransformChangeIfHasChanged(*h);
    }
    // The queue goes from first, second, third to third, second. The array stays contiguous, and
    // the moved block must have its dispatchIndex rewritten from 2 to 0, while second keeps slot
    // 1.
    DestroyTransformHierarchy(first);
    ASSERT_EQ(Dispatch().GetChangedHierarchies().size(), 2u);
    EXPECT_EQ(Dispatch().GetChangedHierarchies()[0], third);
    EXPECT_EQ(third->dispatchIndex, 0);
    EXPECT_EQ(second->dispatchIndex, 1);
}

TEST_F(ChangeDispatchTest, CollectionVariantsAgree)
{
    TransformChangeSystemHandle a = Register(TransformChangeDispatch::kInterestedInGlobalPosition);
    TransformChangeSystemHandle b = Register(TransformChangeDispatch::kInterestedInGlobalRotation);
    const uint64_t both = a.Mask() | b.Mask();

    // Many hierarchies of random sizes with random changes.
    struct Expected
    {
        // The sets hold what each system should get on its own; masks maps every changed node to
        // its combined bits for the call that collects both systems at once.
        AccessSet a, b;
        std::map<std::pair<const TransformHierarchy*, uint32_t>, uint64_t> masks;
    };
    auto fill = [&](uint32_t seed) {
        // A fixed seed lets both passes of the loop below work on the same data, so the calling
        // thread and the jobs are held to the same expectations.
        std::mt19937 random(seed);
        Expected e;
        for (TransformHierarchy* h : m_Blocks)
            DestroyTransformHierarchy(h);
        m_Blocks.clear();
        for (int k = 0; k < 70; ++k)
        {
            const uint32_t n = 1 + random() % 40;
            TransformHierarchy* h = Block(n, both);
            for (uint32_t i = 0; i < n; ++i)
            {
                // About one node in three changes for a and one in four for b, so some nodes carry
                // both bits and others none. The language leaves the order of the two random()
                // calls open, but the expectations are built from the resulting bits either way.
                const uint64_t bits = (random() % 3 == 0 ? a.Mask() : 0) | (random() % 4 == 0 ? b.Mask() : 0);
                // Written straight into the node instead of through Mark, which would spread the
                // change to all nodes below. The block's combined mask then has to be kept as the
                // union of its nodes' bits by hand.
                h->changedSystems[i] = bits;
                h->combinedChangedSystems |= bits;
                if (bits & a.Mask())
                    e.a.insert({h, i});
                if (bits & b.Mask())
                    e.b.insert({h, i});
                if (bits)
                    e.masks[{h, i}] = bits;
            }
            Dispatch().QueueTransformChangeIfHasChanged(*h);
        }
        return e;
    };

    // Three workers, so the queue is split into several ranges.
    CreateJobQueue("Test Jobs", "Test Worker", 3);
    for (bool onCallingThread : {true, false})
    {
        SCOPED_TRACE(onCallingThread ? "calling thread" : "jobs");
        Dispatch().SetCollectOnCallingThread(onCallingThread);

        Expected e = fill(11);
        dynamic_array<TransformAccessReadOnly> out(kMemTempAlloc);
        Dispatch().GetAndClearChangedTransforms(a, out);
        EXPECT_EQ(ToSet(out), e.a);
        // The set comparison would hide a node reported twice, for instance by two overlapping job
        // ranges; the plain count does not.
        EXPECT_EQ(out.size(), e.a.size());
        // Collects from the queue that a's collection left behind, so it fails if that run cleared
        // b's bits or dropped a block b still wanted.
        Dispatch().GetAndClearChangedTransforms(b, out);
        EXPECT_EQ(ToSet(out), e.b);
        EXPECT_TRUE(Dispatch().GetChangedHierarchies().empty());

        e = fill(12);
        dynamic_array<uint64_t> masks(kMemTempAlloc);
        Dispatch().GetAndClearChangedTransformsForMultipleSystems(both, out, masks);
        // One entry per changed node: a node changed for both systems appears once, with both bits
        // in the entry of masks at the same position.
        ASSERT_EQ(out.size(), e.masks.size());
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ(masks[i], (e.masks[{out[i].hierarchy, out[i].index}]));
        EXPECT_TRUE(Dispatch().GetChangedHierarchies().empty());

        e = fill(13);
        // This variant returns only whether something changed, without a list. The second call
        // returning false shows that the first one cleared a's bits.
        EXPECT_TRUE(Dispatch().CheckAndClearChangedForMultipleSystems(a.Mask()));
        EXPECT_FALSE(Dispatch().CheckAndClearChangedForMultipleSystems(a.Mask()));
        // b's hierarchies stayed queued, contiguous, with their positions.
        const dynamic_array<TransformHierarchy*>& queue = Dispatch().GetChangedHierarchies();
        std::set<const TransformHierarchy*> withB;
        for (const auto& entry : e.b)
            withB.insert(entry.first);
        EXPECT_EQ(queue.size(), withB.size());
        // Blocks changed for a alone were taken out, so the remaining ones may have moved up; a
        // stale index would make a later removal hit the wrong block.
        for (size_t i = 0; i < queue.size(); ++i)
            EXPECT_EQ(queue[i]->dispatchIndex, static_cast<int32_t>(i));
        Dispatch().GetAndClearChangedTransforms(b, out);
        EXPECT_EQ(ToSet(out), e.b);
    }
    // The setting lives in the global dispatcher and would carry over into later tests.
    Dispatch().SetCollectOnCallingThread(false);
    DestroyJobQueue();

    // Without a job queue everything runs on the calling thread.
    Expected e = fill(14);
    dynamic_array<TransformAccessReadOnly> out(kMemTempAlloc);
    Dispatch().GetAndClearChangedTransforms(a, out);
    EXPECT_EQ(ToSet(out), e.a);
}

TEST_F(ChangeDispatchTest, BatchesHoldAtMost32AndFinishRunsOnce)
{
    TransformChangeSystemHandle a = Register(TransformChangeDispatch::kInterestedInGlobalPosition);
    TransformHierarchy* h = Block(70, a.Mask());
    Mark(*h, 0, a.Mask());
    Dispatch().QueueTransformChangeIfHasChanged(*h);
    // The callbacks are lambdas without captures, so their results travel through the untyped user
    // pointer to this record.
    struct Record
    {
        std::vector<unsigned> batches;
        int finished = 0;
    } record;
    Dispatch().GetAndClearChangedAsBatchedJobs_Internal(
        a.Mask(),
        [](void* user, unsigned, const TransformAccessReadOnly*, const uint64_t*, unsigned count) {
            // The expected order and this push_back without a lock both need the batches to run
            // one after another; the test creates no job queue of its own.
            static_cast<Record*>(user)->batches.push_back(count);
        },
        &record, [](void* user) { static_cast<Record*>(user)->finished++; }, nullptr);
    // Marking the root changes all 70 nodes, which split into 32 + 32 + 6.
    EXPECT_EQ(record.batches, (std::vector<unsigned>{32, 32, 6}));
    EXPECT_EQ(record.finished, 1);
    // Nothing queued: only the finish callback.
    Dispatch().GetAndClearChangedAsBatchedJobs_Internal(a.Mask(), nullptr, &record,
                                                        [](void* user) { static_cast<Record*>(user)->finished++; },
                                                        nullptr);
    EXPECT_EQ(record.finished, 2);
}

TEST_F(ChangeDispatchTest, PermanentInterestsFollowComponents)
{
    TransformChangeSystemHandle renderers =
        Dispatch().RegisterPermanentInterestSystem(TypeOf<Renderer>(), TransformChangeDispatch::kInterestedInGlobalPosition);
    // Registered directly with the dispatcher, so the handle is added by hand for TearDown to
    // release it.
    m_Handles.push_back(renderers);
    // The abstract base gets an entry, and so does every concrete class below it.
    EXPECT_EQ(Dispatch().GetPermanentInterests(TypeOf<MeshRenderer>()->GetRuntimeTypeIndex()), renderers.Mask());
    EXPECT_EQ(Dispatch().GetCloneChangeSystemInterestsMask() & renderers.Mask(), renderers.Mask());

    Transform* plain = Make("Plain");
    Transform* withRenderer = Make("Rendered", nullptr, {TypeOf<MeshRenderer>()});
    withRenderer->RegisterChangeSystemInterests();
    plain->RegisterChangeSystemInterests();
    EXPECT_TRUE(Dispatch().GetSystemInterested(withRenderer->GetTransformAccess(), renderers));
    EXPECT_FALSE(Dispatch().GetSystemInterested(plain->GetTransformAccess(), renderers));
    // Every transform carries the deprecated system's permanent interest.
    EXPECT_TRUE(Dispatch().GetSystemInterested(plain->GetTransformAccess(), gHasChangedDeprecatedSystem));

    // Adding and removing the component through the transform's handlers.
    GameObject& go = plain->GetGameObject();
    Vorla::Component* renderer = static_cast<Vorla::Component*>(NewStandIn(TypeOf<MeshRenderer>()));
    // This changes the component list; the handler is then called directly with the message data,
    // so the test does not depend on a message being sent.
    go.AddComponentInternal(renderer);
    MessageData data;
    data.SetData(static_cast<Object*>(renderer), TypeOf<Vorla::Component>());
    Transform::OnAddComponent(plain, kDidAddComponent.messageID, data);
    EXPECT_TRUE(Dispatch().GetSystemInterested(plain->GetTransformAccess(), renderers));
    // The entry leaves the list before the handler runs, so the handler no longer finds the
    // renderer there. The message data still points at the object, which is why it is destroyed
    // only afterwards.
    go.GetComponentContainerInternal().erase(go.GetComponentContainerInternal().begin() + go.GetComponentIndex(renderer));
    Transform::OnRemoveComponent(plain, kDidRemoveComponent.messageID, data);
    EXPECT_FALSE(Dispatch().GetSystemInterested(plain->GetTransformAccess(), renderers));
    // Removing the renderer may take away only the interests that came with it, not those the
    // transform has regardless of its components.
    EXPECT_TRUE(Dispatch().GetSystemInterested(plain->GetTransformAccess(), gHasChangedDeprecatedSystem));
    DestroySingleObject(renderer);

    // Passing the stored handle resets it, so TearDown does not release the same bit again.
    Dispatch().UnregisterSystem(m_Handles.back());
    EXPECT_EQ(Dispatch().GetPermanentInterests(TypeOf<MeshRenderer>()->GetRuntimeTypeIndex()), 0u);
}

namespace
{
// The hierarchy callback has no user pointer, so the calls are recorded in a global, one inner
// list per call. A test that reads it has to clear it first.
std::vector<std::vector<uint32_t>> g_HierarchyCalls;
void RecordHierarchyCall(const TransformAccess* transforms, uint32_t count)
{
    std::vector<uint32_t> nodes;
    for (uint32_t i = 0; i < count; ++i)
        nodes.push_back(transforms[i].index);
    g_HierarchyCalls.push_back(nodes);
}
} // namespace

TEST_F(ChangeDispatchTest, HierarchySystemsAreLimitedTo31)
{
    TransformHierarchyChangeDispatch& d = *gTransformHierarchyChangeDispatch;
    std::vector<TransformHierarchyChangeSystemHandle> handles;
    const uint32_t usedBefore = d.GetUsedSlots();
    // Slots already in use count towards the limit of 31, so the loop adds only what is left.
    const int used = __builtin_popcount(usedBefore);
    for (int i = used; i < 31; ++i)
    {
        handles.push_back(d.RegisterSystem(TransformHierarchyChangeDispatch::kHierarchyChangeParent, &RecordHierarchyCall));
        ASSERT_GE(handles.back(), 0);
    }
    LogCapture log;
    EXPECT_EQ(d.RegisterSystem(TransformHierarchyChangeDispatch::kHierarchyChangeParent, &RecordHierarchyCall), -1);
    EXPECT_EQ(log.Count("TransformHierarchyChangeDispatch only supports up to 31 systems"), 1u);
    // These handles are not in the fixture's list, so the test has to free them itself. The
    // used-slot mask must then equal the earlier one, which shows that slots held by others were
    // left alone.
    for (TransformHierarchyChangeSystemHandle& h : handles)
        d.UnregisterSystem(h);
    EXPECT_EQ(d.GetUsedSlots(), usedBefore);
    TransformHierarchyChangeSystemHandle none = -1;
    d.UnregisterSystem(none);
}

TEST_F(ChangeDispatchTest, HierarchyDispatchReachesInterestedNodesOnly)
{
    TransformHierarchyChangeDispatch& d = *gTransformHierarchyChangeDispatch;
    TransformHierarchyChangeSystemHandle slot =
        d.RegisterSystem(TransformHierarchyChangeDispatch::kHierarchyChangeChildren, &RecordHierarchyCall);
    // 200 nodes: more than the stack buffer holds.
    TransformHierarchy* h = Block(200, 0);
    // Interest goes to the even nodes 0 to 198, which makes 100 of the 200.
    for (uint32_t i = 0; i < 200; i += 2)
        d.SetSystemInterested(TransformAccess{h, i}, slot, true);
    EXPECT_TRUE(d.GetSystemInterested(TransformAccessReadOnly(h, 0), slot));
    EXPECT_FALSE(d.GetSystemInterested(TransformAccessReadOnly(h, 1), slot));

    g_HierarchyCalls.clear();
    d.DispatchSelfAndParents(TransformAccess{h, 4}, TransformHierarchyChangeDispatch::kHierarchyChangeChildren);
    ASSERT_EQ(g_HierarchyCalls.size(), 1u);
    // The walk starts at node 4 and climbs 3, 2, 1, 0; the odd nodes drop out and the order from
    // self to root is kept.
    EXPECT_EQ(g_HierarchyCalls[0], (std::vector<uint32_t>{4, 2, 0}));
    d.DispatchSelfAndAllChildren(TransformAccess{h, 0}, TransformHierarchyChangeDispatch::kHierarchyChangeChildren);
    ASSERT_EQ(g_HierarchyCalls.size(), 2u);
    // All 100 nodes arrive in a single call even though the list outgrows the stack buffer, and
    // the last entry is node 198.
    EXPECT_EQ(g_HierarchyCalls[1].size(), 100u);
    EXPECT_EQ(g_HierarchyCalls[1][99], 198u);
    // Another kind reaches nobody.
    d.DispatchSelfAndAllChildren(TransformAccess{h, 0}, TransformHierarchyChangeDispatch::kHierarchyChangeDestroy);
    // The slot is registered for child changes only. The count staying at 2 also shows that no
    // call is made with an empty list.
    EXPECT_EQ(g_HierarchyCalls.size(), 2u);
    d.UnregisterSystem(slot);
}
