#include "Scripts/RichText/Controls/ControlTexts.h"

namespace Scrivo
{
const char* const kTweenRunnerNoHostWarning = "No host behaviour to run the tween on; the tween is ignored.";
} // namespace Scrivo

namespace Scrivo
{
const char* const kDropdownListName = "Dropdown List";
const char* const kDropdownBlockerName = "Blocker";
const char* const kDropdownItemPrefix = "Item ";
const char* const kDropdownItemSeparator = ": ";
const char* const kDropdownNoTemplateError =
    "The dropdown template is not assigned. The template needs to be assigned and must have a child GameObject with a Toggle component "
    "serving as the item.";
const char* const kDropdownNoItemToggleError =
    "The dropdown template is not valid. The template must have a child GameObject with a Toggle component serving as the item.";
const char* const kDropdownItemParentError =
    "The dropdown template is not valid. The child GameObject with a Toggle component (the item) must have a RectTransform on its parent.";
const char* const kDropdownItemTextError = "The dropdown template is not valid. The Item Text must be on the item GameObject or children of it.";
const char* const kDropdownItemImageError =
    "The dropdown template is not valid. The Item Image must be on the item GameObject or children of it.";
} // namespace Scrivo

namespace Scrivo
{
const std::u16string_view kInputFieldWordSeparators = u" .,\t\r\n";
const std::u16string_view kInputFieldEmailSpecialCharacters = u"!#$%&'*+-/=?^_`{|}~";

const char* const kScrollbarHandlerClickMessage = "Scrollbar click.";
const char* const kScrollbarHandlerSelectMessage = "Scrollbar selected.";
const char* const kScrollbarHandlerDeselectMessage = "Scrollbar deselected.";
} // namespace Scrivo

namespace Scrivo
{
const char* const kInputFieldCaretNameSuffix = " Caret";
} // namespace Scrivo

namespace Scrivo
{
const char* const kInputFieldSelectAllCommand = "SelectAll";
} // namespace Scrivo

namespace Scrivo
{
const char* const kDefaultScrollbarName = "Scrollbar";
const char* const kDefaultSlidingAreaName = "Sliding Area";
const char* const kDefaultHandleName = "Handle";
const char* const kDefaultInputFieldName = "InputField";
const char* const kDefaultTextAreaName = "Text Area";
const char* const kDefaultPlaceholderName = "Placeholder";
const char* const kDefaultTextName = "Text";
const char* const kDefaultPlaceholderText = "Enter text...";
const char* const kDefaultDropdownName = "Dropdown";
const char* const kDefaultLabelName = "Label";
const char* const kDefaultArrowName = "Arrow";
const char* const kDefaultTemplateName = "Template";
const char* const kDefaultViewportName = "Viewport";
const char* const kDefaultContentName = "Content";
const char* const kDefaultItemName = "Item";
const char* const kDefaultItemBackgroundName = "Item Background";
const char* const kDefaultItemCheckmarkName = "Item Checkmark";
const char* const kDefaultItemLabelName = "Item Label";
const char* const kDefaultDropdownOptions[3] = {"Option A", "Option B", "Option C"};
} // namespace Scrivo
