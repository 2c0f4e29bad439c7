// System.Text.RegularExpressions: Regex, RegexOptions, Match, Group,
// GroupCollection and Capture over std::wregex. Inputs are turned into UTF-32
// for matching and positions are given back in UTF-16 code units.

#include "Platform/ManagedRuntime/ClassLibrary/CorlibRegex.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibRegistration.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"

#include <list>
#include <mutex>
// g++ 12 under the sanitizers takes std::function members of <regex>'s own
// automaton for maybe uninitialised: the library's code, not ours.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop

// Matches managed regular expressions by handing widened, lightly rewritten patterns to
// std::wregex and mapping the results back onto UTF-16. The corlib_regex_ functions work on native
// strings and know nothing of managed objects; the rest lays out those objects, wraps the
// functions as their methods and describes both in tables for registration. A managed regex holds
// just its pattern text, options and group count, and each operation asks a shared cache for the
// compiled form. A match keeps its regex and the whole input, so the search for the next one can
// go on from where it ended.
class CorlibCompiledRegex
{
public:
    std::wregex regex;
};

namespace
{
// Ignore-case, multiline and singleline change how a pattern is compiled. The other three bits are
// accepted without effect on matching, though they still count in the cache key.
constexpr int32_t kSupportedOptions = kCorlibRegexIgnoreCase | kCorlibRegexMultiline | kCorlibRegexCompiled | kCorlibRegexSingleline |
                                      kCorlibRegexECMAScript | kCorlibRegexCultureInvariant;

// UTF-16 to UTF-32; offsets[i] is the UTF-16 position of code point i (one
// more entry for the end). An unpaired surrogate stays one code point.
std::wstring Widen(std::u16string_view text, std::vector<int32_t>* offsets)
{
    std::wstring out;
    out.reserve(text.size());
    if (offsets != nullptr)
        offsets->clear();
    for (size_t i = 0; i < text.size(); ++i)
    {
        // Recorded before a low surrogate is consumed, so the entry is the position of the pair's
        // first half. "a", one surrogate pair and "b" give 0, 1, 3, and the end entry 4.
        if (offsets != nullptr)
            offsets->push_back(static_cast<int32_t>(i));
        uint32_t c = text[i];
        // Joins a pair into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600. The increment inside the expression skips the low half, and the bounds check
        // lets a high half at the very end pass through alone.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        out += static_cast<wchar_t>(c);
    }
    if (offsets != nullptr)
        offsets->push_back(static_cast<int32_t>(text.size()));
    return out;
}

// Reverse of Widen. Values below 0x10000 are copied as they are, which also brings an unpaired
// surrogate back unchanged; 0x1F600 splits into D83D and DE00.
std::u16string Narrow(const std::wstring& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t w : text)
    {
        const uint32_t c = static_cast<uint32_t>(w);
        if (c >= 0x10000)
        {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        else
            out += static_cast<char16_t>(c);
    }
    return out;
}

// The pattern in std::regex's ECMAScript form: with Singleline '.' also takes
// a line break. False for a back-reference, which polynomial matching cannot do.
bool Translate(const std::wstring& pattern, bool singleline, std::wstring* out)
{
    // Tracks whether the scan is inside a bracketed class, where a dot is a literal and must not
    // be rewritten.
    bool inClass = false;
    for (size_t i = 0; i < pattern.size(); ++i)
    {
        const wchar_t c = pattern[i];
        // An escape is taken as a pair, so "\." is not seen as a wildcard nor "\[" as the start of
        // a class. A lone backslash at the end falls through and is left for std::regex to judge.
        if (c == L'\\' && i + 1 < pattern.size())
        {
            const wchar_t next = pattern[i + 1];
            // Inside a class these escapes are passed on, since a back-reference has no meaning
            // there. "\0" is passed on everywhere.
            if (!inClass && ((next >= L'1' && next <= L'9') || next == L'k'))
                return false;
            *out += c;
            *out += next;
            ++i;
            continue;
        }
        // The first unescaped ']' closes the class, even directly after '['. The state is updated
        // before the dot test below, so with singleline "a.[.]" becomes "a[\s\S][.]".
        if (inClass)
            inClass = c != L']';
        else if (c == L'[')
            inClass = true;
        if (!inClass && c == L'.' && singleline)
            *out += L"[\\s\\S]";
        else
            *out += c;
    }
    return true;
}
} // namespace

