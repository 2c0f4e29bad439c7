/*
 * Drives the lock-free stack, queue and list over AtomicNode, first step by step on one thread,
 * then with several threads contending. The single-threaded tests pin down which node comes back,
 * which payload it carries and how counters and tags move. In the queue a payload moves out of its
 * own node into the one before it, so those tests check node identity and content separately. The
 * stress tests tag each payload with a unique number and expect to count it exactly once,
 * whichever node delivered it.
 */
#include "Runtime/Threads/AtomicList.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/AtomicStack.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
// Derives all three words from one payload, so a container that moves only some of them is
// noticed: 0xA gives 0xA, 0x1E and ~0xA. The node lives in the caller's vector, which must not be
// resized while a container links to it.
AtomicNode* MakeNode(std::vector<AtomicNode>& pool, size_t i, uintptr_t payload)
{
    AtomicNode* n = &pool[i];
    n->_next = nullptr;
    n->data[0] = reinterpret_cast<void*>(payload);
    n->data[1] = reinterpret_cast<void*>(payload * 3);
    n->data[2] = reinterpret_cast<void*>(~payload);
    return n;
}

// Word 0 alone identifies an element. After a Dequeue it has to be read from the returned node,
// which is not the node that was enqueued.
uintptr_t Payload(const AtomicNode* n)
{
    return reinterpret_cast<uintptr_t>(n->data[0]);
}
}

// The counter follows successful operations only: Pop and PopAll on an empty stack leave it at 0.
TEST(AtomicStack, PopsInReverseAndEmptyPopsLeaveTheCounter)
{
    AtomicStack* s = CreateAtomicStack();
    EXPECT_TRUE(s->IsEmpty());
    EXPECT_EQ(s->Pop(), nullptr);
    EXPECT_EQ(s->PopAll(), nullptr);
    EXPECT_EQ(s->Counter(), 0u);

    AtomicNode a{}, b{}, c{};
    s->Push(&a);
    s->Push(&b);
    EXPECT_EQ(s->Counter(), 2u);
    EXPECT_EQ(s->Pop(), &b);
    // Push a ready-made chain c -> b.
    c._next = &b;
    // Takes the first and last node of a chain that is already linked. The node a is still below
    // it, so the pops that follow give c, b, a.
    s->PushAll(&c, &b);
    EXPECT_EQ(s->Pop(), &c);
    EXPECT_EQ(s->Pop(), &b);
    EXPECT_EQ(s->Pop(), &a);
    EXPECT_EQ(s->Pop(), nullptr);
    // Two pushes, one pop, one PushAll and three pops make 7. PushAll counts once although it
    // added two nodes, and the last Pop found nothing and does not count.
    EXPECT_EQ(s->Counter(), 7u);

    s->Push(&a);
    s->Push(&b);
    AtomicNode* all = s->PopAll();
    EXPECT_EQ(all, &b);
    // PopAll hands over the whole chain, top first, with the links between the nodes intact.
    EXPECT_EQ(all->_next, &a);
    EXPECT_TRUE(s->IsEmpty());
    DestroyAtomicStack(s);
}

TEST(AtomicQueue, DequeueHandsBackThePreviousNodeCarryingThePayload)
{
    std::vector<AtomicNode> pool(3);
    AtomicNode* dummy = MakeNode(pool, 0, 0xD);
    AtomicNode* a = MakeNode(pool, 1, 0xA);
    AtomicNode* b = MakeNode(pool, 2, 0xB);
    // The queue needs one node from the start as its dummy, so an empty queue still holds a node
    // and IsEmpty is true with it in place.
    AtomicQueue q(dummy, kMemThread);
    EXPECT_TRUE(q.IsEmpty());
    q.Enqueue(a);
    q.Enqueue(b);
    EXPECT_FALSE(q.IsEmpty());

    AtomicNode* first = q.Dequeue();
    // Dequeue copies the words of a into the old dummy and returns that one, while a stays behind
    // as the new dummy. A caller may reuse the returned node, but not the node it enqueued.
    EXPECT_EQ(first, dummy);
    EXPECT_EQ(Payload(first), 0xAu);
    EXPECT_EQ(first->data[1], reinterpret_cast<void*>(0xA * 3));
    EXPECT_EQ(first->data[2], reinterpret_cast<void*>(~uintptr_t(0xA)));

    AtomicNode* second = q.Dequeue();
    EXPECT_EQ(second, a);
    EXPECT_EQ(Payload(second), 0xBu);
    EXPECT_EQ(q.Head(), b) << "the last node stays as the dummy";
    EXPECT_EQ(q.Dequeue(), nullptr);
    EXPECT_TRUE(q.IsEmpty());
}

