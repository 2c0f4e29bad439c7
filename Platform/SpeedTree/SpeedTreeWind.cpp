/*
 * Stores the wind direction, strength and advance times it is given and counts the two kinds of
 * advance separately; nothing is simulated, and Advance ignores its flag.
 */
#include "Platform/SpeedTree/SpeedTreeWind.h"

void SpeedTreeWind::SetDirectionAndStrength(const float directionAndStrength[4])
{
    m_Direction[0] = directionAndStrength[0];
    m_Direction[1] = directionAndStrength[1];
    m_Direction[2] = directionAndStrength[2];
    m_Strength = directionAndStrength[3];
}

void SpeedTreeWind::Advance(bool, double time)
{
    m_LastAdvanceTime = time;
    ++m_AdvanceCount;
}

void SpeedTreeWind::AdvanceWithoutUpdate(double time)
{
    m_LastAdvanceWithoutUpdateTime = time;
    ++m_AdvanceWithoutUpdateCount;
}
