#pragma once
// A GUI element of the tests: it draws nothing and stands at a rectangle
// the test sets.

#include "Runtime/IMGUI/GUIElement.h"

#include <vector>

class TestGUIElement : public GUIElement
{
    VORLA_DECLARE_OBJECT(TestGUIElement, GUIElement)
public:
    // Notes itself, the camera rectangle and the device's sRGB-write state in s_Drawn.
    void DrawElement(const Rectf& cameraRect, ShaderPassContext& context) override;
    Rectf CalculateScreenRect(const Rectf&) override { return screenRect; }

    Rectf screenRect;

    struct Draw
    {
        int instanceID;
        bool sRGBWrite;
        Rectf cameraRect;
    };
    static std::vector<Draw> s_Drawn;
};
