// In a whole player run on the built folder a sprite whose atlas nobody
// registered is asked of script code by the atlas manager's own frame step:
// the script listener gets the tag and hands the atlas back through the
// action it was given, which binds the sprite.
#include "Classes/VorlaAppController.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Scripting/Scripting.h"
#include "Scripts/BleMeter/BleMeterPlugin.h"
#include "Scripts/Engine/TextureScripts.h"
#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
using namespace VorlaEngineScripts;

// The listener is a static script method that gets only a tag and an action, so what it records
// and the atlas it supplies are shared through these globals. Tags are joined with commas: a
// second request for the same tag would read "ui,ui" and no longer match the expected
// "requested=ui bound=1".
std::string s_Requested;
// Null until tick 2 makes the atlas; the listener checks for that before it compares tags.
SpriteAtlas* s_Atlas = nullptr;

// The script listener: supplies the atlas made for the tag.
void OnAtlasRequested(DravikString* tag, DravikObject* action)
{
    s_Requested += std::string(s_Requested.empty() ? "" : ",") + dravik_string_to_utf8(tag);
    // A request for another tag is still recorded above but gets no answer, since the action is
    // invoked only with the atlas of that very tag.
    if (s_Atlas != nullptr && std::string(s_Atlas->GetTag().c_str()) == dravik_string_to_utf8(tag))
    {
        void* params[] = {Scripting::ScriptingWrapperFor(s_Atlas)};
        dravik_delegate_invoke(action, params, nullptr);
    }
}

// The method has to be static and take two parameters: the delegate made from it has no target
// object, and the lookup asks for the name with a parameter count of 2.
const DravikMethodDefinition kListenerMethods[] = {
    {"OnAtlasRequested", "System.Void", "System.String,System.Action`1<VorlaEngine.U2D.SpriteAtlas>",
     kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&OnAtlasRequested>},
};
const DravikClassDefinition kListenerClasses[] = {
    {"", "AtlasListener", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kListenerMethods},
};

template<class T>
T* Make(const char* name)
{
    T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    object->SetName(name);
    return object;
}

class AtlasController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        // The setup comes before the base class runs tick 2, so the request is already waiting
        // when that frame is stepped. The check comes after the base class has run tick 4, which
        // gives the manager ticks 2, 3 and 4 to ask and bind.
        if (++ticks == 2)
        {
            DravikImage* image = dravik_image_loaded(BleMeter::kBleMeterAssembly);
            dravik_image_add_classes(image, kListenerClasses);
            // The slash names a type nested in SpriteAtlasManager.
            DravikClass* callback =
                dravik_class_from_name(dravik_image_loaded("VorlaEngine.CoreModule.dll"), "VorlaEngine.U2D", "SpriteAtlasManager/RequestAtlasCallback");
            DravikClass* listener = dravik_class_from_name(image, "", "AtlasListener");
            SpriteAtlasManagerStatics& requests = SpriteAtlasRequests();
            // Combining keeps listeners that are already there, where a plain assignment would
            // drop them.
            requests.atlasRequested = dravik_delegate_combine(
                requests.atlasRequested, dravik_delegate_new(callback, nullptr, dravik_class_get_method_from_name(listener, "OnAtlasRequested", 2)));

            s_Atlas = Make<SpriteAtlas>("ui atlas");
            s_Atlas->SetTag("ui");
            sprite = Make<Sprite>("button");
            sprite->GetAtlasTags().push_back(core::string("ui"));
            SpriteAtlasData data;
            data.settingsRaw = 3;
            // The entry is stored under the sprite's own render data key, which ties it to this
            // one sprite. Its settingsRaw of 3 is looked for again in the sprite's render data at
            // tick 4.
            s_Atlas->GetRenderDataMap().insert(sprite->GetRenderDataKey(), data);
            // Nobody has supplied the atlas yet, so null is the expected result here, and waited
            // records it.
            waited = GetSpriteAtlasManager().GetAtlas(sprite) == nullptr;
        }
        VorlaAppController::repaintDisplayLink();
        // While the engine still runs: the registered class and the binding.
        if (ticks == 4)
        {
            const Vorla::Type* type = TypeManager::Get().FindTypeByPersistentTypeID(214);
            typeName = type != nullptr ? type->GetName() : "none";
            // Both halves must hold: the sprite refers to this atlas, and its render data shows
            // the 3 stored in the atlas's map.
            bound = sprite->GetSpriteAtlas().GetInstanceID() == s_Atlas->GetInstanceID() && sprite->GetRenderData().settingsRaw == 3;
        }
    }

    int ticks = 0;
    Sprite* sprite = nullptr;
    bool waited = false;
    bool bound = false;
    // Tells three failures apart: "unchecked" if tick 4 was never reached, "none" if no type has
    // the ID, otherwise the name of a wrong type.
    std::string typeName = "unchecked";
};

void RunWithATaggedSprite()
{
    shellprocesstest::PrepareProcess();
    // Has to exist before the run starts, because the two messages that must not appear are
    // searched for after it ends.
    LogCapture log;
    log.passThrough = true;
    AtlasController* controller = new AtlasController();
    const int status = shellprocesstest::RunApplication(*controller, 5);
    std::fprintf(stderr, "status=%d type=%s waited=%d requested=%s bound=%d unanswered=%d missing=%d\n", status,
                 controller->typeName.c_str(), int(controller->waited), s_Requested.c_str(), int(controller->bound),
                 int(log.Contains("wasn't listened to")), int(log.Contains("Unable to find method RequestAtlas")));
    std::exit(status);
}

TEST(PlayerSpriteAtlasDeathTest, TheFrameStepAsksTheScriptListenerAndItsAtlasBindsTheSprite)
{
    // The run happens in a child process, so the globals set there never reach this one. Only the
    // exit code and the line on stderr come back to be checked.
    EXPECT_EXIT(RunWithATaggedSprite(), ::testing::ExitedWithCode(0),
                "status=0 type=SpriteAtlas waited=1 requested=ui bound=1 unanswered=0 missing=0\n");
}
} // namespace
