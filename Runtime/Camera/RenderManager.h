#pragma once
// The process-wide owner of the camera lists: on-screen cameras (no target
// texture) and off-screen ones, each ordered by ascending depth, rendered
// once per frame, the off-screen ones first. Cameras added or removed while
// a list is walked wait in pending lists until the walk ends. The lists
// hold instance IDs: a destroyed camera's entry resolves to null and is
// passed over. Main thread only.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/vector_map.h"
#include "Runtime/Utilities/LinkedList.h"

class Camera;
class CameraStackRenderingState;
class MonoBehaviour;
class Projector;

typedef void (*CameraPostRenderCallback)(Camera& camera);

class RenderManager
{
public:
    typedef dynamic_array<PPtr<Camera>> CameraContainer;
    // By instance ID, ascending: the order projector nodes are appended in.
    typedef vector_map<int32_t, Projector*> ProjectorMap;

    static void InitializeClass();
    static void CleanupClass();

    void AddCamera(Camera* camera);
    void RemoveCamera(Camera* camera);
    void AddRemoveCamerasDelayed();

    void RenderOffscreenCameras();
    void RenderCameras(int display, CameraPostRenderCallback postRender);
    // The scriptable-pipeline road; true when a pipeline rendered.
    bool RenderCamerasWithScriptableRenderLoop(int display);

    void UpdatePreviousFrameMatrices();
    bool AreCamerasUsingMotionVectors() const;
    void OnWindowSizeHasChanged();
    // Script components link and unlink their own nodes; a component that
    // leaves during the walk is not called, one that joins waits for the next.
    void InvokeOnRenderObjectCallbacks();
    List<ListNode<MonoBehaviour>>& GetOnRenderObjectCallbacks() { return m_OnRenderObjectCallbacks; }
    void UpdateAllRenderers();
    void BatchModeUpdate();

    Camera& GetCurrentCamera() const { return *GetCurrentCameraPtr(); }
    // Null when none or destroyed.
    Camera* GetCurrentCameraPtr() const;
    CameraStackRenderingState* GetCurrentCameraStackState() const { return m_CurrentCameraStackState; }
    void SetCurrentCameraAndStackState(Camera* camera, CameraStackRenderingState* state);

    const CameraContainer& GetOnscreenCameras() const { return m_Cameras; }
    const CameraContainer& GetOffscreenCameras() const { return m_OffScreenCameras; }
    bool IsInsideRenderOrCull() const { return m_InsideRenderOrCull; }
    ProjectorMap& GetProjectors() { return m_Projectors; }
    const ProjectorMap& GetProjectors() const { return m_Projectors; }

private:
    void RenderCameraList(CameraContainer& list, bool offscreen, int display, CameraPostRenderCallback postRender);

    PPtr<Camera> m_CurrentCamera;
    CameraStackRenderingState* m_CurrentCameraStackState = nullptr;
    CameraContainer m_Cameras;
    CameraContainer m_OffScreenCameras;
    CameraContainer m_CamerasToAdd;
    CameraContainer m_CamerasToRemove;
    bool m_InsideRenderOrCull = false;
    ProjectorMap m_Projectors;
    List<ListNode<MonoBehaviour>> m_OnRenderObjectCallbacks;
};

// Null before the graphics settings' class steps created it and after clean-up.
RenderManager* GetRenderManagerPtr();
RenderManager& GetRenderManager();

// Appends the cameras of the list that target the display (-1: any) when their display is active.
void FillValidSRPCamerasFromSource(dynamic_array<Camera*>& out, const RenderManager::CameraContainer& list, int display);
