/*
 * Turns XML property list text into a tree of PropertyListValue by recursive descent, and looks up
 * or changes dictionary entries in such a tree. Document reads the prolog, the plist tag and one
 * value, while Value and ValueBody call each other for nested arrays and dictionaries. The parsing
 * steps share one position in the text, which only moves forward. A false from a value step is
 * passed straight up and becomes an empty optional, so callers never see a partly filled tree.
 */
#include "Platform/Foundation/PropertyList.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace foundation
{
PropertyListValue::PropertyListValue() = default;
PropertyListValue::PropertyListValue(const PropertyListValue& other) = default;
PropertyListValue::PropertyListValue(PropertyListValue&& other) noexcept = default;
PropertyListValue& PropertyListValue::operator=(const PropertyListValue& other) = default;
PropertyListValue& PropertyListValue::operator=(PropertyListValue&& other) noexcept = default;
PropertyListValue::~PropertyListValue() = default;

namespace
{
    // Good for one Document call: position and depth are not reset afterwards.
    class Parser
    {
    public:
        explicit Parser(const std::string& text) : m_Text(text) {}

        std::optional<PropertyListValue> Document()
        {
            // Prolog: declarations, doctype and comments before <plist>.
            for (;;)
            {
                SkipSpace();
                if (StartsWith("<?") || StartsWith("<!"))
                {
                    // SkipSpace has already taken the comments, so "<!" here opens a declaration
                    // such as a doctype, which is taken to end at its first '>'.
                    if (!SkipPast(">"))
                        return std::nullopt;
                    continue;
                }
                break;
            }
            std::string tag;
            bool empty = false;
            // A self-closed plist tag holds no value and is refused.
            if (!OpenTag(tag, empty) || tag != "plist" || empty)
                return std::nullopt;
            PropertyListValue value;
            if (!Value(value))
                return std::nullopt;
            if (!CloseTag("plist"))
                return std::nullopt;
            SkipSpace();
            // Text left after the closing tag, past blanks and comments, refuses the whole
            // document.
            if (m_Pos != m_Text.size())
                return std::nullopt;
            return value;
        }

    private:
        // m_Pos never passes the text's size, so compare does not throw; at the end it compares an
        // empty piece and answers false.
        bool StartsWith(const char* prefix) const { return m_Text.compare(m_Pos, std::strlen(prefix), prefix) == 0; }

        void SkipSpace()
        {
            // Blanks and comments can alternate, so the scan starts over after each comment.
            for (;;)
            {
                while (m_Pos < m_Text.size() && std::strchr(" \t\r\n", m_Text[m_Pos]) != nullptr)
                    ++m_Pos;
                if (StartsWith("<!--"))
                {
                    if (!SkipPast("-->"))
                        return;
                    continue;
                }
                return;
            }
        }

        bool SkipPast(const char* marker)
        {
            size_t at = m_Text.find(marker, m_Pos);
            if (at == std::string::npos)
            {
                m_Pos = m_Text.size();
                return false;
            }
            m_Pos = at + std::strlen(marker);
            return true;
        }

        // "<name attrs>" or "<name attrs/>".
        bool OpenTag(std::string& name, bool& empty)
        {
            SkipSpace();
            if (m_Pos >= m_Text.size() || m_Text[m_Pos] != '<' || StartsWith("</"))
                return false;
            size_t end = m_Text.find('>', m_Pos);
            if (end == std::string::npos)
                return false;
            std::string inside = m_Text.substr(m_Pos + 1, end - m_Pos - 1);
            m_Pos = end + 1;
            // The slash is taken off before the name is cut, so "true/" and "true /" both give the
            // name "true" with empty set. Attributes are dropped with the rest after the first
            // blank.
            empty = !inside.empty() && inside.back() == '/';
            if (empty)
                inside.pop_back();
            size_t nameEnd = inside.find_first_of(" \t\r\n");
            name = inside.substr(0, nameEnd);
            return !name.empty();
        }

        bool CloseTag(const char* name)
        {
            SkipSpace();
            std::string close = std::string("</") + name;
            if (!StartsWith(close.c_str()))
                return false;
            m_Pos += close.size();
            SkipSpace();
            // The prefix test alone would let a closing "arrays" tag pass for "array"; asking for
            // '>' next, after optional blanks, refuses it.
            if (m_Pos >= m_Text.size() || m_Text[m_Pos] != '>')
                return false;
            ++m_Pos;
            return true;
        }

        // Called with the opening tag already read; takes the text up to the exact closing tag,
        // with no blanks inside it, and leaves m_Pos after that tag.
        bool Characters(const char* name, std::string& out)
        {
            std::string close = std::string("</") + name + ">";
            size_t end = m_Text.find(close, m_Pos);
            if (end == std::string::npos)
                return false;
            std::string raw = m_Text.substr(m_Pos, end - m_Pos);
            m_Pos = end + close.size();
            // A '<' in the text means a nested tag, a comment or a CDATA section, none of which is
            // accepted inside a text value.
            if (raw.find('<') != std::string::npos)
                return false;
            return Decode(raw, out);
        }

        // One pass, so a decoded character is not read again: "&amp;lt;" gives "&lt;" and stays
        // that way.
        static bool Decode(const std::string& raw, std::string& out)
        {
            static const struct
            {
                const char* entity;
                char c;
            } kEntities[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
            out.clear();
            for (size_t i = 0; i < raw.size();)
            {
                if (raw[i] != '&')
                {
                    out.push_back(raw[i++]);
                    continue;
                }
                bool known = false;
                for (const auto& e : kEntities)
                {
                    if (raw.compare(i, std::strlen(e.entity), e.entity) == 0)
                    {
                        out.push_back(e.c);
                        i += std::strlen(e.entity);
                        known = true;
                        break;
                    }
                }
                // A bare '&' or any reference outside the table, numeric ones included, fails the
                // value and with it the document.
                if (!known)
                    return false;
            }
            return true;
        }

        bool Value(PropertyListValue& value)
        {
            // Bounds the recursion that nested arrays and dictionaries cause: the outermost value
            // has depth 1, and a 513th level fails. The failing returns skip the decrement, which
            // does not matter because a failure ends the parse.
            if (++m_Depth > 512)
                return false;
            std::string tag;
            bool empty = false;
            if (!OpenTag(tag, empty))
                return false;
            bool ok = ValueBody(tag, empty, value);
            --m_Depth;
            return ok;
        }

        // The opening tag is already read; on success m_Pos stands after the whole value. An
        // unknown tag falls through to the false at the end.
        bool ValueBody(const std::string& tag, bool empty, PropertyListValue& value)
        {
            if (tag == "true" || tag == "false")
            {
                value.kind = PropertyListValue::kBoolean;
                value.boolean = tag == "true";
                // Both the self-closed form and an opening tag closed at once are accepted.
                return empty || CloseTag(tag.c_str());
            }
            if (tag == "string" || tag == "date" || tag == "data" || tag == "integer" || tag == "real")
            {
                std::string text;
                if (!empty && !Characters(tag.c_str(), text))
                    return false;
                // Dates and data are not checked for their format; their users have to parse the
                // text.
                if (tag == "string" || tag == "date" || tag == "data")
                {
                    value.kind = tag == "string" ? PropertyListValue::kString
                        : tag == "date"          ? PropertyListValue::kDate
                                                 : PropertyListValue::kData;
                    value.text = text;
                    return true;
                }
                char* end = nullptr;
                if (tag == "integer")
                {
                    value.kind = PropertyListValue::kInteger;
                    value.integer = std::strtoll(text.c_str(), &end, 10);
                }
                else
                {
                    value.kind = PropertyListValue::kReal;
                    value.real = std::strtod(text.c_str(), &end);
                }
                // The number must reach the end of the text: "12" leaves end at the terminator,
                // "12px" leaves it at 'p' and fails. Empty text needs its own test, since end then
                // also points at the terminator.
                return !text.empty() && end != nullptr && *end == '\0';
            }
            if (tag == "array")
            {
                value.kind = PropertyListValue::kArray;
                if (empty)
                    return true;
                for (;;)
                {
                    SkipSpace();
                    // Any closing tag ends the items, and CloseTag then fails unless it is the
                    // array's own.
                    if (StartsWith("</"))
                        return CloseTag("array");
                    PropertyListValue item;
                    if (!Value(item))
                        return false;
                    value.items.push_back(std::move(item));
                }
            }
            if (tag == "dict")
            {
                value.kind = PropertyListValue::kDictionary;
                if (empty)
                    return true;
                for (;;)
                {
                    SkipSpace();
                    if (StartsWith("</"))
                        return CloseTag("dict");
                    std::string keyTag;
                    bool keyEmpty = false;
                    if (!OpenTag(keyTag, keyEmpty) || keyTag != "key")
                        return false;
                    std::string key;
                    if (!keyEmpty && !Characters("key", key))
                        return false;
                    // A key with no value after it fails here, because OpenTag refuses a closing
                    // tag.
                    PropertyListValue item;
                    if (!Value(item))
                        return false;
                    // Entries keep the order of the text, and a repeated key is stored again; Find
                    // answers the first one.
                    value.entries.emplace_back(std::move(key), std::move(item));
                }
            }
            return false;
        }

        // A reference, so the text must outlive the parser.
        const std::string& m_Text;
        size_t m_Pos = 0;
        int m_Depth = 0;
    };
}

// The pointer leads into entries, so a later Set that adds a key can leave it dangling.
const PropertyListValue* PropertyListValue::Find(const std::string& key) const
{
    if (kind != kDictionary)
        return nullptr;
    for (const auto& entry : entries)
    {
        if (entry.first == key)
            return &entry.second;
    }
    return nullptr;
}

// A replaced entry keeps its place in the order. The kind is not touched: until it is kDictionary,
// Find answers null even for a key set here.
void PropertyListValue::Set(const std::string& key, PropertyListValue value)
{
    for (auto& entry : entries)
    {
        if (entry.first == key)
        {
            entry.second = std::move(value);
            return;
        }
    }
    entries.emplace_back(key, std::move(value));
}

std::optional<PropertyListValue> ParsePropertyList(const std::string& xml)
{
    return Parser(xml).Document();
}

std::optional<PropertyListValue> ReadPropertyListFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream text;
    // An empty file gives empty text, which Document refuses for want of a plist tag.
    text << file.rdbuf();
    return ParsePropertyList(text.str());
}
} // namespace foundation
