#pragma once
// A GUI element of the tests: it draws nothing and stands at a rectangle
// the test sets.

#include "Runtime/IMGUI/GUIElement.h"

class TestGUIElement : public GUIElement
{
    VORLA_DECLARE_OBJECT(TestGUIElement, GUIElement)
public:
    void AddToManager() override {}
    void RemoveFromManager() override {}
    void DrawElement(const Rectf&, ShaderPassContext&) override { ++draws; }
    Rectf CalculateScreenRect(const Rectf&) override { return screenRect; }

    Rectf screenRect;
    int draws = 0;
};
