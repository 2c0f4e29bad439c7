#pragma once
// A screen of fixed size in place of the platform's for a test's scope, for
// code that reads the screen's size (automatic GUI layout at the end of
// every OnGUI call); the previous screen manager comes back afterwards.

#include "Runtime/Graphics/ScreenManager.h"

extern ScreenManager* gScreenManager;

class ScopedTestScreen : public ScreenManager
{
public:
    ScopedTestScreen(int width, int height) : m_Width(width), m_Height(height), m_Saved(gScreenManager)
    {
        gScreenManager = this;
    }
    ~ScopedTestScreen() override { gScreenManager = m_Saved; }
    ScopedTestScreen(const ScopedTestScreen&) = delete;
    ScopedTestScreen& operator=(const ScopedTestScreen&) = delete;

    int GetWidth() const override { return m_Width; }
    int GetHeight() const override { return m_Height; }

private:
    int m_Width;
    int m_Height;
    ScreenManager* m_Saved;
};
