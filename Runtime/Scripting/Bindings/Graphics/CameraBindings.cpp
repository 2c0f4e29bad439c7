/*
 * Lets scripts read camera settings, convert screen and world positions, list the cameras and find
 * the object under a ray. Per-camera calls first resolve the script object through Self and then
 * ask the native camera; the listing calls go to the render manager instead. Small values are
 * returned directly, while rectangles, vectors and rays are written through a pointer that comes
 * last. The ray call combines the camera's own masks with the physics module's raycast interface,
 * and its answer is a game object wrapper or null.
 */
#include "Runtime/Scripting/Bindings/Graphics/GraphicsBindings.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Modules/IRaycast.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Scripting/Bindings/CoreModuleBindings.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"

#include <cmath>

namespace
{
// The one place where a script camera becomes a native one. Callers use the reference during the
// call and do not store it.
Camera& Self(ScriptingObjectPtr self)
{
    return *ScriptingObjectOfType<Camera>(self).GetReference();
}

float Camera_Get_Custom_PropNearClipPlane(ScriptingObjectPtr self) { return Self(self).GetNear(); }
float Camera_Get_Custom_PropFarClipPlane(ScriptingObjectPtr self) { return Self(self).GetFar(); }
float Camera_Get_Custom_PropDepth(ScriptingObjectPtr self) { return Self(self).GetDepth(); }
// The cast keeps the bit pattern, so a mask with all 32 bits set reads as -1 in script. The event
// mask below behaves alike.
int32_t Camera_Get_Custom_PropCullingMask(ScriptingObjectPtr self) { return int32_t(Self(self).GetCullingMask()); }
int32_t Camera_Get_Custom_PropEventMask(ScriptingObjectPtr self) { return int32_t(Self(self).GetState().eventMask); }
int32_t Camera_Get_Custom_PropClearFlags(ScriptingObjectPtr self) { return int32_t(Self(self).GetClearFlags()); }
int32_t Camera_Get_Custom_PropTargetDisplay(ScriptingObjectPtr self) { return Self(self).GetTargetDisplay(); }

ScriptingObjectPtr Camera_Get_Custom_PropTargetTexture(ScriptingObjectPtr self)
{
    return Scripting::ScriptingWrapperFor(Self(self).GetTargetTexture());
}

// The result pointer is written without a null test, so the caller must supply an address; the
// same goes for the position and ray calls below.
void Camera_CUSTOM_INTERNAL_get_pixelRect(ScriptingObjectPtr self, Rectf* value)
{
    *value = Self(self).GetCameraRect(true, true);
}

void Camera_CUSTOM_INTERNAL_CALL_WorldToScreenPoint(ScriptingObjectPtr self, const Vector3f* position, Vector3f* value)
{
    *value = Self(self).WorldToScreenPoint(*position);
}

void Camera_CUSTOM_INTERNAL_CALL_ScreenToViewportPoint(ScriptingObjectPtr self, const Vector3f* position, Vector3f* value)
{
    *value = Self(self).ScreenToViewportPoint(*position);
}

// Only x and y are used: positions (100, 50, 0) and (100, 50, 7) give the same ray.
void Camera_CUSTOM_INTERNAL_CALL_ScreenPointToRay(ScriptingObjectPtr self, const Vector3f* position, Ray* value)
{
    *value = Self(self).ScreenPointToRay(Vector2f(position->x, position->y));
}

ScriptingObjectPtr Camera_Get_Custom_PropMain()
{
    return Scripting::ScriptingWrapperFor(FindMainCamera());
}

// Without a render manager (graphics never started) there are no cameras.
int32_t Camera_Get_Custom_PropAllCamerasCount()
{
    const RenderManager* manager = GetRenderManagerPtr();
    // Sums the same two containers GetAllCameras copies from, so a script can size its array by
    // it: 2 onscreen and 1 offscreen camera give 3.
    return manager != nullptr ? int32_t(manager->GetOnscreenCameras().size() + manager->GetOffscreenCameras().size()) : 0;
}

int32_t Camera_CUSTOM_GetAllCameras(ScriptingArrayPtr cameras)
{
    // Checked before the manager, so a null array raises even when there are no cameras to copy.
    Scripting::RaiseIfNull(cameras);
    const RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr)
        return 0;
    const RenderManager::CameraContainer& screen = manager->GetOnscreenCameras();
    const RenderManager::CameraContainer& texture = manager->GetOffscreenCameras();
    const uint32_t count = uint32_t(screen.size() + texture.size());
    // Tested before the first write, so an array that is too small stays untouched. With 3
    // cameras, length 2 raises; length 5 fills elements 0 to 2 and leaves 3 and 4 as they were,
    // which is why the count is returned.
    if (GetScriptingArraySize(cameras) < count)
        Scripting::RaiseArgumentException("Passed in array to fill with cameras is to small to hold the number of cameras. "
                                          "Use Camera.allCamerasCount to get the needed size.");
    // One index runs through both loops, so onscreen cameras come first and offscreen ones follow
    // without a gap.
    uint32_t index = 0;
    for (const PPtr<Camera>& camera : screen)
        Scripting::SetScriptingArrayObjectElementImpl(cameras, index++, Scripting::ScriptingWrapperFor(static_cast<Camera*>(camera)));
    for (const PPtr<Camera>& camera : texture)
        Scripting::SetScriptingArrayObjectElementImpl(cameras, index++, Scripting::ScriptingWrapperFor(static_cast<Camera*>(camera)));
    return int32_t(count);
}

