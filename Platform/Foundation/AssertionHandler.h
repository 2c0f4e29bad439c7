#pragma once
// Programming errors of the shell go to one assertion handler with their
// fixed text. The default handler prints the text on standard error and
// aborts; a replacement that returns lets the caller go on as the code after
// the check says (tests record the texts that way). Main thread.

namespace foundation
{
typedef void (*AssertionFailureHandler)(const char* text);

void HandleAssertionFailure(const char* text);
// Answers the previous handler; null restores the default.
AssertionFailureHandler SetAssertionFailureHandler(AssertionFailureHandler handler);
} // namespace foundation
