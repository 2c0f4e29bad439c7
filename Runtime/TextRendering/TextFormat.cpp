/*
 * Finds the markup tags in a text, records each as a change with position, flags and values, and
 * later replays those changes as a stack of formats. GetFormatString drives the scan: GetTag and
 * the parameter readers move one shared index forwards, each starting where the one before
 * stopped. ValidateFormat then checks the nesting, and one mismatch discards the whole list.
 * FormatStack relies on that pairing, since each opening pushes one entry and each closing pops
 * one.
 */
#include "Runtime/TextRendering/TextFormat.h"

#include "Runtime/Core/String.h"
#include "Runtime/Core/UTF16String.h"
#include "Runtime/Math/ColorUtility.h"

#include <cstdlib>
#include <cstring>

namespace TextRenderingPrivate
{
namespace
{
// The values index both kFormattingTagStrings and kTagFlags, so the three must keep the same
// order.
enum TagNumber
{
    kTagBold,
    kTagItalic,
    kTagColor,
    kTagSize,
    kTagMaterial,
    kTagQuad,
    kTagX,
    kTagY,
    kTagWidth,
    kTagHeight,
    kTagCount,
    kNoTag = -1,
};

const char* const kFormattingTagStrings[kTagCount] = {"b", "i", "color", "size", "material", "quad",
                                                      "x", "y", "width", "height"};

const ColorRGBA32 kWhite(255, 255, 255, 255);

// Defaults for whatever a tag leaves unsaid, such as the full 0, 0, 1, 1 image rectangle.
// GetFormatString replaces the flags.
TextFormatChange ChangeTemplate()
{
    TextFormatChange change;
    change.startPosition = 0;
    change.skipCharacters = 0;
    change.format.style = 0;
    change.format.color = kWhite;
    change.format.size = 0;
    change.format.material = 0;
    change.format.imageRect = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    change.flags = kFormatClose;
    return change;
}

// The name at p, ASCII letters folded to lower case.
bool NameMatches(const UTF16String& text, int p, const char* name)
{
    // Compares a prefix only, so callers must check the character that follows. Only the text is
    // folded, which requires the names in the table to be lower case.
    int i = 0;
    for (; name[i] != 0; ++i)
    {
        if (p + i >= text.GetLength())
            return false;
        uint16_t c = text[p + i];
        if (c >= 'A' && c <= 'Z')
            c = uint16_t(c + 32);
        if (c != uint16_t(name[i]))
            return false;
    }
    return true;
}

int NameLength(int tag)
{
    return int(std::strlen(kFormattingTagStrings[tag]));
}

// On success index moves to the character right after the name: for "<color=red>" at 0 it becomes
// 6, the "=", where GetParameter expects it. Without a match index stays put, so the caller's loop
// goes on with the next character.
int GetTag(const UTF16String& text, int& index, bool& closing)
{
    const int length = text.GetLength();
    if (index >= length || text[index] != '<' || index + 1 >= length)
        return kNoTag;
    closing = text[index + 1] == '/';
    const int nameStart = index + (closing ? 2 : 1);
    for (int tag = 0; tag < kTagCount; ++tag)
    {
        if (!NameMatches(text, nameStart, kFormattingTagStrings[tag]))
            continue;
        const int after = nameStart + NameLength(tag);
        // A name that runs up to the end of the text is not a tag.
        if (after >= length)
            continue;
        const uint16_t next = text[after];
        // This rejects longer words: "<bold>" matches "b", but the "o" after it rules it out. A
        // value is accepted only on an opening tag, and a space only after "quad", whose
        // attributes follow it.
        if (next == '>' || (next == '=' && !closing) || (next == ' ' && tag == kTagQuad))
        {
            index = after;
            return tag;
        }
    }
    return kNoTag;
}

// Returns an empty string and leaves index alone unless it stands on "=". Otherwise index ends on
// the ">", on the space when stopAtSpace is set, or at the end of the text.
core::string GetParameter(const UTF16String& text, int& index, bool stopAtSpace)
{
    core::string value(kMemTempAlloc);
    const int length = text.GetLength();
    if (index >= length || text[index] != '=')
        return value;
    ++index;
    while (index < length && text[index] != '>' && !(stopAtSpace && text[index] == ' '))
    {
        value.push_back(char(text[index]));
        ++index;
    }
    // Quotes go only when both ends match and something lies between them: 'red' becomes red,
    // while a bare pair of quotes is kept. They do not protect a ">" or a stopping space inside
    // them, as the loop above has already ended there.
    if (value.size() > 2 && value[0] == value[value.size() - 1] && (value[0] == '\'' || value[0] == '"'))
        value = core::string(value.c_str() + 1, value.size() - 2, kMemTempAlloc);
    return value;
}

// Like GetTag but for attributes inside an image tag: no "<" is needed, and the name counts only
// when "=" follows directly. On success index rests on that "=".
int GetImageTag(const UTF16String& text, int& index)
{
    for (int tag = 0; tag < kTagCount; ++tag)
    {
        if (!NameMatches(text, index, kFormattingTagStrings[tag]))
            continue;
        const int after = index + NameLength(tag);
        if (after < text.GetLength() && text[after] == '=')
        {
            index = after;
            return tag;
        }
    }
    return kNoTag;
}

ColorRGBA32 ParseColor(const core::string& value)
{
    ColorRGBA32 color;
    if (!TryParseHtmlColor(value, color))
        color = kWhite;
    return color;
}

// Reads leading digits and ignores the rest: "12px" gives 12. Text without a number, or no text,
// gives 0.
int32_t StringToInt(const core::string& value)
{
    return int32_t(std::strtol(value.c_str(), nullptr, 10));
}

void ParseFloatInto(const core::string& value, float& field)
{
    char* end = nullptr;
    const double parsed = std::strtod(value.c_str(), &end);
    // strtod leaves end at the start when it finds no number. The field then keeps its default, so
    // "width=abc" stays at 1.
    if (end != value.c_str())
        field = float(parsed);
}

// Stops on the ">" without passing it, as GetFormatString counts that character itself. For "<quad
// size=20 x=0.5>" the size becomes 20 and imageRect.x 0.5, and the change carries the size flag
// besides the image flag.
void ParseImageParameters(const UTF16String& text, int& index, TextFormatChange& change)
{
    while (index < text.GetLength() && text[index] != '>')
    {
        switch (GetImageTag(text, index))
        {
            case kNoTag:
                // Steps over spaces and unknown characters one at a time, which also guarantees
                // progress.
                ++index;
                break;
            case kTagColor:
                change.flags |= kFormatColor;
                change.format.color = ParseColor(GetParameter(text, index, true));
                break;
            case kTagSize:
                change.flags |= kFormatSize;
                change.format.size = StringToInt(GetParameter(text, index, true));
                break;
            case kTagMaterial:
                change.flags |= kFormatMaterial;
                change.format.material = StringToInt(GetParameter(text, index, true));
                break;
            case kTagX: ParseFloatInto(GetParameter(text, index, true), change.format.imageRect.x); break;
            case kTagY: ParseFloatInto(GetParameter(text, index, true), change.format.imageRect.y); break;
            case kTagWidth: ParseFloatInto(GetParameter(text, index, true), change.format.imageRect.width); break;
            case kTagHeight: ParseFloatInto(GetParameter(text, index, true), change.format.imageRect.height); break;
            default:
                // "b", "i" and "quad" read nothing; the scan goes on from the "=".
                break;
        }
    }
}

// Keeps the flags of the open tags as a stack; each closing must match the newest one.
// "<b><i></b></i>" fails at "</b>", because italic is on top.
bool ValidateFormat(const dynamic_array<TextFormatChange>& changes)
{
    dynamic_array<uint32_t> open(kMemTempAlloc);
    for (const TextFormatChange& change : changes)
    {
        if ((change.flags & kFormatClose) == 0)
        {
            open.push_back(change.flags);
            continue;
        }
        // The tags "x", "y", "width" and "height" carry only the close flag, which leaves 0 here.
        // No open tag has flags of 0, so one of them standing as a tag of its own makes the list
        // invalid.
        if (open.empty() || (change.flags & ~uint32_t(kFormatClose)) != open.back())
            return false;
        open.pop_back();
    }
    return open.empty();
}
} // namespace

void GetFormatString(const UTF16String& text, dynamic_array<TextFormatChange>& changes)
{
    static const uint32_t kTagFlags[kTagCount] = {kFormatBold, kFormatItalic, kFormatColor, kFormatSize, kFormatMaterial,
                                                  kFormatImage, kFormatClose, kFormatClose, kFormatClose, kFormatClose};
    changes.clear();
    const int length = text.GetLength();
    for (int index = 0; index < length; ++index)
    {
        const int start = index;
        bool closing = false;
        const int tag = GetTag(text, index, closing);
        if (tag == kNoTag)
            continue;
        TextFormatChange change = ChangeTemplate();
        change.flags = kTagFlags[tag];
        if (closing)
            change.flags |= kFormatClose;
        else if (tag == kTagColor)
            change.format.color = ParseColor(GetParameter(text, index, false));
        else if (tag == kTagSize)
            change.format.size = StringToInt(GetParameter(text, index, false));
        else if (tag == kTagMaterial)
            change.format.material = StringToInt(GetParameter(text, index, false));
        else if (tag == kTagQuad)
            ParseImageParameters(text, index, change);
        change.startPosition = start;
        // index rests on the ">", hence the + 1: "<b>" at 0 ends at 2 and skips 3. The loop's own
        // increment then steps past it.
        change.skipCharacters = index - start + 1;
        changes.push_back(change);
        // An image has no text to enclose, so its closing is added at once. It copies the flags,
        // including those set by attributes, because ValidateFormat compares them all.
        if (tag == kTagQuad)
        {
            change.flags |= kFormatClose;
            change.skipCharacters = 0;
            changes.push_back(change);
        }
    }
    if (!ValidateFormat(changes))
        changes.clear();
}

// The base entry makes Top valid before any change is pushed.
FormatStack::FormatStack(ColorRGBA32 color, int size, int style) : m_Formats(kMemFont)
{
    TextFormat base;
    base.style = style;
    base.color = color;
    base.size = size;
    base.material = 0;
    base.imageRect = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_Formats.push_back(base);
}

void FormatStack::PushFormat(const TextFormatChange& change)
{
    if ((change.flags & kFormatClose) != 0)
    {
        // The base entry stays: only changes that were pushed are popped.
        if (m_Formats.size() > 1)
            m_Formats.pop_back();
        return;
    }
    // Starting from a copy lets nested tags add up: inside "<b><i>" the style goes from 0 to 1 to
    // 3, and the first pop brings back 1.
    TextFormat top = m_Formats.back();
    if ((change.flags & kFormatBold) != 0)
        top.style |= 1;
    if ((change.flags & kFormatItalic) != 0)
        top.style |= 2;
    if ((change.flags & kFormatColor) != 0)
        top.color = change.format.color;
    if ((change.flags & kFormatSize) != 0)
        top.size = change.format.size;
    if ((change.flags & kFormatMaterial) != 0)
        top.material = change.format.material;
    // Pushed even when nothing differs, as for a plain image, so that the matching close has an
    // entry of its own to remove.
    m_Formats.push_back(top);
}
} // namespace TextRenderingPrivate
