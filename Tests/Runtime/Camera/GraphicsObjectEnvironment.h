#pragma once
// The player's object classes with the mesh, material and renderer classes
// registered and initialised once per process, and helpers that build game
// objects with renderers.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"

#include <string>
#include <vector>

namespace graphicstests
{
void EnsureGraphicsObjectClasses();

// Every OnBecameVisible / OnBecameInvisible / OnMeshFilterChanged a
// recorder receives, as "<game object> <message>".
extern std::vector<std::string> g_MessageLog;

class MessageRecorder : public Vorla::Component
{
    VORLA_DECLARE_OBJECT(MessageRecorder, Vorla::Component)
public:
    static void InitializeClass();
};
void RegisterClass_MessageRecorder();

// Added as the engine adds components: the add-component message, then the awake.
template<class T>
T* AddNew(GameObject& go)
{
    return static_cast<T*>(AddComponentUnchecked(go, TypeOf<T>()));
}

// An active game object with a transform and a message recorder.
GameObject* NewActiveGameObject(const char* name);
void DestroyGameObject(GameObject* go);
Mesh* NewMesh(const char* name = "mesh");
// A built shader of one sub-shader with the passes, each of a vertex and a
// fragment sub-program; pass i writes colour mask i & 15. With properties:
// "_Color" (colour, (1, 0.5, 0.25, 1)) and "_Glossiness" (float, 0.5).
Shader* NewBuiltShader(const char* name, int passCount, bool withProperties = false);
} // namespace graphicstests
