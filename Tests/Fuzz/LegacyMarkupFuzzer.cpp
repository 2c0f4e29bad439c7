// Text with the legacy markup: its format changes are parsed and checked,
// then pushed onto a format stack as the generator walks them.
#include "Runtime/Core/UTF16String.h"
#include "Runtime/TextRendering/TextFormat.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <string>

// Turns the bytes into UTF-16 text, collects the format changes its tags ask for, and replays them
// in order on a stack that starts with one white, size 16 format. The text passes through a C
// string, so a zero byte ends it early. A broken rule traps, which the fuzzer reports as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzLog();
    const std::string text(reinterpret_cast<const char*>(data), size);
    UTF16String utf16(text.c_str(), kMemTempAlloc);
    dynamic_array<TextRenderingPrivate::TextFormatChange> changes(kMemTempAlloc);
    TextRenderingPrivate::GetFormatString(utf16, changes);
    TextRenderingPrivate::FormatStack stack(ColorRGBA32(255, 255, 255, 255), 16, 0);
    for (const TextRenderingPrivate::TextFormatChange& change : changes)
    {
        // Each change has to start on a character of the text, so a start equal to the length is
        // already out of range.
        if (change.startPosition < 0 || change.startPosition >= utf16.GetLength() || change.skipCharacters < 0)
            __builtin_trap();
        stack.PushFormat(change);
    }
    // Pushes and pops must balance: after the changes of a bold pair the stack is back to its one
    // base format.
    if (!changes.empty() && stack.Depth() != 1)
        __builtin_trap();
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    const char* const seeds[] = {"<b>bold</b>", "<color=#ff0000>red</color> <i>x</i>", "<size=20>a<size=30>b</size>c</size>",
                                 "<quad material=2 size=16 x=0.5 y=0 width=0.5 height=0.5>", "<b><i>x</b></i>",
                                 "<material=9>m</material>", "<color='blue'>q</color=x>", "<</b><x=1>"};
    bool ok = true;
    int i = 0;
    for (const char* seed : seeds)
        ok = ok && SaveFuzzSeed(folder, "markup-" + std::to_string(i++), std::string(seed));
    return ok;
}
