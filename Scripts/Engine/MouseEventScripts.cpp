/*
 * Turns the mouse position and button into mouse messages on game objects, one pass per call of
 * SendMouseEventsDoSendMouseEvents, and also lets the native layout engine call managed measure
 * delegates. A pass empties the current hits, lets the cameras write theirs one after another, and
 * then SendEvents compares every slot with the hits kept from earlier passes. That state lives in
 * the static data of the managed class SendMouseEvents, whose class constructor creates the hit
 * arrays the pass indexes. The tables near the end expose the functions and the layouts of the
 * structs to the runtime.
 */
#include "Scripts/Engine/MouseEventScripts.h"

#include "Scripts/Engine/ApplicationScripts.h"
#include "Scripts/Engine/MathScripts.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/Engine/RenderingScripts.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikGC.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"

#include <cmath>
#include <cstddef>
#include <limits>

namespace VorlaEngineScripts
{
namespace
{
// The slots of each hit array: 0 is the GUI element hit, 1 the hit of the plain raycast, 2 that of
// the 2D raycast. Each slot is tracked on its own, so one object can get messages from more than
// one.
constexpr int kHitKinds = 3;
constexpr int32_t kDontRequireReceiver = 1;
constexpr int32_t kClearSkybox = 1;
constexpr int32_t kClearSolidColor = 2;

// Searches by name on every call; callers on per-frame paths keep the result in a static or an
// EngineMethod.
DravikClass* CoreClass(const char* nameSpace, const char* name)
{
    return dravik_class_from_name(dravik_image_loaded("VorlaEngine.CoreModule.dll"), nameSpace, name);
}

// Copies the value out of the box, so the result does not depend on the box afterwards. R must
// have the layout of the boxed type.
template<class R>
R Unboxed(DravikObject* boxed)
{
    return *static_cast<R*>(dravik_object_unbox(boxed));
}

// The value comes back without a box: these calls run every frame, and a
// box each would fill the managed heap between collections.
template<class R>
R InvokeValue(DravikMethod* method, void* target, void** params)
{
    // Starts zeroed, so a call that writes no result reads as 0, false or a zero vector.
    R value{};
    dravik_runtime_invoke_value(method, target, params, &value, sizeof(value), nullptr);
    return value;
}

// A method of the engine's classes, looked up on its first use: these calls
// run every frame. One not there yet is looked up again next time.
struct EngineMethod
{
    // A class of the VorlaEngine namespace; count picks the overload by its number of parameters.
    // The instances are static locals of their callers, which is what makes the kept lookup last
    // between frames.
    const char* klass;
    const char* name;
    int count;
    DravikMethod* found = nullptr;

