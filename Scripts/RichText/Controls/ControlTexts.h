#pragma once
// The fixed texts of the package's controls (input field, dropdown, default
// controls): object names, placeholder and option texts, log messages and
// character sets, kept in one place. Any thread (constants).

#include <string_view>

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
