// The input field's keyboard editing: the frame's event drain, the key
// table, typing through validation and the character limit, deletion in
// either index space, the copy buffer, and caret movement by character,
// word, line and page.
#include "Scripts/RichText/Controls/InputFieldEditing.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/ApplicationScripts.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/RichText/Controls/ControlTexts.h"
#include "Scripts/RichText/Controls/InputFieldFocus.h"
#include "Scripts/RichText/Controls/InputFieldView.h"
#include "Scripts/RichText/Core/FontAsset.h"
#include "Scripts/RichText/Layout/TextSizeQueries.h"
#include "Scripts/UI/Events/EventData.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Scripts/UI/InputField.h"
#include "Scripts/UI/Layout/LayoutRects.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

namespace Scrivo
{
namespace
{
using namespace VorlaEngineScripts;
using Self = InputFieldScript;

// The values are compared directly with GUIEventKeyCode in InputFieldKeyPressed. Letter keys use
// lower-case ASCII codes, so 97 is the A key.
enum KeyCode : int32_t
{
    kKeyBackspace = 8,
    kKeyReturn = 13,
    kKeyEscape = 27,
    kKeyA = 97,
    kKeyC = 99,
    kKeyV = 118,
    kKeyX = 120,
    kKeyDelete = 127,
    kKeyKeypadEnter = 271,
    kKeyUpArrow = 273,
    kKeyDownArrow = 274,
    kKeyRightArrow = 275,
    kKeyLeftArrow = 276,
    kKeyHome = 278,
    kKeyEnd = 279,
    kKeyPageUp = 280,
    kKeyPageDown = 281,
};

constexpr char16_t kTab = u'\t';
constexpr char16_t kLineFeed = u'\n';
constexpr char16_t kCarriageReturn = u'\r';
// CharacterTyped turns this character into a line feed in each line type.
constexpr char16_t kEndOfText = 3;
constexpr char16_t kDeleteCharacter = 127;

// A null managed string reads as empty. The view borrows the string's own characters, so CutText
// and InputFieldInsert assemble their result in a separate std::u16string before m_Text is
// replaced.
std::u16string_view View(DravikString* s)
{
    return s == nullptr ? std::u16string_view() : std::u16string_view(s->chars, size_t(s->length));
}

DravikString* NewString(std::u16string_view s)
{
    return dravik_string_new_utf16(s.data(), s.size());
}

// Counts UTF-16 code units of m_Text, markup included. This is the string index space, as opposed
// to LaidOutCharacterCount, which counts laid-out records.
int32_t Length(Self* self)
{
    return self->m_Text == nullptr ? 0 : self->m_Text->length;
}

// Asks the engine's object comparison instead of testing the raw pointer. Component references
// such as m_TextComponent and m_TextViewport go through here before use.
bool IsNull(void* object)
{
    return CompareBaseObjects(static_cast<ObjectScript*>(object), nullptr);
}

// The result points into the text component's state and is not owned here. It is null without a
// text component or without state, and CharacterCount and LineCount accept that null as zero.
const SCV_TextInfo* LaidOut(Self* self)
{
    if (IsNull(self->m_TextComponent))
        return nullptr;
    const SCV_TextState* state = TextStateOf(self->m_TextComponent);
    return state != nullptr ? &state->textInfo : nullptr;
}

// The records that both the count and the arrays hold.
int32_t CharacterCount(const SCV_TextInfo* info)
{
    return info == nullptr ? 0 : std::min(info->characterCount, int32_t(info->characterInfo.size()));
}

int32_t LineCount(const SCV_TextInfo* info)
{
    return info == nullptr ? 0 : std::min(info->lineCount, int32_t(info->lineInfo.size()));
}

// The layout's own count, not limited to the size of the record array as CharacterCount is.
// Callers use this count minus one as the caret index of the end of the text.
int32_t LaidOutCharacterCount(Self* self)
{
    const SCV_TextInfo* info = LaidOut(self);
    return info == nullptr ? 0 : info->characterCount;
}

// The text with [from, to) cut out; the ends are clamped into the text.
void CutText(Self* self, int32_t from, int32_t to)
{
    // The ends may come in either order, which lets callers pass anchor and focus as they are. For
    // "hello", a cut from 4 to 1 gives a = 1 and b = 4 and leaves "ho".
    const std::u16string_view text = View(self->m_Text);
    const size_t a = size_t(std::clamp(std::min(from, to), 0, int32_t(text.size())));
    const size_t b = size_t(std::clamp(std::max(from, to), 0, int32_t(text.size())));
    // An empty range keeps the same string object and allocates nothing.
    if (a == b)
        return;
    std::u16string cut(text.substr(0, a));
    cut.append(text.substr(b));
    self->m_Text = NewString(cut);
}

// A selection has two ends, the anchor, which stays put while shift is held, and the focus, which
// moves. Each end exists twice: as a string position into m_Text, and as a caret position into the
// laid-out characters. An edit has to bring both pairs into line, converting with StringOf and
// CaretOf.
int32_t Anchor(Self* self) { return InputFieldStringPositionInternal(self); }
int32_t Focus(Self* self) { return InputFieldStringSelectPositionInternal(self); }
int32_t CaretAnchor(Self* self) { return InputFieldCaretPositionInternal(self); }
int32_t CaretFocus(Self* self) { return InputFieldCaretSelectPositionInternal(self); }
void SetAnchor(Self* self, int32_t value) { InputFieldSetStringPositionInternal(self, value); }
void SetFocus(Self* self, int32_t value) { InputFieldSetStringSelectPositionInternal(self, value); }
void SetCaretAnchor(Self* self, int32_t value) { InputFieldSetCaretPositionInternal(self, value); }
void SetCaretFocus(Self* self, int32_t value) { InputFieldSetCaretSelectPositionInternal(self, value); }
// Equal ends mean an empty selection, so this both moves the insertion point and drops any
// selection in string space. SetBothCarets does the same in caret space.
void SetBoth(Self* self, int32_t value)
{
    SetAnchor(self, value);
    SetFocus(self, value);
}
void SetBothCarets(Self* self, int32_t value)
{
    SetCaretAnchor(self, value);
    SetCaretFocus(self, value);
}
// The two conversions between the index spaces. They are needed because markup in m_Text takes up
// string positions without matching laid-out characters.
int32_t StringOf(Self* self, int32_t caret) { return InputFieldGetStringIndexFromCaretPosition(self, caret); }
int32_t CaretOf(Self* self, int32_t stringIndex) { return InputFieldGetCaretPositionFromStringIndex(self, stringIndex); }

// The line of the record at a caret index, clamped into the records; -1
// without a layout.
int32_t LineOfCaret(const SCV_TextInfo* info, int32_t caret)
{
    // An index one past the last record answers with the last record's line. A record whose line
    // number lies outside the line records also gives -1, so callers may index lineInfo with any
    // result that is not negative.
    const int32_t count = CharacterCount(info);
    if (count == 0)
        return -1;
    const int32_t line = info->characterInfo[size_t(std::clamp(caret, 0, count - 1))].lineNumber;
    return line >= 0 && line < LineCount(info) ? line : -1;
}

// Zero without a viewport. The page searches then find the adjacent line already beyond their
// limit, so a page move acts as a move by one line.
float ViewportHeight(Self* self)
{
    return IsNull(self->m_TextViewport) ? 0.0f : UIScripts::RectTransformRect(self->m_TextViewport).m_Height;
}

// The character of [first, end) on a target line nearest to x0: inside a
// character's advance the nearer side, else beside the closest origin.
int32_t ClosestOnLine(const SCV_TextInfo* info, float x0, int32_t first, int32_t end)
{
    // A line with nothing before its end character has just one place for the caret, the end
    // itself.
    if (first >= end)
        return end;
    int32_t closest = -1;
    // Starting distance for the search. If no origin lies closer than this, closest stays -1 and
    // the function answers end.
    float bestDistance = 32767.0f;
    float bestFraction = 0.0f;
    const int32_t count = CharacterCount(info);
    // The record at end is not scanned, yet it can be the answer, since the result may be i + 1.
    // With first not negative, the result therefore stays within the target line.
    for (int32_t i = std::max(first, 0); i < end && i < count; ++i)
    {
        const SCV_CharacterInfo& c = info->characterInfo[size_t(i)];
        // A character without advance divides by zero here. The infinity or NaN fails the range
        // test below, so such a character competes by distance only.
        const float fraction = (x0 - c.origin) / (c.xAdvance - c.origin);
        // With origin 10 and xAdvance 20, x0 = 14 gives 0.4 and the caret goes before the
        // character, while x0 = 16 gives 0.6 and it goes after it.
        if (fraction >= 0.0f && fraction <= 1.0f)
            return fraction < 0.5f ? i : i + 1;
        const float distance = std::fabs(x0 - c.origin);
        if (distance < bestDistance)
        {
            closest = i;
            bestFraction = fraction;
            bestDistance = distance;
        }
    }
    if (closest == -1)
        return end;
    // Reached when x0 lies inside no scanned character. Left of the line the fraction is negative
    // and the caret goes before the closest character. Past the right end, say characters 5 and 6
    // spanning 0 to 20 and x0 = 35, character 6 has fraction 2.5 and the answer is 7.
    return bestFraction < 0.5f ? closest : closest + 1;
}

// Shortcuts use the command key on the platform codes 0 and 1, control elsewhere.
struct Modifiers
{
    bool shift;
    bool ctrl;
    bool ctrlOnly;
};

Modifiers ModifiersOf(EventScript* event)
{
    const int32_t bits = GUIEventModifiers(event);
    const int32_t platform = ApplicationPlatform();
    const bool shift = (bits & kGUIModifierShift) != 0;
    const bool alt = (bits & kGUIModifierAlt) != 0;
    const bool ctrl = (platform == 0 || platform == 1) ? (bits & kGUIModifierCommand) != 0 : (bits & kGUIModifierControl) != 0;
    // ctrlOnly drives the letter shortcuts and is false as soon as shift or alt is also held, so
    // those combinations go on to ordinary typing. The plain ctrl flag ignores the other two,
    // which lets shift and ctrl combine for movement.
    return {shift, ctrl, ctrl && !shift && !alt};
}

// What copy and cut put into the buffer: nothing of a password.
DravikString* CopiedText(Self* self)
{
    return self->m_InputType == kInputTypePassword ? dravik_string_empty() : InputFieldGetSelectedString(self);
}

// Takes the keys that the key table did not handle. It normalises line breaks according to the
// line type, then passes the character on only if InputFieldIsValidChar accepts it.
void CharacterTyped(Self* self, char16_t c)
{
    if (self->m_LineType == kLineTypeSingleLine)
    {
        if (c == kTab || c == kLineFeed || c == kCarriageReturn)
            return;
        if (c == kEndOfText)
            c = kLineFeed;
    }
    else if (c == kCarriageReturn || c == kEndOfText)
        c = kLineFeed;
    if (InputFieldIsValidChar(self, c))
        InputFieldAppend(self, c);
    // A zero character during an input-method composition adds nothing to m_Text, but the label
    // still has to be redrawn to show the composition.
    if (c == 0 && InputFieldCompositionLength() > 0)
        InputFieldUpdateLabel(self);
}

// The delegate receives the string object itself and the two value types by address, so pos and ch
// must stay alive across the call. The returned character comes back boxed; a null result becomes
// 0, which InputFieldAppend treats as a rejection.
char16_t CallValidateInput(Self* self, char16_t ch)
{
    int32_t pos = Anchor(self);
    void* arguments[] = {self->m_Text, &pos, &ch};
    DravikObject* result = dravik_delegate_invoke(self->m_OnValidateInput, arguments, nullptr);
    return result == nullptr ? char16_t(0) : *static_cast<char16_t*>(dravik_object_unbox(result));
}

// Steps 1 to 4 of a vertical move to the caret index target.
void MoveVertically(Self* self, bool shift, int32_t target)
{
    // With shift only the focus end moves, so the selection grows or shrinks from its anchor. In
    // both branches the caret is set first and the string position is derived from the caret read
    // back, which keeps the two spaces in step.
    if (shift)
    {
        SetCaretFocus(self, target);
        SetFocus(self, StringOf(self, CaretFocus(self)));
        return;
    }
    SetBothCarets(self, target);
    SetBoth(self, StringOf(self, CaretFocus(self)));
}

// Without shift, a vertical move leaves from the end of the selection that lies in its direction:
// with carets 3 and 9, up starts from 3 and down from 9. Only the carets are collapsed here;
// MoveVertically sets the string positions afterwards.
void CollapseCaretsVertically(Self* self, bool shift, bool toStart)
{
    if (!InputFieldHasSelection(self) || shift)
        return;
    const int32_t a = CaretAnchor(self), f = CaretFocus(self);
    SetBothCarets(self, toStart ? std::min(a, f) : std::max(a, f));
}

// After a page move the text is scrolled so that the edge in the direction
// of the move meets the viewport's edge, or by one page when it lies more
// than a page beyond it.
void ScrollAfterPageMove(Self* self, bool up)
{
    // A single-line field does not scroll vertically, and without a viewport or text component
    // there are no edges to compare.
    if (self->m_LineType == kLineTypeSingleLine || IsNull(self->m_TextViewport) || IsNull(self->m_TextComponent))
        return;
    RectTransformScript* textRect = TextRectTransform(self->m_TextComponent);
    if (IsNull(textRect))
        return;
    const RectScript viewport = UIScripts::RectTransformRect(self->m_TextViewport);
    const float h = viewport.m_Height;
    const BoundsScript bounds = TextGetTextBounds(self->m_TextComponent);
    const float textY = TransformGetPosition(reinterpret_cast<TransformScript*>(textRect)).y;
    const float viewY = TransformGetPosition(reinterpret_cast<TransformScript*>(self->m_TextViewport)).y;
    // The text bounds are relative to the text object and the viewport rect to the viewport, so
    // each edge is lifted by its object's position before the two are compared.
    const float textEdge = textY + (up ? bounds.m_Center.y + bounds.m_Extents.y : bounds.m_Center.y - bounds.m_Extents.y);
    const float viewEdge = viewY + (up ? viewport.m_YMin + viewport.m_Height : viewport.m_YMin);
    // Paging down with the viewport edge at -50 and h = 60: a text edge at -250 is more than a
    // page below, so the text rises by 60. A text edge at -80 is closer, so it rises by 30 and the
    // two edges meet.
    const float offset = viewEdge > textEdge + h ? h : viewEdge - textEdge;
    Vector2Script position = RectTransformGetAnchoredPosition(textRect);
    position.y += offset;
    UIScripts::RectSetAnchoredPosition(textRect, position);
    InputFieldAssignPositioningIfNeeded(self);
    // Only the flag is raised here; this function does not move the scrollbar itself.
    self->m_ScrollbarRefreshPending = true;
}

// Picks the target in caret space, then converts it and sets string positions only. With ctrl the
// target is the first or last character of the whole text, otherwise that of the line holding the
// caret anchor.
void MoveToLineEdge(Self* self, bool shift, bool ctrl, bool start)
{
    const SCV_TextInfo* info = LaidOut(self);
    // Stays 0 when no line can be found, so without a layout the plain move goes to the start.
    int32_t c = 0;
    if (ctrl)
        c = start ? 0 : LaidOutCharacterCount(self) - 1;
    else if (const int32_t line = LineOfCaret(info, CaretAnchor(self)); line >= 0)
        c = start ? info->lineInfo[size_t(line)].firstCharacterIndex : info->lineInfo[size_t(line)].lastCharacterIndex;
    int32_t s = StringOf(self, c);
    if (!shift)
    {
        // The anchor is read back after it is set, so the focus receives exactly the stored value
        // and the selection is empty.
        SetAnchor(self, s);
        s = Anchor(self);
    }
    SetFocus(self, s);
    InputFieldUpdateLabel(self);
}

void MoveTextEdge(Self* self, bool shift, bool end)
{
    // With rich text editing the markup is part of what the user edits, so the edges are those of
    // m_Text. Otherwise they are those of the laid-out characters, and the string positions are
    // derived from the caret index.
    if (self->m_isRichTextEditingAllowed)
    {
        int32_t target = end ? Length(self) : 0;
        if (!shift)
        {
            SetAnchor(self, target);
            target = Anchor(self);
        }
        SetFocus(self, target);
    }
    else
    {
        // The last laid-out record marks the end of the text for the caret. InputFieldForwardSpace
        // uses the same bound to decide that nothing follows.
        const int32_t c = end ? LaidOutCharacterCount(self) - 1 : 0;
        SetCaretFocus(self, c);
        if (!shift)
        {
            SetCaretAnchor(self, c);
            SetAnchor(self, StringOf(self, c));
        }
        SetFocus(self, StringOf(self, c));
    }
    InputFieldUpdateLabel(self);
}

void MoveHorizontally(Self* self, bool shift, bool ctrl, bool right)
{
    // An arrow key without shift first collapses the selection and moves no further. With anchor 2
    // and focus 7, right goes to 7 and left to 2, whichever end was the focus.
    if (InputFieldHasSelection(self) && !shift)
    {
        const int32_t a = Anchor(self), f = Focus(self);
        SetBoth(self, right ? std::max(a, f) : std::min(a, f));
        SetBothCarets(self, CaretOf(self, Focus(self)));
        return;
    }
    // The target is a string index in all three cases. Word moves search m_Text, and rich text
    // editing steps by one code unit. Otherwise the step is taken in caret space and converted, so
    // that one key press passes over one laid-out character and any markup beside it.
    int32_t s;
    if (ctrl)
        s = right ? InputFieldFindtNextWordBegin(self) : InputFieldFindtPrevWordBegin(self);
    else if (self->m_isRichTextEditingAllowed)
        s = Focus(self) + (right ? 1 : -1);
    else
        s = StringOf(self, CaretFocus(self) + (right ? 1 : -1));
    if (shift)
    {
        SetFocus(self, s);
        // Derived from the focus as stored, not from s, so the caret follows whatever value the
        // setter kept.
        SetCaretFocus(self, CaretOf(self, Focus(self)));
        return;
    }
    SetBoth(self, s);
    SetBothCarets(self, CaretOf(self, Focus(self)));
}

// ---- script-facing members ----

// The managed overloads without the go-to argument go to the first or last character.
void MoveUpShift(Self* self, bool shift) { InputFieldMoveUp(self, shift, true); }
void MoveDownShift(Self* self, bool shift) { InputFieldMoveDown(self, shift, true); }
void MovePageUpShift(Self* self, bool shift) { InputFieldMovePageUp(self, shift, true); }
void MovePageDownShift(Self* self, bool shift) { InputFieldMovePageDown(self, shift, true); }

constexpr uint32_t kInterfaceMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig;
constexpr uint32_t kPublic = kDravikMethodPublic | kDravikMethodHideBySig;
constexpr uint32_t kFamily = kDravikMethodFamily | kDravikMethodHideBySig;
constexpr uint32_t kPrivate = kDravikMethodPrivate | kDravikMethodHideBySig;
// Each entry binds a managed name and parameter list to a native function. The parameter list
// tells overloads apart: Append takes a string or a character, and the four vertical moves exist
// with and without the go-to argument.
const DravikMethodDefinition kMethods[] = {
    {"OnUpdateSelected", "System.Void", "VorlaEngine.UI.BaseEventData", kInterfaceMember, DravikInstanceThunkFor<&InputFieldOnUpdateSelected>},
    {"ProcessEvent", "System.Void", "VorlaEngine.Event", kPublic, DravikInstanceThunkFor<&InputFieldProcessEvent>},
    {"KeyPressed", "Scrivo.SCV_InputField/EditState", "VorlaEngine.Event", kFamily, DravikInstanceThunkFor<&InputFieldKeyPressed>},
    {"IsValidChar", "System.Boolean", "System.Char", kPrivate, DravikInstanceThunkFor<&InputFieldIsValidChar>},
    {"Append", "System.Void", "System.String", kFamily, DravikInstanceThunkFor<&InputFieldAppendString>},
    {"Append", "System.Void", "System.Char", kFamily, DravikInstanceThunkFor<&InputFieldAppend>},
    {"Insert", "System.Void", "System.Char", kPrivate, DravikInstanceThunkFor<&InputFieldInsert>},
    {"Delete", "System.Void", "", kPrivate, DravikInstanceThunkFor<&InputFieldDelete>},
    {"Backspace", "System.Void", "", kPrivate, DravikInstanceThunkFor<&InputFieldBackspace>},
    {"ForwardSpace", "System.Void", "", kPrivate, DravikInstanceThunkFor<&InputFieldForwardSpace>},
    {"GetSelectedString", "System.String", "", kPrivate, DravikInstanceThunkFor<&InputFieldGetSelectedString>},
    {"SelectAll", "System.Void", "", kFamily, DravikInstanceThunkFor<&InputFieldSelectAll>},
    {"MoveTextStart", "System.Void", "System.Boolean", kPublic, DravikInstanceThunkFor<&InputFieldMoveTextStart>},
    {"MoveTextEnd", "System.Void", "System.Boolean", kPublic, DravikInstanceThunkFor<&InputFieldMoveTextEnd>},
    {"MoveToStartOfLine", "System.Void", "System.Boolean,System.Boolean", kPublic, DravikInstanceThunkFor<&InputFieldMoveToStartOfLine>},
    {"MoveToEndOfLine", "System.Void", "System.Boolean,System.Boolean", kPublic, DravikInstanceThunkFor<&InputFieldMoveToEndOfLine>},
    {"MoveLeft", "System.Void", "System.Boolean,System.Boolean", kPrivate, DravikInstanceThunkFor<&InputFieldMoveLeft>},
    {"MoveRight", "System.Void", "System.Boolean,System.Boolean", kPrivate, DravikInstanceThunkFor<&InputFieldMoveRight>},
    {"MoveUp", "System.Void", "System.Boolean", kPrivate, DravikInstanceThunkFor<&MoveUpShift>},
    {"MoveUp", "System.Void", "System.Boolean,System.Boolean", kPrivate, DravikInstanceThunkFor<&InputFieldMoveUp>},
    {"MoveDown", "System.Void", "System.Boolean", kPrivate, DravikInstanceThunkFor<&MoveDownShift>},
    {"MoveDown", "System.Void", "System.Boolean,System.Boolean", kPrivate, DravikInstanceThunkFor<&InputFieldMoveDown>},
    {"MovePageUp", "System.Void", "System.Boolean", kPrivate, DravikInstanceThunkFor<&MovePageUpShift>},
    {"MovePageUp", "System.Void", "System.Boolean,System.Boolean", kPrivate, DravikInstanceThunkFor<&InputFieldMovePageUp>},
    {"MovePageDown", "System.Void", "System.Boolean", kPrivate, DravikInstanceThunkFor<&MovePageDownShift>},
    {"MovePageDown", "System.Void", "System.Boolean,System.Boolean", kPrivate, DravikInstanceThunkFor<&InputFieldMovePageDown>},
    {"FindtNextWordBegin", "System.Int32", "", kPrivate, DravikInstanceThunkFor<&InputFieldFindtNextWordBegin>},
    {"FindtPrevWordBegin", "System.Int32", "", kPrivate, DravikInstanceThunkFor<&InputFieldFindtPrevWordBegin>},
    {"LineUpCharacterPosition", "System.Int32", "System.Int32,System.Boolean", kPrivate, DravikInstanceThunkFor<&InputFieldLineUpCharacterPosition>},
    {"LineDownCharacterPosition", "System.Int32", "System.Int32,System.Boolean", kPrivate, DravikInstanceThunkFor<&InputFieldLineDownCharacterPosition>},
    {"PageUpCharacterPosition", "System.Int32", "System.Int32,System.Boolean", kPrivate, DravikInstanceThunkFor<&InputFieldPageUpCharacterPosition>},
    {"PageDownCharacterPosition", "System.Int32", "System.Int32,System.Boolean", kPrivate, DravikInstanceThunkFor<&InputFieldPageDownCharacterPosition>},
};
} // namespace

// The span refers to a table with static storage, so it stays valid for the life of the program.
std::span<const DravikMethodDefinition> GetInputFieldEditingMethods()
{
    return kMethods;
}

// While this is true, InputFieldAppend and InputFieldAppendString insert nothing.
bool InputFieldTouchKeyboardSupported()
{
    return UIScripts::InputFieldKeyboardSupported();
}

// ---- the event loop and the key table ----

void InputFieldOnUpdateSelected(Self* self, UIScripts::BaseEventDataScript* eventData)
{
    // Without focus the function returns before popping anything, so the events stay in the queue.
    if (!self->m_HasFocus)
        return;
    // One event object is created on first use and kept in the field. Each pop refills it, so
    // nothing may hold on to its contents beyond one turn of the loop.
    if (self->m_KeyEvent == nullptr)
        self->m_KeyEvent = NewGUIEvent();
    EventScript* event = self->m_KeyEvent;
    bool consumed = false;
    while (GUIEventPop(event))
    {
        if (GUIEventRawType(event) == kGUIEventKeyDown)
        {
            consumed = true;
            // Finish comes from a submitting return key or from escape. Both send the submit
            // notification and deactivate the field, and the break leaves later events in the
            // queue.
            if (InputFieldKeyPressed(self, event) == kEditStateFinish)
            {
                InputFieldSendOnSubmit(self);
                InputFieldDeactivateInputField(self);
                break;
            }
        }
        const int32_t type = GUIEventType(event);
        // Select all can also arrive as a named editor command instead of a key press. Both the
        // validate and the execute form select the text.
        if ((type == kGUIEventValidateCommand || type == kGUIEventExecuteCommand) &&
            dravik_string_to_utf8(GUIEventCommandName(event)) == kInputFieldSelectAllCommand)
        {
            InputFieldSelectAll(self);
            consumed = true;
        }
    }
    // One refresh after the drain covers all handled events, including those whose handlers do not
    // update the label themselves, such as typing and arrow keys.
    if (consumed)
        InputFieldUpdateLabel(self);
    if (eventData != nullptr)
        UIScripts::EventDataUse(&eventData->base);
}

// The returned edit state is dropped, so return and escape passed in this way neither submit nor
// deactivate the field.
void InputFieldProcessEvent(Self* self, EventScript* event)
{
    InputFieldKeyPressed(self, event);
}

// A handled key returns from its case. A case that breaks hands the event's character to
// CharacterTyped, which is how a plain A, C, V or X is typed as a letter.
int32_t InputFieldKeyPressed(Self* self, EventScript* event)
{
    const Modifiers m = ModifiersOf(event);
    switch (GUIEventKeyCode(event))
    {
    case kKeyBackspace: InputFieldBackspace(self); return kEditStateContinue;
    case kKeyDelete: InputFieldForwardSpace(self); return kEditStateContinue;
    case kKeyHome: InputFieldMoveToStartOfLine(self, m.shift, m.ctrl); return kEditStateContinue;
    case kKeyEnd: InputFieldMoveToEndOfLine(self, m.shift, m.ctrl); return kEditStateContinue;
    case kKeyA:
        if (m.ctrlOnly)
        {
            InputFieldSelectAll(self);
            return kEditStateContinue;
        }
        break;
    case kKeyC:
        if (m.ctrlOnly)
        {
            InputFieldSetClipboard(CopiedText(self));
            return kEditStateContinue;
        }
        break;
    case kKeyV:
        if (m.ctrlOnly)
        {
            // Pasted text is appended one character at a time, so validation, the character limit
            // and the change notification apply to each character.
            InputFieldAppendString(self, InputFieldGetClipboard());
            return kEditStateContinue;
        }
        break;
    case kKeyX:
        if (m.ctrlOnly)
        {
            // The copy must come before the deletion, because CopiedText reads the selection that
            // InputFieldDelete removes. InputFieldDelete sends no notification, so the change is
            // announced here.
            InputFieldSetClipboard(CopiedText(self));
            InputFieldDelete(self);
            InputFieldSendOnValueChanged(self);
            InputFieldUpdateLabel(self);
            return kEditStateContinue;
        }
        break;
    case kKeyLeftArrow: InputFieldMoveLeft(self, m.shift, m.ctrl); return kEditStateContinue;
    case kKeyRightArrow: InputFieldMoveRight(self, m.shift, m.ctrl); return kEditStateContinue;
    case kKeyUpArrow: InputFieldMoveUp(self, m.shift, true); return kEditStateContinue;
    case kKeyDownArrow: InputFieldMoveDown(self, m.shift, true); return kEditStateContinue;
    case kKeyPageUp: InputFieldMovePageUp(self, m.shift, true); return kEditStateContinue;
    case kKeyPageDown: InputFieldMovePageDown(self, m.shift, true); return kEditStateContinue;
    case kKeyReturn:
    case kKeyKeypadEnter:
        // Only the newline line type lets the return key through to be typed as a line break; the
        // others finish the edit.
        if (self->m_LineType != kLineTypeMultiLineNewline)
            return kEditStateFinish;
        break;
    case kKeyEscape:
        // Set before finishing, so the submit and deactivate calls that follow in the event drain
        // can already see it.
        self->m_Cancelled = true;
        return kEditStateFinish;
    default: break;
    }
    CharacterTyped(self, GUIEventCharacter(event));
    return kEditStateContinue;
}

bool InputFieldIsValidChar(Self* self, char16_t c)
{
    if (c == kDeleteCharacter)
        return false;
    // Accepted before the font is consulted, since a font need not hold characters for tab and
    // line feed. Anything else needs a text component whose font asset has the character.
    if (c == kTab || c == kLineFeed)
        return true;
    if (IsNull(self->m_TextComponent))
        return false;
    SCV_FontAsset* font = TextFontAsset(self->m_TextComponent);
    return font != nullptr && font->HasCharacter(int32_t(c), true);
}

// ---- typing ----

void InputFieldAppendString(Self* self, DravikString* input)
{
    if (self->m_ReadOnly || InputFieldTouchKeyboardSupported())
        return;
    // Control characters are dropped except tab and line breaks. This path does not go through
    // CharacterTyped, so carriage returns are not converted and the font is not checked.
    for (char16_t c : View(input))
        if (c >= u' ' || c == kTab || c == kCarriageReturn || c == kLineFeed)
            InputFieldAppend(self, c);
}

void InputFieldAppend(Self* self, char16_t input)
{
    if (self->m_ReadOnly || InputFieldTouchKeyboardSupported())
        return;
    // A validation delegate takes precedence over the field's own rules. Next comes the custom
    // validator, which edits the text itself and so bypasses InputFieldInsert, and last the
    // built-in rules, which return the character to insert.
    if (self->m_OnValidateInput != nullptr)
        input = CallValidateInput(self, input);
    else if (self->m_CharacterValidation == kValidateCustomValidator)
    {
        // The validator inserted the character itself.
        if (InputFieldValidate(self, self->m_Text, Anchor(self), input) == 0)
            return;
        InputFieldSendOnValueChanged(self);
        InputFieldUpdateLabel(self);
        return;
    }
    else if (self->m_CharacterValidation != kValidateNone)
        input = InputFieldValidate(self, self->m_Text, Anchor(self), input);
    // Zero is the rejection value of both the delegate and the built-in rules.
    if (input == 0)
        return;
    InputFieldInsert(self, input);
}

void InputFieldInsert(Self* self, char16_t c)
{
    if (self->m_ReadOnly)
        return;
    // The selection goes first, so the limit is checked against the text that remains. With limit
    // 5 and "ell" selected in "hello", typing a leaves "ho", which has room, and the result is
    // "hao".
    InputFieldDelete(self);
    if (self->m_CharacterLimit > 0 && Length(self) >= self->m_CharacterLimit)
        return;
    const std::u16string_view text = View(self->m_Text);
    // The insertion point is clamped into the text, because a position outside it would make
    // substr throw.
    const size_t at = size_t(std::clamp(self->m_StringAnchorIndex, 0, int32_t(text.size())));
    std::u16string inserted(text.substr(0, at));
    inserted.push_back(c);
    inserted.append(text.substr(at));
    self->m_Text = NewString(inserted);
    // Moved after the longer text is stored, so the new position counts in that text. Inserting at
    // 1 puts both ends at 2.
    SetBoth(self, Anchor(self) + 1);
    InputFieldSendOnValueChanged(self);
}

// ---- deletion ----

void InputFieldDelete(Self* self)
{
    // Leaves the text changed but sends no change notification and updates no label; callers do
    // that as they need.
    if (self->m_ReadOnly || !InputFieldHasSelection(self))
        return;
    // These selections are held in string positions. Select all belongs here even without rich
    // text editing, because InputFieldSelectAll sets no carets and its range also covers markup
    // that the layout does not show.
    if (self->m_isRichTextEditingAllowed || self->m_AllSelected)
    {
        const int32_t a = Anchor(self), f = Focus(self);
        CutText(self, a, f);
        // The larger end is moved onto the smaller one, which the cut has not shifted. After
        // select all the anchor is the text length and the focus 0, so the anchor is the one that
        // moves.
        if (a < f)
            SetFocus(self, a);
        else
            SetAnchor(self, f);
        self->m_AllSelected = false;
        return;
    }
    // Here the carets define the selection, so the string positions are derived from them again
    // before cutting.
    SetAnchor(self, StringOf(self, CaretAnchor(self)));
    SetFocus(self, StringOf(self, CaretFocus(self)));
    const int32_t a = Anchor(self), f = Focus(self);
    CutText(self, a, f);
    // The selection closes onto its lower end in both spaces: carets 2 and 5 both become 2,
    // whichever was the focus. The string value comes from a or f, read before the cut.
    if (CaretAnchor(self) < CaretFocus(self))
    {
        SetFocus(self, a);
        SetCaretFocus(self, CaretAnchor(self));
    }
    else
    {
        SetAnchor(self, f);
        SetCaretAnchor(self, CaretFocus(self));
    }
}

void InputFieldBackspace(Self* self)
{
    if (self->m_ReadOnly)
        return;
    if (InputFieldHasSelection(self))
        InputFieldDelete(self);
    else
    {
        if (self->m_isRichTextEditingAllowed)
        {
            const int32_t at = Anchor(self);
            // At the start of the text nothing changes, so the return also skips the notification.
            if (at <= 0)
                return;
            CutText(self, at - 1, at);
            SetBoth(self, at - 1);
        }
        else
        {
            const int32_t caret = CaretAnchor(self);
            if (caret > 0)
            {
                // The character before the caret is located in caret space and then converted, so
                // markup between it and the caret is left in the text.
                const int32_t removed = StringOf(self, caret - 1);
                CutText(self, removed, removed + 1);
                // Carets first, because the string positions are derived from the caret just set.
                SetBothCarets(self, caret - 1);
                SetBoth(self, StringOf(self, CaretAnchor(self)));
            }
        }
        self->m_BackspaceLast = true;
    }
    InputFieldSendOnValueChanged(self);
    InputFieldUpdateLabel(self);
}

void InputFieldForwardSpace(Self* self)
{
    if (self->m_ReadOnly)
        return;
    if (InputFieldHasSelection(self))
        InputFieldDelete(self);
    else
    {
        if (self->m_isRichTextEditingAllowed)
        {
            if (Anchor(self) >= Length(self))
                return;
        }
        else
        {
            // The caret already stands at the last laid-out record, so there is nothing after it
            // to delete.
            if (CaretAnchor(self) >= LaidOutCharacterCount(self) - 1)
                return;
            // Brings the string positions to the caret before the cut below, which works on the
            // anchor.
            SetBoth(self, StringOf(self, CaretAnchor(self)));
        }
        // Neither end moves, since the following text closes up to the insertion point: deleting
        // at 1 in "abcd" leaves "acd" with the position still 1.
        const int32_t at = Anchor(self);
        CutText(self, at, at + 1);
    }
    InputFieldSendOnValueChanged(self);
    InputFieldUpdateLabel(self);
}

// Cuts the range out of m_Text by string positions, so markup inside the selection is included.
// The ends may be in either order and are clamped to the text, and no selection gives an empty
// string.
DravikString* InputFieldGetSelectedString(Self* self)
{
    if (!InputFieldHasSelection(self))
        return dravik_string_empty();
    const std::u16string_view text = View(self->m_Text);
    const int32_t length = int32_t(text.size());
    const int32_t a = std::clamp(std::min(Anchor(self), Focus(self)), 0, length);
    const int32_t b = std::clamp(std::max(Anchor(self), Focus(self)), 0, length);
    return NewString(text.substr(size_t(a), size_t(b - a)));
}

void InputFieldSelectAll(Self* self)
{
    // The flag makes InputFieldDelete work from the string positions set below instead of the
    // carets, which are not touched here.
    self->m_AllSelected = true;
    SetAnchor(self, Length(self));
    SetFocus(self, 0);
}

DravikString* InputFieldGetClipboard()
{
    return GUIUtilityGetSystemCopyBuffer();
}

void InputFieldSetClipboard(DravikString* text)
{
    GUIUtilitySetSystemCopyBuffer(text);
}

// ---- caret movement ----

void InputFieldMoveTextStart(Self* self, bool shift) { MoveTextEdge(self, shift, false); }
void InputFieldMoveTextEnd(Self* self, bool shift) { MoveTextEdge(self, shift, true); }
void InputFieldMoveToStartOfLine(Self* self, bool shift, bool ctrl) { MoveToLineEdge(self, shift, ctrl, true); }
void InputFieldMoveToEndOfLine(Self* self, bool shift, bool ctrl) { MoveToLineEdge(self, shift, ctrl, false); }
void InputFieldMoveLeft(Self* self, bool shift, bool ctrl) { MoveHorizontally(self, shift, ctrl, false); }
void InputFieldMoveRight(Self* self, bool shift, bool ctrl) { MoveHorizontally(self, shift, ctrl, true); }

// Returns the index just after the next separator, or the text length if there is none. The search
// starts one past the focus, so a separator right at the focus is skipped. If space is a
// separator, "one two" with the focus at 0 finds index 3 and answers 4.
int32_t InputFieldFindtNextWordBegin(Self* self)
{
    const std::u16string_view text = View(self->m_Text);
    const int32_t from = Focus(self) + 1;
    if (from >= int32_t(text.size()))
        return int32_t(text.size());
    const size_t at = text.find_first_of(kInputFieldWordSeparators, size_t(std::max(from, 0)));
    return at == std::u16string_view::npos ? int32_t(text.size()) : int32_t(at) + 1;
}

// Starts two before the focus, so that the separator just before a word does not hold the caret in
// place. If space is a separator, "one two" gives 4 from focus 7 and 0 from focus 4.
int32_t InputFieldFindtPrevWordBegin(Self* self)
{
    const std::u16string_view text = View(self->m_Text);
    const int32_t from = Focus(self) - 2;
    if (from < 0 || text.empty())
        return 0;
    const size_t at = text.find_last_of(kInputFieldWordSeparators, size_t(std::min(from, int32_t(text.size()) - 1)));
    return at == std::u16string_view::npos ? 0 : int32_t(at) + 1;
}

void InputFieldMoveUp(Self* self, bool shift, bool goToFirstChar)
{
    // Must run before the target is computed, because the search below starts from the caret focus
    // that this may move.
    CollapseCaretsVertically(self, shift, true);
    // A single-line field has no line above, so up goes to the start of the text and, in
    // InputFieldMoveDown, down goes to its end.
    const int32_t target = InputFieldMultiLine(self) ? InputFieldLineUpCharacterPosition(self, CaretFocus(self), goToFirstChar) : 0;
    MoveVertically(self, shift, target);
}

void InputFieldMoveDown(Self* self, bool shift, bool goToLastChar)
{
    CollapseCaretsVertically(self, shift, false);
    const int32_t target = InputFieldMultiLine(self) ? InputFieldLineDownCharacterPosition(self, CaretFocus(self), goToLastChar)
                                                     : LaidOutCharacterCount(self) - 1;
    MoveVertically(self, shift, target);
}

void InputFieldMovePageUp(Self* self, bool shift, bool goToFirstChar)
{
    CollapseCaretsVertically(self, shift, true);
    const int32_t target = InputFieldMultiLine(self) ? InputFieldPageUpCharacterPosition(self, CaretFocus(self), goToFirstChar) : 0;
    MoveVertically(self, shift, target);
    // Scrolling follows the caret move and uses only the text and viewport edges, not the caret.
    ScrollAfterPageMove(self, true);
}

void InputFieldMovePageDown(Self* self, bool shift, bool goToLastChar)
{
    CollapseCaretsVertically(self, shift, false);
    const int32_t target = InputFieldMultiLine(self) ? InputFieldPageDownCharacterPosition(self, CaretFocus(self), goToLastChar)
                                                     : LaidOutCharacterCount(self) - 1;
    MoveVertically(self, shift, target);
    ScrollAfterPageMove(self, false);
}

// ---- the target character searches ----

namespace
{
// The start record of an upward search (one past the end steps back onto
// the last record) and its line; false without a usable layout.
bool UpwardStart(const SCV_TextInfo* info, int32_t& start, int32_t& line)
{
    const int32_t count = CharacterCount(info);
    if (count == 0)
        return false;
    if (start >= info->characterCount)
        start -= 1;
    // Covers a start further outside the text, and a record array shorter than the layout's count.
    start = std::clamp(start, 0, count - 1);
    line = LineOfCaret(info, start);
    return line >= 0;
}

// The start record of a downward search and its line; false with start set
// to what the search answers at once (past the records, no usable layout,
// already on the last line).
bool DownwardStart(Self* self, const SCV_TextInfo* info, bool goToLastChar, int32_t& start, int32_t& line)
{
    // On a false return start already holds the final answer, which the callers return without
    // searching.
    if (start >= LaidOutCharacterCount(self))
    {
        start = LaidOutCharacterCount(self) - 1;
        return false;
    }
    if (CharacterCount(info) == 0)
    {
        start = 0;
        return false;
    }
    start = std::max(start, 0);
    line = LineOfCaret(info, start);
    if (line < 0)
    {
        start = 0;
        return false;
    }
    if (line + 1 >= LineCount(info))
    {
        // On the last line the caret goes to the end of the text if asked to, and otherwise stays
        // where it is.
        if (goToLastChar)
            start = info->characterCount - 1;
        return false;
    }
    return true;
}
} // namespace

int32_t InputFieldLineUpCharacterPosition(Self* self, int32_t originalPos, bool goToFirstChar)
{
    const SCV_TextInfo* info = LaidOut(self);
    int32_t line = 0;
    if (!UpwardStart(info, originalPos, line))
        return 0;
    if (line - 1 < 0)
        return goToFirstChar ? 0 : originalPos;
    // The last character of the line above. If this line starts at 6, end is 5, so the scan covers
    // characters up to 4 and the answer is at most 5, which keeps the caret from slipping back
    // onto this line.
    const int32_t end = info->lineInfo[size_t(line)].firstCharacterIndex - 1;
    return ClosestOnLine(info, info->characterInfo[size_t(originalPos)].origin, info->lineInfo[size_t(line - 1)].firstCharacterIndex, end);
}

int32_t InputFieldPageUpCharacterPosition(Self* self, int32_t originalPos, bool goToFirstChar)
{
    const SCV_TextInfo* info = LaidOut(self);
    int32_t line = 0;
    if (!UpwardStart(info, originalPos, line))
        return 0;
    if (line - 1 < 0)
        return goToFirstChar ? 0 : originalPos;
    // Baselines grow upward, so the limit lies one viewport height above the current line.
    const float limit = info->lineInfo[size_t(line)].baseline + ViewportHeight(self);
    int32_t target = line - 1;
    while (target > 0 && info->lineInfo[size_t(target)].baseline <= limit)
        --target;
    const SCV_LineInfo& l = info->lineInfo[size_t(target)];
    return ClosestOnLine(info, info->characterInfo[size_t(originalPos)].origin, l.firstCharacterIndex, l.lastCharacterIndex);
}

int32_t InputFieldLineDownCharacterPosition(Self* self, int32_t originalPos, bool goToLastChar)
{
    const SCV_TextInfo* info = LaidOut(self);
    int32_t line = 0;
    if (!DownwardStart(self, info, goToLastChar, originalPos, line))
        return originalPos;
    // This index is valid because DownwardStart returns false when the start is already on the
    // last line.
    const SCV_LineInfo& next = info->lineInfo[size_t(line + 1)];
    return ClosestOnLine(info, info->characterInfo[size_t(originalPos)].origin, next.firstCharacterIndex, next.lastCharacterIndex);
}

int32_t InputFieldPageDownCharacterPosition(Self* self, int32_t originalPos, bool goToLastChar)
{
    const SCV_TextInfo* info = LaidOut(self);
    int32_t line = 0;
    if (!DownwardStart(self, info, goToLastChar, originalPos, line))
        return originalPos;
    const int32_t lines = LineCount(info);
    // The mirror of the upward search, with the limit one viewport height below the current
    // baseline.
    const float limit = info->lineInfo[size_t(line)].baseline - ViewportHeight(self);
    int32_t target = line + 1;
    while (target < lines - 1 && info->lineInfo[size_t(target)].baseline >= limit)
        ++target;
    const SCV_LineInfo& l = info->lineInfo[size_t(target)];
    return ClosestOnLine(info, info->characterInfo[size_t(originalPos)].origin, l.firstCharacterIndex, l.lastCharacterIndex);
}
} // namespace Scrivo
