/*
 * Stores key, mouse and joystick state as it is set, turns it into axis values in ProcessInput,
 * and answers queries by key code or axis name. SetKeyState records held keys and the frame's
 * changes; ProcessInput merges the joysticks, and UpdateAxes passes the manager to each axis.
 * InputEndFrame then drops the per-frame parts, so it belongs after the frame's queries. Two flags
 * allow idle frames to be skipped: code that changes an axis has to clear m_AxesAtRest, and
 * m_JoysticksAtZero may be true only while the whole joystick table is +0.
 */
#include "Runtime/Input/InputManager.h"

#include "Runtime/Serialize/TransferFunctions.h"

#include <cmath>
#include <cstring>

namespace
{
float NoDeltaTime() { return 0.0f; }
// Never null: SetInputDeltaTimeSource puts NoDeltaTime back for a null argument, so ProcessInput
// calls it without a test.
float (*s_DeltaTime)() = &NoDeltaTime;

// One row of the tables below. They are filled by position, so the member order must match their
// columns.
struct DefaultAxis
{
    const char* name;
    int type;
    const char* positive;
    const char* negative;
    const char* altPositive;
    const char* altNegative;
    float gravity;
    float dead;
    float sensitivity;
    int axis;
    bool snap;
    bool invert;
};

// Names repeat on purpose: "Horizontal" is both a key axis and a joystick axis, and the lookups by
// name go through all rows that share it. An empty key name becomes code 0, meaning no key.
const DefaultAxis kDefaultAxes[] = {
    {"Horizontal", 0, "right", "left", "d", "a", 3.0f, 0.001f, 3.0f, 0, true, false},
    {"Vertical", 0, "up", "down", "w", "s", 3.0f, 0.001f, 3.0f, 0, true, false},
    {"Fire1", 0, "left ctrl", "", "mouse 0", "", 1000.0f, 0.001f, 1000.0f, 0, false, false},
    {"Fire2", 0, "left alt", "", "mouse 1", "", 1000.0f, 0.001f, 1000.0f, 0, false, false},
    {"Fire3", 0, "left shift", "", "mouse 2", "", 1000.0f, 0.001f, 1000.0f, 0, false, false},
    {"Jump", 0, "space", "", "", "", 1000.0f, 0.001f, 1000.0f, 0, false, false},
    {"Mouse X", 1, "", "", "", "", 0.0f, 0.0f, 0.1f, 0, false, false},
    {"Mouse Y", 1, "", "", "", "", 0.0f, 0.0f, 0.1f, 1, false, false},
    {"Mouse ScrollWheel", 1, "", "", "", "", 0.0f, 0.0f, 0.1f, 2, false, false},
    {"Horizontal", 2, "", "", "", "", 0.0f, 0.19f, 1.0f, 0, false, false},
    {"Vertical", 2, "", "", "", "", 0.0f, 0.19f, 1.0f, 1, false, true},
    {"Fire1", 0, "joystick button 0", "", "", "", 1000.0f, 0.001f, 1000.0f, 0, false, false},
    {"Fire2", 0, "joystick button 1", "", "", "", 1000.0f, 0.001f, 1000.0f, 0, false, false},
    {"Fire3", 0, "joystick button 2", "", "", "", 1000.0f, 0.001f, 1000.0f, 0, false, false},
    {"Jump", 0, "joystick button 3", "", "", "", 1000.0f, 0.001f, 1000.0f, 0, false, false},
};

// Kept apart from the defaults because Transfer also appends these rows to settings of version 1.
const DefaultAxis kGUIAxes[] = {
    {"Submit", 0, "return", "", "joystick button 0", "", 1000.0f, 0.001f, 1000.0f, 0, false, false},
    {"Submit", 0, "enter", "", "space", "", 1000.0f, 0.001f, 1000.0f, 0, false, false},
    {"Cancel", 0, "escape", "", "joystick button 1", "", 1000.0f, 0.001f, 1000.0f, 0, false, false},
};

InputAxis MakeAxis(const DefaultAxis& d)
{
    InputAxis axis(d.name);
    axis.type = d.type;
    axis.positiveButton = StringToKey(d.positive);
    axis.negativeButton = StringToKey(d.negative);
    axis.altPositiveButton = StringToKey(d.altPositive);
    axis.altNegativeButton = StringToKey(d.altNegative);
    axis.gravity = d.gravity;
    axis.dead = d.dead;
    axis.sensitivity = d.sensitivity;
    axis.axis = d.axis;
    axis.snap = d.snap;
    axis.invert = d.invert;
    return axis;
}

bool ValidKey(int key)
{
    // Every key bitset has kKeyCodeCount bits, so a code that passes is a valid index. Code 0
    // passes too.
    return key >= 0 && key < kKeyCodeCount;
}

// Compares bits because -0.0f == 0.0f is true, yet -0 has its sign bit set and counts as input
// here.
bool IsPositiveZero(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof(bits));
    return bits == 0;
}