std::shared_ptr<const CorlibCompiledRegex> corlib_regex_compile(std::u16string_view pattern, int32_t options, std::string* error)
{
    // Stores the reason if the caller wants one and yields null, which converts to the empty
    // shared pointer the function returns.
    const auto fail = [error](std::string message) {
        if (error != nullptr)
            *error = std::move(message);
        return nullptr;
    };
    // The message names just the refused bits: options 5 (ignore-case and explicit capture)
    // reports 4.
    if ((options & ~kSupportedOptions) != 0)
        return fail("RegexOptions " + std::to_string(options & ~kSupportedOptions) + " are not supported.");
    std::wstring translated;
    if (!Translate(Widen(pattern, nullptr), (options & kCorlibRegexSingleline) != 0, &translated))
        return fail("Back-references are not supported.");
    // __polynomial is an extension of libstdc++, so this code is tied to that library. Dropping it
    // would bring back the recursive matcher, whose stack use grows with the input.
    auto flags = std::regex_constants::ECMAScript | std::regex_constants::__polynomial;
    if (options & kCorlibRegexIgnoreCase)
        flags |= std::regex_constants::icase;
    // Lets '^' and '$' match next to line breaks as well as at the ends of the input. Singleline
    // is separate and has already been dealt with by Translate.
    if (options & kCorlibRegexMultiline)
        flags |= std::regex_constants::multiline;
    auto compiled = std::make_shared<CorlibCompiledRegex>();
    // std::regex reports a malformed pattern by throwing; it is turned into the null result here
    // so that callers have one kind of failure to handle.
    try
    {
        compiled->regex.assign(translated, flags);
    }
    catch (const std::regex_error& fault)
    {
        return fail(fault.what());
    }
    return compiled;
}

// Asks for no groups, so no offset table is built and the search need not report positions.
bool corlib_regex_is_match(const CorlibCompiledRegex& regex, std::u16string_view input)
{
    const std::wstring wide = Widen(input, nullptr);
    return std::regex_search(wide, regex.regex);
}

// Searches the tail of the widened input but reports positions in the whole input. When nothing
// matches, *groups is left untouched, and the caller must fill it if it needs entries.
bool corlib_regex_match(const CorlibCompiledRegex& regex, std::u16string_view input, int32_t start, std::vector<CorlibRegexGroup>* groups)
{
    std::vector<int32_t> offsets;
    const std::wstring wide = Widen(input, &offsets);
    size_t first = 0;
    // Finds the first code point at or after start. A start between the halves of a pair moves on
    // to the next code point: with offsets 0, 1, 3, 4 a start of 2 selects the entry 3. The loop
    // stops at the end entry, so a start beyond the input becomes a search at its end, and a
    // negative one begins at 0.
    while (first + 1 < offsets.size() && offsets[first] < start)
        ++first;
    std::wsmatch match;
    // Tells the matcher that a character precedes the search start, so '^' and '\b' look at it
    // instead of treating the start as the beginning of the text. At position 0 there is no such
    // character to read, so the flag must stay off.
    const auto flags = first > 0 ? std::regex_constants::match_prev_avail : std::regex_constants::match_default;
    if (!std::regex_search(wide.begin() + static_cast<std::ptrdiff_t>(first), wide.end(), match, regex.regex, flags))
        return false;
    // One entry for the whole match and one for each capturing group. Groups that took no part
    // keep the default index of -1.
    groups->assign(match.size(), CorlibRegexGroup{});
    for (size_t i = 0; i < match.size(); ++i)
    {
        if (!match[i].matched)
            continue;
        // Measured from the start of the input, not of the search, because offsets is indexed that
        // way. In "a", a surrogate pair, "b", a match on the pair runs from 1 to 2 and becomes
        // index 1, length 3 - 1 = 2.
        const size_t from = static_cast<size_t>(match[i].first - wide.begin());
        const size_t to = static_cast<size_t>(match[i].second - wide.begin());
        (*groups)[i] = {offsets[from], offsets[to] - offsets[from]};
    }
    return true;
}

