/*
 * Turns text from several kinds of source into the 0-terminated code points of m_codePointBuffer,
 * and formats numbers into m_inputCharArray. The setters choose flags and hand a view to Convert,
 * which passes openers to ReplaceTagAt when tags are to be replaced. A style's markup goes through
 * CopyStyleMarkup, which calls ReplaceTagAt again, so nested styles recurse up to kMaxStyleDepth.
 * A closing tag carries no name, so the style stack remembers the open styles; each entry point
 * resets it before Convert. SetTextFormat only fills the character array, which ParseInputText
 * converts later.
 */
#include "Scripts/RichText/Markup/TextInput.h"

#include "Scripts/RichText/Core/FontAsset.h"
#include "Scripts/RichText/Core/StyleSheet.h"
#include "Scripts/RichText/Core/TextUtilities.h"
#include "Scripts/RichText/Markup/MarkupValues.h"

#include <algorithm>

namespace Scrivo
{
const std::u16string_view kLineBreakTag = u"<BR>";
const std::u16string_view kStyleOpenPrefix = u"<STYLE=";
const std::u16string_view kStyleCloseTag = u"</STYLE>";

namespace
{
// Half a unit of the last printed digit, indexed by the number of decimals: 0.005 for two.
constexpr float kRoundingIncrements[10] = {0.5f, 0.05f, 0.005f, 0.0005f, 0.00005f, 0.000005f, 0.0000005f, 0.00000005f, 0.000000005f, 0.0000000005f};

// Smears the highest set bit of v - 1 into all lower bits and adds one: 9 goes through 8 and 15 to
// 16, while an exact power such as 8 stays 8.
uint32_t NextPowerOfTwo(uint32_t v)
{
    if (v == 0)
        return 0;
    --v;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1;
}

template<class Ch>
char16_t Unit(Ch c)
{
    return static_cast<char16_t>(c);
}

template<class Ch>
bool IsTagNameT(std::basic_string_view<Ch> source, std::u16string_view tag, int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) + tag.size() > source.size())
        return false;
    for (size_t k = 0; k < tag.size(); ++k)
        if (ToUpperFast(Unit(source[index + k])) != tag[k])
            return false;
    return true;
}

// Each step is h * 33 ^ c in unsigned arithmetic, so overflow just wraps. The letters AB give 65,
// then 2145 ^ 66 = 2083, with or without quotes around them. Case is not folded here.
template<class Ch>
int32_t GetTagHashCodeT(std::basic_string_view<Ch> source, int32_t index, int32_t& closeIndex)
{
    closeIndex = 0;
    uint32_t h = 0;
    for (size_t i = index < 0 ? 0 : static_cast<size_t>(index); i < source.size(); ++i)
    {
        const uint32_t c = static_cast<uint32_t>(source[i]);
        if (c == 34)
            continue;
        if (c == 62)
        {
            closeIndex = static_cast<int32_t>(i);
            break;
        }
        h = ((h << 5) + h) ^ c;
    }
    return static_cast<int32_t>(h);
}

// There is no bounds test: the caller must know that index + count stays within source. The digits
// 0041 give 4 * 16 + 1 = 65.
template<class Ch>
int32_t HexDigits(std::basic_string_view<Ch> source, int32_t index, int count)
{
    uint32_t value = 0;
    for (int k = 0; k < count; ++k)
        value = value * 16 + static_cast<uint32_t>(HexToInt(Unit(source[index + k])));
    return static_cast<int32_t>(value);
}

bool IsHighSurrogate(int32_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(int32_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}
} // namespace

bool IsTagName(std::u16string_view source, std::u16string_view tag, int32_t index)
{
    return IsTagNameT(source, tag, index);
}

int32_t GetTagHashCode(std::u16string_view source, int32_t index, int32_t& closeIndex)
{
    return GetTagHashCodeT(source, index, closeIndex);
}

