#include "Scripts/RichText/Core/XmlTagStack.h"

namespace Scrivo
{
namespace
{
// The counter of a style flag: bold, italic, underline, strikethrough,
// highlight, the two script styles; -1 for any other value.
int CounterOf(int32_t style)
{
    switch (style)
    {
        case 1: return 0;
        case 2: return 1;
        case 4: return 2;
        case 64: return 3;
        case 512: return 4;
        case 128: return 5;
        case 256: return 6;
        default: return -1;
    }
}
} // namespace

uint8_t SCV_BasicXmlTagStack::Add(int32_t style)
{
    const int counter = CounterOf(style);
    if (counter < 0)
        return 0;
    return ++counters[counter];
}

uint8_t SCV_BasicXmlTagStack::Remove(int32_t style)
{
    const int counter = CounterOf(style);
    if (counter < 0)
        return 0;
    uint8_t& count = counters[counter];
    count = count >= 2 ? static_cast<uint8_t>(count - 1) : 0;
    return count;
}
} // namespace Scrivo