// Rewrites the replacement into the format std::regex_replace understands, then lets it do the
// copying of unmatched text and the expansion of groups.
std::u16string corlib_regex_replace(const CorlibCompiledRegex& regex, std::u16string_view input, std::u16string_view replacement)
{
    const std::wstring format = Widen(replacement, nullptr);
    // std::regex knows "$&" for the whole match; the class library also writes "$0".
    std::wstring translated;
    for (size_t i = 0; i < format.size(); ++i)
    {
        if (format[i] == L'$' && i + 1 < format.size() && format[i + 1] == L'$')
        {
            // The escaped dollar is copied as a unit. Otherwise the second '$' of "$$0" would be
            // read together with the zero, and the result would be the match instead of the
            // literal text "$0".
            translated += L"$$";
            ++i;
        }
        else if (format[i] == L'$' && i + 1 < format.size() && format[i + 1] == L'0' &&
                 (i + 2 >= format.size() || format[i + 2] < L'0' || format[i + 2] > L'9'))
        {
            // Reached just when no further digit follows. "$01" is left alone, since std::regex
            // reads two digits and takes it as group 1.
            translated += L"$&";
            ++i;
        }
        else
            translated += format[i];
    }
    return Narrow(std::regex_replace(Widen(input, nullptr), regex.regex, translated));
}

namespace
{
// Native view of a managed object: the offsets in the field table below are taken from this
// struct. A null pattern means that construction did not complete.
struct RegexObject
{
    DravikObject header;
    DravikString* pattern;
    int32_t options;
    int32_t groupCount;
};
// Stops the build if anything before the first field changes size.
static_assert(offsetof(RegexObject, pattern) == 16);

// Keeps the whole input and a range in UTF-16 units; the captured text is not cut out until it is
// asked for.
struct CaptureObject
{
    DravikObject header;
    DravikString* text;
    int32_t index;
    int32_t length;
};

// The base part must come first, so that a pointer to a group can be used as a pointer to a
// capture. This mirrors the managed inheritance declared in kRegexClasses, and MatchObject extends
// it in the same way.
struct GroupObject
{
    CaptureObject capture;
    bool success;
};

struct GroupCollectionObject
{
    DravikObject header;
    DravikArray* groups;
};

struct MatchObject
{
    GroupObject group;
    RegexObject* regex;
    GroupCollectionObject* groups;
};

DravikClass* RegexClass(const char* name)
{
    return dravik_class_from_name(dravik_get_corlib(), "System.Text.RegularExpressions", name);
}

// Points into the managed string without copying, so the view must not outlive it. Null is not
// handled; callers check before they get here.
std::u16string_view View(DravikString* text)
{
    return {dravik_string_chars(text), static_cast<size_t>(dravik_string_length(text))};
}

DravikString* Managed(const std::u16string& text)
{
    return dravik_string_new_utf16(text.data(), text.size());
}

// Compiled patterns live in a small process-wide cache, not in the managed
// objects: native memory hung on a managed object would need a finalizer,
// and objects still alive at exit would never give it back. A pattern that
// has dropped out is compiled again when it is next used.
class CompiledCache
{
public:
    // Lookup and compilation both happen under the lock, so threads asking for the same new
    // pattern compile it once, while others wait. Options are part of the key because they change
    // the compiled form. Failures are not stored, so a bad pattern is tried afresh each time.
    std::shared_ptr<const CorlibCompiledRegex> Find(std::u16string_view pattern, int32_t options, std::string* error)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (auto entry = m_Entries.begin(); entry != m_Entries.end(); ++entry)
        {
            if (entry->options == options && entry->pattern == pattern)
            {
                // Moving the node within its own list keeps the iterator valid, so the entry can
                // still be read on the next line.
                m_Entries.splice(m_Entries.begin(), m_Entries, entry);
                return entry->compiled;
            }
        }
        std::shared_ptr<const CorlibCompiledRegex> compiled = corlib_regex_compile(pattern, options, error);
        if (compiled == nullptr)
            return nullptr;
        // The pattern is copied because the view refers to the caller's string. When a 33rd entry
        // pushes out the last one, anyone still matching with it keeps it alive through the shared
        // pointer.
        m_Entries.push_front({std::u16string(pattern), options, compiled});
        if (m_Entries.size() > kCapacity)
            m_Entries.pop_back();
        return compiled;
    }

private:
    static constexpr size_t kCapacity = 32;
    struct Entry
    {
        std::u16string pattern;
        int32_t options;
        std::shared_ptr<const CorlibCompiledRegex> compiled;
    };
    std::mutex m_Mutex;
    std::list<Entry> m_Entries;   // most recently used first
};

