#include "Runtime/Input/InputAxis.h"

#include "Runtime/Input/InputManager.h"

uint32_t InputAxisNameHash(const char* name)
{
    uint32_t hash = 0x811C9DC5u;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p)
    {
        hash ^= *p;
        hash *= 0x01000193u;
    }
    return hash;
}

void InputAxis::SetName(const char* name)
{
    m_Name = name;
    m_NameHash = InputAxisNameHash(name);
}

void InputAxis::DoGravity(float deltaTime)
{
    if (gravity == 0.0f)
        return;
    if (value > 0.0f)
    {
        value -= gravity * deltaTime;
        if (value < 0.0f)
            value = 0.0f;
    }
    else if (value < 0.0f)
    {
        value += gravity * deltaTime;
        if (value > 0.0f)
            value = 0.0f;
    }
}

void InputAxis::Update(const InputManager& input, float deltaTime)
{
    // Undo last frame's inversion first.
    if (invert)
        value = -value;

    switch (type)
    {
    case kJoystickAxis:
    {
        const float position = input.GetJoystickPosition(joyNum, axis);
        rawValue = position;
        const float c = position * sensitivity;
        if (c > 1.0f)
            value = 1.0f;
        else if (c < -1.0f)
            value = -1.0f;
        else if (-dead < c && c < dead)
            value = 0.0f;
        else if (c > 0.0f)
            value = (c - dead) / (1.0f - dead);
        else
            value = -((-c - dead) / (1.0f - dead));
        break;
    }
    case kMouseMovement:
    {
        float m;
        if (axis == 0)
            m = input.GetMouseDelta().x;
        else if (axis == 1)
            m = input.GetMouseDelta().y;
        else if (axis == 3)
            m = input.GetMouseScrollDelta().x;
        else
            m = input.GetMouseScrollDelta().y;
        rawValue = m;
        value = m * sensitivity;
        break;
    }
    case kKeyOrMouseButton:
    {
        // A press and release between two frames still counts as held.
        const bool positive = input.GetKeyOrDownThisFrame(positiveButton) || input.GetKeyOrDownThisFrame(altPositiveButton);
        const bool negative = input.GetKeyOrDownThisFrame(negativeButton) || input.GetKeyOrDownThisFrame(altNegativeButton);
        rawValue = 0.0f;
        if (positive && !negative)
        {
            if (snap && value < 0.0f)
                value = 0.0f;
            else
            {
                value += deltaTime * sensitivity;
                if (value < 0.0f)
                    value += deltaTime * gravity;
            }
            if (value > 1.0f)
                value = 1.0f;
            rawValue = 1.0f;
        }
        else if (negative && !positive)
        {
            if (snap && value > 0.0f)
                value = 0.0f;
            else
            {
                value -= deltaTime * sensitivity;
                if (value > 0.0f)
                    value -= deltaTime * gravity;
            }
            if (value < -1.0f)
                value = -1.0f;
            rawValue = -1.0f;
        }
        else if (!positive && !negative)
            DoGravity(deltaTime);
        break;
    }
    default:
        break;
    }

    if (invert)
    {
        value = -value;
        rawValue = -rawValue;
    }
}
