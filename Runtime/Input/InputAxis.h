#pragma once
// One named input axis: keys, mouse movement or a joystick axis turned into a
// value of -1 .. 1 with sensitivity, gravity, dead zone, snap and inversion.
// Several axes may share a name. Main thread.

#include "Runtime/Core/String.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include <cstdint>

class InputManager;

class InputAxis
{
    // Stored as version 3, the buttons by key name.
    DECLARE_SERIALIZE(InputAxis)
public:
    enum Type
    {
        kKeyOrMouseButton = 0,
        kMouseMovement = 1,
        kJoystickAxis = 2,
    };

    InputAxis() = default;
    explicit InputAxis(const char* name) { SetName(name); }

    const core::string& GetName() const { return m_Name; }
    // Stores the name and its 32-bit FNV-1a hash.
    void SetName(const char* name);
    uint32_t GetNameHash() const { return m_NameHash; }
    // Hash first, then the full name.
    bool HasName(const char* name, uint32_t hash) const { return m_NameHash == hash && m_Name == name; }

    void Update(const InputManager& input, float deltaTime);
    void DoGravity(float deltaTime);
    // Without input the value stays whatever the delta: no key axis pulled
    // back by gravity (other types follow only their input).
    bool StaysWithoutInput() const { return type != kKeyOrMouseButton || gravity == 0.0f || !(value > 0.0f || value < 0.0f); }
    void Reset() { value = 0.0f; rawValue = 0.0f; }

    float GetValue() const { return value; }
    float GetValueRaw() const { return rawValue; }

    core::string descriptiveName;
    core::string descriptiveNegativeName;
    int positiveButton = 0;
    int negativeButton = 0;
    int altPositiveButton = 0;
    int altNegativeButton = 0;
    int joyNum = 0;
    int type = kKeyOrMouseButton;
    float value = 0.0f;
    float rawValue = 0.0f;
    int axis = 0;
    float gravity = 0.0f;
    float dead = 0.001f;
    float sensitivity = 0.1f;
    bool snap = false;
    bool invert = false;

private:
    core::string m_Name;
    uint32_t m_NameHash = 0x811C9DC5u;
};

uint32_t InputAxisNameHash(const char* name);
