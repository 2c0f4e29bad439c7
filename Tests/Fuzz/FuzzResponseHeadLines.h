#pragma once
// Raw bytes fed to the response head parser the way the transport hands them
// over, one line at a time (the last may lack its '\n'). After each line,
// line(result, rest) runs, rest being the bytes after that line; feeding stops
// once the head has grown too large.
#include "Platform/CFNetwork/HTTPResponseHead.h"

#include <string_view>

template <class OnLine>
void FeedResponseHeadLines(std::string_view text, cfnetwork::HTTPResponseHead& head, OnLine&& line)
{
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end + 1;
        const cfnetwork::HTTPResponseHead::Result result = head.AddLine(text.substr(start, end - start));
        start = end;
        line(result, text.substr(start));
        if (result == cfnetwork::HTTPResponseHead::Result::kTooLarge)
            return;
    }
}
