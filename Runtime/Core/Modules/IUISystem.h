#pragma once
// The engine's interface to the UI system, registered by the canvas module.

struct UIStats;

class IUISystem
{
public:
    virtual void GetProfilerStats(UIStats& stats) = 0;
    virtual ~IUISystem() {}
};
