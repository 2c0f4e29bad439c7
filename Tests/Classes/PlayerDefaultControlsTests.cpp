// The whole player on a copy of the built application folder whose first
// scene the serialized-file writer wrote (a camera clearing to grey and an
// overlay canvas). A test script on the canvas calls the DefaultControls
// creators at its start, through the script class, with a record without
// sprites, and places a button, a dropdown and a scroll view. After four
// frames the dropdown shows its first option with its list template
// inactive, and the scroll view's layout gave the vertical bar its room and
// hid the horizontal one; the capture is compared with a PIL drawing.
#include "Scripts/BleMeter/BleMeterPlugin.h"
#include "Scripts/UI/DefaultControls.h"
#include "Scripts/UI/Dropdown.h"
#include "Tests/Support/PlayerSceneBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace playerscene;
using namespace UIScripts;
using namespace VorlaEngineScripts;

namespace
{
GameObjectScript* s_Dropdown = nullptr;
GameObjectScript* s_ScrollView = nullptr;

int MakeScene(Scene& scene)
{
    scene.AddCamera();
    scene.AddCanvas();
    return 0;
}

DravikObject* Invoke(DravikClass* klass, const char* name, int parameters, void* target, void** arguments)
{
    DravikMethod* method = dravik_class_get_method_from_name(klass, name, parameters);
    DravikObject* exception = nullptr;
    DravikObject* result = method != nullptr ? dravik_runtime_invoke(method, target, arguments, &exception) : nullptr;
    if (method == nullptr || exception != nullptr)
        std::fprintf(stderr, "maker: %s failed\n", name);
    return result;
}

struct MakerScript
{
    MonoBehaviourScript base;
};

// Creates the control and places it on the canvas at (x, y).
GameObjectScript* Place(MakerScript* self, const char* creator, float x, float y)
{
    DefaultControlsResources none{};
    void* createArguments[] = {&none};
    auto* root = reinterpret_cast<GameObjectScript*>(Invoke(UIClass("DefaultControls"), creator, 1, nullptr, createArguments));
    if (root == nullptr)
        return nullptr;
    DravikClass* transformClass = dravik_class_from_type(dravik_type_from_name("VorlaEngine.Transform", nullptr));
    bool worldPositionStays = false;
    void* parentArguments[] = {GetTransform(&self->base.base.base), &worldPositionStays};
    Invoke(transformClass, "SetParent", 2, GetTransform(root), parentArguments);
    Vector2Script position{x, y};
    void* positionArguments[] = {&position};
    auto* rect = reinterpret_cast<DravikObject*>(GetTransform(root));
    Invoke(dravik_object_get_class(rect), "set_anchoredPosition", 1, rect, positionArguments);
    return root;
}

void MakerStart(MakerScript* self)
{
    Place(self, "CreateButton", -250, 600);
    s_Dropdown = Place(self, "CreateDropdown", -250, 300);
    s_ScrollView = Place(self, "CreateScrollView", 200, 450);
}

const DravikMethodDefinition kMakerMethods[] = {
    {"Start", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&MakerStart>},
};
const DravikClassDefinition kClasses[] = {
    {"", "DefaultControlsMaker", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(MakerScript), {}, kMakerMethods},
};

GameObjectScript* ChildOf(GameObjectScript* go, int32_t index)
{
    TransformScript* transform = GetTransform(go);
    return index < TransformChildCount(transform) ? GetGameObject(reinterpret_cast<ComponentScript*>(TransformGetChild(transform, index)))
                                                  : nullptr;
}

// What the built trees show after the frames.
void Report()
{
    if (s_Dropdown == nullptr || s_ScrollView == nullptr)
    {
        std::fprintf(stderr, "controls missing\n");
        return;
    }
    auto* dropdown = GetComponent<DropdownScript>(s_Dropdown);
    GameObjectScript* templateObject = ChildOf(s_Dropdown, 2);
    GameObjectScript* viewport = ChildOf(s_ScrollView, 0);
    GameObjectScript* horizontal = ChildOf(s_ScrollView, 1);
    GameObjectScript* vertical = ChildOf(s_ScrollView, 2);
    if (dropdown == nullptr || dropdown->m_CaptionText == nullptr || templateObject == nullptr || viewport == nullptr || horizontal == nullptr ||
        vertical == nullptr)
    {
        std::fprintf(stderr, "control parts missing\n");
        return;
    }
    const Vector2Script view = RectTransformGetSizeDelta(reinterpret_cast<RectTransformScript*>(GetTransform(viewport)));
    std::fprintf(stderr, "caption=%s options=%d template-active=%d\n", dravik_string_to_utf8(dropdown->m_CaptionText->m_Text).c_str(),
                 DropdownOptionCount(dropdown), GetActiveSelf(templateObject));
    std::fprintf(stderr, "viewport=%g,%g horizontal-bar=%d vertical-bar=%d\n", view.x, view.y, GetActiveSelf(horizontal), GetActiveSelf(vertical));
}

// At the first frame the canvas gets the maker; after the last the trees are read.
class MakerController : public CountingController
{
public:
    explicit MakerController(int64_t frames) : m_Frames(frames) {}

private:
    void BeforeFrame(uint64_t frame) override
    {
        if (frame == 1)
        {
            DravikImage* image = dravik_image_loaded(BleMeter::kBleMeterAssembly);
            dravik_image_add_classes(image, kClasses);
            void* findArguments[] = {dravik_string_new("Canvas")};
            auto* canvas = reinterpret_cast<GameObjectScript*>(
                Invoke(dravik_class_from_type(dravik_type_from_name("VorlaEngine.GameObject", nullptr)), "Find", 1, nullptr, findArguments));
            if (canvas == nullptr ||
                AddComponent(canvas, dravik_class_get_type_object(dravik_class_from_name(image, "", "DefaultControlsMaker"))) == nullptr)
                std::fprintf(stderr, "maker not added\n");
        }
    }
    void AfterFrame(uint64_t frame) override
    {
        if (int64_t(frame) == m_Frames)
            Report();
    }

    int64_t m_Frames;
};

} // namespace

TEST(PlayerDefaultControlsDeathTest, AScriptsCreatedControlsLayOutAndDrawAsAPILDrawing)
{
    const std::string bundle = CopyOfBuiltBundle("default-controls");
    ASSERT_FALSE(bundle.empty());
    EXPECT_EXIT(BootAndWriteScene(bundle, MakeScene), ::testing::ExitedWithCode(0), "");
    const std::string frames = MakeTestFolder("default-controls-frames");
    HereOptions capture;
    capture.frames = frames;
    capture.every = 4;
    capture.frame = &CountingController::Frame;
    EXPECT_EXIT(std::exit(RunPlayerHere("default-controls", bundle, *new MakerController(4), 4, capture)), ::testing::ExitedWithCode(0),
                "caption=Option A options=3 template-active=0\nviewport=-17,0 horizontal-bar=0 vertical-bar=1\n");
    int status = -1;
    const std::string compare = RunReference("default_controls_reference.py", Capture(frames, 4), "", &status);
    EXPECT_EQ(status, 0) << compare;
}
