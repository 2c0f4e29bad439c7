/*
 * Checks how a request for the advertising identifier reaches its listeners. A request takes in
 * its listener, reads the identifier and the tracking choice from the shell, and answers whoever
 * is waiting in the order they asked, all before it returns. RecordingListener keeps what it was
 * told, and the tests read that back right after the call, which works because the delivery is
 * synchronous. The tests at the end leave the fixture and use the process-wide handler, whose life
 * runs from the ordered start-up to the clean-up.
 */
#include "Runtime/VorlaConnect/AdsIdHandler.h"

#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Runtime/VorlaConnect/ConnectTestProvider.h"

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

using namespace VorlaEngine::Connect;

namespace
{
    struct Answer
    {
        std::string id;
        bool tracking;
        std::string error;
    };

    struct RecordingListener : IAdsIdListener
    {
        std::vector<Answer> answers;
        void OnAdsIdRequestDone(const core::string& id, bool tracking, const core::string& error) override
        {
            answers.push_back({ id.c_str(), tracking, error.c_str() });
        }
    };

    class AdsIdHandlerTest : public ConnectProviderTest
    {
    protected:
        AdsIdHandler m_Handler { kMemCloudService };
    };
}

TEST_F(AdsIdHandlerTest, ListenersAskingOneAfterTheOtherEachGetOneAnswer)
{
    m_Shell.advertisingId = "6D92078A-8246-4BA4-AE5B-76104861E7DC";
    m_Shell.tracking = true;
    RecordingListener first, second;
    EXPECT_TRUE(m_Handler.RequestAdsIdAsync(first));
    EXPECT_TRUE(m_Handler.RequestAdsIdAsync(second));

    ASSERT_EQ(1u, first.answers.size());
    ASSERT_EQ(1u, second.answers.size());
    EXPECT_EQ("6D92078A-8246-4BA4-AE5B-76104861E7DC", first.answers[0].id);
    EXPECT_TRUE(first.answers[0].tracking);
    EXPECT_EQ("", first.answers[0].error);
    // Two requests give two reads of the identifier, so the second answer is not taken from a
    // stored one.
    EXPECT_EQ(2, m_Shell.advertisingReads);
}

TEST_F(AdsIdHandlerTest, AWaitingListenerIsAnsweredByTheNextRequestInTheOrderItAsked)
{
    struct OrderListener : IAdsIdListener
    {
        OrderListener(std::vector<int>& o, int n) : order(&o), name(n) {}
        std::vector<int>* order;
        int name;
        void OnAdsIdRequestDone(const core::string&, bool, const core::string&) override { order->push_back(name); }
    };
    std::vector<int> order;
    OrderListener waiting(order, 1);
    OrderListener asking(order, 2);
    // This adds a listener without making a request, so nobody is answered until the next line,
    // whose delivery reaches both.
    m_Handler.AddAdsIdListeners(waiting);
    m_Handler.RequestAdsIdAsync(asking);
    EXPECT_EQ((std::vector<int> { 1, 2 }), order);

    // The list is empty again: a later delivery calls nobody.
    m_Handler.InvokeAllAdsIdListeners();
    EXPECT_EQ(2u, order.size());
}

TEST_F(AdsIdHandlerTest, TheTrackingChoiceAndAMissingIdentifierAreReadAfreshOnEachRequest)
{
    RecordingListener listener;
    m_Shell.tracking = true;
    m_Shell.advertisingId = "AAAA";
    m_Handler.RequestAdsIdAsync(listener);
    m_Shell.tracking = false;
    m_Shell.advertisingId = "";
    m_Handler.RequestAdsIdAsync(listener);

    ASSERT_EQ(2u, listener.answers.size());
    EXPECT_EQ("AAAA", listener.answers[0].id);
    EXPECT_TRUE(listener.answers[0].tracking);
    EXPECT_EQ("", listener.answers[1].id);
    EXPECT_FALSE(listener.answers[1].tracking);
}

TEST_F(AdsIdHandlerTest, AListenerAskingAgainFromItsCallbackIsAnsweredAgainWithoutBreakingTheDelivery)
{
    struct AskingAgain : IAdsIdListener
    {
        AdsIdHandler* handler = nullptr;
        int calls = 0;
        void OnAdsIdRequestDone(const core::string&, bool, const core::string&) override
        {
            // Asks again on the first call alone; asking on each call would recurse without end.
            if (++calls == 1)
                handler->RequestAdsIdAsync(*this);
        }
    };
    // Enough listeners after it that a reallocation of the walked list would show.
    AskingAgain again;
    again.handler = &m_Handler;
    std::vector<RecordingListener> others(40);
    m_Handler.AddAdsIdListeners(again);
    for (RecordingListener& other : others)
        m_Handler.AddAdsIdListeners(other);
    m_Shell.advertisingId = "ID";
    RecordingListener last;
    m_Handler.RequestAdsIdAsync(last);

    // Two answers for the asker and exactly one for each other listener mean that the nested
    // request neither repeats nor loses the deliveries that the outer request still had to make.
    EXPECT_EQ(2, again.calls);
    for (const RecordingListener& other : others)
        EXPECT_EQ(1u, other.answers.size());
    ASSERT_EQ(1u, last.answers.size());
    EXPECT_EQ("ID", last.answers[0].id);
}

TEST(AdsIdHandlerSingleton, TheOrderedStartUpCreatesIt)
{
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    // Fatal on failure, because the lines below call through the pointer.
    ASSERT_NE(nullptr, GetAdsIdHandler());

    // The default shell knows no advertising identifier.
    RecordingListener listener;
    GetAdsIdHandler()->RequestAdsIdAsync(listener);
    ASSERT_EQ(1u, listener.answers.size());
    EXPECT_EQ("", listener.answers[0].id);
    EXPECT_FALSE(listener.answers[0].tracking);
}

namespace
{
    // In a fresh process: no handler before the ordered start-up, one after
    // it, none after the clean-up, and a listener still waiting then is not
    // called.
    void HandlerLifeInAFreshProcess()
    {
        const bool before = GetAdsIdHandler() == nullptr;
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        const bool during = GetAdsIdHandler() != nullptr;
        RecordingListener waiting;
        if (during)
            GetAdsIdHandler()->AddAdsIdListeners(waiting);
        RegisterRuntimeInitializeAndCleanup::ExecuteCleanup();
        const bool after = GetAdsIdHandler() == nullptr;
        std::fprintf(stderr, "before %d during %d after %d calls %d\n", before, during, after, int(waiting.answers.size()));
        // EXPECT_EXIT compares the text written to stderr, and _exit flushes no streams, so the
        // line is pushed out first.
        std::fflush(stderr);
        // The clean-up has run: leave without the static destructors.
        _exit(0);
    }
}

TEST(AdsIdHandlerSingletonDeathTest, ExistsOnlyBetweenTheOrderedStartUpAndTheCleanUp)
{
    // The threadsafe style runs the test program again for the child process, so no handler left
    // by an earlier test is there and the first value can be 1.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(HandlerLifeInAFreshProcess(), ::testing::ExitedWithCode(0), "before 1 during 1 after 1 calls 0\n");
}
