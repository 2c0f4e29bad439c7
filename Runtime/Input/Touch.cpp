/*
 * Keeps one slot per live touch, folds platform events into the slots during an input frame, and
 * at the end of the frame copies them into a packed snapshot that the getters and the simulated
 * mouse read. The frame number in gEventFrame ties this together: a slot whose eventFrame is older
 * than it has had no event in the current frame. InputInit has to run first, since it numbers the
 * slots and starts the counter, and the mouse is simulated only after the snapshot is taken.
 */
#include "Runtime/Input/Touch.h"

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Input/Acceleration.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/LogAssert.h"

#include <atomic>
#include <algorithm>
#include <cfloat>

namespace
{
struct TouchSlot
{
    Touch touch;
    // The platform touch the slot follows; null when the slot is free.
    const void* tracked;
    // The input frame that last updated the slot, through an event or through InputProcess.
    uint32_t eventFrame;
    // Platform time of the last folded event, from which the next timeDelta is measured.
    double timestamp;
    // An end that arrived in the frame the touch began; 0 for none.
    int32_t pendingPhase;
};

TouchSlot gTouches[kMaxTouchCount];
// One past the highest slot in use, so loops can stop there; free slots may still lie below it.
int gTouchesActiveBound = 0;
// Packed copy of the used slots as of the last InputProcess; events folded later don't show in it
// until the next one.
TouchSlot gStaticTouches[kMaxTouchCount];
uint32_t gStaticTouchesCount = 0;
// Written by the main thread, read by the motion queue.
std::atomic<uint32_t> gEventFrame{0};

dynamic_array<const void*> s_TouchIgnore(kMemInput);
dynamic_array<const void*> s_TouchTransformToVorlaCoords(kMemInput);

// State of the previous SimulateMouseInput pass, kept to find key releases, the mouse delta and
// button changes.
int s_PrevTouchPointCount = 0;
Vector2f s_PrevPos(0.0f, 0.0f);
bool s_LastMouseB0 = false;
bool s_LastMouseB1 = false;

bool NoSupport() { return false; }
void NoAction() {}

TouchPlatformHooks s_Hooks = {&NoSupport, &NoSupport, &NoSupport, &NoAction, &NoAction, &NoAction};

bool IsEnded(int32_t phase)
{
    return phase == kTouchEnded || phase == kTouchCanceled;
}

bool Contains(const dynamic_array<const void*>& views, const void* view)
{
    return std::find(views.begin(), views.end(), view) != views.end();
}

void Remove(dynamic_array<const void*>& views, const void* view)
{
    auto it = std::find(views.begin(), views.end(), view);
    if (it != views.end())
        views.erase(it);
}

// Finds the slot following this identity, or claims the lowest free one; -1 means all 128 are
// taken. A slot whose touch has already ended in this frame, or has an end pending, is not
// matched. If a touch ends in frame 7 and its identity begins again in frame 7, the new touch
// therefore gets another slot and the end is still reported.
int FindSlot(const void* identity, uint32_t frame)
{
    for (int i = 0; i < gTouchesActiveBound; ++i)
    {
        const TouchSlot& s = gTouches[i];
        if (s.tracked == identity && !IsEnded(s.pendingPhase) && (s.eventFrame < frame || !IsEnded(s.touch.phase)))
            return i;
    }
    for (int i = 0; i < kMaxTouchCount; ++i)
    {
        if (gTouches[i].tracked == nullptr)
        {
            gTouches[i].tracked = identity;
            gTouchesActiveBound = std::max(gTouchesActiveBound, i + 1);
            return i;
        }
    }
    return -1;
}

// Clears what accumulates over one frame. Position, type, time stamp and fingerId survive, so a
// touch keeps its finger number and its time base from frame to frame.
void ResetSlot(TouchSlot& s, int32_t phase)
{
    s.touch.timeDelta = 0.0f;
    s.touch.tapCount = 0;
    s.touch.positionDelta = Vector2f(0.0f, 0.0f);
    s.touch.phase = phase;
    s.pendingPhase = 0;
    s.touch.pressure = 1.0f;
    s.touch.maximumPossiblePressure = 1.0f;
    s.touch.altitudeAngle = 0.0f;
    s.touch.azimuthAngle = 0.0f;
}

void FoldTouch(const PlatformTouch& t, uint32_t frame)
{
    // Tested before FindSlot, so a touch in an ignored view never takes up a slot.
    if (Contains(s_TouchIgnore, t.view))
        return;
    const int index = FindSlot(t.identity, frame);
    if (index < 0)
    {
        ErrorString("Out of free touches!");
        return;
    }
    TouchSlot& s = gTouches[index];

    const int32_t phase = t.phase;
    if (phase == kTouchBegan)
    {
        // Starting from the event's own time makes the timeDelta of a new touch 0 rather than a
        // gap since the slot's former user.
        s.timestamp = t.timestamp;
        ResetSlot(s, phase);
    }
    else if (s.eventFrame < frame)
        ResetSlot(s, phase);
    else if (IsEnded(phase))
    {
        // Began this frame: stays began now and ends in the next snapshot.
        if (s.touch.phase == kTouchBegan)
            s.pendingPhase = phase;
        else
            s.touch.phase = phase;
    }
    else if (phase == kTouchMoved && s.touch.phase == kTouchStationary)
        s.touch.phase = kTouchMoved;

    // Location and bounds must come from the same view, because AdaptTouchPosition divides one by
    // the other.
    const TouchLocationInView& in =
        Contains(s_TouchTransformToVorlaCoords, t.view) ? t.inMainView : t.inOwnView;
    s.touch.type = t.type;

    Vector2f location = in.location;
    Vector2f previous = in.previousLocation;
    if (iphone::gEnableStylusTouch && s_Hooks.isStylusTouchSupported() && s.touch.type == 2)
    {
        location = in.preciseLocation;
        previous = in.precisePreviousLocation;
        s.touch.azimuthAngle = in.azimuthAngle;
        s.touch.altitudeAngle = t.altitudeAngle;
    }

    s.touch.position = AdaptTouchPosition(location, in.boundsSize);
    // Stays in view units with the view's own origin, unlike position, which is scaled to the
    // screen and flipped.
    s.touch.rawPosition = location;
    // Adds up over the frame: two events that move the touch by 3 and 4 pixels leave a delta of 7.
    // ResetSlot zeroes it at the first event of the next frame.
    s.touch.positionDelta += s.touch.position - AdaptTouchPosition(previous, in.boundsSize);
    s.touch.radius = t.majorRadius;
    s.touch.radiusVariance = t.majorRadiusTolerance;
    s.touch.tapCount = t.tapCount;

    // A time stamp that goes backwards adds nothing.
    s.touch.timeDelta += std::max(0.0f, static_cast<float>(t.timestamp - s.timestamp));
    // Follows the event even when its time went backwards, so the next delta counts from here.
    s.timestamp = t.timestamp;
    // Marks the slot as current, so further events in this frame add to it and InputProcess
    // doesn't turn it stationary.
    s.eventFrame = frame;

    // Otherwise both values keep the 1.0 that ResetSlot gave them, which reads as full pressure.
    if (s.touch.type == 2 || s_Hooks.isForceTouchSupported())
    {
        s.touch.pressure = t.force;
        s.touch.maximumPossiblePressure = t.maximumPossibleForce;
    }
    s.touch.timeDelta = std::max(0.0f, s.touch.timeDelta);
    s.timestamp = std::max(0.0, s.timestamp);
}

void CaptureEventMousePosition(int display, InputEvent& event)
{
    const InputManager& input = GetInputManager();
    event.Init(display);
    const ScreenManager* screen = GetScreenManagerPtr();
    const float height = screen != nullptr ? static_cast<float>(screen->GetHeight()) : 0.0f;
    // The mouse position has its origin at the bottom and the event at the top: on a screen 800
    // high, a mouse y of 100 becomes 700.
    event.mousePosition = Vector2f(input.GetMousePosition().x, height - input.GetMousePosition().y);
    event.delta = input.GetMouseDelta();
    event.pressure = 1.0f;
    // Never below 1, even when no touch reports a tap.
    int clicks = 1;
    const int active = GetActiveTouchCount();
    for (int i = 0; i < active && i < static_cast<int>(gStaticTouchesCount); ++i)
        clicks = std::max(clicks, gStaticTouches[i].touch.tapCount);
    event.clickCount = clicks;
}

void GenerateAndSendInputDownUpEvent(int display, int button, bool down)
{
    InputEvent event;
    CaptureEventMousePosition(display, event);
    event.button = button;
    event.type = down ? InputEvent::kMouseDown : InputEvent::kMouseUp;
    GetGUIEventManager().QueueEvent(event);
    if (!down)
    {
        // Nothing stays under the lifted finger.
        InputEvent away;
        away.Init(display);
        away.type = InputEvent::kMouseUp;
        away.button = 0;
        away.mousePosition = Vector2f(FLT_MAX, FLT_MAX);
        GetGUIEventManager().QueueEvent(away);
    }
}

// Queues the move before any button change. A drag needs the button down both now and in the
// previous pass, so the pass in which a finger lands gives a plain move followed by a button down.
void SimulateInputEvents(int display, const bool buttons[3])
{
    const InputManager& input = GetInputManager();
    const Vector2f d = input.GetMouseDelta();
    const Vector2f scroll = input.GetMouseScrollDelta();
    // Compares squared lengths, so 1e-6 stands for a movement of 0.001.
    if (d.x * d.x + d.y * d.y + scroll.x * scroll.x + scroll.y * scroll.y > 1e-6f)
    {
        InputEvent event;
        CaptureEventMousePosition(display, event);
        event.type = InputEvent::kMouseMove;
        event.button = 0;
        if (buttons[0] && s_LastMouseB0)
            event.type = InputEvent::kMouseDrag;
        // Comes second so that button 1 wins when both buttons are held.
        if (buttons[1] && s_LastMouseB1)
        {
            event.type = InputEvent::kMouseDrag;
            event.button = 1;
        }
        GetGUIEventManager().QueueEvent(event);
    }
    // Only a change since the last pass queues an event; a held button queues none.
    if (buttons[0] != s_LastMouseB0)
    {
        GenerateAndSendInputDownUpEvent(display, 0, buttons[0]);
        s_LastMouseB0 = buttons[0];
    }
    if (buttons[1] != s_LastMouseB1)
    {
        GenerateAndSendInputDownUpEvent(display, 1, buttons[1]);
        s_LastMouseB1 = buttons[1];
    }
}
} // namespace

