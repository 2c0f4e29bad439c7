#pragma once
// The command transport form: a device key, then the command bytes as
// two-digit upper-case hex tokens, all joined by "," (split by SplitAtEvery,
// Runtime/Utilities/SplitAtEvery.h).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The byte of one token of the byte table ("00" to "FF", upper case, exact);
// none for any other text.
std::optional<uint8_t> CommandTokenByte(std::string_view token);

// Every token of the hex text as its byte; false when one is outside the
// table, and then the whole command is refused.
bool CommandBytesFromHexText(const std::string& hexText, std::vector<uint8_t>& bytes);
