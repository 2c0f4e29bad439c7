/*
 * Brings up the engine classes that the camera and graphics tests need, once per process, and
 * builds game objects, meshes and shaders on top of them. EnsureGraphicsObjectClasses installs two
 * registration callbacks and then starts the player classes, which is the order it must keep for
 * the callbacks to take part. A global test environment calls it before the first test, and the
 * helpers that create objects call it again at no cost. Objects from NewActiveGameObject carry a
 * recorder that writes the messages it receives to one shared log.
 */
#include "Tests/Runtime/Camera/GraphicsObjectEnvironment.h"

#include "Runtime/2D/Renderer/SortingGroup.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/FlareLayer.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/Camera/LightProbeProxyVolume.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Support/TwoStageTestShader.h"

#include <gtest/gtest.h>

namespace graphicstests
{
// Shared by all recorders and not emptied here, so a test that compares its content has to clear
// it first.
std::vector<std::string> g_MessageLog;

MessageRecorder::MessageRecorder(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

MessageRecorder::~MessageRecorder()
{
}

// The type ID must match the one passed to RegisterOnce below, or the check for an existing
// registration would look for another type.
VORLA_IMPLEMENT_REGISTER_CLASS(MessageRecorder, 90201, "", kHasInitializeClass)

namespace
{
// The message is a template argument, so each one gets a callback of its own that knows the name
// to log without any user data.
template<const MessageIdentifier* Message>
void Record(void* receiver, int, MessageData&)
{
    // The cast from void* holds because the callbacks are registered for the MessageRecorder type.
    MessageRecorder& recorder = *static_cast<MessageRecorder*>(receiver);
    g_MessageLog.push_back(std::string(recorder.GetGameObject().GetName()) + " " + Message->messageName);
}

// Other test files of this binary install their own list of extra classes
// before main; this one runs after them and adds the classes they left out.
void (*s_OtherClasses)() = nullptr;

// Registers a class unless its ID is already taken. The ID has to be the one the class registers
// under; with another, the check would miss an earlier registration and run a second one.
template<void (*Register)()>
void RegisterOnce(int32_t persistentTypeID)
{
    if (TypeManager::Get().FindTypeByPersistentTypeID(persistentTypeID) == nullptr)
        Register();
}

// Render textures need the real texture classes, not the stand-ins; the
// render settings tests the real settings.
void RegisterTextureClasses()
{
    RegisterOnce<&RegisterClass_Texture>(27);
    RegisterOnce<&RegisterClass_Texture2D>(28);
    RegisterOnce<&RegisterClass_Cubemap>(89);
    RegisterOnce<&RegisterClass_Texture3D>(117);
    RegisterOnce<&RegisterClass_RenderSettings>(104);
    RegisterOnce<&RegisterClass_LightmapSettings>(157);
}

void RegisterMoreClasses()
{
    // The other list goes first so that its classes win: RegisterOnce then skips each ID that is
    // already present.
    if (s_OtherClasses != nullptr)
        s_OtherClasses();
    RegisterOnce<&RegisterClass_TagManager>(78);
    RegisterOnce<&RegisterClass_Shader>(48);
    RegisterOnce<&RegisterClass_ScriptMapper>(94);
    RegisterOnce<&RegisterClass_Material>(21);
    RegisterOnce<&RegisterClass_ComputeShader>(72);
    RegisterOnce<&RegisterClass_Mesh>(43);
    RegisterOnce<&RegisterClass_Renderer>(25);
    RegisterOnce<&RegisterClass_MeshRenderer>(23);
    RegisterOnce<&RegisterClass_MeshFilter>(33);
    RegisterOnce<&RegisterClass_SortingGroup>(210);
    RegisterOnce<&RegisterClass_RenderTexture>(84);
    RegisterOnce<&RegisterClass_MessageRecorder>(90201);
    RegisterOnce<&RegisterClass_FlareLayer>(124);
    RegisterOnce<&RegisterClass_Flare>(88010);
    RegisterOnce<&RegisterClass_ReflectionProbe>(1500000540);
    RegisterOnce<&RegisterClass_LightProbeProxyVolume>(1500000061);
    RegisterOnce<&RegisterClass_Projector>(1500000062);
    RegisterOnce<&RegisterClass_LightProbes>(258);
}

// Runs inside RUN_ALL_TESTS, after every static initialiser, before any test.
class GraphicsObjectClasses : public ::testing::Environment
{
public:
    void SetUp() override { EnsureGraphicsObjectClasses(); }
};
// The variable exists for its initialiser, which hands the environment to GoogleTest before main;
// the framework owns the object and deletes it.
[[maybe_unused]] ::testing::Environment* const s_Environment =
    ::testing::AddGlobalTestEnvironment(new GraphicsObjectClasses);
}

void MessageRecorder::InitializeClass()
{
    MessageHandler& handler = MessageHandler::Get();
    handler.RegisterMessageCallback(TypeOf<MessageRecorder>(), kBecameVisible, &Record<&kBecameVisible>, nullptr);
    handler.RegisterMessageCallback(TypeOf<MessageRecorder>(), kBecameInvisible, &Record<&kBecameInvisible>, nullptr);
    handler.RegisterMessageCallback(TypeOf<MessageRecorder>(), kMeshFilterChanged, &Record<&kMeshFilterChanged>,
                                    nullptr);
    handler.RegisterMessageCallback(TypeOf<MessageRecorder>(), kWillRenderObject, &Record<&kWillRenderObject>,
                                    nullptr);
}

void EnsureGraphicsObjectClasses()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    // Set before the work starts, so a call that comes back here during registration returns at
    // once.
    s_Done = true;
    g_RegisterRealPlayerTestClasses = &RegisterTextureClasses;
    // Without this check the function could be saved as its own predecessor, and
    // RegisterMoreClasses would call itself without end.
    if (g_RegisterMorePlayerTestClasses != &RegisterMoreClasses)
    {
        // The earlier callback is saved before the pointer is overwritten; otherwise its classes
        // would be lost.
        s_OtherClasses = g_RegisterMorePlayerTestClasses;
        g_RegisterMorePlayerTestClasses = &RegisterMoreClasses;
    }
    EnsurePlayerObjectClasses();
    // Runs after the registrations, since it works on the set of types as a whole.
    TypeManager::Get().CallPostInitializeTypes();
    // Another test file of the same process may have initialised batch deletion already.
    if (!IsBatchDeleteInitialized())
        InitializeBatchDelete();
}

GameObject* NewActiveGameObject(const char* name)
{
    EnsureGraphicsObjectClasses();
    GameObject* go = NewPlayerTestGameObject(name);
    // The recorder is added before activation, so it is in place for messages sent from that
    // moment on.
    AddNew<MessageRecorder>(*go);
    go->Activate();
    return go;
}

void DestroyGameObject(GameObject* go)
{
    DestroyObjectHighLevel(go);
}

Mesh* NewMesh(const char* name)
{
    EnsureGraphicsObjectClasses();
    Mesh* mesh = NewPlayerTestObject<Mesh>();
    mesh->Reset();
    mesh->SetName(name);
    return mesh;
}

// Fills in the name and properties of the parsed form first, then collects the passes and builds
// the shader from them as the last step.
Shader* NewBuiltShader(const char* name, int passCount, bool withProperties)
{
    EnsureGraphicsObjectClasses();
    Shader* shader = NewPlayerTestObject<Shader>();
    Lumaq::SerializedShader& parsed = *shader->GetParsedForm();
    parsed.m_Name = name;
    if (withProperties)
    {
        Lumaq::SerializedProperty color;
        color.m_Name = "_Color";
        color.m_Type = 0;
        const float colorDefault[4] = {1, 0.5f, 0.25f, 1};
        // A colour uses all four default slots, while the float property below sets just the
        // first.
        for (int i = 0; i < 4; ++i)
            color.m_DefValue[i] = colorDefault[i];
        parsed.m_PropInfo.m_Props.push_back(color);
        Lumaq::SerializedProperty gloss;
        gloss.m_Name = "_Glossiness";
        gloss.m_Type = 2;
        gloss.m_DefValue[0] = 0.5f;
        parsed.m_PropInfo.m_Props.push_back(gloss);
    }
    std::vector<Lumaq::SerializedPass> passes;
    for (int i = 0; i < passCount; ++i)
    {
        Lumaq::SerializedPass pass = TwoStageTestPass();
        SetStencilAlways(pass.m_State);
        // The mask tells the passes apart: pass 3 writes 3. From pass 16 on the values repeat, as
        // 16 & 15 is 0.
        pass.m_State.rtBlend[0].colMask.val = float(i & 15);
        passes.push_back(pass);
    }
    BuildTwoStageTestShader(*shader, passes);
    return shader;
}
} // namespace graphicstests