int32_t GetUTF16(std::u16string_view source, int32_t index)
{
    return HexDigits(source, index, 4);
}

int32_t GetUTF32(std::u16string_view source, int32_t index)
{
    return HexDigits(source, index, 8);
}

SCV_TextInput::SCV_TextInput()
    : m_codePointBuffer(kMemRichText), m_styleStack(kMemRichText)
{
}

// Searches for the first 0. The buffer's size is no substitute, because codes of an earlier,
// longer text can stand past the terminator.
int32_t SCV_TextInput::CodePointCount() const
{
    const auto end = std::find(m_codePointBuffer.begin(), m_codePointBuffer.end(), 0);
    return static_cast<int32_t>(end - m_codePointBuffer.begin());
}

// Appends at w and advances it. A full buffer of 8 asks for the power of two at or above 9 and
// grows to 16. Growing can move the storage, so no pointer into the buffer may be kept across a
// call.
void SCV_TextInput::Write(int32_t& w, int32_t code)
{
    if (static_cast<size_t>(w) >= m_codePointBuffer.size())
    {
        const size_t grown = m_codePointBuffer.empty() ? 8 : NextPowerOfTwo(static_cast<uint32_t>(m_codePointBuffer.size()) + 1);
        m_codePointBuffer.resize_initialized(std::max<size_t>(grown, static_cast<size_t>(w) + 1), 0, kExactResize);
    }
    m_codePointBuffer[w++] = code;
}

void SCV_TextInput::StyleStackSetDefault(int32_t item)
{
    if (m_styleStack.size() < 4)
        m_styleStack.resize_initialized(4, 0);
    m_styleStack[0] = item;
    m_styleStackIndex = 1;
}

void SCV_TextInput::StyleStackClear()
{
    m_styleStackIndex = 0;
}

void SCV_TextInput::StyleStackAdd(int32_t item)
{
    // A stack that holds as many as the nesting bound allows never grows.
    if (m_styleStack.size() < kMaxStyleDepth + 2)
        m_styleStack.resize_initialized(kMaxStyleDepth + 2, 0);
    if (static_cast<size_t>(m_styleStackIndex) < m_styleStack.size())
        m_styleStack[m_styleStackIndex++] = item;
}

int32_t SCV_TextInput::StyleStackCurrent() const
{
    if (m_styleStackIndex > 0 && static_cast<size_t>(m_styleStackIndex) <= m_styleStack.size())
        return m_styleStack[m_styleStackIndex - 1];
    return m_styleStack.empty() ? 0 : m_styleStack[0];
}

// The index stops at 1, so surplus closing tags cannot push it below slot 0.
void SCV_TextInput::StyleStackRemove()
{
    --m_styleStackIndex;
    if (m_styleStackIndex <= 0)
        m_styleStackIndex = 1;
}

// Copies markup up to its 0 or its end, replacing the tags inside it one level deeper. Backslash
// escapes are not decoded here.
bool SCV_TextInput::CopyStyleMarkup(const dynamic_array<int32_t>& markup, int32_t& w, int depth)
{
    const std::basic_string_view<int32_t> source(markup.data(), markup.size());
    for (int32_t i = 0; i < static_cast<int32_t>(source.size()) && source[i] != 0; ++i)
    {
        if (source[i] == '<' && ReplaceTagAt(source, i, w, depth + 1))
            continue;
        Write(w, source[i]);
    }
    return true;
}

template<class Ch>
bool SCV_TextInput::ReplaceOpeningStyleTag(std::basic_string_view<Ch> source, int32_t index, int32_t& closeIndex, int32_t& w, int depth)
{
    const int32_t hash = GetTagHashCodeT(source, index + static_cast<int32_t>(kStyleOpenPrefix.size()), closeIndex);
    if (depth >= kMaxStyleDepth)
        return false;
    const SCV_Style* style = SCV_StyleSheet::GetStyle(hash);
    if (style == nullptr || closeIndex == 0)
        return false;
    // The push comes before the copy, so that a closing tag inside the opening markup finds this
    // style on top.
    StyleStackAdd(style->m_HashCode);
    return CopyStyleMarkup(style->m_OpeningTagArray, w, depth);
}

