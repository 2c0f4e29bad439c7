#pragma once

// System.Text.RegularExpressions.Regex over std::regex (ECMAScript grammar, on
// UTF-32 code points, ASCII character classes). Matching runs in the library's
// polynomial mode, whose depth does not grow with the input, so a long input
// cannot exhaust the stack; back-references, which that mode cannot match,
// are refused when the pattern is compiled. Any thread; a compiled pattern may
// be matched from several threads at once.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// System.Text.RegularExpressions.RegexOptions as the class library numbers them.
enum : int32_t
{
    kCorlibRegexNone = 0,
    kCorlibRegexIgnoreCase = 0x1,
    kCorlibRegexMultiline = 0x2,
    kCorlibRegexExplicitCapture = 0x4,
    kCorlibRegexCompiled = 0x8,
    kCorlibRegexSingleline = 0x10,
    kCorlibRegexIgnorePatternWhitespace = 0x20,
    kCorlibRegexRightToLeft = 0x40,
    kCorlibRegexECMAScript = 0x100,
    kCorlibRegexCultureInvariant = 0x200,
};

// One group of a match, in UTF-16 code units of the input; index -1 when the
// group took no part.
struct CorlibRegexGroup
{
    int32_t index = -1;
    int32_t length = 0;
};

class CorlibCompiledRegex;

// Compiles; null, with the reason in *error (when given), for a pattern or
// options it cannot take.
std::shared_ptr<const CorlibCompiledRegex> corlib_regex_compile(std::u16string_view pattern, int32_t options, std::string* error);
bool corlib_regex_is_match(const CorlibCompiledRegex& regex, std::u16string_view input);
// The first match starting at or after start; groups[0] is the whole match.
// False when there is none.
bool corlib_regex_match(const CorlibCompiledRegex& regex, std::u16string_view input, int32_t start, std::vector<CorlibRegexGroup>* groups);
// Every match replaced by the replacement ($0 or $& the match, $1..$99 a group, $$ a '$').
std::u16string corlib_regex_replace(const CorlibCompiledRegex& regex, std::u16string_view input, std::u16string_view replacement);