TEST(AtomicQueue, EnqueueAllKeepsChainOrder)
{
    // Four elements plus the dummy at index 4.
    std::vector<AtomicNode> pool(5);
    AtomicNode* n[4];
    for (size_t i = 0; i < 4; ++i)
        n[i] = MakeNode(pool, i, i + 1);
    AtomicQueue q(MakeNode(pool, 4, 0), kMemThread);
    n[0]->_next = n[1];
    n[1]->_next = n[2];
    q.Enqueue(n[3]);
    n[2]->_next = reinterpret_cast<AtomicNode*>(0x1); // EnqueueAll must clear the last link
    // The loop below would follow the 0x1 link if it survived. Payload 4 went in first by itself,
    // so the expected order is 4, then the chain 1, 2, 3.
    q.EnqueueAll(n[0], n[2]);
    std::vector<uintptr_t> got;
    while (AtomicNode* d = q.Dequeue())
        got.push_back(Payload(d));
    EXPECT_EQ(got, (std::vector<uintptr_t>{4, 1, 2, 3}));
    // Each dequeue moves the dummy role one node on, so it ends at the node enqueued last.
    EXPECT_EQ(q.Head(), n[2]);
}

// The match is made on word 0 of the first element, not on the dummy's own words. A refused call
// changes nothing: after the failed request for 0xB, 0xA is still there to be taken.
TEST(AtomicQueue, DequeueIfFirstTakesOnlyTheMatchingFirstElement)
{
    std::vector<AtomicNode> pool(3);
    AtomicNode* dummy = MakeNode(pool, 0, 0xD);
    AtomicQueue q(dummy, kMemThread);
    EXPECT_EQ(q.DequeueIfFirst(reinterpret_cast<void*>(0xA)), nullptr) << "empty";
    q.Enqueue(MakeNode(pool, 1, 0xA));
    q.Enqueue(MakeNode(pool, 2, 0xB));
    EXPECT_EQ(q.DequeueIfFirst(reinterpret_cast<void*>(0xB)), nullptr) << "B is not first";
    AtomicNode* first = q.DequeueIfFirst(reinterpret_cast<void*>(0xA));
    EXPECT_EQ(first, dummy);
    EXPECT_EQ(Payload(first), 0xAu);
    EXPECT_EQ(first->data[2], reinterpret_cast<void*>(~uintptr_t(0xA)));
    AtomicNode* second = q.Dequeue();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Payload(second), 0xBu);
    EXPECT_TRUE(q.IsEmpty());
}

TEST(AtomicQueue, DestroyFreesTheCurrentDummy)
{
    AtomicQueue* q = CreateAtomicQueue(kMemThread);
    EXPECT_EQ(q->GetLabel(), kMemThread);
    AtomicNode* creationDummy = q->Head();
    // Allocated from the heap under the label later given to DestroyAtomicQueue, because that call
    // frees whichever node is the dummy by then.
    auto* x = static_cast<AtomicNode*>(VORLA_MALLOC_ALIGNED(kMemThread, sizeof(AtomicNode), 16));
    q->Enqueue(x);
    EXPECT_EQ(q->Dequeue(), creationDummy);
    // Dequeue passed the creation dummy to the caller, so it has to be freed here; the queue no
    // longer refers to it.
    VORLA_FREE(kMemThread, creationDummy);
    EXPECT_EQ(q->Head(), x);
    DestroyAtomicQueue(q, kMemThread); // frees x
}

// The list pairs a head pointer with a tag. Add and Clear take effect only when the tag passed in
// equals the current one, which is how a caller with an outdated view is turned away.
TEST(AtomicList, TagGuardsAddClearAndTouch)
{
    AtomicList list;
    list.Init();
    EXPECT_EQ(list.Peek(), nullptr);
    EXPECT_EQ(list.Tag(), 0u);

    AtomicNode a{}, b{}, c{};
    EXPECT_TRUE(list.Add(&a, &a, 0));
    b._next = &c;
    // Arguments are the first and last node of the chain, which goes in front of what is there: b,
    // c, a. Adding does not change the tag, so 0 is still valid.
    EXPECT_TRUE(list.Add(&b, &c, 0));
    EXPECT_EQ(list.Peek(), &b);
    EXPECT_EQ(c._next, &a);

    AtomicNode d{};
    // The tag is 0, not 5: the call is refused and the node's link is left untouched.
    EXPECT_FALSE(list.Add(&d, &d, 5));
    EXPECT_EQ(list.Peek(), &b);
    EXPECT_EQ(d._next, nullptr);

    EXPECT_EQ(list.Clear(&a, 0), nullptr) << "stale head";
    EXPECT_EQ(list.Clear(&b, 3), nullptr) << "stale tag";
    EXPECT_EQ(list.Peek(), &b);
    // With both head and tag matching, the chain is detached and the tag moves from 0 to 1. The 99
    // below shows that Load really writes its argument.
    EXPECT_EQ(list.Clear(&b, 0), &b);
    uint64_t tag = 99;
    EXPECT_EQ(list.Load(tag), nullptr);
    EXPECT_EQ(tag, 1u);

    list.Reset(&a, 7);
    // Touch swaps in the new tag and detaches the chain in one call, so the second Touch finds an
    // empty list.
    EXPECT_EQ(list.Touch(8), &a);
    EXPECT_EQ(list.Touch(9), nullptr) << "empty list still takes the new tag";
    EXPECT_EQ(list.Tag(), 9u);
}

