/*
 * Turns Metal shader sources into stored program entries and hooks them into a pass. For each
 * variant, CompressForMetal finds the entry names, and ReflectMetalFunction narrows the source to
 * the lines one entry sees and reads the file-scope declarations into a layout. MetalProgramEntry
 * then serializes that layout with the program blob as little-endian words. Vertex entries are
 * stored before fragment entries, and AddMetalPrograms computes its blob indices from that order,
 * so the two must change together. AppendPlatforms finally joins the result to another platform's
 * blobs.
 */
#include "Tools/ShaderWriter/MetalShaderWriter.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/metal/MetalShaderSource.h"
#include "Runtime/Shaders/GpuProgramData.h"
#include "Runtime/Shaders/Shader.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

namespace shaderwriter
{
namespace
{
// Shifting the value out byte by byte gives little-endian output on any host: 0x204 becomes 04 02
// 00 00.
void Word(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// The length word counts the text without its padding. Padding is measured from the start of
// `out`, not of the text, so the buffer must begin where the reader's alignment begins. From an
// aligned position "abc" takes 4 + 3 + 1 = 8 bytes, and the next Word is aligned again.
void Text(std::vector<uint8_t>& out, const std::string& text)
{
    Word(out, uint32_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
    while (out.size() % 4 != 0)
        out.push_back(0);
}

// Returns false in every case, so that a bool function can report and leave in one statement.
bool Fail(const std::string& entry, const std::string& why)
{
    std::fprintf(stderr, "shaderwriter: Metal function %s: %s\n", entry.c_str(), why.c_str());
    return false;
}

// The preprocessor as far as declarations need it: defines without
// arguments, conditionals over defined() and integer comparisons.
class Preprocessor
{
public:
    // Defining the entry's own name as 1 is what selects its part of the source: both #ifdef and
    // #if on that name hold, while the names of other entries stay undefined unless the source
    // defines them.
    explicit Preprocessor(const std::string& entry) { m_Defines[entry] = "1"; }

    // The active lines, comments kept (the tokenizer drops them).
    bool Run(const std::string& source, std::string& out, std::string& error)
    {
        struct Level
        {
            // `taken` remembers that some branch of this conditional has already held, so later
            // ones stay off. For #if 0, #elif 1, #else it goes false, true, true, and only the
            // middle branch is active. `parentActive` keeps branches nested in an inactive region
            // off whatever their own condition says.
            bool parentActive, active, taken;
        };
        std::vector<Level> levels;
        auto fail = [&](const char* why) {
            error = why;
            return false;
        };
        bool active = true;
        size_t start = 0;
        while (start < source.size())
        {
            size_t end = source.find('\n', start);
            // A last line without a newline is still processed; `start` then lands one past the
            // size and ends the loop.
            if (end == std::string::npos)
                end = source.size();
            const std::string line = source.substr(start, end - start);
            start = end + 1;
            size_t at = line.find_first_not_of(" \t");
            if (at == std::string::npos || line[at] != '#')
            {
                // Lines are copied as written. Defines steer the conditionals but are not
                // substituted into the text, so the declaration reader sees a macro's name and not
                // its value.
                if (active)
                    out += line + "\n";
                continue;
            }
            // Tokenizing after the '#' allows blanks before the directive's name and drops a
            // trailing comment. A directive that no branch below handles leaves nothing in the
            // output.
            Tokens tokens = Tokenize(line.substr(at + 1));
            const std::string directive = tokens.empty() ? std::string() : tokens[0];
            if (directive == "ifdef" || directive == "ifndef")
            {
                const bool defined = tokens.size() > 1 && m_Defines.count(tokens[1]) != 0;
                const bool on = directive == "ifdef" ? defined : !defined;
                // Conditionals are pushed in inactive regions too; otherwise a nested #endif would
                // pop the enclosing level.
                levels.push_back({active, active && on, on});
                active = levels.back().active;
            }
            else if (directive == "if")
            {
                const bool on = Evaluate(tokens, 1) != 0;
                levels.push_back({active, active && on, on});
                active = levels.back().active;
            }
            else if (directive == "elif" || directive == "else")
            {
                if (levels.empty())
                    return fail("#elif or #else without #if");
                Level& level = levels.back();
                // Once a branch was taken, the short circuit skips evaluating the #elif condition
                // altogether.
                const bool on = !level.taken && (directive == "else" || Evaluate(tokens, 1) != 0);
                level.taken = level.taken || on;
                level.active = level.parentActive && on;
                active = level.active;
            }
            else if (directive == "endif")
            {
                if (levels.empty())
                    return fail("#endif without #if");
                // The state goes back to what it was before the #if, which may itself be inactive.
                active = levels.back().parentActive;
                levels.pop_back();
            }
            else if (active && directive == "define" && tokens.size() > 1)
                m_Defines[tokens[1]] = tokens.size() > 2 ? tokens[2] : std::string();
            else if (active && directive == "undef" && tokens.size() > 1)
                m_Defines.erase(tokens[1]);
            else if (active && directive == "include")
                return fail("#include left in the source");
        }
        if (!levels.empty())
            return fail("#if without #endif");
        return true;
    }

    typedef std::vector<std::string> Tokens;

    static Tokens Tokenize(const std::string& text)
    {
        Tokens tokens;
        size_t i = 0;
        while (i < text.size())
        {
            const char c = text[i];
            if (std::isspace(static_cast<unsigned char>(c)))
                ++i;
            else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/')
                break;
            else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*')
            {
                const size_t close = text.find("*/", i + 2);
                // An unclosed block comment swallows the rest of the text.
                i = close == std::string::npos ? text.size() : close + 2;
            }
            else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_')
            {
                size_t j = i;
                // A '.' continues a word, so 1.5 stays one token, and so does a member access such
                // as a.b.
                while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_' || text[j] == '.'))
                    ++j;
                tokens.push_back(text.substr(i, j - i));
                i = j;
            }
            else
            {
                // Two-character operators must be matched whole. Split into '!' and '=', a "!="
                // would never match the operators Compare looks for. At the last character the
                // comparison sees one character only, which equals no pair.
                static const char* const kPairs[] = {"&&", "||", "==", "!=", ">=", "<="};
                size_t length = 1;
                for (const char* pair : kPairs)
                    if (text.compare(i, 2, pair) == 0)
                        length = 2;
                tokens.push_back(text.substr(i, length));
                i += length;
            }
        }
        return tokens;
    }

private:
    // Recursive descent over the directive's tokens from `at`.
    long Evaluate(const Tokens& tokens, size_t at)
    {
        // The tokens are borrowed, not copied. The pointer is good only while the caller's vector
        // lives, which is why every evaluation sets it anew before descending.
        m_Tokens = &tokens;
        m_At = at;
        return Or();
    }
    const std::string& Peek() const
    {
        // Reading past the end yields an empty string that matches no operator, so the descent
        // needs no bounds checks and a truncated expression simply ends.
        static const std::string kNone;
        return m_At < m_Tokens->size() ? (*m_Tokens)[m_At] : kNone;
    }
    bool Accept(const char* token)
    {
        if (Peek() != token)
            return false;
        ++m_At;
        return true;
    }
    long Or()
    {
        long value = And();
        // The right operand is evaluated first on purpose. With the operands swapped, C++ would
        // skip And() once `value` is true, and its tokens would remain unread: in "1 ||
        // defined(X)" the parser would stop before defined.
        while (Accept("||"))
            value = (And() != 0) || value != 0;
        return value;
    }
    long And()
    {
        long value = Compare();
        // As in Or, the call comes first so that its tokens are consumed even when the result is
        // already 0.
        while (Accept("&&"))
            value = (Compare() != 0) && value != 0;
        return value;
    }
    long Compare()
    {
        const long left = Unary();
        // One comparison at most is taken at this level. The order of the operators does not
        // matter, because Accept compares whole tokens and ">" cannot match ">=".
        for (const char* op : {"==", "!=", ">=", "<=", ">", "<"})
            if (Accept(op))
            {
                const long right = Unary();
                const std::string o = op;
                return o == "==" ? left == right : o == "!=" ? left != right : o == ">=" ? left >= right
                       : o == "<=" ? left <= right : o == ">" ? left > right : left < right;
            }
        return left;
    }
    long Unary()
    {
        if (Accept("!"))
            return Unary() == 0;
        if (Accept("("))
        {
            const long value = Or();
            Accept(")");
            return value;
        }
        if (Accept("defined"))
        {
            const bool parenthesised = Accept("(");
            // The name is only looked up, not evaluated, so a name defined without a value still
            // counts as defined.
            const bool defined = m_Defines.count(Peek()) != 0;
            ++m_At;
            if (parenthesised)
                Accept(")");
            return defined;
        }
        const std::string word = Peek();
        ++m_At;
        if (!word.empty() && std::isdigit(static_cast<unsigned char>(word[0])))
            return std::strtol(word.c_str(), nullptr, 10);
        // A name counts as the decimal number its define starts with, and as 0 when it is
        // undefined or its value is not numeric. The value is not looked up again as another name.
        auto found = m_Defines.find(word);
        return found != m_Defines.end() ? std::strtol(found->second.c_str(), nullptr, 10) : 0;
    }

    std::map<std::string, std::string> m_Defines;
    const Tokens* m_Tokens = nullptr;
    size_t m_At = 0;
};

struct ValueType
{
    uint32_t type, columns;
    bool matrix;
};

// A name outside the table, such as mat3, returns false and leaves `out` untouched; ReadMembers
// then rejects the whole block.
bool FindValueType(const std::string& name, ValueType& out)
{
    static const std::map<std::string, ValueType> kTypes = {
        {"float", {0, 1, false}}, {"vec2", {0, 2, false}},  {"vec3", {0, 3, false}},  {"vec4", {0, 4, false}},
        {"int", {1, 1, false}},   {"ivec2", {1, 2, false}}, {"ivec3", {1, 3, false}}, {"ivec4", {1, 4, false}},
        {"uint", {5, 1, false}},  {"uvec2", {5, 2, false}}, {"uvec3", {5, 3, false}}, {"uvec4", {5, 4, false}},
        {"bool", {2, 1, false}},  {"mat4", {0, 4, true}},
    };
    auto found = kTypes.find(name);
    if (found == kTypes.end())
        return false;
    out = found->second;
    return true;
}

// Separate textures and combined textures with samplers.
bool FindTextureType(const std::string& name, int& dimension, bool& multisampled, bool& combined)
{
    struct Kind
    {
        int dimension;
        bool multisampled, combined;
    };
    // The sampler names are the combined kind, for which Read uses the texture's own binding as
    // its sampler. The texture names get theirs only from a separately declared sampler.
    static const std::map<std::string, Kind> kTypes = {
        {"texture2D", {2, false, false}},       {"texture3D", {3, false, false}},
        {"textureCube", {4, false, false}},     {"texture2DArray", {5, false, false}},
        {"textureCubeArray", {6, false, false}}, {"texture2DMS", {2, true, false}},
        {"sampler2D", {2, false, true}},        {"sampler3D", {3, false, true}},
        {"samplerCube", {4, false, true}},      {"sampler2DArray", {5, false, true}},
        {"samplerCubeArray", {6, false, true}}, {"sampler2DShadow", {2, false, true}},
        {"samplerCubeShadow", {4, false, true}}, {"sampler2DArrayShadow", {5, false, true}},
    };
    auto found = kTypes.find(name);
    if (found == kTypes.end())
        return false;
    dimension = found->second.dimension;
    multisampled = found->second.multisampled;
    combined = found->second.combined;
    return true;
}

// The channel also serves as a bit position in the entry's source map, so it has to stay below 32.
// An unlisted name, such as in_TEXCOORD4, makes the reflection fail.
bool ChannelOf(const std::string& input, int& channel)
{
    static const std::map<std::string, int> kChannels = {
        {"in_POSITION0", 0},  {"in_NORMAL0", 1},    {"in_COLOR0", 2},     {"in_TEXCOORD0", 3},
        {"in_TEXCOORD1", 4},  {"in_TEXCOORD2", 5},  {"in_TEXCOORD3", 6},  {"in_TANGENT0", 7},
    };
    auto found = kChannels.find(input);
    if (found == kChannels.end())
        return false;
    channel = found->second;
    return true;
}

// Precision words are skipped wherever they may precede a type; they have no effect on the stored
// type or offset.
bool IsPrecision(const std::string& word) { return word == "lowp" || word == "mediump" || word == "highp"; }

// The declarations at file scope of the active text.
class DeclarationReader
{
public:
    // A combined texture named in `constantSamplers` keeps sampler -1 instead of taking its own
    // binding.
    DeclarationReader(const std::string& entry, const std::set<std::string>& constantSamplers)
        : m_Entry(entry), m_ConstantSamplers(constantSamplers)
    {
    }

    bool Read(const std::string& text, MetalFunctionLayout& out)
    {
        // Comments must go before tokenizing: Tokenize stops at the first "//", which is right for
        // one directive line but would here discard the remainder of the source.
        m_Tokens = Preprocessor::Tokenize(StripComments(text));
        m_At = 0;
        std::map<std::string, int> samplers;
        while (m_At < m_Tokens.size())
        {
            if (Peek() == "{")
            {
                SkipBraces();
                continue;
            }
            std::map<std::string, std::string> layout;
            if (Peek() == "layout" && !ReadLayout(layout))
                return Fail(m_Entry, "bad layout qualifier");
            const std::string storage = Peek();
            if (storage == "uniform")
            {
                ++m_At;
                if (IsPrecision(Peek()))
                    ++m_At;
                const std::string type = Take();
                // Presence has to be tested before the value is read, since operator[] on the next
                // line inserts an empty "binding" when there is none, and a missing binding would
                // then pass for binding 0.
                const bool bound = layout.count("binding") != 0;
                const int binding = std::atoi(layout["binding"].c_str());
                int dimension = 2;
                bool multisampled = false, combined = false;
                // A brace directly after the first word marks a uniform block, in which case
                // `type` holds the block's name. This test comes before the type lookups.
                if (Peek() == "{")
                {
                    MetalBlock block;
                    block.name = type;
                    if (!bound)
                        return Fail(m_Entry, "uniform block " + type + " without a binding");
                    block.binding = binding;
                    if (!ReadMembers(block))
                        return false;
                    out.blocks.push_back(block);
                }
                else if (FindTextureType(type, dimension, multisampled, combined))
                {
                    MetalTexture texture;
                    texture.name = Take();
                    texture.dimension = dimension;
                    texture.multisampled = multisampled;
                    if (!bound)
                        return Fail(m_Entry, "texture " + texture.name + " without a binding");
                    texture.binding = binding;
                    if (combined && m_ConstantSamplers.count(texture.name) == 0)
                        texture.sampler = binding;
                    out.textures.push_back(texture);
                }
                else if (type == "sampler" || type == "samplerShadow")
                {
                    const std::string name = Take();
                    if (!bound)
                        return Fail(m_Entry, "sampler " + name + " without a binding");
                    // Samplers are only collected here, because a texture may be declared before
                    // its sampler; the pairing waits until all declarations are read.
                    samplers[name] = binding;
                }
                else
                    return Fail(m_Entry, "uniform of type " + type + " outside a block");
                // For a block this steps over an optional instance name and the closing semicolon.
                SkipStatement();
            }
            else if (storage == "in" && m_Stage == MetalFunctionStage::kVertex)
            {
                ++m_At;
                if (IsPrecision(Peek()))
                    ++m_At;
                // The input's type is read past and not stored; the layout keeps its name,
                // location and channel.
                Take();
                MetalVertexInput input;
                input.name = Take();
                if (layout.count("location") == 0)
                    return Fail(m_Entry, "vertex input " + input.name + " without a location");
                if (!ChannelOf(input.name, input.channel))
                    return Fail(m_Entry, "vertex input " + input.name + " names no mesh channel");
                input.location = std::atoi(layout["location"].c_str());
                out.inputs.push_back(input);
                SkipStatement();
            }
            else
                SkipStatement();
        }
        // A separate texture samples with the sampler named after it.
        for (MetalTexture& texture : out.textures)
        {
            // With texture2D _MainTex at binding 1 and sampler sampler_MainTex at binding 2, the
            // texture ends with binding 1 and sampler 2. Without such a sampler the value set
            // earlier stays.
            auto found = samplers.find("sampler" + texture.name);
            if (found != samplers.end())
                texture.sampler = found->second;
        }
        return true;
    }

    // Must be set before Read. In any stage but the vertex stage, `in` declarations are skipped
    // and need neither a location nor a mesh channel name.
    MetalFunctionStage m_Stage = MetalFunctionStage::kVertex;

private:
    static std::string StripComments(const std::string& text)
    {
        std::string out;
        size_t i = 0;
        while (i < text.size())
        {
            if (text.compare(i, 2, "//") == 0)
            {
                const size_t end = text.find('\n', i);
                i = end == std::string::npos ? text.size() : end;
            }
            else if (text.compare(i, 2, "/*") == 0)
            {
                const size_t end = text.find("*/", i + 2);
                i = end == std::string::npos ? text.size() : end + 2;
                // The blank keeps the words on both sides of a block comment from joining into one
                // token.
                out += ' ';
            }
            else
                out += text[i++];
        }
        return out;
    }

    const std::string& Peek() const
    {
        // Take advances even at the end, so `m_At` may lie beyond the tokens. The empty string
        // returned then fails the checks for punctuation, and a truncated declaration ends in an
        // error or at the end of the loop.
        static const std::string kNone;
        return m_At < m_Tokens.size() ? m_Tokens[m_At] : kNone;
    }
    std::string Take()
    {
        const std::string token = Peek();
        ++m_At;
        return token;
    }
    void SkipBraces()
    {
        int depth = 0;
        // Expects to start on an opening brace: the first pass raises the depth to 1, and the loop
        // runs until the matching brace or the end of the tokens.
        do
        {
            const std::string& t = Peek();
            depth += t == "{" ? 1 : t == "}" ? -1 : 0;
            ++m_At;
        } while (depth > 0 && m_At < m_Tokens.size());
    }
    // To the end of a declaration, or past a function body.
    void SkipStatement()
    {
        while (m_At < m_Tokens.size())
        {
            if (Peek() == ";")
            {
                ++m_At;
                return;
            }
            if (Peek() == "{")
            {
                // Returning straight after the braces suits function bodies, which have no
                // semicolon. After a struct the leftover ";" is consumed as an empty statement by
                // the next call.
                SkipBraces();
                return;
            }
            ++m_At;
        }
    }
    bool ReadLayout(std::map<std::string, std::string>& layout)
    {
        // Expects to stand on the word "layout". From layout(std140, binding = 2) it stores std140
        // with an empty value and binding with "2".
        ++m_At;
        if (Take() != "(")
            return false;
        while (m_At < m_Tokens.size() && Peek() != ")")
        {
            const std::string key = Take();
            std::string value;
            if (Peek() == "=")
            {
                ++m_At;
                value = Take();
            }
            layout[key] = value;
            if (Peek() == ",")
                ++m_At;
        }
        return Take() == ")";
    }
    bool ReadMembers(MetalBlock& block)
    {
        ++m_At;
        // Offsets follow from the declaration order alone. For float, vec3, vec4 they are 0, 16
        // and 32, and the block's size is 48.
        uint32_t offset = 0;
        // The bytes after a vec3 that std140 would pack and a 16-byte write fills.
        uint32_t vec3End = 0;
        while (m_At < m_Tokens.size() && Peek() != "}")
        {
            if (IsPrecision(Peek()))
                ++m_At;
            const std::string typeName = Take();
            MetalBlockMember member;
            ValueType type;
            if (!FindValueType(typeName, type))
                return Fail(m_Entry, "member type " + typeName + " in " + block.name);
            member.name = Take();
            member.type = type.type;
            member.columns = type.columns;
            member.matrix = type.matrix;
            if (Peek() == "[")
            {
                ++m_At;
                // atoi gives 0 for anything that is not a number, so an array sized by a macro
                // name is rejected below, like one with empty brackets.
                member.arraySize = uint32_t(std::atoi(Take().c_str()));
                if (Take() != "]" || member.arraySize == 0)
                    return Fail(m_Entry, "array size of " + member.name);
                // std140 gives each element of such an array a 16-byte slot, so a float[4] would
                // take 64 bytes and not 16.
                if (!type.matrix && type.columns < 4)
                    return Fail(m_Entry, "array " + member.name + " of fewer than four components");
            }
            if (Take() != ";")
                return Fail(m_Entry, "member " + member.name + " of " + block.name);
            // std140: scalars align to 4, vec2 to 8, vec3, vec4, arrays and matrices to 16.
            const uint32_t components = type.matrix ? 16 : type.columns;
            const uint32_t align = type.matrix || member.arraySize != 0 || components >= 3 ? 16 : 4 * components;
            // Rounds up to the next multiple of `align`: a vec2 after a single float goes from 4
            // to (4 + 7) / 8 * 8 = 8.
            offset = (offset + align - 1) / align * align;
            // A float after a vec3 at offset 0 would land at 12, below the `vec3End` of 16, and is
            // refused. A vec4 there rounds up to 16 and passes.
            if (offset < vec3End)
                return Fail(m_Entry, "member " + member.name + " packed after a vec3 in " + block.name);
            member.offset = offset;
            const uint32_t elementSize = type.matrix ? 64 : member.arraySize != 0 ? 16 : 4 * components;
            // A plain member counts as one element, since its array size is 0. A mat4[2] advances
            // the offset by 128.
            offset += elementSize * (member.arraySize != 0 ? member.arraySize : 1);
            // Reset to 0 by every other kind of member, so the check concerns only the member
            // directly after a vec3.
            vec3End = components == 3 && member.arraySize == 0 ? member.offset + 16 : 0;
            block.members.push_back(member);
        }
        if (Take() != "}")
            return Fail(m_Entry, "block " + block.name + " not closed");
        block.size = offset;
        return true;
    }

    std::string m_Entry;
    std::set<std::string> m_ConstantSamplers;
    Preprocessor::Tokens m_Tokens;
    size_t m_At = 0;
};

// Picks the first entry of each stage in the order of the directives and ignores further ones.
// Both strings must come in empty, as a filled one would be kept.
bool FindEntries(const std::string& source, MetalShaderDirectives& directives, std::string& vertex,
                 std::string& fragment)
{
    if (!ScanMetalShaderDirectives(source.data(), source.size(), directives))
        return false;
    for (const MetalShaderEntry& entry : directives.entries)
    {
        if (entry.stage == MetalFunctionStage::kVertex && vertex.empty())
            vertex = entry.name.c_str();
        else if (entry.stage == MetalFunctionStage::kFragment && fragment.empty())
            fragment = entry.name.c_str();
    }
    return !vertex.empty() && !fragment.empty();
}
} // namespace

bool ReflectMetalFunction(const std::string& source, const std::string& entry, MetalFunctionLayout& out)
{
    // Clears results of an earlier call. When a declaration fails later on, `out` may still hold
    // those read before it, so it is meaningful only if the function returns true.
    out = MetalFunctionLayout();
    MetalShaderDirectives directives;
    if (!ScanMetalShaderDirectives(source.data(), source.size(), directives))
        return Fail(entry, "bad directives");
    // The entry has to be declared in the directives, because its stage is taken from there and
    // decides whether inputs are read.
    const MetalShaderEntry* declared = directives.FindEntry(entry.c_str());
    if (declared == nullptr)
        return Fail(entry, "no such entry");
    std::set<std::string> constantSamplers;
    for (const MetalConstantSampler& sampler : directives.samplers)
        constantSamplers.insert(sampler.name.c_str());
    std::string active, error;
    Preprocessor preprocessor(entry);
    if (!preprocessor.Run(source, active, error))
        return Fail(entry, error);
    DeclarationReader reader(entry, constantSamplers);
    reader.m_Stage = declared->stage;
    return reader.Read(active, out);
}

std::vector<uint8_t> MetalProgramBlob(const std::string& entry, const std::string& source)
{
    std::vector<uint8_t> out;
    // The first word is where the source begins, counted from the start of the blob: for the entry
    // "vert" that is 4 + 4 + 1 = 9. The source is neither aligned nor terminated; its end is the
    // end of the blob.
    Word(out, uint32_t(4 + entry.size() + 1));
    out.insert(out.end(), entry.begin(), entry.end());
    out.push_back(0);
    out.insert(out.end(), source.begin(), source.end());
    return out;
}

std::vector<uint8_t> MetalProgramEntry(int32_t programType, const std::vector<std::string>& keywords,
                                       const std::string& entry, const std::string& source,
                                       const MetalFunctionLayout& layout)
{
    std::vector<uint8_t> out;
    Word(out, Lumaq::kGpuProgramDataVersionMultisampledTextures);
    Word(out, uint32_t(programType));
    for (int i = 0; i < 4; ++i)
        Word(out, 0);
    Word(out, uint32_t(keywords.size()));
    for (const std::string& keyword : keywords)
        Text(out, keyword);
    const std::vector<uint8_t> blob = MetalProgramBlob(entry, source);
    // Building the string from iterators keeps the zero byte after the entry name, at which a C
    // string would be cut off. Text then adds the length and the padding.
    Text(out, std::string(blob.begin(), blob.end()));

    uint32_t sourceMap = 0;
    // One bit per mesh channel in use: channels 0 and 3 give 1 | 8 = 9.
    for (const MetalVertexInput& input : layout.inputs)
        sourceMap |= 1u << input.channel;
    Word(out, sourceMap);
    Word(out, uint32_t(layout.inputs.size()));
    for (const MetalVertexInput& input : layout.inputs)
    {
        Word(out, uint32_t(input.channel));
        // Targets from 12 are the vertex attributes.
        Word(out, uint32_t(12 + input.location));
    }

    // The first block holds values outside every buffer: none here.
    Word(out, uint32_t(1 + layout.blocks.size()));
    Text(out, "");
    // These zeros take the places where the records below hold the size, the member count and the
    // structure count.
    Word(out, 0);
    Word(out, 0);
    Word(out, 0);
    for (const MetalBlock& block : layout.blocks)
    {
        Text(out, block.name);
        Word(out, block.size);
        Word(out, uint32_t(block.members.size()));
        for (const MetalBlockMember& member : block.members)
        {
            Text(out, member.name);
            Word(out, member.type);
            // For a vec3 this word and the next two are 1, 3, 0; for a mat4 they are 4, 4, 1.
            Word(out, member.matrix ? 4 : 1);
            Word(out, member.columns);
            Word(out, member.matrix ? 1 : 0);
            // Zero marks a member that is not an array, as distinct from an array of one.
            Word(out, member.arraySize);
            Word(out, member.offset);
        }
        Word(out, 0); // structures
    }

    // The count covers both loops below, so a record added to or dropped from either must be
    // reflected here.
    Word(out, uint32_t(layout.textures.size() + layout.blocks.size()));
    for (const MetalTexture& texture : layout.textures)
    {
        Text(out, texture.name);
        // This word tells the two kinds of record apart: 0 for a texture, 1 for a block. A texture
        // record is one word longer, so a reader needs it to find the next record.
        Word(out, 0);
        Word(out, uint32_t(texture.binding));
        // The sampler shares a word with the dimension: low 8 bits dimension, upper 24 bits
        // sampler. Sampler 2 with dimension 4 gives 0x204. A missing sampler, -1, becomes 24 set
        // bits, giving 0xFFFFFF02 for dimension 2.
        const uint32_t sampler = texture.sampler < 0 ? 0xFFFFFFu : uint32_t(texture.sampler);
        Word(out, (sampler << 8) | uint32_t(texture.dimension));
        Word(out, texture.multisampled ? 1 : 0);
    }
    for (const MetalBlock& block : layout.blocks)
    {
        Text(out, block.name);
        Word(out, 1);
        Word(out, uint32_t(block.binding));
        Word(out, 0);
    }
    return out;
}

ShaderPlatformBlobs* CompressForMetal(const std::vector<ProgramVariant>& variants)
{
    // Two lists are kept so that all vertex entries can precede all fragment entries, although
    // both are produced variant by variant.
    std::vector<std::vector<uint8_t>> vertexEntries, fragmentEntries;
    for (const ProgramVariant& variant : variants)
    {
        MetalShaderDirectives directives;
        std::string vertex, fragment;
        if (!FindEntries(variant.code, directives, vertex, fragment))
        {
            std::fprintf(stderr, "shaderwriter: a Metal source without a vertex and a fragment entry\n");
            return nullptr;
        }
        MetalFunctionLayout vertexLayout, fragmentLayout;
        // One failing variant abandons the whole set, since skipping it would shift the indices of
        // those after it.
        if (!ReflectMetalFunction(variant.code, vertex, vertexLayout) ||
            !ReflectMetalFunction(variant.code, fragment, fragmentLayout))
            return nullptr;
        // Each entry carries the variant's full source, so it is stored twice; the entry name and
        // layout are what differ per stage.
        vertexEntries.push_back(
            MetalProgramEntry(kMetalVertexProgramType, variant.keywords, vertex, variant.code, vertexLayout));
        fragmentEntries.push_back(
            MetalProgramEntry(kMetalFragmentProgramType, variant.keywords, fragment, variant.code, fragmentLayout));
    }
    // With 3 variants the blob holds 6 entries, and the fragment function of variant 1 is entry 3
    // + 1 = 4.
    vertexEntries.insert(vertexEntries.end(), fragmentEntries.begin(), fragmentEntries.end());
    return CompressForPlatform(kMetalPlatform, Blob(vertexEntries));
}

// `variantCount` must be the number of variants given to CompressForMetal, not the number of
// indices listed here. Indices 1 and 3 with a count of 5 give vertex entries 1 and 3 and fragment
// entries 6 and 8.
void AddMetalPrograms(Lumaq::SerializedPass& pass, const std::vector<uint32_t>& variantIndices, uint32_t variantCount)
{
    for (uint32_t index : variantIndices)
    {
        Lumaq::SerializedSubProgram vertex;
        vertex.m_BlobIndex = index;
        vertex.m_GpuProgramType = kMetalVertexProgramType;
        pass.m_Programs[1].m_SubPrograms.push_back(vertex);
        Lumaq::SerializedSubProgram fragment;
        fragment.m_BlobIndex = variantCount + index;
        fragment.m_GpuProgramType = kMetalFragmentProgramType;
        pass.m_Programs[2].m_SubPrograms.push_back(fragment);
    }
}

void AppendPlatforms(ShaderPlatformBlobs& first, ShaderPlatformBlobs* second)
{
    // Taken before anything is appended, because the second section's offsets count from its own
    // start. If the first blob holds 1000 bytes, an offset of 0 becomes 1000.
    const uint32_t base = uint32_t(first.compressedBlob.size());
    // The four arrays run in parallel, one element per platform, and must grow together. `second`
    // is dereferenced without a test, so a null result from CompressForMetal has to be caught by
    // the caller.
    for (size_t i = 0; i < second->platforms.size(); ++i)
    {
        first.platforms.push_back(second->platforms[i]);
        first.offsets.push_back(base + second->offsets[i]);
        first.compressedLengths.push_back(second->compressedLengths[i]);
        first.decompressedLengths.push_back(second->decompressedLengths[i]);
    }
    first.compressedBlob.insert(first.compressedBlob.end(), second->compressedBlob.begin(), second->compressedBlob.end());
    // The caller's pointer dangles from here on; the data lives on only as copies in `first`.
    VORLA_DELETE(second, kMemShader);
}
} // namespace shaderwriter
