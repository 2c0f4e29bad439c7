#include "Scripts/RichText/Controls/ControlTexts.h"

namespace Scrivo
{
const std::u16string_view kInputFieldWordSeparators = u" .,\t\r\n";
const std::u16string_view kInputFieldEmailSpecialCharacters = u"!#$%&'*+-/=?^_`{|}~";

const char* const kScrollbarHandlerClickMessage = "Scrollbar click.";
const char* const kScrollbarHandlerSelectMessage = "Scrollbar selected.";
const char* const kScrollbarHandlerDeselectMessage = "Scrollbar deselected.";
} // namespace Scrivo
