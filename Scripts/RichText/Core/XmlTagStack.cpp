/*
 * Keeps the per-style nesting counts of markup tags, and the managed list that holds on to the
 * arrays a value stack has grown into. Both counter methods go through one mapping from style flag
 * to slot.
 */
#include "Scripts/RichText/Core/XmlTagStack.h"


namespace Scrivo
{
namespace
{
// The counter of a style flag: bold, italic, underline, strikethrough,
// highlight, the two script styles; -1 for any other value.
int CounterOf(int32_t style)
{
    // One flag at a time is expected: a combination such as 3 has no case and gives -1.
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
    // Stops at zero, so a closing tag without an opening one cannot wrap the count to 255.
    count = count >= 2 ? static_cast<uint8_t>(count - 1) : 0;
    return count;
}
} // namespace Scrivo

namespace Scrivo
{
void KeepTagStackArrayAlive(DravikArray*& list, DravikArray* array)
{
    const uint32_t length = list != nullptr ? dravik_array_length(list) : 0;
    for (uint32_t i = 0; i < length; ++i)
    {
        if (dravik_array_get_ref(list, i) == nullptr)
        {
            dravik_array_set_ref(list, i, reinterpret_cast<DravikObject*>(array));
            return;
        }
    }
    // The list is full here, so the array goes into the first new slot, at index length.
    DravikArray* grown = dravik_array_new(dravik_class_from_name(dravik_get_corlib(), "System", "Object"), length > 0 ? length * 2 : 4);
    for (uint32_t i = 0; i < length; ++i)
        dravik_array_set_ref(grown, i, dravik_array_get_ref(list, i));
    dravik_array_set_ref(grown, length, reinterpret_cast<DravikObject*>(array));
    list = grown;
}
} // namespace Scrivo
