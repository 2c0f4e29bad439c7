/*
 * Maps case, hashes names and parses hexadecimal over UTF-16 views, with overloads that turn a
 * managed string into a view first. Thin script-side forms wrap these functions for the method
 * table. That table is joined with the hit-test methods during static initialisation to make up
 * one script class.
 */
#include "Scripts/RichText/Core/TextUtilities.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/RichText/Core/TextConstants.h"
#include "Scripts/RichText/RichTextScriptClasses.h"

#include <cmath>
#include <vector>

namespace Scrivo
{
namespace
{
std::u16string_view View(const DravikString* s)
{
    // A null string becomes an empty view, so the callers need no check: it hashes to 0, or to
    // 5381 in the lower-case form, and parses as 0.
    if (s == nullptr)
        return {};
    return {s->chars, static_cast<size_t>(s->length)};
}
} // namespace

char16_t ToLowerFast(char16_t c)
{
    // The table covers codes below kCaseTableLength; a code at or past it is returned unchanged
    // instead of being read outside the table.
    return c < kCaseTableLength ? LowerCaseTable()[c] : c;
}

char16_t ToUpperFast(char16_t c)
{
    return c < kCaseTableLength ? UpperCaseTable()[c] : c;
}

int32_t GetSimpleHashCode(std::u16string_view s)
{
    // Unsigned, because the product is meant to wrap and signed overflow is undefined. For "ab"
    // the value goes from 97 to 3201 ^ 98 = 3299.
    uint32_t h = 0;
    for (char16_t c : s)
        h = ((h << 5) + h) ^ c;
    return static_cast<int32_t>(h);
}

int32_t GetSimpleHashCode(const DravikString* s)
{
    return GetSimpleHashCode(View(s));
}

uint32_t GetSimpleHashCodeLowercase(std::u16string_view s)
{
    // Each character is lowered before it is mixed in, so names that differ only in mapped case
    // share a hash.
    uint32_t h = 5381;
    for (char16_t c : s)
        h = ((h << 5) + h) ^ ToLowerFast(c);
    return h;
}

uint32_t GetSimpleHashCodeLowercase(const DravikString* s)
{
    return GetSimpleHashCodeLowercase(View(s));
}

int32_t HexToInt(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 15;
}

int32_t StringToInt(std::u16string_view s)
{
    // Past eight digits the place value leaves the int range; the sum wraps
    // as the scripts' unchecked arithmetic does.
    uint32_t value = 0;
    // The first digit has the highest place: "1F" gives 1 * 16 + 15 * 1 = 31. An empty string
    // skips the loop and gives 0.
    const size_t length = s.size();
    for (size_t i = 0; i < length; ++i)
        value += static_cast<uint32_t>(HexToInt(s[i])) * static_cast<uint32_t>(TruncateToInt(std::pow(16.0f, static_cast<float>(length - 1 - i))));
    return static_cast<int32_t>(value);
}

int32_t StringToInt(const DravikString* s)
{
    return StringToInt(View(s));
}

namespace
{
// Script-side forms: a null string hashes like the empty one.
char16_t ScriptToLower(char16_t c) { return ToLowerFast(c); }
char16_t ScriptToUpper(char16_t c) { return ToUpperFast(c); }
// The hash function is overloaded, so this form with a single signature gives the thunk one
// address to take.
int32_t ScriptHash(DravikString* s) { return GetSimpleHashCode(s); }
uint32_t ScriptHashLower(DravikString* s) { return GetSimpleHashCodeLowercase(s); }
int32_t ScriptHexToInt(char16_t c) { return HexToInt(c); }
int32_t ScriptStringToInt(DravikString* s) { return StringToInt(s); }

constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic;
const DravikMethodDefinition kMethods[] = {
    {"ToLowerFast", "System.Char", "System.Char", kPublicStatic, DravikThunkFor<&ScriptToLower>},
    {"ToUpperFast", "System.Char", "System.Char", kPublicStatic, DravikThunkFor<&ScriptToUpper>},
    {"GetSimpleHashCode", "System.Int32", "System.String", kPublicStatic, DravikThunkFor<&ScriptHash>},
    {"GetSimpleHashCodeLowercase", "System.UInt32", "System.String", kPublicStatic, DravikThunkFor<&ScriptHashLower>},
    {"HexToInt", "System.Int32", "System.Char", kPublicStatic, DravikThunkFor<&ScriptHexToInt>},
    {"StringToInt", "System.Int32", "System.String", kPublicStatic, DravikThunkFor<&ScriptStringToInt>},
};
// The string functions, then the hit tests.
const std::vector<DravikMethodDefinition> kAllMethods = [] {
    // This runs during static initialisation, so GetTextHitTestingMethods has to be able to supply
    // its table that early.
    std::vector<DravikMethodDefinition> all(std::begin(kMethods), std::end(kMethods));
    const std::span<const DravikMethodDefinition> hitTests = GetTextHitTestingMethods();
    all.insert(all.end(), hitTests.begin(), hitTests.end());
    return all;
}();
// Must stay below kAllMethods: objects in one source file are initialised in order of definition,
// and this entry uses the finished vector.
const DravikClassDefinition kClasses[] = {
    {kRichTextNamespace, "SCV_TextUtilities", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kAllMethods},
};
} // namespace

std::span<const DravikClassDefinition> GetTextUtilitiesScriptClasses()
{
    return kClasses;
}
} // namespace Scrivo
