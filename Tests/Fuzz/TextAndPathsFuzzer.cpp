// UTF-8, UTF-16 and UTF-32 conversions and the path-name utilities on the
// bytes: as UTF-8 text, as UTF-16 units, and as paths split at the first NUL.
// Conversions that succeed must round-trip where the encodings allow it.
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/UTF8.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// Aborts in every build, where an assert would vanish under NDEBUG.
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void Conversions(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    const int length = static_cast<int>(size);
    // One element per input byte is enough: a four-byte sequence makes two UTF-16 units or one
    // code point. The extra element keeps the buffers non-empty for an empty input.
    std::vector<UTF16> units(size + 1);
    std::vector<UTF32> points(size + 1);
    int unitCount = 0;
    int pointCount = 0;
    const bool to16 = ConvertUTF8toUTF16(bytes, length, units.data(), unitCount);
    const bool to32 = ConvertUTF8toUTF32(bytes, length, points.data(), pointCount);
    // Checked before success is looked at, so a failed conversion must keep its counts in bounds
    // too.
    Check(unitCount <= length && pointCount <= length);
    Check(to16 == to32);
    if (to32)
    {
        // Every code point comes back as the same UTF-8 bytes, the BMP ones through UTF-16.
        bool bmp = true;
        for (int i = 0; i < pointCount; ++i)
            bmp = bmp && points[i] <= 0xFFFF;
        // Without surrogate pairs, each code point is exactly one UTF-16 unit, so the two counts
        // must match.
        if (bmp)
        {
            Check(unitCount == pointCount);
            std::vector<char> back(size_t(unitCount) * 4 + 1);
            int backLength = 0;
            Check(ConvertUTF16toUTF8(units.data(), unitCount, back.data(), backLength));
            // The length is tested first, so the comparison cannot run past the input.
            Check(backLength <= length && std::memcmp(back.data(), bytes, size_t(backLength)) == 0);
        }
    }
    dynamic_array<unsigned int> array(kMemTempAlloc);
    ConvertUTF8toUTF32(core::string(bytes, size), array);

    for (ConversionFlags flags : {strictConversion, lenientConversion})
    {
        // These overloads move the source and target pointers themselves, so both are set up
        // afresh for each flag. Wherever a conversion stops, the pointers must still lie within
        // their buffers.
        const UTF8* source = data;
        UTF16* target = units.data();
        ConvertUTF8toUTF16(&source, data + size, &target, units.data() + units.size(), flags);
        Check(source >= data && source <= data + size && target <= units.data() + units.size());

        // The bytes as UTF-16 units into a target of half the room it may need.
        const size_t count = size / 2;
        // Copied because the input may not be aligned for 16-bit units; an odd last byte is
        // dropped.
        std::vector<UTF16> wide(count + 1);
        std::memcpy(wide.data(), data, count * 2);
        // Two euro signs need six bytes of UTF-8 but find five here, so the converter has to stop
        // at the target's end.
        std::vector<UTF8> narrow(count * 2 + 1);
        const UTF16* wideSource = wide.data();
        UTF8* narrowTarget = narrow.data();
        ConvertUTF16toUTF8(&wideSource, wide.data() + count, &narrowTarget, narrow.data() + narrow.size(), flags);
        Check(wideSource <= wide.data() + count && narrowTarget <= narrow.data() + narrow.size());
    }
    // This overload is given no target size, so the buffer must hold the worst case. Five input
    // bytes make two units, which need at most 6 bytes of the 14.
    std::vector<char> narrow(size * 2 + 4);
    int narrowLength = 0;
    std::vector<UTF16> wide(size / 2 + 1);
    std::memcpy(wide.data(), data, size / 2 * 2);
    ConvertUTF16toUTF8(wide.data(), static_cast<int>(size / 2), narrow.data(), narrowLength);
    // The length tried never exceeds the input, as the check may read that many bytes.
    for (int i = 1; i <= 4 && size_t(i) <= size; ++i)
        isLegalUTF8(data, i);
}

void Paths(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    // With no NUL, find returns npos and the whole input becomes the first path.
    const core::string a(input.substr(0, split).c_str());
    // Going through c_str() ends the second path at the next NUL, so the bytes x, NUL, y, NUL, z
    // give "x" and "y". The npos test is needed because npos + 1 wraps to 0 and would repeat the
    // whole input.
    const core::string b(split == std::string::npos ? "" : input.substr(split + 1).c_str());
    AppendPathName(a, b);
    AppendPathNameExtension(a, b);
    GetPathNameExtension(a);
    DeletePathNameExtension(a);
    GetLastPathNameComponent(a);
    DeleteLastPathNameComponent(a);
    DeleteLastPathNameComponentWithAnySlash(a);
    StandardizePathName(a);
    FindSeparatedPathComponents(a.c_str(), a.size(), '/');
    ReplaceDirectoryInPath(a, b, core::string("/new"));
    // The first argument is the shorter of the two, or b on a tie, so the directory is at least as
    // long as the path it is looked for in.
    ReplaceDirectoryInPath(a, b.size() > a.size() ? a : b, b);
    const char* skipped = SkipPathPrefix(a.c_str(), b.c_str(), b.size(), true);
    // The end of the string is allowed, for a prefix that covers the whole path.
    Check(skipped >= a.c_str() && skipped <= a.c_str() + a.size());
    skipped = SkipPathPrefix(a.c_str(), b.c_str(), b.size(), false);
    Check(skipped >= a.c_str() && skipped <= a.c_str() + a.size());
    // The conversion edits the characters in place, so it gets a writable copy that includes the
    // terminating NUL.
    std::vector<char> text(a.c_str(), a.c_str() + a.size() + 1);
    ConvertSeparatorsToVorla(text.data());
    core::string platform(a);
    ConvertSeparatorsToPlatform(platform);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Conversions(data, size);
    Paths(data, size);
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    // In the two path seeds, the text before the NUL becomes the first path and the text after it
    // the second. The second is a leading part of the first, so the replacing and prefix-skipping
    // calls have something to match.
    return SaveFuzzSeed(folder, "seed-text", FuzzBytes("plain \xC3\xA9\xE2\x82\xAC \xF0\x9F\x98\x80 \xC0\x80 \xED\xA0\x80 \xE2\x82")) &&
           SaveFuzzSeed(folder, "seed-units", FuzzBytes("\x3D\xD8\x00\xDE\x00\xDE\x41\x00\x00\xD8")) &&
           SaveFuzzSeed(folder, "seed-paths", FuzzBytes("C:\\old\\x.txt\0C:\\old")) &&
           SaveFuzzSeed(folder, "seed-components", FuzzBytes("/a//b/c.d.e/\0/a"));
}