// Created on first use, which the language makes thread-safe, and never deleted, so no destructor
// runs at exit while another thread may still be using it.
CompiledCache& Cache()
{
    static CompiledCache* cache = new CompiledCache();
    return *cache;
}

// Compiles at once so that a bad pattern is reported by the constructor, and leaves the result in
// the cache for the first match. Relies on raising an exception not returning.
void RegexCtorOptions(RegexObject* self, DravikString* pattern, int32_t options)
{
    if (pattern == nullptr)
        dravik_raise_exception(dravik_get_exception_argument_null("pattern"));
    std::string error;
    std::shared_ptr<const CorlibCompiledRegex> compiled = Cache().Find(View(pattern), options, &error);
    if (compiled == nullptr)
    {
        const std::string message = "parsing \"" + dravik_string_to_utf8(pattern) + "\" - " + error;
        dravik_raise_exception(dravik_get_exception_argument("pattern", message.c_str()));
    }
    // Stored after compilation has succeeded, because Compiled takes a non-null pattern as proof
    // of that.
    self->pattern = pattern;
    self->options = options;
    // Counts the whole match as a group too: "(a)(b)" has two marks and gives 3.
    self->groupCount = static_cast<int32_t>(compiled->regex.mark_count()) + 1;
}

void RegexCtor(RegexObject* self, DravikString* pattern)
{
    RegexCtorOptions(self, pattern, kCorlibRegexNone);
}

// Returns its argument so that the check can sit inside a call expression.
DravikString* CheckedInput(DravikString* input)
{
    if (input == nullptr)
        dravik_raise_exception(dravik_get_exception_argument_null("input"));
    return input;
}

// A Regex whose constructor did not finish has nothing to match with.
std::shared_ptr<const CorlibCompiledRegex> Compiled(RegexObject* self)
{
    if (self->pattern == nullptr)
        dravik_raise_exception(dravik_get_exception_null_reference(nullptr));
    // The constructor has already compiled this pattern with these options, so no error text is
    // requested.
    return Cache().Find(View(self->pattern), self->options, nullptr);
}

// The temporary shared pointer lives until the end of the statement, so the regex stays valid
// during the search even if another thread evicts it from the cache. RegexReplace and MatchFrom
// depend on the same thing.
bool RegexIsMatch(RegexObject* self, DravikString* input)
{
    return corlib_regex_is_match(*Compiled(self), View(CheckedInput(input)));
}

// Also builds the base part of a Match, as klass decides what is allocated. A group that took no
// part gets index 0 and length 0, so the -1 of the native form does not reach managed code.
GroupObject* NewGroup(DravikClass* klass, DravikString* text, const CorlibRegexGroup& found)
{
    auto* group = reinterpret_cast<GroupObject*>(dravik_object_new(klass));
    group->capture.text = text;
    group->success = found.index >= 0;
    group->capture.index = group->success ? found.index : 0;
    group->capture.length = group->success ? found.length : 0;
    return group;
}

