#pragma once
// 128-bit GUID as four 32-bit words (16 bytes in UUID byte order).

#include "Runtime/Core/String.h"

#include <cstdint>

struct VorlaGUID
{
    uint32_t data[4];

    VorlaGUID() : data{0, 0, 0, 0} {}
    VorlaGUID(uint32_t a, uint32_t b, uint32_t c, uint32_t d) : data{a, b, c, d} {}

    // A new random (version 4) UUID.
    void Init();
    bool IsValid() const { return (data[0] | data[1] | data[2] | data[3]) != 0; }

    bool operator==(const VorlaGUID& o) const
    {
        return data[0] == o.data[0] && data[1] == o.data[1] && data[2] == o.data[2] && data[3] == o.data[3];
    }
    bool operator!=(const VorlaGUID& o) const { return !(*this == o); }
    bool operator<(const VorlaGUID& o) const
    {
        for (int i = 0; i < 4; ++i)
            if (data[i] != o.data[i])
                return data[i] < o.data[i];
        return false;
    }
};

// 32 lower-case hex digits, no terminator: per word data[0..3], its eight
// nibbles from the least significant up.
void GUIDToString(const VorlaGUID& guid, char* out);
core::string GUIDToString(const VorlaGUID& guid);
