#pragma once
// Splitting a text at a separator character, keeping every part: the form
// of the bridge's token texts, report names and command texts.

#include <string>
#include <string_view>
#include <vector>

// Every part between separators, empty ones included ("a,,b" is "a", "",
// "b"); a text without the separator, the empty text too, is one part.
std::vector<std::string> SplitAtEvery(const std::string& text, char separator);

// The same parts as views into text, which must outlive them. The second
// form refills the caller's vector, so one kept between calls keeps its room.
std::vector<std::string_view> SplitAtEveryView(std::string_view text, char separator);
void SplitAtEveryView(std::string_view text, char separator, std::vector<std::string_view>& parts);