// The match at or after start; a failed match when there is none.
MatchObject* MatchFrom(RegexObject* self, DravikString* input, int32_t start)
{
    std::vector<CorlibRegexGroup> found;
    // The length check ends iteration: corlib_regex_match would clamp a start past the end and
    // find the same empty match again. With "a*" on "b", empty matches at 0 and 1 are followed by
    // start 2, which fails here. A failed match still gets groupCount entries, so found[0] exists.
    if (start > dravik_string_length(input) || !corlib_regex_match(*Compiled(self), View(input), start, &found))
        found.assign(static_cast<size_t>(self->groupCount), CorlibRegexGroup{});
    auto* match = reinterpret_cast<MatchObject*>(NewGroup(RegexClass("Match"), input, found[0]));
    match->regex = self;
    match->groups = reinterpret_cast<GroupCollectionObject*>(dravik_object_new(RegexClass("GroupCollection")));
    DravikClass* groupClass = RegexClass("Group");
    match->groups->groups = dravik_array_new(groupClass, static_cast<uint32_t>(found.size()));
    // Group 0 is the match object itself, not a copy, so the two refer to each other.
    dravik_array_set_ref(match->groups->groups, 0, &match->group.capture.header);
    // Groups that took no part get an object as well, marked unsuccessful, so the array has no
    // null elements.
    for (size_t i = 1; i < found.size(); ++i)
        dravik_array_set_ref(match->groups->groups, static_cast<uint32_t>(i), &NewGroup(groupClass, input, found[i])->capture.header);
    return match;
}

MatchObject* RegexMatch(RegexObject* self, DravikString* input)
{
    return MatchFrom(self, CheckedInput(input), 0);
}

// The replacement is checked before the input, so if both are null the exception names the
// replacement.
DravikString* RegexReplace(RegexObject* self, DravikString* input, DravikString* replacement)
{
    if (replacement == nullptr)
        dravik_raise_exception(dravik_get_exception_argument_null("replacement"));
    return Managed(corlib_regex_replace(*Compiled(self), View(CheckedInput(input)), View(replacement)));
}

DravikString* RegexToString(RegexObject* self)
{
    return self->pattern;
}

int32_t RegexGetOptions(RegexObject* self)
{
    return self->options;
}

// Backs the static methods with a temporary Regex. Repeated calls with one pattern find its
// compiled form in the cache, as long as it has not dropped out.
RegexObject* NewRegex(DravikString* pattern)
{
    auto* regex = reinterpret_cast<RegexObject*>(dravik_object_new(RegexClass("Regex")));
    RegexCtor(regex, pattern);
    return regex;
}

// The input is checked before the constructor sees the pattern, so it is the one named when both
// are null. StaticMatch and StaticReplace keep this order too.
bool StaticIsMatch(DravikString* input, DravikString* pattern)
{
    CheckedInput(input);
    return RegexIsMatch(NewRegex(pattern), input);
}

MatchObject* StaticMatch(DravikString* input, DravikString* pattern)
{
    CheckedInput(input);
    return RegexMatch(NewRegex(pattern), input);
}

DravikString* StaticReplace(DravikString* input, DravikString* pattern, DravikString* replacement)
{
    CheckedInput(input);
    return RegexReplace(NewRegex(pattern), input, replacement);
}

// Serves both Value and ToString. An unsuccessful group has length 0 and so yields an empty
// string.
DravikString* CaptureValue(CaptureObject* self)
{
    if (self->text == nullptr || self->length == 0)
        return dravik_string_empty();
    return dravik_string_new_utf16(dravik_string_chars(self->text) + self->index, static_cast<size_t>(self->length));
}

int32_t CaptureIndex(CaptureObject* self)
{
    return self->index;
}

int32_t CaptureLength(CaptureObject* self)
{
    return self->length;
}

bool GroupSuccess(GroupObject* self)
{
    return self->success;
}

GroupCollectionObject* MatchGroups(MatchObject* self)
{
    return self->groups;
}

// A failed match returns itself, so a loop that tests Success can call this again without harm.
MatchObject* MatchNext(MatchObject* self)
{
    if (!self->group.success)
        return self;
    const int32_t end = self->group.capture.index + self->group.capture.length;
    // An empty match steps one unit further, or it would be found again at the same place. If that
    // lands inside a surrogate pair, corlib_regex_match moves on to the next code point: "x*" on a
    // single pair matches at 0, then at 2.
    return MatchFrom(self->regex, self->group.capture.text, self->group.capture.length == 0 ? end + 1 : end);
}

