#pragma once
// The fixed texts of the package's controls (tweens, dropdown, input field,
// default controls): object names, placeholder and option texts, log
// messages and character sets, kept in one place so every control names
// things the same way. Any thread (constants).

#include <string_view>

namespace Scrivo
{
// A tween runner asked to run a tween before it was given a host behaviour.
extern const char* const kTweenRunnerNoHostWarning;
} // namespace Scrivo

namespace Scrivo
{
// SCV_Dropdown: the open list's and the blocker's object names, an item's
// name (prefix, number, then separator and text when it has one), and the
// five template errors.
extern const char* const kDropdownListName;
extern const char* const kDropdownBlockerName;
extern const char* const kDropdownItemPrefix;
extern const char* const kDropdownItemSeparator;
extern const char* const kDropdownNoTemplateError;
extern const char* const kDropdownNoItemToggleError;
extern const char* const kDropdownItemParentError;
extern const char* const kDropdownItemTextError;
extern const char* const kDropdownItemImageError;
} // namespace Scrivo

namespace Scrivo
{
// Appended to the shown text so the caret has a position after the last
// character: laid out as a character of zero width that draws nothing.
inline constexpr char16_t kInputFieldEndOfTextMarker = u'\u200B';
// The characters that end a word for word-wise caret movement.
extern const std::u16string_view kInputFieldWordSeparators;
// Characters an e-mail address may hold besides letters, digits, '@' and '.'.
extern const std::u16string_view kInputFieldEmailSpecialCharacters;

// The scrollbar handler's log lines.
extern const char* const kScrollbarHandlerClickMessage;
extern const char* const kScrollbarHandlerSelectMessage;
extern const char* const kScrollbarHandlerDeselectMessage;
} // namespace Scrivo

namespace Scrivo
{
// Appended to the input field's object name to name its caret object.
extern const char* const kInputFieldCaretNameSuffix;
} // namespace Scrivo

namespace Scrivo
{
// The GUI command that selects a field's whole text.
extern const char* const kInputFieldSelectAllCommand;
} // namespace Scrivo

namespace Scrivo
{
// SCV_DefaultControls: the created objects' names, the input field's
// placeholder and the dropdown's three options.
extern const char* const kDefaultScrollbarName;
extern const char* const kDefaultSlidingAreaName;
extern const char* const kDefaultHandleName;
extern const char* const kDefaultInputFieldName;
extern const char* const kDefaultTextAreaName;
extern const char* const kDefaultPlaceholderName;
extern const char* const kDefaultTextName;
extern const char* const kDefaultPlaceholderText;
extern const char* const kDefaultDropdownName;
extern const char* const kDefaultLabelName;
extern const char* const kDefaultArrowName;
extern const char* const kDefaultTemplateName;
extern const char* const kDefaultViewportName;
extern const char* const kDefaultContentName;
extern const char* const kDefaultItemName;
extern const char* const kDefaultItemBackgroundName;
extern const char* const kDefaultItemCheckmarkName;
extern const char* const kDefaultItemLabelName;
extern const char* const kDefaultDropdownOptions[3];
} // namespace Scrivo
