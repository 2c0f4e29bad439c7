/*
 * Encodes bytes three at a time into four characters, padding a short last group and placing
 * separators only between or after whole groups.
 */
#include "Runtime/Utilities/Base64.h"

#include <cstring>

void Base64Encode(const void* bytes, size_t count, core::string& output, size_t lineLength, const char* separator)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const unsigned char* in = static_cast<const unsigned char*>(bytes);
    const size_t groups = (count + 2) / 3;
    const size_t separatorLength = std::strlen(separator);
    // A line holds whole groups: a length of 76 gives 19 groups, and a length of 6 gives one group
    // of four characters.
    const size_t groupsPerLine = lineLength == 0 ? 0 : (lineLength / 4 == 0 ? 1 : lineLength / 4);

    output.clear();
    size_t reserve = 4 * groups;
    if (lineLength != 0)
        reserve += ((4 * groups + lineLength - 1) / lineLength) * separatorLength;
    output.reserve(reserve);

    for (size_t g = 0; g < groups; ++g)
    {
        if (groupsPerLine != 0 && g != 0 && g % groupsPerLine == 0)
            output.append(separator, separatorLength);
        const size_t i = 3 * g;
        const size_t left = count - i;
        const unsigned b0 = in[i];
        const unsigned b1 = left > 1 ? in[i + 1] : 0;
        const unsigned b2 = left > 2 ? in[i + 2] : 0;
        // Missing bytes count as zero bits and their characters become '='. The single byte 0x4D
        // gives indices 19 and 16, hence "TQ==".
        char quad[4] = {kAlphabet[b0 >> 2], kAlphabet[((b0 & 3) << 4) | (b1 >> 4)],
                        left > 1 ? kAlphabet[((b1 & 15) << 2) | (b2 >> 6)] : '=', left > 2 ? kAlphabet[b2 & 63] : '='};
        output.append(quad, 4);
    }
    if (lineLength != 0 && !output.empty())
        output.append(separator, separatorLength);
}
