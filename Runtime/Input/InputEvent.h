#pragma once
// One discrete input event of the immediate-mode GUI (button down and up,
// move, drag ...). The event owns its command name; copies duplicate it.

#include "Runtime/Math/Vector2.h"

#include <cstdint>

struct InputEvent
{
    enum Type
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseMove = 2,
        kMouseDrag = 3,
        kIgnore = 11,
    };

    InputEvent() { Init(0); }
    InputEvent(const InputEvent& other);
    InputEvent& operator=(const InputEvent& other);
    ~InputEvent();

    // Type 11, everything else 0, no command name, the given display.
    void Init(int displayIndex);
    // Takes a copy of the text; null clears it.
    void SetCommandName(const char* name);

    int32_t type;
    int32_t reserved;
    Vector2f mousePosition;
    Vector2f delta;
    int32_t button;
    int32_t modifiers;
    float pressure;
    int32_t clickCount;
    uint16_t character;
    uint16_t keyCode;
    int32_t displayIndex;
    char* commandName = nullptr;
    bool flag;
};
