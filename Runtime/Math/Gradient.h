#pragma once
// Colour gradient record: up to eight colour keys (r, g, b of m_Keys) and
// eight alpha keys (a of m_Keys), times as 0..65535 for 0.0..1.0.

#include "Runtime/Math/Color.h"

#include <cstdint>

class Gradient
{
public:
    enum { kMaxKeys = 8 };

    // Two white colour keys and two alpha keys of 1 at times 0 and 65535.
    Gradient();

    // Repair counts below 2; run after every read from serialised data.
    void ValidateColorKeys();
    void ValidateAlphaKeys();

    ColorRGBAf m_Keys[kMaxKeys];        // serialised as key0 .. key7
    uint16_t m_ColorTimes[kMaxKeys];    // ctime0 .. ctime7
    uint16_t m_AlphaTimes[kMaxKeys];    // atime0 .. atime7
    int32_t m_Mode;
    uint8_t m_NumColorKeys;
    uint8_t m_NumAlphaKeys;
};
