#pragma once
// The fixed texts of the rich-text controls (object names, messages), kept in
// one place so every control names things the same way.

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
