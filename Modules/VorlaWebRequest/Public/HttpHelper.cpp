/*
 * Decides which header names and values a script may set. The tests are plain scans without shared
 * state: names go character by character, while values run through a small state machine that
 * tracks quotes and comment depth. HeaderHelper::Set combines them with the name lists.
 */
#include "Modules/VorlaWebRequest/Public/HttpHelper.h"

#include "Runtime/Utilities/Word.h"

#include <cstring>

namespace HttpHelper
{
// The bound must equal the number of entries: a missing one would be a null pointer and reach
// strcmp in HeaderHelper::Set.
const char* const kInvalidHeaderNames[18] = {
    "Accept-Charset", "Access-Control-Request-Headers", "Access-Control-Request-Method", "Connection",
    "Content-Length", "Date", "DNT", "Expect", "Host", "Keep-Alive", "Origin", "Referer", "TE", "Trailer",
    "Transfer-Encoding", "Upgrade", "Via", "X-Vorla-Version",
};

const char* const kHeadersWithoutComments[3] = {"Accept-Encoding", "Accept-Language", "From"};

namespace
{
constexpr const char kSeparators[] = "()<>@,;:\\\"/[]?={}";

bool IsVisibleOrSpace(unsigned char c)
{
    return c >= 32 && c <= 126;
}
} // namespace

bool IsHeaderNameValid(const char* name)
{
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c != 0; ++c)
    {
        // The loop stops at the NUL, so strchr is not asked for 0, which would match the
        // terminator of kSeparators.
        if (*c < 33 || *c > 126 || std::strchr(kSeparators, *c) != nullptr)
            return false;
    }
    return true;
}

bool IsHeaderValueValid(const char* text, size_t length, bool allowComments)
{
    const unsigned char* value = reinterpret_cast<const unsigned char*>(text);
    bool quoted = false;
    int commentDepth = 0;
    for (size_t i = 0; i < length; ++i)
    {
        const unsigned char c = value[i];
        if (c == '"')
        {
            quoted = !quoted;
        }
        else if (c == '\\')
        {
            // A line break escaped inside quotes would still end the header
            // line on the wire: the escaped character obeys the value's rules.
            if (!quoted || i + 1 >= length || !IsVisibleOrSpace(value[i + 1]))
                return false;
            // Skips the escaped character, so that in "a\"b" the middle quote does not close the
            // string.
            ++i;
        }
        else if (c == '\r')
        {
            // A CR is accepted just as part of a fold. In "a", CR, LF, space, "b" (length 5) the
            // CR is at 1, the checks read 2 and 3, and the scan goes on at 4. A CR LF that ends
            // the value fails the length test.
            if (i + 2 >= length || value[i + 1] != '\n' || (value[i + 2] != ' ' && value[i + 2] != '\t'))
                return false;
            i += 2;
        }
        else if (c == '(' && !quoted)
        {
            if (!allowComments)
                return false;
            ++commentDepth;
        }
        else if (c == ')' && !quoted)
        {
            // Depth may not go below zero, so ")(" fails at its first character although its
            // counts balance.
            if (commentDepth == 0)
                return false;
            --commentDepth;
        }
        else if (!IsVisibleOrSpace(c))
        {
            return false;
        }
    }
    // An open quote or comment at the end would swallow what follows the value.
    return !quoted && commentDepth == 0;
}

bool HeaderAllowsComments(const char* name)
{
    for (const char* without : kHeadersWithoutComments)
    {
        if (StrICmp(name, without) == 0)
            return false;
    }
    return true;
}
} // namespace HttpHelper
