#pragma once
// Splitting a text at a separator character, keeping every part: the form
// of the bridge's token texts, report names and command texts.

#include <string>
#include <vector>

// Every part between separators, empty ones included ("a,,b" is "a", "",
// "b"); a text without the separator, the empty text too, is one part.
std::vector<std::string> SplitAtEvery(const std::string& text, char separator);