namespace iphone
{
bool gEnableStylusTouch = false;

uint32_t GetEventFrame()
{
    return gEventFrame.load();
}

void OnProcessTouchEvents(const PlatformTouch* changed, int changedCount, const void* const* allTouches,
                          int allTouchCount)
{
    const uint32_t frame = gEventFrame;
    for (int i = 0; i < changedCount; ++i)
        FoldTouch(changed[i], frame);

    // A touch the platform stopped reporting without an end is cancelled.
    for (int i = 0; i < gTouchesActiveBound; ++i)
    {
        TouchSlot& s = gTouches[i];
        // Touches that have ended or wait for their deferred end are left out, since the platform
        // may rightly have dropped them and their real end must not turn into a cancel.
        if (s.tracked == nullptr || IsEnded(s.touch.phase) || IsEnded(s.pendingPhase))
            continue;
        if (std::find(allTouches, allTouches + allTouchCount, s.tracked) == allTouches + allTouchCount)
            s.touch.phase = kTouchCanceled;
    }
}

void SetTouchPolicy(const void* view, int policy)
{
    // Taking the view out of both lists first keeps it in at most one and prevents duplicates, so
    // the latest policy wins.
    Remove(s_TouchIgnore, view);
    Remove(s_TouchTransformToVorlaCoords, view);
    if (policy == 0)
        s_TouchIgnore.push_back(view);
    else if (policy == 1)
        s_TouchTransformToVorlaCoords.push_back(view);
}
} // namespace iphone

