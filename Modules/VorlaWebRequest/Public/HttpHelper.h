#pragma once
// The rules for header names and values that scripts may set, and the range of
// redirect statuses.

#include <cstddef>

namespace HttpHelper
{
// Names scripts may not set, compared exactly.
extern const char* const kInvalidHeaderNames[18];
// Names whose values may not hold a parenthesised comment, letter case ignored.
extern const char* const kHeadersWithoutComments[3];
constexpr long kFirstRedirectCode = 300;
constexpr long kLastRedirectCode = 308;

// Visible ASCII without separators; an empty name passes (Set refuses it).
bool IsHeaderNameValid(const char* name);
// Quoted strings, escapes, folded lines and (when allowed) balanced comments;
// nothing outside visible ASCII and space (a tab only after a folding CR LF).
bool IsHeaderValueValid(const char* value, size_t length, bool allowComments);
bool HeaderAllowsComments(const char* name);
} // namespace HttpHelper