// Stricter than ==: +0 and -0 differ, while a NaN with unchanged bits counts as the same.
bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}
} // namespace

InputManager::InputManager(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Axes(kMemDynamicArray)
    , m_CurrentKeyState(kKeyCodeCount, false, kMemInput)
    , m_ThisFrameKeyDown(kKeyCodeCount, false, kMemInput)
    , m_ThisFrameKeyUp(kKeyCodeCount, false, kMemInput)
    , m_MouseDelta(0.0f, 0.0f)
    , m_MouseScrollDelta(0.0f, 0.0f)
    , m_MousePosition(0.0f, 0.0f)
    , m_CompositionCursorPos(0.0f, 0.0f)
{
    std::memset(m_JoystickPos, 0, sizeof(m_JoystickPos));
    MakeDefault();
}

InputManager::~InputManager()
{
}

void InputManager::InitializeClass()
{
    SetupKeyNameMapping();
}

void InputManager::Reset()
{
    Super::Reset();
    m_AxesAtRest = false;
    // MakeDefault appends, so without this the defaults would be added behind the old axes.
    m_Axes.clear();
    m_CompositionString.clear();
    MakeDefault();
}

void InputManager::MakeDefault()
{
    for (const DefaultAxis& d : kDefaultAxes)
        m_Axes.push_back(MakeAxis(d));
    AddGUIAxes(m_Axes);
}

void AddGUIAxes(dynamic_array<InputAxis>& axes)
{
    for (const DefaultAxis& d : kGUIAxes)
        axes.push_back(MakeAxis(d));
}

bool InputManager::NoInput() const
{
    // The pressed set is tested as well as the held set, because a key that goes down and up
    // within one frame is no longer held but still has to reach the axes.
    return m_JoysticksAtZero && m_CurrentKeyState.none() && m_ThisFrameKeyDown.none() &&
           IsPositiveZero(m_MouseDelta.x) && IsPositiveZero(m_MouseDelta.y) &&
           IsPositiveZero(m_MouseScrollDelta.x) && IsPositiveZero(m_MouseScrollDelta.y);
}

void InputManager::ProcessInput()
{
    // Joysticks at +0 combine to +0, which row 0 already holds.
    if (m_AxesAtRest && NoInput())
        return;
    if (!m_JoysticksAtZero)
    {
        // Row 0 takes each axis's largest magnitude over the joysticks, the
        // first on a tie; a select rather than a branch lets the rows go in lanes.
        float combined[kJoystickAxisCount] = {};
        for (int row = 1; row < kJoystickRowCount; ++row)
            for (int i = 0; i < kJoystickAxisCount; ++i)
            {
                // Starts at row 1, so row 0 is a result and not an input. With 0.5, -0.8 and 0.8
                // in rows 1 to 3, the result is -0.8: it beats 0.5, and 0.8 is not strictly
                // larger. A NaN fails the comparison and is passed over.
                const float position = m_JoystickPos[row][i];
                combined[i] = std::fabs(position) > std::fabs(combined[i]) ? position : combined[i];
            }
        std::memcpy(m_JoystickPos[0], combined, sizeof(combined));
    }
    UpdateAxes(s_DeltaTime());
}

void InputManager::UpdateAxes(float deltaTime)
{
    // Starts from the input state, since an axis that is steady under a held key would still move
    // on release.
    bool rest = NoInput();
    for (InputAxis& axis : m_Axes)
    {
        const float value = axis.value, rawValue = axis.rawValue;
        axis.Update(*this, deltaTime);
        // Update stands in its own statement above, so the short-circuit here skips just the
        // comparison and every axis is updated. StaysWithoutInput covers a delta of 0: a key axis
        // at 0.5 with gravity 3 does not change then, but would fall once time runs.
        rest = rest && SameBits(value, axis.value) && SameBits(rawValue, axis.rawValue) && axis.StaysWithoutInput();
    }
    m_AxesAtRest = rest;
}

void InputManager::InputEndFrame()
{
    // Held keys, joystick values and the mouse position carry over to the next frame; only
    // changes, deltas and typed text end here.
    m_ThisFrameKeyDown.reset();
    m_ThisFrameKeyUp.reset();
    m_MouseDelta = Vector2f(0.0f, 0.0f);
    m_MouseScrollDelta = Vector2f(0.0f, 0.0f);
    m_InputString.clear();
}

void InputManager::ResetInputAxes()
{
    m_AxesAtRest = false;
    // True only together with the clearing of the joystick table below, row 0 included, because
    // ProcessInput does not recompute row 0 while this flag is set.
    m_JoysticksAtZero = true;
    for (InputAxis& axis : m_Axes)
        axis.Reset();
    // Held keys are dropped without a release: GetKeyUp does not report them, and a later "up" for
    // such a key finds it not held and records nothing.
    m_CurrentKeyState.reset();
    m_ThisFrameKeyDown.reset();
    m_ThisFrameKeyUp.reset();
    std::memset(m_JoystickPos, 0, sizeof(m_JoystickPos));
    m_MouseDelta = Vector2f(0.0f, 0.0f);
    m_MouseScrollDelta = Vector2f(0.0f, 0.0f);
}

void InputManager::SetKeyState(int key, bool down)
{
    if (!ValidKey(key))
        return;
    if (down)
    {
        // The old state has to be tested before it is set. A repeated "down" for a held key is
        // then no new press, while down and up in one frame leave both the pressed and the
        // released bit set.
        if (!m_CurrentKeyState.test(key))
            m_ThisFrameKeyDown.set(key);
        m_CurrentKeyState.set(key);
    }
    else
    {
        if (m_CurrentKeyState.test(key))
            m_ThisFrameKeyUp.set(key);
        m_CurrentKeyState.reset(key);
    }
}

bool InputManager::GetKey(int key) const
{
    return ValidKey(key) && m_CurrentKeyState.test(key);
}

bool InputManager::GetKeyDown(int key) const
{
    return ValidKey(key) && m_ThisFrameKeyDown.test(key);
}

bool InputManager::GetKeyUp(int key) const
{
    return ValidKey(key) && m_ThisFrameKeyUp.test(key);
}

bool InputManager::GetKeyOrDownThisFrame(int key) const
{
    // Excludes code 0, which stands for an unassigned button, so an axis without a key cannot be
    // triggered by it.
    return key > 0 && key < kKeyCodeCount && (m_CurrentKeyState.test(key) || m_ThisFrameKeyDown.test(key));
}

bool InputManager::GetButtonDown(const char* name) const
{
    const uint32_t hash = InputAxisNameHash(name);
    for (const InputAxis& axis : m_Axes)
    {
        if (axis.type != InputAxis::kKeyOrMouseButton || !axis.HasName(name, hash))
            continue;
        // Negative buttons count as well: with the default axes, "left" or "a" makes "Horizontal"
        // go down just as "right" does.
        const int keys[] = {axis.positiveButton, axis.negativeButton, axis.altPositiveButton, axis.altNegativeButton};
        for (int key : keys)
            if (key > 0 && GetKeyDown(key))
                return true;
    }
    return false;
}

float InputManager::GetAxisRaw(const char* name) const
{
    const uint32_t hash = InputAxisNameHash(name);
    float best = 0.0f;
    for (const InputAxis& axis : m_Axes)
    {
        if (!axis.HasName(name, hash))
            continue;
        // Only key axes have a separate raw value to report here; mouse and joystick axes give
        // their normal one.
        const float v = axis.type == InputAxis::kKeyOrMouseButton ? axis.GetValueRaw() : axis.GetValue();
        // The strict comparison keeps the first axis on a tie and the sign of the winner: 0.5 and
        // -0.7 give -0.7. An unknown name gives 0.
        if (std::fabs(v) > std::fabs(best))
            best = v;
    }
    return best;
}

float InputManager::GetAxis(const char* name) const
{
    const uint32_t hash = InputAxisNameHash(name);
    float best = 0.0f;
    // Same choice as in GetAxisRaw, but with the processed value for every type.
    for (const InputAxis& axis : m_Axes)
        if (axis.HasName(name, hash) && std::fabs(axis.GetValue()) > std::fabs(best))
            best = axis.GetValue();
    return best;
}

bool InputManager::HasAxisOrButton(const char* name) const
{
    // Tells an unknown name from an axis at rest, since GetAxis returns 0 for both.
    const uint32_t hash = InputAxisNameHash(name);
    for (const InputAxis& axis : m_Axes)
        if (axis.HasName(name, hash))
            return true;
    return false;
}

float InputManager::GetJoystickPosition(int joystick, int axis) const
{
    if (joystick < 0 || joystick >= kJoystickRowCount || axis < 0 || axis >= kJoystickAxisCount)
        return 0.0f;
    // Row 0 holds the combination from the last ProcessInput that merged the rows, so it can lag
    // behind values set since.
    return m_JoystickPos[joystick][axis];
}

void InputManager::SetJoystickPosition(int joystick, int axis, float value)
{
    if (joystick < 0 || joystick >= kJoystickRowCount || axis < 0 || axis >= kJoystickAxisCount)
        return;
    m_JoystickPos[joystick][axis] = value;
    // Can only turn the flag off: a zero written to one axis says nothing about the others.
    // ResetInputAxes turns it on again.
    m_JoysticksAtZero = m_JoysticksAtZero && IsPositiveZero(value);
}

InputManager* GetInputManagerPtr()
{
    return static_cast<InputManager*>(GetManagerPtrFromContext(kInputManager));
}

InputManager& GetInputManager()
{
    // Dereferences without a test, so code that may run while no manager is loaded has to use
    // GetInputManagerPtr.
    return *GetInputManagerPtr();
}

void SetInputDeltaTimeSource(float (*deltaTime)())
{
    s_DeltaTime = deltaTime != nullptr ? deltaTime : &NoDeltaTime;
}

template<class TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Axes, "m_Axes");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
        m_AxesAtRest = false;
    // Settings stored before the interface axes existed gain them.
    if constexpr (TransferFunction::IsSafeBinaryRead())
    {
        // Has to follow the transfer of m_Axes, so that the interface axes go behind the stored
        // ones.
        if (transfer.IsVersionSmallerOrEqual(1))
            AddGUIAxes(m_Axes);
    }
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(InputManager)
VORLA_IMPLEMENT_REGISTER_CLASS(InputManager, 13, "", kHasInitializeAndCleanupClass)