void SetTouchPlatformHooks(const TouchPlatformHooks& hooks)
{
    s_Hooks.isForceTouchSupported = hooks.isForceTouchSupported ? hooks.isForceTouchSupported : &NoSupport;
    s_Hooks.isStylusTouchSupported = hooks.isStylusTouchSupported ? hooks.isStylusTouchSupported : &NoSupport;
    s_Hooks.isMultiTouchEnabled = hooks.isMultiTouchEnabled ? hooks.isMultiTouchEnabled : &NoSupport;
    s_Hooks.updateJoystickData = hooks.updateJoystickData ? hooks.updateJoystickData : &NoAction;
    s_Hooks.shutdownDeviceOrientation =
        hooks.shutdownDeviceOrientation ? hooks.shutdownDeviceOrientation : &NoAction;
    s_Hooks.stopMotionSamples = hooks.stopMotionSamples ? hooks.stopMotionSamples : &NoAction;
}

const TouchPlatformHooks& GetTouchPlatformHooks()
{
    return s_Hooks;
}

// Drops all touches without reporting an end for them. The fingerId set here equals the slot index
// and isn't written again when slots are reused.
void ResetTouches()
{
    gTouchesActiveBound = 0;
    gStaticTouchesCount = 0;
    for (int i = 0; i < kMaxTouchCount; ++i)
    {
        TouchSlot& s = gTouches[i];
        s = TouchSlot();
        s.touch.fingerId = i;
        s.touch.phase = kTouchCanceled;
        gStaticTouches[i] = TouchSlot();
    }
}

