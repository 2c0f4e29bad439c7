/*
 * Turns joystick, mouse or key input into an axis value once per update, and stores the axis
 * settings. Update works on the value without inversion and applies inversion last. Key axes build
 * on the previous frame's value, while joystick and mouse axes compute it anew.
 */
#include "Runtime/Input/InputAxis.h"

#include "Runtime/Input/InputManager.h"
#include "Runtime/Serialize/MinimumSizeTransfer.h"
#include "Runtime/Serialize/TransferFunctions.h"

// 32-bit FNV-1a over the name's bytes, so it is case-sensitive. Bytes are read as unsigned, which
// gives the same hash whether or not char is signed. The name must not be null.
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

// Moves the value towards 0 and stops there rather than crossing it: with gravity 3 and a step of
// 0.1, 0.5 becomes 0.2 and then 0. Zero gravity leaves the value where it is.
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

// A key axis adds to the stored value, so a stored inverted value must be turned back first. With
// positive held and 0.3 gained per frame, -0.3 becomes 0.3, grows to 0.6 and is stored as -0.6.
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
        // The dead zone applies after sensitivity, and the rest is stretched to start at 0: with
        // dead 0.2, a scaled 0.6 gives (0.6 - 0.2) / 0.8 = 0.5. The raw value skips both.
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
        // Neither clamped to 1 nor multiplied by deltaTime: the delta is already the movement
        // itself.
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
            // Snap spends this frame on returning to 0; the climb starts with the next one.
            if (snap && value < 0.0f)
                value = 0.0f;
            else
            {
                // While the value is still on the opposite side, gravity helps it back: from -0.5,
                // with sensitivity and gravity 3 and a step of 0.1, it goes to -0.2 and then 0.1.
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

namespace
{
// Keys are stored by name; a name missing from the table reads as 0.
template<class TransferFunction>
void TransferKey(TransferFunction& transfer, int& key, const char* name)
{
    core::string text;
    if constexpr (!TransferFunction::IsReading())
        text = KeyToString(key);
    transfer.Transfer(text, name);
    if constexpr (TransferFunction::IsReading())
        key = StringToKey(text);
}
} // namespace

template<class TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(m_Name, "m_Name");
    // The hash is not stored, so it is rebuilt from the name just read.
    if constexpr (TransferFunction::IsReading())
        m_NameHash = InputAxisNameHash(m_Name.c_str());
    transfer.Transfer(descriptiveName, "descriptiveName");
    transfer.Transfer(descriptiveNegativeName, "descriptiveNegativeName");
    TransferKey(transfer, negativeButton, "negativeButton");
    TransferKey(transfer, positiveButton, "positiveButton");
    TransferKey(transfer, altNegativeButton, "altNegativeButton");
    TransferKey(transfer, altPositiveButton, "altPositiveButton");
    transfer.Transfer(gravity, "gravity");
    transfer.Transfer(dead, "dead");
    transfer.Transfer(sensitivity, "sensitivity");
    transfer.Transfer(snap, "snap");
    transfer.Transfer(invert, "invert");
    // Realigns the data after the two flags; reading and writing share this order.
    transfer.Align();
    transfer.Transfer(type, "type");
    transfer.Transfer(axis, "axis");
    transfer.Transfer(joyNum, "joyNum");
}

VORLA_INSTANTIATE_TRANSFER(InputAxis)
// Arrays of axes ask for the smallest stored size of one.
template void InputAxis::Transfer(MinimumSizeTransfer&);