    DravikMethod* Get()
    {
        if (found == nullptr)
            found = dravik_class_get_method_from_name(CoreClass("VorlaEngine", klass), name, count);
        return found;
    }
};

template<class R>
R InvokeStatic(EngineMethod& method, void** params)
{
    return InvokeValue<R>(method.Get(), nullptr, params);
}

Vector3Script MousePosition()
{
    static EngineMethod position{"Input", "get_mousePosition", 0};
    return InvokeStatic<Vector3Script>(position, nullptr);
}

// Asks about button 0, the left one; the other buttons play no part in the messages.
bool MouseButton(EngineMethod& method)
{
    int32_t button = 0;
    // Arguments that are values are passed by address, while references such as the string in
    // HitSendMessage go in as they are.
    void* params[] = {&button};
    return InvokeStatic<bool>(method, params);
}

int32_t ScreenSize(EngineMethod& method)
{
    return InvokeStatic<int32_t>(method, nullptr);
}

// Display.RelativeMouseAt: (x, y, display index) relative to the display
// under the point; zero where the platform has one display.
Vector3Script RelativeMouseAt(Vector3Script position)
{
    static EngineMethod relative{"Display", "RelativeMouseAt", 1};
    void* params[] = {&position};
    return InvokeStatic<Vector3Script>(relative, params);
}

int32_t DisplaySystemSize(DisplayScript* display, EngineMethod& method)
{
    return InvokeValue<int32_t>(method.Get(), display, nullptr);
}

// Goes through the engine's own equality instead of a pointer test, so whatever that treats as
// equal to null counts as not alive.
bool Alive(void* object)
{
    return !CompareBaseObjects(static_cast<ObjectScript*>(object), nullptr);
}

bool SameObject(void* a, void* b)
{
    return CompareBaseObjects(static_cast<ObjectScript*>(a), static_cast<ObjectScript*>(b));
}

// ---- HitInfo ----

bool HitValid(const HitInfoScript& hit)
{
    // Both halves are needed: a hit whose camera is gone is treated like no hit, even if its
    // target still lives.
    return Alive(hit.target) && Alive(hit.camera);
}

// The camera is part of the identity. The same object seen through another camera is a different
// hit, and gets an exit followed by an enter. Two empty hits compare as the same, so callers test
// validity as well.
bool HitSame(const HitInfoScript& a, const HitInfoScript& b)
{
    return SameObject(a.target, b.target) && SameObject(a.camera, b.camera);
}

// Takes the hit by pointer because it also serves as an instance method of the managed value type.
// The three-parameter SendMessage gets the name, no argument, and the option that allows objects
// without a handler.
void HitSendMessage(HitInfoScript* self, DravikString* name)
{
    static DravikMethod* const send = dravik_class_get_method_from_name(ScriptClassOf<GameObjectScript>(), "SendMessage", 3);
    int32_t options = kDontRequireReceiver;
    void* params[] = {name, nullptr, &options};
    dravik_runtime_invoke(send, self->target, params, nullptr);
}

void Send(HitInfoScript& hit, const char* message)
{
    HitSendMessage(&hit, dravik_string_new(message));
}

bool HitInfoIsValid(HitInfoScript hit)
{
    return HitValid(hit);
}

bool HitInfoCompare(HitInfoScript a, HitInfoScript b)
{
    return HitSame(a, b);
}

// The array holds the hits themselves, not references to them, so the result points into the array
// and writing through it changes the stored state.
HitInfoScript& At(DravikArray* hits, int index)
{
    return *static_cast<HitInfoScript*>(dravik_array_addr(hits, sizeof(HitInfoScript), uint32_t(index)));
}

// ---- SendMouseEvents ----

void SendMouseEventsClassConstructor()
{
    // The three hit arrays keep this size for good. The camera list starts as null and is made by
    // the first pass, once the number of cameras is known.
    SendMouseEventsStatics& s = MouseEvents();
    DravikClass* hitInfo = ScriptClassOf<HitInfoScript>();
    s.mouseUsed = false;
    s.lastHits = dravik_array_new(hitInfo, kHitKinds);
    s.downHits = dravik_array_new(hitInfo, kHitKinds);
    s.currentHits = dravik_array_new(hitInfo, kHitKinds);
    s.cameraList = nullptr;
}

// Without a live GUI layer the slot keeps what an earlier camera put there; with a layer but no
// element under the mouse it is emptied. If camera A hits an element and camera B has no layer,
// A's hit stands; if B has a layer and finds nothing, it is lost.
void HitTestLegacyGUI(CameraScript* camera, Vector3Script position, HitInfoScript* hit)
{
    GUILayerScript* layer = GetComponent<GUILayerScript>(&camera->base.base);
    if (!Alive(layer))
        return;
    GUIElementScript* element = GUILayerHitTest(layer, position);
    if (Alive(element))
        *hit = HitInfoScript{GetGameObject(&element->base.base), camera};
    else
        *hit = HitInfoScript{};
}

// Handles the button first and the hover second. Pressing on X as the mouse arrives sends down,
// enter, over; holding there sends drag, over; releasing there sends up-as-button, up, over.
// Releasing on Y instead sends up to X without up-as-button, then exit to X, then enter and over
// to Y.
void SendEvents(int32_t i, HitInfoScript hit)
{
    SendMouseEventsStatics& s = MouseEvents();
    static EngineMethod buttonDown{"Input", "GetMouseButtonDown", 1};
    static EngineMethod button{"Input", "GetMouseButton", 1};
    HitInfoScript& down = At(s.downHits, i);
    // With no hit and no pressed object the buttons change nothing, so they
    // are not read: most frames nothing is under the mouse.
    if (HitValid(hit) || HitValid(down))
    {
        const bool press = MouseButton(buttonDown);
        const bool held = MouseButton(button);
        // The press is tested first because the button also reads as held in the frame it goes
        // down; the other order would never record a pressed object.
        if (press)
        {
            if (HitValid(hit))
            {
                down = hit;
                Send(down, kMouseDownMessage);
            }
        }
        else if (held)
        {
            if (HitValid(down))
                Send(down, kMouseDragMessage);
        }
        else if (HitValid(down))
        {
            // Counts as a click only if the release is over the same object through the same
            // camera.
            if (HitSame(hit, down))
                Send(down, kMouseUpAsButtonMessage);
            // Goes to the pressed object wherever the mouse is now. Emptying the slot afterwards
            // keeps the next frames, with the button still up, from sending it again.
            Send(down, kMouseUpMessage);
            down = HitInfoScript{};
        }
    }

    HitInfoScript& last = At(s.lastHits, i);
    if (HitSame(hit, last))
    {
        if (HitValid(hit))
            Send(hit, kMouseOverMessage);
    }
    else
    {
        // The object left behind may have been destroyed since the last pass, hence the check
        // before sending.
        if (HitValid(last))
            Send(last, kMouseExitMessage);
        if (HitValid(hit))
        {
            Send(hit, kMouseEnterMessage);
            Send(hit, kMouseOverMessage);
        }
    }
    // Stored even when empty, so that leaving an object for empty space and coming back sends a
    // new enter.
    last = hit;
}

// The event position of the mouse for the camera, or false to skip it.
bool EventPosition(CameraScript* camera, Vector3Script mouse, Vector3Script& position)
{
    const Vector3Script relative = RelativeMouseAt(mouse);
    // An all-zero answer means there is no display-relative position, and the camera's pixel
    // rectangle below decides instead.
    if (relative.x != 0 || relative.y != 0 || relative.z != 0)
    {
        // The z component carries the display index; a camera drawing to another display gets no
        // events from this position.
        const int32_t display = int32_t(relative.z);
        const int32_t target = CameraTargetDisplay(camera);
        if (display != target)
            return false;
        static EngineMethod screenWidth{"Screen", "get_width", 0};
        static EngineMethod screenHeight{"Screen", "get_height", 0};
        float width = float(ScreenSize(screenWidth));
        float height = float(ScreenSize(screenHeight));
        DravikArray* displays = GetDisplayStatics().displays;
        // Display 0, or an index outside the display array, is measured by the screen size; the
        // others use their own system size.
        if (target > 0 && displays != nullptr && uint32_t(target) < dravik_array_length(displays))
        {
            auto* screen = reinterpret_cast<DisplayScript*>(dravik_array_get_ref(displays, uint32_t(target)));
            static EngineMethod systemWidth{"Display", "get_systemWidth", 0};
            static EngineMethod systemHeight{"Display", "get_systemHeight", 0};
            width = float(DisplaySystemSize(screen, systemWidth));
            height = float(DisplaySystemSize(screen, systemHeight));
        }
        // Both ends are included: on a display 1920 wide, x = 1920 gives u = 1 and passes, while x
        // = -10 is rejected.
        const float u = relative.x / width, v = relative.y / height;
        if (u < 0 || u > 1 || v < 0 || v > 1)
            return false;
        position = relative;
        return true;
    }
    const RectScript rect = CameraPixelRect(camera);
    // The upper edges are left out, so cameras side by side never share a point: with rectangles 0
    // to 800 and 800 to 1600, x = 800 belongs to the second alone.
    if (mouse.x < rect.m_XMin || mouse.x >= rect.m_XMin + rect.m_Width || mouse.y < rect.m_YMin || mouse.y >= rect.m_YMin + rect.m_Height)
        return false;
    position = mouse;
    return true;
}

// A hit replaces the one of an earlier camera. A miss removes it only if this camera clears to a
// skybox or a solid color, since it then paints over what the earlier camera drew; with other
// clear flags the earlier picture stays visible and its hit stays too.
void Cast(CameraScript* camera, const RayScript& ray, float distance, int32_t mask, bool twoD, HitInfoScript& hit)
{
    GameObjectScript* target = twoD ? CameraRaycastTry2D(camera, ray, distance, mask) : CameraRaycastTry(camera, ray, distance, mask);
    if (target != nullptr)
        hit = HitInfoScript{target, camera};
    else
    {
        const int32_t clear = CameraClearFlags(camera);
        if (clear == kClearSkybox || clear == kClearSolidColor)
            hit = HitInfoScript{};
    }
}

// ---- The layout engine's measure bridge ----

struct CSSSizeScript
{
    // Read straight from the box of the delegate's result, so the fields must agree with the
    // CSSSize table below.
    float width;
    float height;
};

struct NativeStatics
{
    DravikObject* s_MeasureFunctions;   // Dictionary<IntPtr, IntPtr>: node to a weak handle of its CSSMeasureFunc
};

// Looks the class up by name each time; the reference points into the managed class's static data.
NativeStatics& LayoutNative()
{
    return *static_cast<NativeStatics*>(dravik_class_get_static_data(CoreClass("VorlaEngine.CSSLayout", "Native")));
}

void NativeClassConstructor()
{
    DravikClass* intPtr = dravik_class_from_name(dravik_get_corlib(), "System", "IntPtr");
    LayoutNative().s_MeasureFunctions = dravik_dictionary_new(intPtr, intPtr);
}

// Gives null when the node has no entry, when the delegate behind the handle is gone, or when the
// target is not a CSSMeasureFunc. As the handles are weak, an entry alone does not keep its
// delegate alive.
DravikObject* CSSNodeGetMeasureFunc(void* node)
{
    intptr_t handle = 0;
    if (!dravik_dictionary_try_get(LayoutNative().s_MeasureFunctions, &node, &handle))
        return nullptr;
    DravikObject* target = dravik_gchandle_get_target(uint32_t(handle));
    static DravikClass* const measure = CoreClass("VorlaEngine.CSSLayout", "CSSMeasureFunc");
    return target != nullptr && dravik_object_isinst(target, measure) != nullptr ? target : nullptr;
}

// Writes two floats to result, width first and then height. Without a measure function for the
// node, result is left untouched, so the caller must not take it as written.
void CSSNodeMeasureInvoke(void* node, float width, int32_t widthMode, float height, int32_t heightMode, void* result)
{
    DravikObject* measure = CSSNodeGetMeasureFunc(node);
    if (measure == nullptr)
        return;
    // The order follows the Invoke signature in the delegate's table: each size is followed by its
    // mode.
    void* params[] = {&node, &width, &widthMode, &height, &heightMode};
    const CSSSizeScript size = Unboxed<CSSSizeScript>(dravik_delegate_invoke(measure, params, nullptr));
    auto* out = static_cast<float*>(result);
    out[0] = size.width;
    out[1] = size.height;
}

// The runtime's entry for Invoke on the delegate type: target is the delegate itself, and the
// argument array is passed on unchanged.
DravikObject* DelegateInvoke(const DravikMethod*, void* target, void** arguments)
{
    return dravik_delegate_invoke(static_cast<DravikObject*>(target), arguments, nullptr);
}

// ---- Tables ----

constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic;
constexpr uint32_t kPrivateStatic = kDravikMethodPrivate | kDravikMethodStatic;
constexpr uint32_t kInternalStatic = kDravikMethodFamily | kDravikMethodStatic;
constexpr uint32_t kCctor = kPrivateStatic | kDravikMethodSpecialName;
constexpr uint32_t kInvoke = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot;
constexpr uint32_t kPrivateStaticField = kDravikFieldPrivate | kDravikFieldStatic;
// Put on the methods that native code calls: the two entry points of the mouse events and the
// measure call.
const DravikAttributeDefinition kRequiredByNativeCode[] = {{"VorlaEngine.RequiredByNativeCodeAttribute"}};

const DravikFieldDefinition kHitInfoFields[] = {
    {"target", "VorlaEngine.GameObject", offsetof(HitInfoScript, target), kDravikFieldPublic},
    {"camera", "VorlaEngine.Camera", offsetof(HitInfoScript, camera), kDravikFieldPublic},
};
const DravikMethodDefinition kHitInfoMethods[] = {
    {"SendMessage", "System.Void", "System.String", kDravikMethodPublic, DravikInstanceThunkFor<&HitSendMessage>},
    {"op_Implicit", "System.Boolean", "VorlaEngine.SendMouseEvents/HitInfo", kPublicStatic | kDravikMethodSpecialName,
     DravikThunkFor<&HitInfoIsValid>},
    {"Compare", "System.Boolean", "VorlaEngine.SendMouseEvents/HitInfo,VorlaEngine.SendMouseEvents/HitInfo", kPublicStatic,
     DravikThunkFor<&HitInfoCompare>},
};
// The offsets tie the managed names to the native fields, whose names differ: m_MouseDownHit is
// downHits and m_CurrentHit is currentHits. Each entry's offset has to come from the field it
// describes.
const DravikFieldDefinition kSendMouseEventsFields[] = {
    {"s_MouseUsed", "System.Boolean", offsetof(SendMouseEventsStatics, mouseUsed), kPrivateStaticField},
    {"m_LastHit", "VorlaEngine.SendMouseEvents/HitInfo[]", offsetof(SendMouseEventsStatics, lastHits), kPrivateStaticField},
    {"m_MouseDownHit", "VorlaEngine.SendMouseEvents/HitInfo[]", offsetof(SendMouseEventsStatics, downHits), kPrivateStaticField},
    {"m_CurrentHit", "VorlaEngine.SendMouseEvents/HitInfo[]", offsetof(SendMouseEventsStatics, currentHits), kPrivateStaticField},
    {"m_Cameras", "VorlaEngine.Camera[]", offsetof(SendMouseEventsStatics, cameraList), kPrivateStaticField},
};
const DravikMethodDefinition kSendMouseEventsMethods[] = {
    {".cctor", "System.Void", "", kCctor, DravikThunkFor<&SendMouseEventsClassConstructor>},
    {"SetMouseMoved", "System.Void", "", kPrivateStatic, DravikThunkFor<&SendMouseEventsSetMouseMoved>, kRequiredByNativeCode},
    {"DoSendMouseEvents", "System.Void", "System.Int32", kPrivateStatic, DravikThunkFor<&SendMouseEventsDoSendMouseEvents>,
     kRequiredByNativeCode},
    {"HitTestLegacyGUI", "System.Void", "VorlaEngine.Camera,VorlaEngine.Vector3,VorlaEngine.SendMouseEvents/HitInfo&", kPrivateStatic,
     DravikThunkFor<&HitTestLegacyGUI>},
    {"SendEvents", "System.Void", "System.Int32,VorlaEngine.SendMouseEvents/HitInfo", kPrivateStatic, DravikThunkFor<&SendEvents>},
};

const DravikFieldDefinition kCSSMeasureModeFields[] = {
    VORLA_ENUM_MEMBER("VorlaEngine.CSSLayout.CSSMeasureMode", "Undefined", 0),
    VORLA_ENUM_MEMBER("VorlaEngine.CSSLayout.CSSMeasureMode", "Exactly", 1),
    VORLA_ENUM_MEMBER("VorlaEngine.CSSLayout.CSSMeasureMode", "AtMost", 2),
};
const DravikFieldDefinition kCSSSizeFields[] = {
    {"width", "System.Single", offsetof(CSSSizeScript, width), kDravikFieldPublic},
    {"height", "System.Single", offsetof(CSSSizeScript, height), kDravikFieldPublic},
};
const DravikMethodDefinition kCSSMeasureFuncMethods[] = {
    {"Invoke", "VorlaEngine.CSSLayout.CSSSize",
     "System.IntPtr,System.Single,VorlaEngine.CSSLayout.CSSMeasureMode,System.Single,VorlaEngine.CSSLayout.CSSMeasureMode", kInvoke,
     &DelegateInvoke},
};
// The offset counts from the start of the static data, which LayoutNative reads as NativeStatics.
const DravikFieldDefinition kNativeFields[] = {
    {"s_MeasureFunctions", "System.Collections.Generic.Dictionary`2<System.IntPtr,System.IntPtr>",
     offsetof(NativeStatics, s_MeasureFunctions), kPrivateStaticField},
};
const DravikMethodDefinition kNativeMethods[] = {
    {".cctor", "System.Void", "", kCctor, DravikThunkFor<&NativeClassConstructor>},
    {"CSSNodeGetMeasureFunc", "VorlaEngine.CSSLayout.CSSMeasureFunc", "System.IntPtr", kInternalStatic,
     DravikThunkFor<&CSSNodeGetMeasureFunc>},
    {"CSSNodeMeasureInvoke", "System.Void",
     "System.IntPtr,System.Single,VorlaEngine.CSSLayout.CSSMeasureMode,System.Single,VorlaEngine.CSSLayout.CSSMeasureMode,System.IntPtr",
     kPrivateStatic, DravikThunkFor<&CSSNodeMeasureInvoke>, kRequiredByNativeCode},
};

constexpr uint32_t kSealed = kDravikClassPublic | kDravikClassSealed;
// SendMouseEvents stands before HitInfo, which names it as its enclosing class. The two classes
// with static fields also give the size of their statics struct, the one MouseEvents and
// LayoutNative cast the static data to.
const DravikClassDefinition kMouseEventClasses[] = {
    {"VorlaEngine", "SendMouseEvents", nullptr, kDravikClassSealed, sizeof(DravikObject), kSendMouseEventsFields, kSendMouseEventsMethods,
     {}, {}, nullptr, sizeof(SendMouseEventsStatics)},
    {"VorlaEngine", "HitInfo", "System.ValueType", kDravikClassNestedPrivate | kDravikClassSealed, sizeof(HitInfoScript), kHitInfoFields,
     kHitInfoMethods, {}, {}, "VorlaEngine.SendMouseEvents"},
    {"VorlaEngine.CSSLayout", "CSSMeasureMode", "System.Enum", kSealed, 0, kCSSMeasureModeFields, {}, {}, {}, nullptr, 0, "System.Int32"},
    {"VorlaEngine.CSSLayout", "CSSSize", "System.ValueType", kSealed, sizeof(CSSSizeScript), kCSSSizeFields},
    {"VorlaEngine.CSSLayout", "CSSMeasureFunc", "System.MulticastDelegate", kSealed, sizeof(CorlibDelegate), {}, kCSSMeasureFuncMethods},
    {"VorlaEngine.CSSLayout", "Native", nullptr, kDravikClassSealed | kDravikClassAbstract, sizeof(DravikObject), kNativeFields,
     kNativeMethods, {}, {}, nullptr, sizeof(NativeStatics)},
};
} // namespace

// The class is looked up once and the result kept, so the classes must be registered before the
// first call.
SendMouseEventsStatics& MouseEvents()
{
    static DravikClass* const klass = CoreClass("VorlaEngine", "SendMouseEvents");
    return *static_cast<SendMouseEventsStatics*>(dravik_class_get_static_data(klass));
}

// Makes the next pass skip all cameras. Its current hits then stay empty, so an object that was
// under the mouse gets its exit message, and the pass clears the flag again.
void SendMouseEventsSetMouseMoved()
{
    MouseEvents().mouseUsed = true;
}

// Runs one pass. The hits have to be complete before any message goes out, because a later camera
// may still replace or remove what an earlier one found.
void SendMouseEventsDoSendMouseEvents(int32_t skipTextureCameras)
{
    SendMouseEventsStatics& s = MouseEvents();
    const int32_t count = CameraAllCamerasCount();
    // A new array is made only when the number of cameras changes; otherwise the same one is
    // filled again, which spares the managed heap an array per frame.
    if (s.cameraList == nullptr || int32_t(dravik_array_length(s.cameraList)) != count)
        s.cameraList = dravik_array_new(ScriptClassOf<CameraScript>(), uint32_t(count));
    CameraGetAllCameras(s.cameraList);
    // A camera that is skipped or misses may leave a slot alone, so without this the hits of the
    // last pass would live on.
    for (int i = 0; i < kHitKinds; ++i)
        At(s.currentHits, i) = HitInfoScript{};

    // Only the cameras read the mouse's position.
    if (!s.mouseUsed && dravik_array_length(s.cameraList) != 0)
    {
        const Vector3Script mouse = MousePosition();
        for (uint32_t c = 0; c < dravik_array_length(s.cameraList); ++c)
        {
            auto* camera = reinterpret_cast<CameraScript*>(dravik_array_get_ref(s.cameraList, c));
            if (!Alive(camera))
                continue;
            // A nonzero skipTextureCameras leaves out cameras that draw into a texture instead of
            // a display.
            if (skipTextureCameras != 0 && Alive(CameraTargetTexture(camera)))
                continue;
            Vector3Script position{};
            if (!EventPosition(camera, mouse, position))
                continue;
            // Comes before the event mask check: a camera with an event mask of 0 still finds GUI
            // elements but casts no rays.
            HitTestLegacyGUI(camera, position, &At(s.currentHits, 0));
            if (CameraEventMask(camera) == 0)
                continue;
            const RayScript ray = CameraScreenPointToRay(camera, position);
            const float z = ray.m_Direction.z;
            // Lengthens the clip range by the slant of the ray: near 1, far 101 and z = 0.5 give
            // 200. The absolute value keeps the distance positive for rays towards negative z, and
            // a z of about 0, which would divide by zero, makes the ray endless.
            const float distance = Mathf::Approximately(0.0f, z) ? std::numeric_limits<float>::infinity()
                                                                  : std::fabs((CameraFarClipPlane(camera) - CameraNearClipPlane(camera)) / z);
            // An object's layer must be in both masks: culling 0110 and events 0011 leave 0010.
            const int32_t mask = CameraCullingMask(camera) & CameraEventMask(camera);
            Cast(camera, ray, distance, mask, false, At(s.currentHits, 1));
            Cast(camera, ray, distance, mask, true, At(s.currentHits, 2));
        }
    }
    // Runs for every slot even if no camera was asked, since exit and release messages are owed to
    // objects from earlier passes.
    for (int i = 0; i < kHitKinds; ++i)
        SendEvents(i, At(s.currentHits, i));
    s.mouseUsed = false;
}

std::span<const DravikClassDefinition> GetMouseEventScriptClasses()
{
    return kMouseEventClasses;
}
} // namespace VorlaEngineScripts
