/*
 * Builds the default white gradient and repairs key counts below two, stretching key 0 over the
 * whole time range as a constant.
 */
#include "Runtime/Math/Gradient.h"

Gradient::Gradient()
    : m_Mode(0), m_NumColorKeys(2), m_NumAlphaKeys(2)
{
    for (int i = 0; i < kMaxKeys; ++i)
    {
        m_Keys[i] = ColorRGBAf(0, 0, 0, 0);
        m_ColorTimes[i] = 0;
        m_AlphaTimes[i] = 0;
    }
    m_Keys[0] = ColorRGBAf(1, 1, 1, 1);
    m_Keys[1] = ColorRGBAf(1, 1, 1, 1);
    m_ColorTimes[1] = 65535;
    m_AlphaTimes[1] = 65535;
}

void Gradient::ValidateColorKeys()
{
    if (m_NumColorKeys >= 2)
        return;
    m_NumColorKeys = 2;
    // Alpha is left alone, because m_Keys[1].a belongs to the alpha keys, which have their own
    // count.
    m_Keys[1].r = m_Keys[0].r;
    m_Keys[1].g = m_Keys[0].g;
    m_Keys[1].b = m_Keys[0].b;
    m_ColorTimes[0] = 0;
    m_ColorTimes[1] = 65535;
}

void Gradient::ValidateAlphaKeys()
{
    if (m_NumAlphaKeys >= 2)
        return;
    m_NumAlphaKeys = 2;
    m_Keys[1].a = m_Keys[0].a;
    m_AlphaTimes[0] = 0;
    m_AlphaTimes[1] = 65535;
}
