/*
 * Checks a fixed-capacity list of callbacks: call order, removal, the capacity limit and growth
 * during a call, and then the layout of the process-wide set of such lists. The recording
 * callbacks append a letter, or their user data, followed by the argument to gCalls, so a test
 * clears that vector, invokes the array and compares the whole sequence. AddsAnother reaches its
 * array through gGrowing, which has to be set before Invoke.
 */
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> gCalls;

void A(int v) { gCalls.push_back("A" + std::to_string(v)); }
void B(int v) { gCalls.push_back("B" + std::to_string(v)); }
void C(int v) { gCalls.push_back("C" + std::to_string(v)); }
void WithData(const void* data, int v) { gCalls.push_back(std::string(static_cast<const char*>(data)) + std::to_string(v)); }

void Noop() {}

CallbackArray* gGrowing;
int gLateCalls;
void Late() { ++gLateCalls; }
void AddsAnother() { gGrowing->Register(&Late); }
}

TEST(CallbackArray, CallsInRegistrationOrderWithUserDataFirst)
{
    gCalls.clear();
    CallbackArray1<int> a;
    a.Register(&A);
    // The data pointer is registered with the function and comes back as its first argument, ahead
    // of the 3 given to Invoke, which yields "D3".
    a.Register(&WithData, "D");
    a.Register(&B);
    a.Invoke(3);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"A3", "D3", "B3"}));
    EXPECT_TRUE(a.GetEntry(1).hasUserData);
    EXPECT_FALSE(a.GetEntry(0).hasUserData);
}

TEST(CallbackArray, UnregisterClosesTheGapAndMatchesUserData)
{
    gCalls.clear();
    CallbackArray1<int> a;
    a.Register(&A);
    a.Register(&B);
    a.Register(&C);
    a.Unregister(&B);
    EXPECT_EQ(a.GetNumRegistered(), 2u);
    a.Invoke(1);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"A1", "C1"}));

    static const char x[] = "X";
    static const char y[] = "Y";
    // One function with two data pointers makes two entries. Removal compares both parts, so
    // taking out the one with y leaves A, C and the entry with x.
    a.Register(&WithData, x);
    a.Register(&WithData, y);
    a.Unregister(&WithData, y);
    a.Unregister(&WithData, nullptr); // no entry with null user data: nothing
    gCalls.clear();
    a.Invoke(2);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"A2", "C2", "X2"}));
    a.Unregister(&B); // not present: nothing
    EXPECT_EQ(a.GetNumRegistered(), 3u);
}

TEST(CallbackArray, The66thRegistrationIsRefusedWithTheMessage)
{
    CallbackArray a;
    // The same function is accepted 65 times, so plain Register does not filter duplicates and the
    // loop really fills the array.
    for (int i = 0; i < 65; ++i)
        ASSERT_TRUE(a.Register(&Noop)) << i;
    LogCapture capture;
    EXPECT_FALSE(a.Register(&Noop));
    EXPECT_EQ(a.GetNumRegistered(), 65u);
    EXPECT_TRUE(capture.Contains("Callback registration failed. Increase kMaxCallback."));
    EXPECT_EQ(capture.Lines().at(0).channel, LogType_Error);
}

TEST(CallbackArray, EntriesAddedDuringInvokeRunInTheSamePass)
{
    CallbackArray a;
    gGrowing = &a;
    gLateCalls = 0;
    a.Register(&AddsAnother);
    // The pass starts with one entry. That entry appends Late at index 1, and the loop must look
    // at the current count again to reach it.
    a.Invoke();
    EXPECT_EQ(gLateCalls, 1);
    EXPECT_EQ(a.GetNumRegistered(), 2u);
}

TEST(CallbackArray, RegisterOnceSkipsAPlainFunctionAlreadyPresent)
{
    CallbackArray a;
    EXPECT_TRUE(a.RegisterOnce(&Noop));
    // The second call adds nothing yet still returns true: the result tells that the function is
    // registered, not that an entry was added.
    EXPECT_TRUE(a.RegisterOnce(&Noop));
    EXPECT_EQ(a.GetNumRegistered(), 1u);
}

TEST(GlobalCallbacks, HoldsSixtyOneEmptyArrays)
{
    // The size check rules out extra members, and so lets the byte distances below be divided into
    // whole array positions.
    static_assert(sizeof(GlobalCallbacks) == 61 * sizeof(CallbackArray), "61 arrays of one size");
    GlobalCallbacks& g = GlobalCallbacks::Get();
    EXPECT_EQ(&g, &GlobalCallbacks::Get());
    EXPECT_EQ(g.didDestroyWorld.GetNumRegistered(), 0u);
    EXPECT_EQ(g.cleanupAfterLoad.GetNumRegistered(), 0u);
    // Position of the log array counted in arrays.
    EXPECT_EQ((reinterpret_cast<char*>(&g.logMessage) - reinterpret_cast<char*>(&g)) / sizeof(CallbackArray), 54u);
    // Position 60 is the last of the 61, counted from zero.
    EXPECT_EQ((reinterpret_cast<char*>(&g.pluginGfxDeviceEvent) - reinterpret_cast<char*>(&g)) / sizeof(CallbackArray), 60u);
}