// The hash is read before it is popped, and popped even when no style has it. ReplaceTagAt ignores
// the result, so the closing tag leaves the text either way.
bool SCV_TextInput::ReplaceClosingStyleTag(int32_t& w, int depth)
{
    const SCV_Style* style = SCV_StyleSheet::GetStyle(StyleStackCurrent());
    StyleStackRemove();
    if (style == nullptr)
        return false;
    return CopyStyleMarkup(style->m_ClosingTagArray, w, depth);
}

// At an opener: a line-break or style tag is replaced and i left on its last
// character. False leaves the opener to be written as it is.
template<class Ch>
bool SCV_TextInput::ReplaceTagAt(std::basic_string_view<Ch> source, int32_t& i, int32_t& w, int depth)
{
    if (IsTagNameT(source, kLineBreakTag, i))
    {
        Write(w, 10);
        // The caller steps once more: a line-break tag at 5 moves i to 8, and the next character
        // read is 9.
        i += static_cast<int32_t>(kLineBreakTag.size()) - 1;
        return true;
    }
    if (IsTagNameT(source, kStyleOpenPrefix, i))
    {
        int32_t closeIndex = 0;
        if (ReplaceOpeningStyleTag(source, i, closeIndex, w, depth))
        {
            i = closeIndex;
            return true;
        }
        return false;
    }
    if (IsTagNameT(source, kStyleCloseTag, i))
    {
        if (depth < kMaxStyleDepth)
        {
            ReplaceClosingStyleTag(w, depth);
            i += static_cast<int32_t>(kStyleCloseTag.size()) - 1;
            return true;
        }
    }
    return false;
}

template<class Ch>
void SCV_TextInput::Convert(std::basic_string_view<Ch> source, bool escapes, bool controlEscapes, bool joinSurrogates, bool replaceTags)
{
    int32_t w = 0;
    const int32_t size = static_cast<int32_t>(source.size());
    const Ch* chars = source.data();
    int32_t i = 0;
    while (i < size)
    {
        // Most characters are none of the three that start something: copy
        // the run of them while the buffer has room.
        // The run keeps its own count: w's address goes to the slow writes,
        // which would hold it in memory.
        int32_t* out = m_codePointBuffer.data();
        // Read again on each pass, since a slow write or a style's markup may have grown the
        // buffer. Before the first conversion it is 0.
        const int32_t capacity = static_cast<int32_t>(m_codePointBuffer.size());
        int32_t n = w;
        while (i < size && n < capacity)
        {
            const int32_t c = static_cast<int32_t>(chars[i]);
            // The mask sees only the low 16 bits, so a code point such as 0x1D801 leaves the run
            // too; the exact surrogate test below then lets it be written unchanged.
            if (c == '\\' || c == '<' || (c & 0xFC00) == 0xD800)
                break;
            out[n++] = c;
            ++i;
        }
        w = n;
        if (i >= size)
            break;
        const int32_t c = static_cast<int32_t>(chars[i]);
        if (c != '\\' && c != '<' && (c & 0xFC00) != 0xD800)
        {
            // The buffer is full: the slow write grows it.
            Write(w, c);
            ++i;
            continue;
        }
        if (c == '\\' && i + 1 < size && (escapes || controlEscapes))
        {
            const int32_t next = static_cast<int32_t>(chars[i + 1]);
            if (controlEscapes && (next == 'n' || next == 'r' || next == 't'))
            {
                Write(w, next == 'n' ? 10 : next == 'r' ? 13 : 9);
                i += 2;
                continue;
            }
            // Writes one backslash and the character after it untouched, so \\n yields a backslash
            // and an n, not a line feed.
            if (escapes && controlEscapes && next == '\\' && i + 2 < size)
            {
                Write(w, next);
                Write(w, static_cast<int32_t>(chars[i + 2]));
                i += 3;
                continue;
            }
            // i + 5 is the last of the four digits, so HexDigits stays within source.
            if (escapes && next == 'u' && i + 5 < size)
            {
                Write(w, HexDigits(source, i + 2, 4));
                i += 6;
                continue;
            }
            if (escapes && next == 'U' && i + 9 < size)
            {
                Write(w, HexDigits(source, i + 2, 8));
                i += 10;
                continue;
            }
        }
        if (joinSurrogates && IsHighSurrogate(c) && i + 1 < size && IsLowSurrogate(static_cast<int32_t>(chars[i + 1])))
        {
            const int32_t low = static_cast<int32_t>(chars[i + 1]);
            // 0xD83D and 0xDE00 give (0x3D << 10) + 0x200 + 0x10000 = 0x1F600.
            Write(w, ((c - 0xD800) << 10) + (low - 0xDC00) + 0x10000);
            i += 2;
            continue;
        }
        // After a replacement i is on the tag's last character, after a refusal still on the
        // opener, so the single step below suits both.
        if (!(replaceTags && c == '<' && ReplaceTagAt(source, i, w, 0)))
            Write(w, c);
        ++i;
    }
    if (static_cast<size_t>(w) < m_codePointBuffer.size())
        m_codePointBuffer[w] = 0;
    else
        Write(w, 0);
}

