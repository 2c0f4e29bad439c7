#pragma once
// The GI test folders' manifest ("gi_manifest.txt"): one line per system with
// its name and its input and radiosity system hashes.
#include "Runtime/Utilities/Hash128.h"

#include <fstream>
#include <string>

namespace gitestmanifest
{
// 32 hexadecimal digits, the bytes in memory order as Hash128ToString writes them.
inline bool HexToHash128(const std::string& text, Hash128& hash)
{
    if (text.size() != 32)
        return false;
    for (size_t i = 0; i < 16; ++i)
        hash.hashData.bytes[i] = uint8_t(std::stoul(text.substr(2 * i, 2), nullptr, 16));
    return Hash128ToString(hash).c_str() == text;
}

inline bool ReadSystemHashes(const std::string& folder, const char* system, Hash128& input, Hash128& radiosity)
{
    std::ifstream in(folder + "/gi_manifest.txt");
    std::string kind, name, inputText, radiosityText;
    while (in >> kind >> name >> inputText >> radiosityText)
    {
        if (kind == "system" && name == system)
            return HexToHash128(inputText, input) && HexToHash128(radiosityText, radiosity);
        in.ignore(1 << 20, '\n');
    }
    return false;
}
} // namespace gitestmanifest
