#pragma once
// Stand-in for the vegetation kit's wind simulator. It keeps what it is told:
// the unit direction and strength of the last SetDirectionAndStrength and the
// times of the last Advance and AdvanceWithoutUpdate. Main thread only.

class SpeedTreeWind
{
public:
    // x, y, z: unit direction; w: strength.
    void SetDirectionAndStrength(const float directionAndStrength[4]);
    void Advance(bool updateDirection, double time);
    void AdvanceWithoutUpdate(double time);

    const float* GetDirection() const { return m_Direction; }
    float GetStrength() const { return m_Strength; }
    double GetLastAdvanceTime() const { return m_LastAdvanceTime; }
    double GetLastAdvanceWithoutUpdateTime() const { return m_LastAdvanceWithoutUpdateTime; }
    int GetAdvanceCount() const { return m_AdvanceCount; }
    int GetAdvanceWithoutUpdateCount() const { return m_AdvanceWithoutUpdateCount; }

private:
    float m_Direction[3] = {1, 0, 0};
    float m_Strength = 0;
    double m_LastAdvanceTime = 0;
    double m_LastAdvanceWithoutUpdateTime = 0;
    int m_AdvanceCount = 0;
    int m_AdvanceWithoutUpdateCount = 0;
};
