/*
 * Splits one markup tag into named attributes in a single pass over its code points, copying the
 * characters into the scratch buffer as it goes. A character inside a value goes through the value
 * switch first and then through the name and separator step, so the space that ends a value can
 * also open the next name. The tag word and its own value share slot 0, and a value ended inside
 * the tag moves on to a cleared slot. Offsets in the slots count from startIndex, so they index
 * the buffer directly.
 */
#include "Scripts/RichText/Markup/MarkupTags.h"

namespace Scrivo
{
namespace
{
enum class ScanState
{
    Name,
    Value,
    // Between a value's end and the next space, such as the x of 50px or the m of 2em.
    Skip,
};

enum class ValueMode
{
    Start,
    Number,
    // Ends only at a double quote, so an unquoted string runs on through spaces to the closer.
    String,
    Color,
};
} // namespace

bool ScanMarkupTag(const int32_t* chars, int32_t length, int32_t startIndex, int32_t& endIndex, MarkupTagScratch& scratch)
{
    XML_TagAttribute* attributes = scratch.tagAttributes;
    attributes[0] = {};
    // Keeps names of an earlier tag out of these slots. Their other fields are cleared only when
    // nextAttribute reaches the slot.
    for (int i = 1; i <= 4; ++i)
        attributes[i].nameHash = 0;
    endIndex = startIndex;
    scratch.tagCharCount = 0;
    scratch.tagUnits = kTagUnitsPixels;
    if (chars == nullptr || startIndex < 0)
        return false;

    int32_t n = 0;
    int32_t a = 0;
    ScanState state = ScanState::Name;
    ValueMode mode = ValueMode::Start;
    // Set by the one space the name part allows: the space in sprite name="x" passes, a second one
    // rejects the tag. A space after a value is taken in the Skip state and does not count.
    bool separated = false;

    // Makes the next attribute current, cleared. A tag with more attributes
    // than the scratch holds is not a tag.
    auto nextAttribute = [&]() -> bool {
        if (a + 1 >= kTagAttributeCount)
            return false;
        // The end of a value takes a slot too: size=50% leaves slot 1 current and empty.
        ++a;
        attributes[a] = {};
        return true;
    };

    // Summed in 64 bits, so a startIndex near the int32 limit cannot overflow.
    while (static_cast<int64_t>(startIndex) + n < length)
    {
        const int32_t c = chars[startIndex + n];
        // Tested before the closer, so n is at most 127 there and the final 0 still fits. Quotes
        // do not shield a bracket: an opener rejects the tag and a closer ends it inside a string
        // as well.
        if (c == 0 || n >= kTagCharBufferLength || c == '<')
            return false;
        if (c == '>')
        {
            endIndex = startIndex + n;
            scratch.tagCharBuffer[n] = 0;
            scratch.tagCharCount = n;
            return true;
        }
        scratch.tagCharBuffer[n] = static_cast<char16_t>(c);
        XML_TagAttribute* current = &attributes[a];

        if (state == ScanState::Value)
        {
            switch (mode)
            {
                case ValueMode::Start:
                    if (c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9'))
                    {
                        current->valueType = kTagValueNumber;
                        current->valueStart = n;
                        current->valueLength = 1;
                        mode = ValueMode::Number;
                    }
                    else if (c == '#')
                    {
                        current->valueType = kTagValueColor;
                        current->valueStart = n;
                        current->valueLength = 1;
                        mode = ValueMode::Color;
                    }
                    else if (c == '"')
                    {
                        current->valueType = kTagValueString;
                        // The quotes stay out of start, length and hash, so "red" and red give the
                        // same value.
                        current->valueStart = n + 1;
                        mode = ValueMode::String;
                    }
                    else
                    {
                        current->valueType = kTagValueString;
                        current->valueStart = n;
                        current->valueHash = static_cast<int32_t>((static_cast<uint32_t>(current->valueHash) * 33u) ^ static_cast<uint32_t>(c));
                        current->valueLength = 1;
                        mode = ValueMode::String;
                    }
                    break;
                case ValueMode::Number:
                    // The terminator is not part of the number: 50% has length 2. A p sets no
                    // units.
                    if (c == 'p' || c == 'e' || c == '%' || c == ' ')
                    {
                        if (!nextAttribute())
                            return false;
                        if (c == 'e')
                            scratch.tagUnits = kTagUnitsFontUnits;
                        else if (c == '%')
                            scratch.tagUnits = kTagUnitsPercent;
                        state = ScanState::Skip;
                        mode = ValueMode::Start;
                    }
                    else
                        ++current->valueLength;
                    break;
                case ValueMode::String:
                    if (c == '"')
                    {
                        if (!nextAttribute())
                            return false;
                        state = ScanState::Skip;
                        mode = ValueMode::Start;
                    }
                    else
                    {
                        current->valueHash = static_cast<int32_t>((static_cast<uint32_t>(current->valueHash) * 33u) ^ static_cast<uint32_t>(c));
                        ++current->valueLength;
                    }
                    break;
                case ValueMode::Color:
                    if (c == ' ')
                    {
                        if (!nextAttribute())
                            return false;
                        state = ScanState::Skip;
                        mode = ValueMode::Start;
                    }
                    else
                        ++current->valueLength;
                    break;
            }
        }

        current = &attributes[a];
        // An = ends the name and is not hashed; the value starts at the next character. Inside a
        // value it changes nothing here.
        if (c == '=')
            state = ScanState::Value;
        else if (state == ScanState::Skip)
        {
            if (c == ' ')
                state = ScanState::Name;
        }
        else if (state == ScanState::Name)
        {
            if (c == ' ')
            {
                if (separated || !nextAttribute())
                    return false;
                mode = ValueMode::Start;
                separated = true;
            }
            else
                current->nameHash = static_cast<int32_t>((static_cast<uint32_t>(current->nameHash) << 3) - static_cast<uint32_t>(current->nameHash) + static_cast<uint32_t>(c));
        }
        ++n;
    }
    return false;
}
} // namespace Scrivo