void SCV_TextInput::StringToCharArray(const char16_t* source, int32_t length)
{
    if (source == nullptr)
    {
        int32_t w = 0;
        Write(w, 0);
        return;
    }
    StyleStackSetDefault(0);
    const bool fromStoredText = m_inputSource == kTextInputText;
    Convert(std::u16string_view(source, static_cast<size_t>(std::max(length, 0))), fromStoredText, fromStoredText && m_parseCtrlCharacters, true, m_isRichText);
}

bool SCV_TextInput::ParseInputText(const char16_t* text, int32_t length)
{
    switch (m_inputSource)
    {
        case kTextInputText:
        case kTextInputString: StringToCharArray(text, length); return true;
        case kTextInputSetCharArray: SetTextArrayToCharArray(); return true;
        case kTextInputSetText: return true;
        default: return false;
    }
}

void SCV_TextInput::SetText(const char16_t* text, int32_t length)
{
    // Set before the conversion, which reads it: with kTextInputText still in place, escapes would
    // be decoded.
    m_inputSource = kTextInputSetText;
    StringToCharArray(text, length);
}

void SCV_TextInput::StringBuilderToIntArray(std::u16string_view source)
{
    StyleStackClear();
    Convert(source, m_parseCtrlCharacters, m_parseCtrlCharacters, true, true);
}

void SCV_TextInput::SetTextBuilder(std::u16string_view source)
{
    m_inputSource = kTextInputSetText;
    StringBuilderToIntArray(source);
}

void SCV_TextInput::SetTextArrayToCharArray()
{
    if (m_charArrayLength <= 0)
        return;
    StyleStackClear();
    Convert(std::u16string_view(m_inputCharArray, static_cast<size_t>(std::min(m_charArrayLength, kInputCharArrayLength))), false, false, true, true);
}

void SCV_TextInput::SetCharArray(const char16_t* source, int32_t length)
{
    SetCharArray(source, length, 0, length);
}

void SCV_TextInput::SetCharArray(const char16_t* source, int32_t sourceLength, int32_t start, int32_t length)
{
    if (source == nullptr || sourceLength <= 0 || length <= 0 || start < 0 || start >= sourceLength)
        return;
    m_inputSource = kTextInputSetText;
    StyleStackClear();
    // Cuts the range at the end of the source: 10 characters from start 7 with length 5 give 3.
    const int32_t count = std::min(length, sourceLength - start);
    Convert(std::u16string_view(source + start, static_cast<size_t>(count)), false, true, false, true);
}

