// The rich-text schedulers: one rebuild per registration and phase, layout
// before graphics, with the queues emptied by the first pass of a frame (the
// first camera's pre-cull, the first will-render), elements registered during
// a pass reached in it, and a raising Rebuild keeping the queues.
#include "Scripts/RichText/Text/UpdateManager.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Scripts/Engine/RenderingScripts.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/RichText/Text/Text.h"
#include "Scripts/UI/Core/CanvasUpdateRegistry.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Scripts/UI/UITestSupport.h"

#include <map>
#include <string>

using namespace UITests;
using namespace Scrivo;

namespace
{
// Each recording text's letter, and what its Rebuild does besides recording.
std::map<const void*, char> s_Names;
// Gets a letter and a phase digit per rebuild, so "B0A3" means B was rebuilt in phase 0 and then A
// in phase 3.
std::string s_Log;
// This and s_RaiseIn below are armed by a test and disarm themselves at first use, so they act on
// one rebuild only.
TextScript* s_RegisterFromLayout = nullptr;
const void* s_RaiseIn = nullptr;
bool (*s_RegisterGraphic)(TextScript*) = nullptr;

// Stands in for the text's own Rebuild. It writes to the log before anything else, so a rebuild
// that raises still shows up there.
void RecordRebuild(TextScript* self, int32_t phase)
{
    s_Log += s_Names[self];
    s_Log += static_cast<char>('0' + phase);
    if (phase == UIScripts::kCanvasUpdatePrelayout && s_RegisterFromLayout != nullptr && s_RegisterGraphic != nullptr)
    {
        TextScript* other = s_RegisterFromLayout;
        // Cleared before registering, so that only the first layout rebuild of the pass registers
        // the other text.
        s_RegisterFromLayout = nullptr;
        s_RegisterGraphic(other);
    }
    if (self == s_RaiseIn)
    {
        // Raising does not return here, so the hook has to be cleared first. Otherwise the next
        // pass would raise again.
        s_RaiseIn = nullptr;
        dravik_raise_exception(dravik_get_exception_invalid_operation("rebuild failed"));
    }
}

// Same name and parameter type as the base's virtual method, so a scheduler that calls Rebuild on
// one of these texts lands in the recorder.
const DravikMethodDefinition kRecordingMethods[] = {
    {"Rebuild", "System.Void", "VorlaEngine.UI.CanvasUpdate", kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig,
     DravikInstanceThunkFor<&RecordRebuild>},
};
const DravikClassDefinition kTestClasses[] = {
    {"RichTextTests", "RecordingText", "Scrivo.SCV_Text", kDravikClassPublic, sizeof(TextScript), {}, kRecordingMethods},
};
constexpr const char* kTestAssembly = "RichTextSchedulerTests.dll";

// The rich-text classes have to be registered first, since the recording class names
// Scrivo.SCV_Text as its parent.
void EnsureClasses()
{
    static const bool done = [] {
        EnsureUIClasses();
        RegisterRichTextScriptClasses();
        const bool added = dravik_image_add_classes(dravik_image_register(kTestAssembly), kTestClasses);
        ScriptingTests::ReplaceMonoManager({"VorlaEngine.dll", "VorlaEngine.CoreModule.dll", "VorlaEngine.UIModule.dll",
                                            UIScripts::kUIAssembly, "ScriptingTests.dll", kRichTextAssembly, kTestAssembly});
        return added;
    }();
    ASSERT_TRUE(done);
}

// One scheduler as a test drives it: its calls and the frame event that runs it.
struct Scheduler
{
    const char* name;
    bool (*registerLayout)(TextScript*);
    bool (*registerGraphic)(TextScript*);
    void (*unregister)(TextScript*);
    void (*frameEvent)();   // one camera's pre-cull, or the canvases' will-render
    // Managed names of the scheduler's class and of its pass. Calling the pass by name hands a
    // raised exception back to the test, which frameEvent does not.
    const char* klass;
    const char* pass;
};

DravikObject* AsObject(TextScript* text)
{
    return reinterpret_cast<DravikObject*>(text);
}

// Its name, not its bytes, in test listings.
void PrintTo(const Scheduler& scheduler, std::ostream* out)
{
    *out << scheduler.name;
}

// The same tests run against both rows. The registry takes plain objects where the manager takes
// texts, so captureless lambdas adapt it to the same function pointer types.
const Scheduler kSchedulers[] = {
    {"manager", &SCV_UpdateManager::RegisterTextElementForLayoutRebuild, &SCV_UpdateManager::RegisterTextElementForGraphicRebuild,
     &SCV_UpdateManager::UnRegisterTextElementForRebuild, [] { VorlaEngineScripts::CameraFireOnPreCull(nullptr); }, "SCV_UpdateManager",
     "DoRebuilds"},
    {"registry", [](TextScript* t) { return SCV_UpdateRegistry::RegisterCanvasElementForLayoutRebuild(AsObject(t)); },
     [](TextScript* t) { return SCV_UpdateRegistry::RegisterCanvasElementForGraphicRebuild(AsObject(t)); },
     [](TextScript* t) { SCV_UpdateRegistry::UnRegisterCanvasElementForRebuild(AsObject(t)); },
     [] { Call(dravik_class_from_name(dravik_image_loaded("VorlaEngine.UIModule.dll"), "VorlaEngine", "Canvas"), "SendWillRenderCanvases",
               nullptr); },
     "SCV_UpdateRegistry", "PerformUpdateForCanvasRendererObjects"},
};

struct RebuildScheduling : ::testing::TestWithParam<Scheduler>
{
    GameObject* root = nullptr;

