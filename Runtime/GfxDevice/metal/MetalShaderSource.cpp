#include "Runtime/GfxDevice/metal/MetalShaderSource.h"

#include "Runtime/Logging/LogAssert.h"

#include <cstring>

namespace
{
// The carriage return counts as a blank, so lines ending in CR LF split like those ending in a
// line feed alone.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool IsIdentifierStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

bool IsIdentifierChar(char c) { return IsIdentifierStart(c) || (c >= '0' && c <= '9'); }

// The blank-separated words of one line.
struct Words
{
    static constexpr int kMax = 6;
    core::string word[kMax];
    int count = 0;
    // Set by a seventh word, so that a directive with too much on its line is refused rather than
    // silently cut. Lines that are no directive of ours may overflow freely.
    bool overflow = false;
};

Words SplitWords(const char* begin, const char* end)
{
    Words words;
    const char* at = begin;
    while (at < end)
    {
        while (at < end && IsBlank(*at))
            ++at;
        // Reached when the line ends in blanks; without it an empty word would be added.
        if (at == end)
            break;
        const char* start = at;
        while (at < end && !IsBlank(*at))
            ++at;
        if (words.count == Words::kMax)
        {
            words.overflow = true;
            break;
        }
        words.word[words.count++].assign(start, size_t(at - start));
    }
    return words;
}

bool IsIdentifier(const core::string& name)
{
    if (name.empty() || !IsIdentifierStart(name[0]))
        return false;
    for (char c : name)
        if (!IsIdentifierChar(c))
            return false;
    return true;
}

// Matches whole words in lower case and leaves stage alone when it fails.
bool ParseStage(const core::string& word, MetalFunctionStage& stage)
{
    if (word == "vertex")
        stage = MetalFunctionStage::kVertex;
    else if (word == "fragment")
        stage = MetalFunctionStage::kFragment;
    else if (word == "kernel")
        stage = MetalFunctionStage::kKernel;
    else
        return false;
    return true;
}

// "filter=...", "address=..." or "compare=..."; false for anything else.
bool ParseSamplerSetting(const core::string& word, MetalConstantSampler& sampler)
{
    // Key, equals sign and value must form one word: "filter = linear" arrives here as three words
    // and is refused.
    if (word == "filter=nearest")
        sampler.filter = MetalSamplerFilter::kNearest;
    else if (word == "filter=linear")
        sampler.filter = MetalSamplerFilter::kLinear;
    else if (word == "address=clamp")
        sampler.address = MetalSamplerAddress::kClamp;
    else if (word == "address=repeat")
        sampler.address = MetalSamplerAddress::kRepeat;
    else if (word == "address=mirror")
        sampler.address = MetalSamplerAddress::kMirror;
    else if (word == "compare=less")
        sampler.compare = MetalSamplerCompare::kLess;
    else if (word == "compare=lessequal")
        sampler.compare = MetalSamplerCompare::kLessEqual;
    else if (word == "compare=greater")
        sampler.compare = MetalSamplerCompare::kGreater;
    else if (word == "compare=greaterequal")
        sampler.compare = MetalSamplerCompare::kGreaterEqual;
    else
        return false;
    return true;
}

// One "#pragma entry" or "#pragma sampler" line; other lines are not ours.
bool ScanLine(const Words& words, MetalShaderDirectives& out)
{
    if (words.count < 2 || words.word[0] != "#pragma")
        return true;
    if (words.word[1] == "entry")
    {
        MetalShaderEntry entry;
        // The count is tested before the words are read, since the slots past it are empty.
        if (words.overflow || words.count != 4 || !ParseStage(words.word[2], entry.stage) || !IsIdentifier(words.word[3]))
            return false;
        entry.name = words.word[3];
        // Names are unique across stages: a vertex and a fragment entry can't share one, because
        // lookups go by name alone.
        if (out.FindEntry(entry.name.c_str()) != nullptr)
            return false;
        out.entries.push_back(entry);
        return true;
    }
    if (words.word[1] == "sampler")
    {
        MetalConstantSampler sampler;
        if (words.overflow || words.count < 3 || words.count > 6 || !IsIdentifier(words.word[2]) ||
            out.FindSampler(words.word[2].c_str()) != nullptr)
            return false;
        sampler.name = words.word[2];
        // Settings may come in any order, and the last one of a kind wins. The sampler is still
        // local here, so a bad setting adds nothing to the result.
        for (int i = 3; i < words.count; ++i)
            if (!ParseSamplerSetting(words.word[i], sampler))
                return false;
        out.samplers.push_back(sampler);
        return true;
    }
    return true;
}
} // namespace

// The result points into the array, so don't hold it while entries are still being added.
const MetalShaderEntry* MetalShaderDirectives::FindEntry(const char* name) const
{
    for (const MetalShaderEntry& entry : entries)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

const MetalConstantSampler* MetalShaderDirectives::FindSampler(const char* name) const
{
    for (const MetalConstantSampler& sampler : samplers)
        if (sampler.name == name)
            return &sampler;
    return nullptr;
}

bool ScanMetalShaderDirectives(const char* text, size_t length, MetalShaderDirectives& out)
{
    out.entries.clear();
    out.samplers.clear();
    // The length test keeps memchr from being called on an empty source, whose text pointer may be
    // null.
    const void* nul = length != 0 ? std::memchr(text, '\0', length) : nullptr;
    const char* end = nul != nullptr ? static_cast<const char*>(nul) : text + length;
    int lineNumber = 1;
    for (const char* line = text; line < end; ++lineNumber)
    {
        const void* feed = std::memchr(line, '\n', size_t(end - line));
        const char* lineEnd = feed != nullptr ? static_cast<const char*>(feed) : end;
        if (!ScanLine(SplitWords(line, lineEnd), out))
        {
            // Long lines are cut: the number says where to look.
            const core::string shown(line, size_t(lineEnd - line) < 200 ? size_t(lineEnd - line) : 200);
            printf_console("Metal: bad directive at line %d: %s\n", lineNumber, shown.c_str());
            out.entries.clear();
            out.samplers.clear();
            return false;
        }
        // The last line had no line feed; stepping past it would put the pointer beyond the end of
        // the text. A text that does end in a line feed leaves through the loop condition instead.
        if (lineEnd == end)
            break;
        line = lineEnd + 1;
    }
    return true;
}