// Producers push distinct payloads, consumers pop and re-push or retire
// them: every payload must come out exactly once, whatever nodes carry it.
TEST(AtomicStack, StressKeepsEveryNode)
{
    const int kThreads = 4;
    const int kPerThread = 5000;
    AtomicStack* s = CreateAtomicStack();
    std::vector<AtomicNode> pool(kThreads * kPerThread);
    // Indexed by payload. Payloads are unique because each thread owns a range: thread 2, step 5
    // gives 10005.
    std::vector<std::atomic<int>> seen(pool.size());
    std::atomic<int> retired{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
            {
                size_t idx = t * kPerThread + i;
                s->Push(MakeNode(pool, idx, idx));
                // Churn: pop one and push it back, then pop one to retire.
                if (AtomicNode* n = s->Pop())
                    s->Push(n);
                // Either pop may return another thread's node, or nothing if the others were
                // faster. A thread can therefore retire fewer nodes than it pushed, and the rest
                // is drained after the join.
                if (AtomicNode* n = s->Pop())
                {
                    seen[Payload(n)]++;
                    retired++;
                }
            }
        });
    for (auto& th : threads)
        th.join();
    while (AtomicNode* n = s->Pop())
    {
        seen[Payload(n)]++;
        retired++;
    }
    EXPECT_EQ(retired.load(), (int)pool.size());
    for (size_t i = 0; i < pool.size(); ++i)
        ASSERT_EQ(seen[i].load(), 1) << i;
    DestroyAtomicStack(s);
}

// The queue recycles nodes: each consumer hands the node it got back to the
// producers' free stack, so payloads travel in nodes other than their own.
TEST(AtomicQueue, StressDeliversEveryPayloadOnceInProducerOrder)
{
    const int kProducers = 3;
    const int kConsumers = 3;
    const int kPerProducer = 20000;
    // 256 circulating nodes and one dummy carry 60000 payloads, so each run reuses nodes heavily.
    std::vector<AtomicNode> pool(257);
    AtomicQueue q(&pool[256], kMemThread);
    AtomicStack* freeNodes = CreateAtomicStack();
    for (size_t i = 0; i < 256; ++i)
        freeNodes->Push(&pool[i]);

    std::vector<std::atomic<int>> seen(kProducers * kPerProducer);
    std::atomic<int> consumed{0};
    std::atomic<bool> orderBroken{false};
    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p)
        threads.emplace_back([&, p] {
            for (int i = 0; i < kPerProducer; ++i)
            {
                AtomicNode* n;
                // An empty free stack means that the nodes are queued or in a consumer's hands, so
                // the producer waits for one to come back.
                while ((n = freeNodes->Pop()) == nullptr)
                    std::this_thread::yield();
                // A consumer with a stale view may still read a recycled
                // node's words (its swap then fails): write them atomically.
                AtomicStore(&n->data[0], reinterpret_cast<void*>((uintptr_t)(p * kPerProducer + i)), kAtomicRelaxed);
                AtomicStore(&n->data[1], reinterpret_cast<void*>((uintptr_t)p), kAtomicRelaxed);
                AtomicStore(&n->data[2], reinterpret_cast<void*>((uintptr_t)i), kAtomicRelaxed);
                q.Enqueue(n);
            }
        });
    for (int c = 0; c < kConsumers; ++c)
        threads.emplace_back([&] {
            // Kept per consumer: order is only defined among the items that one consumer receives,
            // not between consumers.
            std::vector<int> lastFromProducer(kProducers, -1);
            while (consumed.load() < kProducers * kPerProducer)
            {
                AtomicNode* n = q.Dequeue();
                // Null only means that nothing is queued at the moment; the loop ends on the
                // consumed total.
                if (n == nullptr)
                {
                    std::this_thread::yield();
                    continue;
                }
                // The three words must agree: producer 2, index 5 has id 40005. A mix of two
                // payloads breaks the equation.
                uintptr_t id = Payload(n);
                int producer = (int)reinterpret_cast<uintptr_t>(n->data[1]);
                int index = (int)reinterpret_cast<uintptr_t>(n->data[2]);
                // One consumer sees each producer's items in the order produced.
                if (producer < 0 || producer >= kProducers || id != (uintptr_t)(producer * kPerProducer + index) ||
                    index <= lastFromProducer[producer])
                    orderBroken = true;
                else
                {
                    lastFromProducer[producer] = index;
                    seen[id]++;
                }
                // Counted even for a bad item, otherwise the consumers would never reach the total
                // and the join would hang.
                consumed++;
                // Must follow the reads above, since a producer may overwrite the words as soon as
                // the node is on the free stack.
                freeNodes->Push(n);
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_FALSE(orderBroken.load()) << "payload words torn or one producer's items reordered";
    for (size_t i = 0; i < seen.size(); ++i)
        ASSERT_EQ(seen[i].load(), 1) << i;
    EXPECT_TRUE(q.IsEmpty());
    DestroyAtomicStack(freeNodes);
}
