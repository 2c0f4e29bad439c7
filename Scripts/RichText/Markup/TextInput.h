#pragma once
// The text input pipeline: every text reaches layout as a 0-terminated
// buffer of UTF-32 code points. The converters decode backslash escapes,
// join surrogate pairs, turn the line-break tag into a line feed and replace
// style tags by their styles' markup; other markup stays for the tag parser.
// The text component holds one of these. Main thread.

#include "Runtime/Containers/dynamic_array.h"

#include <cstdint>
#include <string_view>

namespace Scrivo
{
enum TextInputSources : int32_t
{
    kTextInputText = 0,        // the stored text
    kTextInputSetCharArray = 1, // m_inputCharArray, from SetText with numbers
    kTextInputSetText = 2,      // the buffer is already filled
    kTextInputString = 3,       // a string given to the text property
};

// The upper-case forms the conversion compares against.
extern const std::u16string_view kLineBreakTag;    // "<BR>"
extern const std::u16string_view kStyleOpenPrefix; // "<STYLE="
extern const std::u16string_view kStyleCloseTag;   // "</STYLE>"

constexpr int kInputCharArrayLength = 256;
// A style whose markup opens styles deeper than this leaves them as text.
constexpr int kMaxStyleDepth = 16;

class SCV_TextInput
{
public:
    SCV_TextInput();

    dynamic_array<int32_t> m_codePointBuffer; // empty until a conversion
    char16_t m_inputCharArray[kInputCharArrayLength] = {};
    int32_t m_charArrayLength = 0;
    int32_t m_inputSource = kTextInputText;
    bool m_isRichText = true;
    bool m_parseCtrlCharacters = true;
    // Hashes of the styles opened during a conversion; index 0 is the default.
    dynamic_array<int32_t> m_styleStack;
    int32_t m_styleStackIndex = 0;

    // Converts the input m_inputSource names: the component's text for kinds
    // 0 and 3, m_inputCharArray for kind 1, nothing for kind 2. False for a
    // kind that is none of these: the caller then sizes nothing.
    bool ParseInputText(const char16_t* text, int32_t length);
    // Kind 2, converted at once.
    void SetText(const char16_t* text, int32_t length);

    // A null source (nullptr data) writes the terminator alone.
    void StringToCharArray(const char16_t* source, int32_t length);
    // A string builder's characters: escapes whenever m_parseCtrlCharacters
    // is on, tags replaced whatever m_isRichText says.
    void StringBuilderToIntArray(std::u16string_view source);
    // Kind 2 from a string builder, converted at once.
    void SetTextBuilder(std::u16string_view source);
    void SetTextArrayToCharArray();
    void SetCharArray(const char16_t* source, int32_t length);
    void SetCharArray(const char16_t* source, int32_t sourceLength, int32_t start, int32_t length);
    void SetCharArray(const int32_t* source, int32_t sourceLength, int32_t start, int32_t length);
    // Fills m_inputCharArray from the format: {0}, {1}, {2} take a, b, c,
    // {0:2} with two decimals. It is cut at 255 characters.
    void SetTextFormat(std::u16string_view format, float a, float b = 255.0f, float c = 255.0f);
    void AddFloatToCharArray(float number, int32_t& index, int32_t precision);
    void AddIntToCharArray(int32_t number, int32_t& index);

    // Number of code points before the terminator.
    int32_t CodePointCount() const;

private:
    template<class Ch>
    void Convert(std::basic_string_view<Ch> source, bool escapes, bool controlEscapes, bool joinSurrogates, bool replaceTags);
    template<class Ch>
    bool ReplaceTagAt(std::basic_string_view<Ch> source, int32_t& i, int32_t& w, int depth);
    template<class Ch>
    bool ReplaceOpeningStyleTag(std::basic_string_view<Ch> source, int32_t index, int32_t& closeIndex, int32_t& w, int depth);
    bool ReplaceClosingStyleTag(int32_t& w, int depth);
    bool CopyStyleMarkup(const dynamic_array<int32_t>& markup, int32_t& w, int depth);
    void Write(int32_t& w, int32_t code);
    void PutInputChar(int32_t& index, char16_t c);

    void StyleStackSetDefault(int32_t item);
    void StyleStackClear();
    void StyleStackAdd(int32_t item);
    int32_t StyleStackCurrent() const;
    void StyleStackRemove();
};

// True when source holds tag (upper case) at index, compared in upper case.
bool IsTagName(std::u16string_view source, std::u16string_view tag, int32_t index);
// h = (h << 5) + h ^ c from index up to the first '>', quotes skipped;
// closeIndex is that '>' or 0 when there is none.
int32_t GetTagHashCode(std::u16string_view source, int32_t index, int32_t& closeIndex);
int32_t GetUTF16(std::u16string_view source, int32_t index);
int32_t GetUTF32(std::u16string_view source, int32_t index);
} // namespace Scrivo
