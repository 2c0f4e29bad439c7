/*
 * Holds the current assertion handler in one global that is never null, so a failure can be
 * reported without a check.
 */
#include "Platform/Foundation/AssertionHandler.h"

#include <cstdio>
#include <cstdlib>

namespace foundation
{
namespace
{
void DefaultAssertionFailure(const char* text)
{
    std::fprintf(stderr, "*** Assertion failure: %s\n", text);
    std::fflush(stderr);
    std::abort();
}

AssertionFailureHandler g_Handler = &DefaultAssertionFailure;
} // namespace

void HandleAssertionFailure(const char* text)
{
    g_Handler(text != nullptr ? text : "");
}

AssertionFailureHandler SetAssertionFailureHandler(AssertionFailureHandler handler)
{
    // The returned value can be passed back later to undo the replacement.
    AssertionFailureHandler previous = g_Handler;
    g_Handler = handler != nullptr ? handler : &DefaultAssertionFailure;
    return previous;
}
} // namespace foundation
