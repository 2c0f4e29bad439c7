// The script call GUILayer.HitTest on the managed runtime: it answers through
// the layer's hit test on its camera with the element's script object.
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/IMGUI/GUIElement.h"
#include "Runtime/IMGUI/GUILayer.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "Scripts/Engine/RenderingScripts.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Support/RecordingDeviceHooks.h"

#include <gtest/gtest.h>

#include <vector>

// An element standing at a rectangle the test sets.
class ScriptHitElement : public GUIElement
{
    // The macro only declares the constructor and destructor, so both are defined by hand below
    // with empty bodies.
    VORLA_DECLARE_OBJECT(ScriptHitElement, GUIElement)
public:
    void DrawElement(const Rectf&, ShaderPassContext&) override {}
    // The rectangle passed in is ignored, so screenRect is the answer in pixels whatever size the
    // camera has.
    Rectf CalculateScreenRect(const Rectf&) override { return screenRect; }

    Rectf screenRect;
};

ScriptHitElement::ScriptHitElement(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

ScriptHitElement::~ScriptHitElement()
{
}

// 90332 is the persistent type ID and has to differ from that of every other registered class.
VORLA_IMPLEMENT_REGISTER_CLASS(ScriptHitElement, 90332, "", kNoClassCallbacks)
void RegisterClass_ScriptHitElement();

extern ScreenManager* gScreenManager;

namespace
{
// The camera (with the graphics settings that keep the cameras' manager) and
// the legacy GUI classes, unless a start-up step registered them.
void RegisterLayerClasses()
{
    // Each engine class is looked up by its persistent type ID first, so none is registered twice.
    // GUIElement comes before ScriptHitElement, which derives from it.
    const TypeManager& types = TypeManager::Get();
    if (types.FindTypeByPersistentTypeID(30) == nullptr)
        RegisterClass_GraphicsSettings();
    if (types.FindTypeByPersistentTypeID(20) == nullptr)
        RegisterClass_Camera();
    if (types.FindTypeByPersistentTypeID(133) == nullptr)
        RegisterClass_GUIElement();
    if (types.FindTypeByPersistentTypeID(92) == nullptr)
        RegisterClass_GUILayer();
    RegisterClass_ScriptHitElement();
}

// The comma expression hands the function over during static initialisation, before a test runs;
// the bool exists only to give that call a place.
const bool s_ClassesAdded = (ScriptingTests::AddClassRegistration(&RegisterLayerClasses), true);

class GUILayerScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeBatchDelete();
        ShaderPassContextInitialize();
        // The camera's pixel rectangle is the recording device's back buffer.
        m_Hooks.Install();
        // The hooks go in before the device is created, so the device comes up through them.
        ASSERT_NE(InitializeGfxDevice(), nullptr);
        m_SavedScreen = gScreenManager;
        // The global points into this fixture until TearDown puts the saved pointer back.
        gScreenManager = &m_Screen;
        ASSERT_NE(GUILayer::ms_GUIElements, nullptr);
        GUILayer::ms_GUIElements->apply_delayed();
    }
    void TearDown() override
    {
        // Objects are kept by instance ID rather than pointer: one that is already gone looks up
        // as null and is skipped.
        for (int32_t id : m_GameObjects)
            if (Object* gameObject = Object::IDToPointer(id))
                DestroyObjectHighLevel(gameObject);
        m_GameObjects.clear();
        // Follows the destruction, so that delayed changes to the element list are applied before
        // the next test.
        GUILayer::ms_GUIElements->apply_delayed();
        CleanupBatchDelete();
        gScreenManager = m_SavedScreen;
        m_Hooks.Restore();
    }
    template<class T>
    T* Add(const char* objectName, const char* className)
    {
        GameObject& gameObject = MonoCreateGameObject(objectName);
        m_GameObjects.push_back(gameObject.GetInstanceID());
        core::string error;
        // className must name T or a class derived from it, because the cast below is unchecked. A
        // failure is recorded but does not stop the test, so callers assert on the pointer.
        Vorla::Component* component = AddComponent(gameObject, className, &error);
        EXPECT_TRUE(error.empty()) << error.c_str();
        return static_cast<T*>(component);
    }

    // The size of the recording device's back buffer.
    struct Screen : ScreenManager
    {
        int GetWidth() const override { return 1125; }
        int GetHeight() const override { return 2436; }
    } m_Screen;
    ScreenManager* m_SavedScreen = nullptr;
    std::vector<int32_t> m_GameObjects;
    RecordingDeviceHooks m_Hooks;
};
} // namespace

TEST_F(GUILayerScriptTest, TheScriptHitTestAnswersWithTheFrontmostElementsScriptObject)
{
    Camera* camera = Add<Camera>("camera", "Camera");
    ASSERT_NE(camera, nullptr);
    core::string error;
    // The layer sits on the camera's own game object, which is how the hit test finds its camera.
    GUILayer* layer = static_cast<GUILayer*>(AddComponent(camera->GetGameObject(), "GUILayer", &error));
    ASSERT_NE(layer, nullptr) << error.c_str();
    ScriptHitElement* back = Add<ScriptHitElement>("back", "ScriptHitElement");
    ScriptHitElement* front = Add<ScriptHitElement>("front", "ScriptHitElement");
    ASSERT_NE(back, nullptr);
    ASSERT_NE(front, nullptr);
    // Back covers x 0 to 100 and y 0 to 100; front covers x 50 to 150 and y 0 to 40, so they
    // overlap in x 50 to 100, y 0 to 40.
    back->screenRect = Rectf(0, 0, 100, 100);
    front->screenRect = Rectf(50, 0, 100, 40);
    // The larger local z is in front: 2 beats 1.
    back->GetGameObject().QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 0, 1));
    front->GetGameObject().QueryComponent<Transform>()->SetLocalPosition(Vector3f(0, 0, 2));
    // Applies the delayed additions, so that the hit test finds both elements in the list.
    GUILayer::ms_GUIElements->apply_delayed();

    auto* layerScript = reinterpret_cast<VorlaEngineScripts::GUILayerScript*>(Scripting::ScriptingWrapperFor(layer));
    ASSERT_NE(layerScript, nullptr);
    struct Case
    {
        float x, y;
        Object* hit;
    };
    // (60, 20) lies in both and front wins; (120, 20) is past back's right edge; (60, 60) is
    // beyond front's height of 40; (20, 120) misses both.
    for (const Case& c : {Case{20, 20, back}, Case{60, 20, front}, Case{120, 20, front}, Case{60, 60, back},
                          Case{20, 120, nullptr}})
    {
        // The position's z plays no part.
        VorlaEngineScripts::GUIElementScript* element =
            VorlaEngineScripts::GUILayerHitTest(layerScript, VorlaEngineScripts::Vector3Script{c.x, c.y, 7});
        // Compares wrapper identity, so the answer must be the very script object of the element.
        EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(element), Scripting::ScriptingWrapperFor(c.hit))
            << c.x << "," << c.y;
    }
}
