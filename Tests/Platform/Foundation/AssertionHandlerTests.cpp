/*
 * Checks that a failed assertion prints its text and aborts by default, that a replacement handler
 * is called instead and may return, and that setting null brings the default back.
 */
#include "Platform/Foundation/AssertionHandler.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string g_Last;
void Record(const char* text) { g_Last = text; }
} // namespace

TEST(AssertionHandler, DefaultHandlerPrintsTheTextAndAborts)
{
    EXPECT_DEATH(foundation::HandleAssertionFailure("_window should be inited at this point"),
                 "Assertion failure: _window should be inited at this point");
}

TEST(AssertionHandler, ReplacementReturnsAndNullRestoresTheDefault)
{
    foundation::AssertionFailureHandler previous = foundation::SetAssertionFailureHandler(&Record);
    foundation::HandleAssertionFailure("bad UIInterfaceOrientation provided");
    EXPECT_EQ(g_Last, "bad UIInterfaceOrientation provided");
    EXPECT_EQ(foundation::SetAssertionFailureHandler(nullptr), &Record);
    EXPECT_DEATH(foundation::HandleAssertionFailure("x"), "Assertion failure: x");
    // Puts back the handler found at the start, since the setting outlasts this test.
    foundation::SetAssertionFailureHandler(previous);
}
