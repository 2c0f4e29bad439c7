#pragma once
// Parsing URL texts as the platform's URL class does: a text that does not
// form a URL answers nothing (the platform's nil).

#include <optional>
#include <string>

namespace foundation
{
// Nothing for an empty text, a character a URL may not carry (space,
// quotes, angle brackets, control and non-ASCII bytes, ...), a '%' without
// two hex digits, or a scheme that is malformed.
std::optional<std::string> URLWithString(const std::string& text);
} // namespace foundation