void InputInit()
{
    // Starts at 1 because cleared slots hold frame 0 and so count as older than the current frame.
    gEventFrame = 1;
    ResetTouches();
    iphone::SetAccelerationsAccepted(true);
}

void InputProcess()
{
    const uint32_t frame = gEventFrame;
    const int bound = gTouchesActiveBound;
    if (bound == 0)
    {
        gStaticTouchesCount = 0;
        gEventFrame = frame + 1;
    }
    else
    {
        // Delivers ends held back by FoldTouch. A touch that begins and ends in frame 7 is skipped
        // here in frame 7 and shown as began; in frame 8 its eventFrame is older, so it becomes
        // ended, is shown once more and is then released.
        for (int i = 0; i < bound; ++i)
        {
            TouchSlot& s = gTouches[i];
            if (s.tracked == nullptr || s.eventFrame >= frame || IsEnded(s.touch.phase))
                continue;
            if (IsEnded(s.pendingPhase))
            {
                s.touch.phase = s.pendingPhase;
                s.pendingPhase = 0;
                s.touch.positionDelta = Vector2f(0.0f, 0.0f);
                s.eventFrame = frame;
            }
        }
        // What is still older than this frame had no event, so it is stationary. The loop above
        // stamped its slots with the current frame and they are passed over here.
        for (int i = 0; i < bound; ++i)
        {
            TouchSlot& s = gTouches[i];
            if (s.tracked == nullptr || s.eventFrame >= frame || IsEnded(s.touch.phase))
                continue;
            s.touch.phase = kTouchStationary;
            s.touch.positionDelta = Vector2f(0.0f, 0.0f);
            s.eventFrame = frame;
        }
        // Closes the gaps between used slots, so a snapshot index is not a fingerId: slots 0 and 2
        // become entries 0 and 1 but keep fingerIds 0 and 2.
        uint32_t count = 0;
        for (int i = 0; i < bound; ++i)
            if (gTouches[i].tracked != nullptr)
                gStaticTouches[count++] = gTouches[i];
        gStaticTouchesCount = count;
        gEventFrame = frame + 1;
        // An ended or cancelled touch is reported in exactly one snapshot.
        for (int i = 0; i < bound; ++i)
        {
            TouchSlot& s = gTouches[i];
            if (s.eventFrame <= frame && (s.tracked == nullptr || IsEnded(s.touch.phase)))
                s.tracked = nullptr;
        }
    }
    // Shrinks the bound after releases: with slots 0, 1 and 5 in use, freeing slot 5 takes it from
    // 6 to 2.
    int newBound = 0;
    for (int i = 0; i < kMaxTouchCount; ++i)
        if (gTouches[i].tracked != nullptr)
            newBound = i + 1;
    gTouchesActiveBound = newBound;

    SimulateMouseInput(0);
    s_Hooks.updateJoystickData();
}

void InputShutdown()
{
    ResetTouches();
    // Samples still on their way find no engine to go to.
    s_Hooks.stopMotionSamples();
    iphone::SetAccelerationsAccepted(false);
    s_Hooks.shutdownDeviceOrientation();
}