// Layer 2 never takes mouse events; the mask argument is not used.
ScriptingObjectPtr RaycastTry(IRaycast* raycast, Camera& camera, const Ray& ray, float distance)
{
    // The threshold is the float epsilon: a zero, negative or vanishing distance hits nothing. The
    // interface is null when no physics module supplies one, and that also counts as no hit.
    if (distance < 1.1920929e-7f || raycast == nullptr)
        return nullptr;
    const Vector3f& d = ray.m_Direction;
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Rejects a direction too short to normalise, which also keeps the division below away from
    // zero.
    if (length <= 1e-5f)
        return nullptr;
    // Scripts can pass a direction of any length. Normalising makes distance count in world units:
    // (0, 0, 2) becomes (0, 0, 1), so a distance of 10 reaches 10 units, not 20.
    const Ray unit(ray.m_Origin, Vector3f(d.x / length, d.y / length, d.z / length));
    // A layer must be both drawn by the camera and enabled for events. With a full culling mask
    // and event mask 0xF, clearing bit 2 leaves 0xB, that is layers 0, 1 and 3.
    const uint32_t mask = camera.GetCullingMask() & camera.GetState().eventMask & ~(1u << 2);
    RaycastHit hit;
    if (!raycast->Raycast(unit, distance, int(mask), kQueryTriggerInteractionUseGlobal, hit))
        return nullptr;
    // hit is read only after Raycast has reported success.
    return Scripting::ScriptingWrapperFor(raycast->GetGameObjectForRaycastHit(hit));
}

ScriptingObjectPtr Camera_CUSTOM_INTERNAL_CALL_RaycastTry(ScriptingObjectPtr self, const Ray* ray, float distance, int32_t)
{
    // Self is evaluated as an argument, so the camera is resolved even when the distance test then
    // ends the call early.
    return RaycastTry(GetRaycastInterface(), Self(self), *ray, distance);
}

// No module installs a 2D physics interface.
ScriptingObjectPtr Camera_CUSTOM_INTERNAL_CALL_RaycastTry2D(ScriptingObjectPtr self, const Ray*, float, int32_t)
{
    // The result is discarded; the camera lookup still runs as it does in the 3D call before null
    // is returned.
    Self(self);
    return nullptr;
}

// Unused parameters of the ray calls belong to the registered type, so removing one from a
// function would alter its entry here.
const InternalCallEntry kCameraCalls[] = {
    VORLA_ICALL_ENTRY("VorlaEngine.Camera::get_nearClipPlane", Camera_Get_Custom_PropNearClipPlane),
    VORLA_ICALL_ENTRY("VorlaEngine.Camera::get_farClipPlane", Camera_Get_Custom_PropFarClipPlane),
    VORLA_ICALL_ENTRY("VorlaEngine.Camera::get_depth", Camera_Get_Custom_PropDepth),
    VORLA_ICALL_ENTRY("VorlaEngine.Camera::get_cullingMask", Camera_Get_Custom_PropCullingMask),
    VORLA_ICALL_ENTRY("VorlaEngine.Camera::get_eventMask", Camera_Get_Custom_PropEventMask),
    VORLA_ICALL_ENTRY("VorlaEngine.Camera::get_clearFlags", Camera_Get_Custom_PropClearFlags),
    VORLA_ICALL_ENTRY("VorlaEngine.Camera::get_targetDisplay", Camera_Get_Custom_PropTargetDisplay),
    VORLA_ICALL_ENTRY("VorlaEngine.Camera::get_targetTexture", Camera_Get_Custom_PropTargetTexture),
    VORLA_ICALL_ENTRY("VorlaEngine.Camera::INTERNAL_get_pixelRect", Camera_CUSTOM_INTERNAL_get_pixelRect),
    VORLA_ICALL_ENTRY("VorlaEngine.Camera::INTERNAL_CALL_WorldToScreenPoint", Camera_CUSTOM_INTERNAL_CALL_WorldToScreenPoint),
    VORLA_ICALL_ENTRY("VorlaEngine.Camera::INTERNAL_CALL_ScreenToViewportPoint", Camera_CUSTOM_INTERNAL_CALL_ScreenToViewportPoint),
    VORLA_ICALL_ENTRY("VorlaEngine.Camera::INTERNAL_CALL_ScreenPointToRay", Camera_CUSTOM_INTERNAL_CALL_ScreenPointToRay),
    VORLA_ICALL_ENTRY("VorlaEngine.Camera::get_main", Camera_Get_Custom_PropMain),
    VORLA_ICALL_ENTRY("VorlaEngine.Camera::get_allCamerasCount", Camera_Get_Custom_PropAllCamerasCount),
    VORLA_ICALL_ENTRY("VorlaEngine.Camera::GetAllCameras", Camera_CUSTOM_GetAllCameras),
    VORLA_ICALL_ENTRY("VorlaEngine.Camera::INTERNAL_CALL_RaycastTry", Camera_CUSTOM_INTERNAL_CALL_RaycastTry),
    VORLA_ICALL_ENTRY("VorlaEngine.Camera::INTERNAL_CALL_RaycastTry2D", Camera_CUSTOM_INTERNAL_CALL_RaycastTry2D),
};
} // namespace

void RegisterCameraBindings()
{
    RegisterInternalCallTable(kCameraCalls);
}
