/*
 * Pins down the state of a new gradient and the repair of one that has a single key. Color and
 * alpha keys share the m_Keys array but have their own counts and times, so each validation must
 * change only its own half.
 */
#include "Runtime/Math/Gradient.h"

#include <gtest/gtest.h>

TEST(Gradient, DefaultIsTwoWhiteOpaqueKeys)
{
    const Gradient g;
    EXPECT_EQ(2, g.m_NumColorKeys);
    EXPECT_EQ(2, g.m_NumAlphaKeys);
    EXPECT_EQ(0, g.m_Mode);
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), g.m_Keys[0]);
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), g.m_Keys[1]);
    EXPECT_EQ(0, g.m_ColorTimes[0]);
    EXPECT_EQ(65535, g.m_ColorTimes[1]);
    EXPECT_EQ(65535, g.m_AlphaTimes[1]);
    // Unused slots must be zero as well, alpha included.
    for (int i = 2; i < 8; ++i)
    {
        EXPECT_EQ(ColorRGBAf(0, 0, 0, 0), g.m_Keys[i]);
        EXPECT_EQ(0, g.m_ColorTimes[i]);
        EXPECT_EQ(0, g.m_AlphaTimes[i]);
    }
}

TEST(Gradient, ValidationRepairsSingleKeys)
{
    Gradient g;
    g.m_NumColorKeys = 1;
    g.m_NumAlphaKeys = 1;
    g.m_Keys[0] = ColorRGBAf(0.2f, 0.4f, 0.6f, 0.8f);
    // The 9s reveal which channels a repair overwrites.
    g.m_Keys[1] = ColorRGBAf(9, 9, 9, 9);
    g.m_ColorTimes[0] = 123;
    g.m_AlphaTimes[0] = 456;

    g.ValidateColorKeys();
    EXPECT_EQ(2, g.m_NumColorKeys);
    EXPECT_EQ(ColorRGBAf(0.2f, 0.4f, 0.6f, 9), g.m_Keys[1]); // alpha untouched
    EXPECT_EQ(0, g.m_ColorTimes[0]);
    EXPECT_EQ(65535, g.m_ColorTimes[1]);
    // Repairing the colors must not raise the alpha count.
    EXPECT_EQ(1, g.m_NumAlphaKeys);

    g.ValidateAlphaKeys();
    EXPECT_EQ(2, g.m_NumAlphaKeys);
    // Key 0's alpha is copied over the 9 left by the color repair.
    EXPECT_EQ(0.8f, g.m_Keys[1].a);
    EXPECT_EQ(0, g.m_AlphaTimes[0]);
    EXPECT_EQ(65535, g.m_AlphaTimes[1]);

    // Counts of two or more are left as they are.
    Gradient three;
    three.m_NumColorKeys = 3;
    three.m_ColorTimes[1] = 100;
    three.ValidateColorKeys();
    EXPECT_EQ(3, three.m_NumColorKeys);
    EXPECT_EQ(100, three.m_ColorTimes[1]);
}
