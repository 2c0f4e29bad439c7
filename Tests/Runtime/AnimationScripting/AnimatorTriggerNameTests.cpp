// Trigger ids from script strings: the CRC-32 of the name's UTF-8 bytes,
// checked against zlib's.
#include "Runtime/Animation/Animator.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

TEST(AnimatorTriggerName, IsTheCrc32OfTheUtf8BytesAndZeroForNull)
{
    EXPECT_EQ(0, Animator::ScriptingStringToCRC32(nullptr));
    EXPECT_EQ(int(0x352441C2u), Animator::ScriptingStringToCRC32(scripting_string_new("abc")));
    // The last literal is split because a hex escape takes every hex digit that follows: unsplit,
    // the e would become part of \x9F.
    const char* names[] = {"", "Pressed", "Highlighted", "Gr\xC3\xBC\xC3\x9F" "e"};
    for (const char* name : names)
    {
        // The length is in bytes, so a two-byte UTF-8 letter counts twice. The result is narrowed
        // to 32 bits before it becomes the signed id.
        const uLong expected = ::crc32(0, reinterpret_cast<const Bytef*>(name), uInt(std::strlen(name)));
        EXPECT_EQ(int(uint32_t(expected)), Animator::ScriptingStringToCRC32(scripting_string_new(name))) << name;
    }
}
