/*
 * Each payload struct begins with the payload it extends, so a pointer to a pointer or axis
 * payload can also be read as a BaseEventDataScript. The field order is a fixed binary layout that
 * script field tables address by offset, and the static_asserts stop the build when a change moves
 * a checked field. RaycastResultScript stands apart: it is a plain value, filled in while casting
 * a pointer and then ordered by RaycastComparer.
 */
#pragma once
// The payloads the event system hands to handlers: the used flag, the event
// system binding, navigation moves, everything known about one pointer, and
// the value record of one raycast hit. Main thread.

#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/MathScripts.h"

#include <cstdint>

namespace VorlaEngineScripts
{
struct CameraScript;
}

namespace UIScripts
{
struct EventSystemScript;
struct BaseRaycasterScript;

// The underlying type is fixed to int32_t, the same width as the moveDir field of
// AxisEventDataScript.
enum MoveDirection : int32_t
{
    kMoveLeft = 0,
    kMoveUp = 1,
    kMoveRight = 2,
    kMoveDown = 3,
    kMoveNone = 4,
};

enum InputButton : int32_t
{
    kInputButtonLeft = 0,
    kInputButtonRight = 1,
    kInputButtonMiddle = 2,
};

enum FramePressState : int32_t
{
    kFramePressed = 0,
    kFrameReleased = 1,
    kFramePressedAndReleased = 2,
    kFrameNotChanged = 3,
};

struct AbstractEventDataScript
{
    DravikObject header;
    bool m_Used;
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.AbstractEventData";
};

struct BaseEventDataScript
{
    AbstractEventDataScript base;
    EventSystemScript* m_EventSystem;
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.BaseEventData";
};
// The object header takes 16 bytes and the flag one; padding then moves the pointer to the next
// multiple of 8, which is 24.
static_assert(offsetof(BaseEventDataScript, m_EventSystem) == 24);

struct AxisEventDataScript
{
    BaseEventDataScript base;
    VorlaEngineScripts::Vector2Script moveVector;
    int32_t moveDir;
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.AxisEventData";
};
static_assert(offsetof(AxisEventDataScript, moveVector) == 32);

// Has no object header, because lists hold these records inline and PointerEventDataScript embeds
// two of them. Copying a record copies the two object pointers, not the objects.
struct RaycastResultScript
{
    VorlaEngineScripts::GameObjectScript* m_GameObject;
    BaseRaycasterScript* module;
    float distance;
    // The last tie-breaker in RaycastComparer; the smaller value comes first.
    float index;
    int32_t depth;
    // A layer id, not a position in the layer order: RaycastComparer turns it into a layer value
    // before comparing.
    int32_t sortingLayer;
    int32_t sortingOrder;
    VorlaEngineScripts::Vector3Script worldPosition;
    VorlaEngineScripts::Vector3Script worldNormal;
    VorlaEngineScripts::Vector2Script screenPosition;
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.RaycastResult";
};
// Two 8-byte pointers and five 4-byte numbers come first: 16 + 20 = 36.
static_assert(offsetof(RaycastResultScript, worldPosition) == 36);
static_assert(offsetof(RaycastResultScript, screenPosition) == 60);

struct PointerEventDataScript
{
    BaseEventDataScript base;
    VorlaEngineScripts::GameObjectScript* pointerEnter;
    // Change this through PointerEventDataSetPointerPress; a direct write leaves lastPress as it
    // was.
    VorlaEngineScripts::GameObjectScript* m_PointerPress;
    VorlaEngineScripts::GameObjectScript* lastPress;
    VorlaEngineScripts::GameObjectScript* rawPointerPress;
    VorlaEngineScripts::GameObjectScript* pointerDrag;
    RaycastResultScript pointerCurrentRaycast;
    RaycastResultScript pointerPressRaycast;
    DravikObject* hovered;   // List<GameObject>
    bool eligibleForClick;
    int32_t pointerId;
    VorlaEngineScripts::Vector2Script position;
    VorlaEngineScripts::Vector2Script delta;
    VorlaEngineScripts::Vector2Script pressPosition;
    VorlaEngineScripts::Vector3Script worldPosition;
    VorlaEngineScripts::Vector3Script worldNormal;
    float clickTime;
    int32_t clickCount;
    VorlaEngineScripts::Vector2Script scrollDelta;
    bool useDragThreshold;
    bool dragging;
    int32_t button;
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.PointerEventData";
};
static_assert(offsetof(PointerEventDataScript, pointerEnter) == 32);
// The base payload ends at 32 and five object pointers follow: 32 + 5 * 8 = 72. Adding a pointer
// before the raycast records would shift everything behind it.
static_assert(offsetof(PointerEventDataScript, pointerCurrentRaycast) == 72);

using VorlaEngineScripts::IsNullObject;

void EventDataReset(AbstractEventDataScript* data);
void EventDataUse(AbstractEventDataScript* data);
bool EventDataUsed(AbstractEventDataScript* data);

BaseEventDataScript* NewBaseEventData(EventSystemScript* eventSystem);
AxisEventDataScript* NewAxisEventData(EventSystemScript* eventSystem);
PointerEventDataScript* NewPointerEventData(EventSystemScript* eventSystem);

VorlaEngineScripts::GameObjectScript* BaseEventDataSelectedObject(BaseEventDataScript* data);
void BaseEventDataSetSelectedObject(BaseEventDataScript* data, VorlaEngineScripts::GameObjectScript* selected);

// Keeps the previous press in lastPress unless the value is the same object.
void PointerEventDataSetPointerPress(PointerEventDataScript* data, VorlaEngineScripts::GameObjectScript* press);
VorlaEngineScripts::CameraScript* PointerEventDataEnterEventCamera(PointerEventDataScript* data);
VorlaEngineScripts::CameraScript* PointerEventDataPressEventCamera(PointerEventDataScript* data);
bool PointerEventDataIsPointerMoving(PointerEventDataScript* data);
bool PointerEventDataIsScrolling(PointerEventDataScript* data);

bool RaycastResultIsValid(const RaycastResultScript& result);
void RaycastResultClear(RaycastResultScript& result);
// A fixed empty text when the result is not valid.
DravikString* RaycastResultToString(const RaycastResultScript& result);
} // namespace UIScripts