int32_t GroupsCount(GroupCollectionObject* self)
{
    return static_cast<int32_t>(dravik_array_length(self->groups));
}

// Valid indexes run from 0, the whole match, to the count less one. Others raise an exception
// instead of giving an unsuccessful group.
DravikObject* GroupsItem(GroupCollectionObject* self, int32_t index)
{
    if (index < 0 || index >= GroupsCount(self))
        dravik_raise_exception(dravik_get_exception_argument_out_of_range("groupnum"));
    return dravik_array_get_ref(self->groups, static_cast<uint32_t>(index));
}

constexpr uint32_t kPublic = kDravikMethodPublic | kDravikMethodHideBySig;
constexpr uint32_t kCtor = kPublic | kDravikMethodSpecialName;
constexpr uint32_t kGetter = kPublic | kDravikMethodSpecialName;
constexpr uint32_t kStatic = kPublic | kDravikMethodStatic;
constexpr const char* kString = "System.String";
constexpr const char* kMatch = "System.Text.RegularExpressions.Match";

const DravikFieldDefinition kRegexFields[] = {
    {"pattern", kString, offsetof(RegexObject, pattern), kDravikFieldFamily},
    {"roptions", "System.Text.RegularExpressions.RegexOptions", offsetof(RegexObject, options), kDravikFieldFamily},
    {"capsize", "System.Int32", offsetof(RegexObject, groupCount), kDravikFieldFamily},
};
// Overloads are told apart by the parameter list, which must agree with the native function's
// signature. Instance entries leave out self; static ones use the other thunk.
const DravikMethodDefinition kRegexMethods[] = {
    {".ctor", "System.Void", kString, kCtor, DravikInstanceThunkFor<&RegexCtor>},
    {".ctor", "System.Void", "System.String,System.Text.RegularExpressions.RegexOptions", kCtor, DravikInstanceThunkFor<&RegexCtorOptions>},
    {"IsMatch", "System.Boolean", kString, kPublic, DravikInstanceThunkFor<&RegexIsMatch>},
    {"Match", kMatch, kString, kPublic, DravikInstanceThunkFor<&RegexMatch>},
    {"Replace", kString, "System.String,System.String", kPublic, DravikInstanceThunkFor<&RegexReplace>},
    {"IsMatch", "System.Boolean", "System.String,System.String", kStatic, DravikThunkFor<&StaticIsMatch>},
    {"Match", kMatch, "System.String,System.String", kStatic, DravikThunkFor<&StaticMatch>},
    {"Replace", kString, "System.String,System.String,System.String", kStatic, DravikThunkFor<&StaticReplace>},
    {"get_Options", "System.Text.RegularExpressions.RegexOptions", "", kGetter, DravikInstanceThunkFor<&RegexGetOptions>},
    {"ToString", kString, "", kPublic | kDravikMethodVirtual, DravikInstanceThunkFor<&RegexToString>},
};

