#include "Runtime/Utilities/SplitAtEvery.h"

std::vector<std::string> SplitAtEvery(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

void SplitAtEveryView(std::string_view text, char separator, std::vector<std::string_view>& parts)
{
    parts.clear();
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::string_view::npos; start = at + 1)
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
}

std::vector<std::string_view> SplitAtEveryView(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    SplitAtEveryView(text, separator, parts);
    return parts;
}
