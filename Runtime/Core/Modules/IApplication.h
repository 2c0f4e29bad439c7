#pragma once
// The application module interface (GetIApplication, ModuleInterfaces.h):
// the host that owns the views. None is registered in the player, where
// every frame redraws anyway. Main thread.

class IApplication
{
public:
    virtual ~IApplication() {}

    // Asks for a redraw of the host's views.
    virtual void Repaint() = 0;
};