    void SetUp() override
    {
        InitializeBatchDelete();
        EnsureClasses();
        root = &NewUIObject("root");
        // Made before the texts so their own enabling does not land in the queues under test.
        SCV_UpdateManager::instance();
        SCV_UpdateRegistry::instance();
        s_Log.clear();
        s_RegisterFromLayout = nullptr;
        s_RaiseIn = nullptr;
        s_RegisterGraphic = GetParam().registerGraphic;
    }
    // The frame event runs first, while the texts still exist, to work off what a test left
    // queued. Destroying them first would leave the scheduler, which outlives the test, with
    // entries for dead texts.
    void TearDown() override
    {
        GetParam().frameEvent();
        DestroyNow(*root);
        s_Names.clear();
        CleanupBatchDelete();
    }
    TextScript* NewText(char name)
    {
        GameObject& object = NewUIObject(std::string(1, name).c_str(), root);
        auto* text = reinterpret_cast<TextScript*>(
            AddScript(object, dravik_class_from_name(dravik_image_loaded(kTestAssembly), "RichTextTests", "RecordingText")));
        EXPECT_NE(text, nullptr);
        // The name has to be known before the pass below, because the recorder looks it up. The
        // entries that pass writes are then dropped from the log.
        s_Names[text] = name;
        // Its enabling's own rebuild, through the UI framework's scheduler.
        UIScripts::CanvasUpdateRegistryPerformUpdate(UIScripts::CanvasUpdateRegistryInstance());
        s_Log.clear();
        return text;
    }
};

TEST_P(RebuildScheduling, RegisteredTwiceRebuildsOnceWithLayoutFirstAndOnlyInTheFirstPassOfTheFrame)
{
    const Scheduler& s = GetParam();
    TextScript* a = NewText('A');
    TextScript* b = NewText('B');
    EXPECT_TRUE(s.registerGraphic(a));
    EXPECT_FALSE(s.registerGraphic(a));
    EXPECT_TRUE(s.registerLayout(b));
    // A is already queued for graphics, yet this returns true: the two queues are separate, and
    // only a repeat in the same queue is refused.
    EXPECT_TRUE(s.registerLayout(a));
    EXPECT_FALSE(s.registerLayout(b));
    s.frameEvent();
    // Layout goes first in order of registration, B and then A, followed by the graphic phase with
    // A. The refused repeats leave no entry.
    EXPECT_EQ(s_Log, "B0A0A3");
    s.frameEvent();   // a second camera, or a second will-render
    EXPECT_EQ(s_Log, "B0A0A3");
    EXPECT_TRUE(s.registerGraphic(a)) << "a pass forgets what it rebuilt";
    s.frameEvent();
    EXPECT_EQ(s_Log, "B0A0A3A3");
}

TEST_P(RebuildScheduling, UnregisteredTextIsNotRebuiltAndOneRegisteredDuringThePassIsReachedInIt)
{
    const Scheduler& s = GetParam();
    TextScript* a = NewText('A');
    TextScript* b = NewText('B');
    TextScript* c = NewText('C');
    s.registerLayout(a);
    s.registerGraphic(b);
    s.registerGraphic(c);
    s.unregister(b);
    s.unregister(b);   // removing what is not there
    s_RegisterFromLayout = b;
    s.frameEvent();
    // A's layout rebuild registers B again while the pass is running. C is already in the graphic
    // queue, so B goes behind it and is still reached: A0, C3, B3.
    EXPECT_EQ(s_Log, "A0C3B3");
}

TEST_P(RebuildScheduling, RaisingRebuildEndsThePassAndKeepsTheQueuesForTheNextOne)
{
    const Scheduler& s = GetParam();
    TextScript* a = NewText('A');
    TextScript* b = NewText('B');
    s.registerGraphic(a);
    s.registerGraphic(b);
    s_RaiseIn = a;
    DravikClass* klass = RichTextClass(s.klass);
    // Called by its managed name so that the exception comes back as an outcome the test can look
    // at.
    const Outcome first = Call(klass, s.pass, nullptr);
    EXPECT_EQ(first.ExceptionClass(), "System.InvalidOperationException");
    EXPECT_EQ(s_Log, "A3");
    EXPECT_FALSE(s.registerGraphic(b)) << "still queued";
    EXPECT_EQ(Call(klass, s.pass, nullptr).exception, nullptr);
    // The first pass stopped at A, before B. As the queue was kept, the second pass starts over
    // with A and then reaches B, which adds "A3B3" to the first "A3".
    EXPECT_EQ(s_Log, "A3A3B3");
}

TEST_P(RebuildScheduling, NullElementRaisesAndIsNotQueued)
{
    const Scheduler& s = GetParam();
    DravikClass* klass = RichTextClass(s.klass);
    // The scheduler row holds only native function pointers, so the managed method's name is
    // picked here. Going through it lets the null reference exception be caught as an outcome.
    const char* registerName = std::string(s.name) == "manager" ? "RegisterTextElementForGraphicRebuild" : "RegisterCanvasElementForGraphicRebuild";
    EXPECT_EQ(Call(klass, registerName, nullptr, {nullptr}).ExceptionClass(), "System.NullReferenceException");
    // A null left in the queue would have made this pass fail, so a pass without an exception
    // shows that nothing was queued.
    EXPECT_EQ(Call(klass, s.pass, nullptr).exception, nullptr);
    EXPECT_EQ(s_Log, "");
}

// The scheduler's name becomes the suffix of the test's name, so a failure shows which of the two
// it belongs to.
INSTANTIATE_TEST_SUITE_P(BothSchedulers, RebuildScheduling, ::testing::ValuesIn(kSchedulers),
                         [](const ::testing::TestParamInfo<Scheduler>& info) { return std::string(info.param.name); });

} // namespace
