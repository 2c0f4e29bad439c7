/*
 * Implements text editing on UTF-16 units, converting from UTF-8 on the way in and back on the way
 * out. Each edit leaves the selection inside the text, which lets the next edit use it as an index
 * without checking. Focus is not stored here: the responder calls go to the keyboard, which
 * remembers a single input. Return and toolbar taps end in the app's delegate or action, except in
 * a multi-line view, which inserts a line break.
 */
#include "Platform/UIKit/UITextInput.h"

#include "Platform/UIKit/UIKeyboard.h"

#include <algorithm>

namespace uikit
{
namespace
{
std::u16string ToUnits(const std::string& text)
{
    std::u16string units;
    size_t i = 0;
    while (i < text.size())
    {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // The number of continuation bytes that the lead byte promises, or -1 if it cannot start a
        // character. 0xE2, for example, gives 2.
        int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
        if (extra < 0 || i + extra >= text.size())
        {
            // A stray or cut-off byte becomes the replacement character.
            units.push_back(0xFFFD);
            // Skipping a single byte lets decoding pick up again at the next valid lead, so in E2
            // 82 41 both broken bytes are replaced and the "A" survives.
            ++i;
            continue;
        }
        // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for 1, 2 or 3 extra bytes. E2
        // 82 AC goes 0x2, 0x82, 0x20AC.
        uint32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
        bool bad = false;
        for (int k = 1; k <= extra; ++k)
        {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                bad = true;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms and surrogates are not characters.
        const uint32_t smallest[4] = {0, 0x80, 0x800, 0x10000};
        if (bad || code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        {
            units.push_back(0xFFFD);
            ++i;
            continue;
        }
        i += extra + 1;
        if (code >= 0x10000)
        {
            // Splits the 20 bits left into two halves of 10: U+1F600 becomes 0xF600, then the pair
            // D83D DE00.
            code -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        }
        else
            units.push_back(static_cast<char16_t>(code));
    }
    return units;
}

std::string ToUTF8(const std::u16string& units)
{
    std::string text;
    for (size_t i = 0; i < units.size(); ++i)
    {
        uint32_t code = units[i];
        // Joins a high and a low surrogate into one character, D83D DE00 giving U+1F600. A
        // surrogate without its partner turns into U+FFFD, since UTF-8 cannot carry it.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
        {
            code = 0x10000 + ((code - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        else if (code >= 0xD800 && code <= 0xDFFF)
            code = 0xFFFD;
        if (code < 0x80)
            text.push_back(static_cast<char>(code));
        else if (code < 0x800)
        {
            text.push_back(static_cast<char>(0xC0 | (code >> 6)));
            text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
        else if (code < 0x10000)
        {
            text.push_back(static_cast<char>(0xE0 | (code >> 12)));
            text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
        else
        {
            text.push_back(static_cast<char>(0xF0 | (code >> 18)));
            text.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return text;
}
} // namespace

UITextInputView::~UITextInputView()
{
    // The keyboard holds a bare pointer to its first responder, which would dangle if it were not
    // dropped here.
    keyboard_detail::Forget(this);
}

void UITextInputView::SetText(const std::string& text)
{
    m_Units = ToUnits(text);
    // Setting the text leaves the caret at its end.
    m_Selection = UITextRange{static_cast<int64_t>(m_Units.size()), 0};
}

std::string UITextInputView::GetText() const
{
    return ToUTF8(m_Units);
}

void UITextInputView::SetSelectedRange(UITextRange range)
{
    const int64_t size = static_cast<int64_t>(m_Units.size());
    range.location = std::clamp<int64_t>(range.location, 0, size);
    // The limit uses the location already clamped, so it cannot be negative. With 5 units, a range
    // of 3 and 10 becomes 3 and 2.
    range.length = std::clamp<int64_t>(range.length, 0, size - range.location);
    m_Selection = range;
}

void UITextInputView::InsertText(const std::string& text)
{
    const std::u16string inserted = ToUnits(text);
    // With an empty selection this is a plain insertion at the caret.
    m_Units.replace(static_cast<size_t>(m_Selection.location), static_cast<size_t>(m_Selection.length), inserted);
    m_Selection = UITextRange{m_Selection.location + static_cast<int64_t>(inserted.size()), 0};
}

void UITextInputView::DeleteBackward()
{
    if (m_Selection.length == 0)
    {
        if (m_Selection.location == 0)
            return;
        // A surrogate pair goes as one character.
        int64_t from = m_Selection.location - 1;
        // Checking from > 0 first keeps the look at the unit before it inside the text.
        if (from > 0 && m_Units[from] >= 0xDC00 && m_Units[from] <= 0xDFFF && m_Units[from - 1] >= 0xD800 &&
            m_Units[from - 1] <= 0xDBFF)
            --from;
        // The character before the caret becomes the selection, so one erase serves both cases.
        m_Selection = UITextRange{from, m_Selection.location - from};
    }
    m_Units.erase(static_cast<size_t>(m_Selection.location), static_cast<size_t>(m_Selection.length));
    m_Selection.length = 0;
}

bool UITextInputView::BecomeFirstResponder()
{
    // An input that already has focus succeeds without asking its delegate again.
    if (IsFirstResponder())
        return true;
    if (!ShouldBeginEditing())
        return false;
    return keyboard_detail::Focus(this);
}

void UITextInputView::ResignFirstResponder()
{
    keyboard_detail::Unfocus(this);
}

bool UITextInputView::IsFirstResponder() const
{
    return GetFirstResponder() == this;
}

void UITextField::AddConstraint(UILayoutConstraint* constraint)
{
    // A constraint is listed once however often it is added. The list holds bare pointers that the
    // field never deletes, so the caller must keep them alive while they are listed.
    if (std::find(m_Constraints.begin(), m_Constraints.end(), constraint) == m_Constraints.end())
        m_Constraints.push_back(constraint);
}

void UITextField::RemoveConstraint(UILayoutConstraint* constraint)
{
    m_Constraints.erase(std::remove(m_Constraints.begin(), m_Constraints.end(), constraint), m_Constraints.end());
}

void UITextField::PressReturn()
{
    // The field itself only asks; the delegate decides what return means.
    if (delegate != nullptr)
        delegate->TextFieldShouldReturn(*this);
}

bool UITextView::ShouldBeginEditing()
{
    return delegate == nullptr || delegate->TextViewShouldBeginEditing(*this);
}

bool UIToolbar::Tap(UIBarButtonItem::Kind kind)
{
    for (const UIBarButtonItem& item : items)
    {
        // An item of the right kind but without an action is passed over, and a later one may
        // still match.
        if (item.kind == kind && item.action)
        {
            // The action may rebuild the items; run a copy.
            std::function<void()> action = item.action;
            // After this call the loop's reference may be dead, so nothing in the items is touched
            // again.
            action();
            return true;
        }
    }
    return false;
}
} // namespace uikit