void SCV_TextInput::SetCharArray(const int32_t* source, int32_t sourceLength, int32_t start, int32_t length)
{
    if (source == nullptr || sourceLength <= 0 || length <= 0 || start < 0 || start >= sourceLength)
        return;
    m_inputSource = kTextInputSetText;
    StyleStackClear();
    const int32_t count = std::min(length, sourceLength - start);
    Convert(std::basic_string_view<int32_t>(source + start, static_cast<size_t>(count)), false, true, false, true);
}

void SCV_TextInput::PutInputChar(int32_t& index, char16_t c)
{
    // The last place is the terminator's.
    if (index >= 0 && index < kInputCharArrayLength - 1)
        m_inputCharArray[index++] = c;
}

void SCV_TextInput::AddIntToCharArray(int32_t number, int32_t& index)
{
    // Widened so that -2147483648 can be negated.
    int64_t value = number;
    if (value < 0)
    {
        PutInputChar(index, u'-');
        value = -value;
    }
    const int32_t first = index;
    // Digits come out last first, 120 as 0, 2, 1, and are reversed below, behind any minus sign.
    // The do-while gives 0 its one digit.
    do
    {
        PutInputChar(index, static_cast<char16_t>(u'0' + value % 10));
        value /= 10;
    } while (value > 0);
    std::reverse(m_inputCharArray + first, m_inputCharArray + index);
}

void SCV_TextInput::AddFloatToCharArray(float number, int32_t& index, int32_t precision)
{
    if (number < 0)
    {
        PutInputChar(index, u'-');
        number = -number;
    }
    // Rounding comes before the split so that a carry reaches the integer part: 2.999 with two
    // decimals becomes 3.004 and prints 3.00. The clamp keeps the index within the ten entries.
    number += kRoundingIncrements[std::clamp(precision, 0, 9)];
    const int32_t integer = TruncateToInt(number);
    AddIntToCharArray(integer, index);
    if (precision <= 0)
        return;
    PutInputChar(index, u'.');
    float fraction = number - static_cast<float>(integer);
    for (int32_t k = 0; k < precision && index < kInputCharArrayLength - 1; ++k)
    {
        fraction *= 10.0f;
        const int32_t digit = TruncateToInt(fraction);
        PutInputChar(index, static_cast<char16_t>(u'0' + digit));
        fraction -= static_cast<float>(digit);
    }
}

void SCV_TextInput::SetTextFormat(std::u16string_view format, float a, float b, float c)
{
    int32_t w = 0;
    int32_t precision = 0;
    const size_t size = format.size();
    for (size_t i = 0; i < size && w < kInputCharArrayLength - 1; ++i)
    {
        if (format[i] != u'{')
        {
            m_inputCharArray[w++] = format[i];
            continue;
        }
        // A placeholder takes 3 characters, or 5 with a precision; one that would run past the end
        // stops the formatting there.
        const bool hasPrecision = i + 2 < size && format[i + 2] == u':';
        // The closing brace must lie within the format.
        if (i + (hasPrecision ? 4 : 2) >= size)
            break;
        if (hasPrecision)
            precision = std::max(static_cast<int32_t>(format[i + 3]) - 48, 0);
        const char16_t which = format[i + 1];
        if (which == u'0')
            AddFloatToCharArray(a, w, precision);
        else if (which == u'1')
            AddFloatToCharArray(b, w, precision);
        else if (which == u'2')
            AddFloatToCharArray(c, w, precision);
        i += hasPrecision ? 4 : 2;
    }
    m_inputCharArray[w] = 0;
    m_charArrayLength = w;
    // Only marks the array as the input; the conversion waits for ParseInputText.
    m_inputSource = kTextInputSetCharArray;
}
} // namespace Scrivo