const DravikFieldDefinition kCaptureFields[] = {
    {"text", kString, offsetof(CaptureObject, text), kDravikFieldPrivate},
    {"index", "System.Int32", offsetof(CaptureObject, index), kDravikFieldPrivate},
    {"length", "System.Int32", offsetof(CaptureObject, length), kDravikFieldPrivate},
};
const DravikMethodDefinition kCaptureMethods[] = {
    {"get_Value", kString, "", kGetter, DravikInstanceThunkFor<&CaptureValue>},
    {"get_Index", "System.Int32", "", kGetter, DravikInstanceThunkFor<&CaptureIndex>},
    {"get_Length", "System.Int32", "", kGetter, DravikInstanceThunkFor<&CaptureLength>},
    {"ToString", kString, "", kPublic | kDravikMethodVirtual, DravikInstanceThunkFor<&CaptureValue>},
};
const DravikFieldDefinition kGroupFields[] = {
    {"success", "System.Boolean", offsetof(GroupObject, success), kDravikFieldPrivate},
};
// Index, length and value are inherited from Capture, so this adds just the success flag.
const DravikMethodDefinition kGroupMethods[] = {
    {"get_Success", "System.Boolean", "", kGetter, DravikInstanceThunkFor<&GroupSuccess>},
};
const DravikFieldDefinition kMatchFields[] = {
    {"regex", "System.Text.RegularExpressions.Regex", offsetof(MatchObject, regex), kDravikFieldPrivate},
    {"groups", "System.Text.RegularExpressions.GroupCollection", offsetof(MatchObject, groups), kDravikFieldPrivate},
};
const DravikMethodDefinition kMatchMethods[] = {
    {"get_Groups", "System.Text.RegularExpressions.GroupCollection", "", kGetter | kDravikMethodVirtual | kDravikMethodNewSlot,
     DravikInstanceThunkFor<&MatchGroups>},
    {"NextMatch", kMatch, "", kPublic, DravikInstanceThunkFor<&MatchNext>},
};
const DravikFieldDefinition kGroupCollectionFields[] = {
    {"groups", "System.Text.RegularExpressions.Group[]", offsetof(GroupCollectionObject, groups), kDravikFieldPrivate},
};
const DravikMethodDefinition kGroupCollectionMethods[] = {
    {"get_Count", "System.Int32", "", kGetter, DravikInstanceThunkFor<&GroupsCount>},
    {"get_Item", "System.Text.RegularExpressions.Group", "System.Int32", kGetter, DravikInstanceThunkFor<&GroupsItem>},
};

constexpr uint32_t kLiteral = kDravikFieldPublic | kDravikFieldStatic | kDravikFieldLiteral;
constexpr const char* kOptions = "System.Text.RegularExpressions.RegexOptions";
// Literals have no storage: the offset is 0 and the value sits in the last column. Options that
// the constructor refuses are listed too, so managed code can still name them.
const DravikFieldDefinition kOptionsFields[] = {
    {"None", kOptions, 0, kLiteral, {}, kCorlibRegexNone},
    {"IgnoreCase", kOptions, 0, kLiteral, {}, kCorlibRegexIgnoreCase},
    {"Multiline", kOptions, 0, kLiteral, {}, kCorlibRegexMultiline},
    {"ExplicitCapture", kOptions, 0, kLiteral, {}, kCorlibRegexExplicitCapture},
    {"Compiled", kOptions, 0, kLiteral, {}, kCorlibRegexCompiled},
    {"Singleline", kOptions, 0, kLiteral, {}, kCorlibRegexSingleline},
    {"IgnorePatternWhitespace", kOptions, 0, kLiteral, {}, kCorlibRegexIgnorePatternWhitespace},
    {"RightToLeft", kOptions, 0, kLiteral, {}, kCorlibRegexRightToLeft},
    {"ECMAScript", kOptions, 0, kLiteral, {}, kCorlibRegexECMAScript},
    {"CultureInvariant", kOptions, 0, kLiteral, {}, kCorlibRegexCultureInvariant},
};

constexpr const char* kNs = "System.Text.RegularExpressions";
constexpr uint32_t kClass = kDravikClassPublic | kDravikClassSerializable;
// Instance sizes come from the native structs, and the base names must follow their nesting: Match
// over Group over Capture.
const DravikClassDefinition kRegexClasses[] = {
    {kNs, "RegexOptions", "System.Enum", kClass | kDravikClassSealed, 0, kOptionsFields, {}, {}, {}, nullptr, 0, "System.Int32"},
    {kNs, "Regex", nullptr, kClass, sizeof(RegexObject), kRegexFields, kRegexMethods},
    {kNs, "Capture", nullptr, kClass, sizeof(CaptureObject), kCaptureFields, kCaptureMethods},
    {kNs, "Group", "System.Text.RegularExpressions.Capture", kClass, sizeof(GroupObject), kGroupFields, kGroupMethods},
    {kNs, "Match", "System.Text.RegularExpressions.Group", kClass, sizeof(MatchObject), kMatchFields, kMatchMethods},
    {kNs, "GroupCollection", nullptr, kClass, sizeof(GroupCollectionObject), kGroupCollectionFields, kGroupCollectionMethods},
};
} // namespace

void corlib_register_regex(DravikImage* corlib)
{
    dravik_image_add_classes(corlib, kRegexClasses);
}