void ResetInput() {}
void ResetInputAfterPause() {}

uint32_t GetTouchCount()
{
    return gStaticTouchesCount;
}

bool GetTouch(unsigned index, Touch& touch)
{
    if (index >= gStaticTouchesCount)
        return false;
    touch = gStaticTouches[index].touch;
    return true;
}

int GetActiveTouchCount()
{
    // Tests the snapshot's own copy of tracked, which stays set after InputProcess has released
    // the live slot.
    int count = 0;
    for (uint32_t i = 0; i < gStaticTouchesCount; ++i)
    {
        const TouchSlot& s = gStaticTouches[i];
        if (s.tracked != nullptr && !IsEnded(s.touch.phase) && s.touch.type != 1)
            ++count;
    }
    return count;
}

bool IsTouchSupported()
{
    return true;
}

bool GetMousePresent()
{
    return false;
}

bool IsMultiTouchEnabled()
{
    return s_Hooks.isMultiTouchEnabled();
}

bool IsTouchPressureSupported()
{
    // Evaluated at the first call and then kept, so the hooks must be installed before anyone
    // asks.
    static const bool supported = s_Hooks.isForceTouchSupported() || s_Hooks.isStylusTouchSupported();
    return supported;
}

// Scales by the share of the view and flips y. On an 800 by 1600 screen, point (100, 200) in a 400
// by 800 view gives (200, 1200). Both bounds must be nonzero because they divide.
Vector2f AdaptTouchPosition(const Vector2f& p, const Vector2f& bounds)
{
    const ScreenManager* screen = GetScreenManagerPtr();
    const float w = screen != nullptr ? static_cast<float>(screen->GetWidth()) : 0.0f;
    const float h = screen != nullptr ? static_cast<float>(screen->GetHeight()) : 0.0f;
    return Vector2f(w * (p.x / bounds.x), h * (1.0f - p.y / bounds.y));
}

// Holds one button per active touch, up to three, and puts the mouse at the middle of the touches.
// GetSimulateMouseWithTouches governs only the key states; the position and the GUI events follow
// the touches either way.
void SimulateMouseInput(int displayIndex)
{
    // Without a manager there is no mouse to simulate.
    InputManager* manager = GetInputManagerPtr();
    if (manager == nullptr)
        return;
    InputManager& input = *manager;
    bool buttons[3];
    int active = 0;
    for (int i = 0; i < 3; ++i)
    {
        active = GetActiveTouchCount();
        buttons[i] = i < active;
        if (input.GetSimulateMouseWithTouches())
        {
            // Releases only keys the previous pass could have pressed. Going from three touches to
            // one clears keys 1 and 2, and later passes leave them alone.
            if (i < active)
                input.SetKeyState(kMouseButton0Key + i, true);
            else if (i < s_PrevTouchPointCount)
                input.SetKeyState(kMouseButton0Key + i, false);
        }
    }
    // Stored after the loop, which still needs the old count to find releases.
    s_PrevTouchPointCount = active;

    const uint32_t count = GetTouchCount();
    Vector2f sum(0.0f, 0.0f);
    for (uint32_t i = 0; i < count; ++i)
    {
        const Touch& t = gStaticTouches[i].touch;
        if (t.type == 1)
            continue;
        // A single cancelled touch throws the mouse far off the screen, whatever the other touches
        // report.
        if (t.phase == kTouchCanceled)
        {
            sum = Vector2f(FLT_MAX, FLT_MAX);
            break;
        }
        sum += t.position;
    }
    // Ended touches still count here although they hold no button, so the button-up event lands
    // where the finger lifted. Two direct touches at x 100 and 300 put the mouse at 200. An empty
    // snapshot leaves the position alone.
    if (count > 0)
    {
        const Vector2f position(sum.x / static_cast<float>(count), sum.y / static_cast<float>(count));
        input.SetMousePosition(position);
        input.SetMouseDelta(position - s_PrevPos);
        input.SetMouseScrollDelta(Vector2f(0.0f, 0.0f));
        s_PrevPos = position;
    }
    SimulateInputEvents(displayIndex, buttons);
}
