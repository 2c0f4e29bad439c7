#pragma once
// Game objects with rect transforms, canvases, canvas renderers and groups,
// the mesh, material, camera and tag classes registered once per process,
// and a main screen of a chosen size.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"

#include <gtest/gtest.h>

#include <vector>

namespace canvastests
{
void EnsureCanvasClasses();

// Counts the "OnRectTransformDimensionsChange" and "OnCanvasGroupChanged"
// messages its game object gets.
class DimensionRecorder : public Vorla::Component
{
    VORLA_DECLARE_OBJECT(DimensionRecorder, Vorla::Component)
public:
    static void InitializeClass();
    int count = 0;
    int groupChanges = 0;
};
void RegisterClass_DimensionRecorder();

class CanvasTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // An active game object with a rect transform under the parent.
    GameObject* NewUIObject(const char* name, GameObject* parent = nullptr);
    template<class T>
    T* Add(GameObject& go)
    {
        return static_cast<T*>(AddComponentUnchecked(go, TypeOf<T>()));
    }
    UI::Canvas* NewCanvas(const char* name, GameObject* parent = nullptr, int renderMode = UI::kRenderModeScreenSpaceOverlay);
    UI::CanvasRenderer* NewRenderer(const char* name, GameObject* parent);
    // A camera on a plain game object, added to the render manager.
    Camera* NewCamera(const char* name, GameObject* parent = nullptr);
    // subMeshes sub-meshes of one triangle (three vertices) each.
    Mesh* NewMesh(int subMeshes);
    // What the canvas step of a frame does after the script event.
    void UpdateCanvases();
    void SetScreenSize(int width, int height);
    static Transform& TransformOf(GameObject& go) { return *go.QueryComponent<Transform>(); }

    std::vector<GameObject*> m_Roots;
    std::vector<Mesh*> m_Meshes;
};
} // namespace canvastests
