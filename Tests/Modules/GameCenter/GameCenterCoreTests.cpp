// The social platform's native core in a whole player run on the built
// folder, over the GameKit stand-in: how sign-in answers script code (at once
// or queued), the focus around a sign-in screen, the photo texture, and one
// queued call delivered a frame. The calls reach GameCenterPlatform, whose
// callbacks invoke delegates of a test class that record each call.
#include "Classes/VorlaAppController.h"
#include "Modules/GameCenter/GameCenter.h"
#include "Modules/GameCenter/GameCenterScreens.h"
#include "Modules/GameCenter/GcLocalUser.h"
#include "Platform/GameKit/GameKit.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikMetadata.h"
#include "Platform/ManagedRuntime/DravikObject.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Scripts/Engine/SocialPlatforms/GameCenterScripts.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/ChildChecks.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

#include "Tests/Modules/GameCenter/FocusTimeline.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using GameCenter::GcLocalUser;

// The state is sampled on tick 39, one before this count, and the application is asked for 41
// frames so that the sampling tick falls well inside the run.
constexpr int kFrames = 40;
// Shared log that script delegates, the focus observer and the controller append to in the order
// things happen. It is compared whole with the scenario's list, so an extra, missing or reordered
// entry fails the run.
std::vector<std::string> s_Timeline;
// Tick of each sign-in answer and each progress delivery, in arrival order. The users callback
// does not add to it.
std::vector<int> s_CallbackTicks;
int s_Tick = 0;
// True while the controller makes its immediate call, so an answer that arrives before the call
// returns can be told from one delivered later.
bool s_InCall = false;
// Gates the focus observer. It is set from tick 2 up to tick 39, which keeps focus changes of
// startup and shutdown out of the timeline.
bool s_Recording = false;

// Set in RunScenario before the application runs, as Where compares against it from whichever
// thread a delegate is called on.
pthread_t s_MainThread;

// Suffix for a timeline entry. It is empty for a call that arrives later on the main thread, so an
// expected entry such as "auth 0 Offline" also asserts where and when the answer came.
std::string Where()
{
    return std::string(s_InCall ? " inside" : "") + (pthread_equal(pthread_self(), s_MainThread) ? "" : " off the main thread");
}

// The pending sign-in delegate's answer.
void OnSignIn(bool result, DravikString* text)
{
    // A null text is written as "null", which keeps it apart from an empty string: a success
    // without text reads "auth 1 null".
    s_Timeline.push_back(std::string("auth ") + (result ? "1" : "0") + " " + (text != nullptr ? dravik_string_to_utf8(text) : "null") +
                         Where());
    s_CallbackTicks.push_back(s_Tick);
}

// Delegates that carry a tag, so each call shows whose delegate arrived.
struct TaggedScript
{
    // Has to stay the first member: the object is cast between DravikObject and TaggedScript, and
    // the delegate's target is the address of this header.
    DravikObject header;
    DravikString* tag;
};

// Declared ahead because TaggedOnBool makes a new delegate while it runs, before the definition
// further down.
DravikObject* Tagged(const char* tag, const char* method, const char* delegateType);
DravikObject* ProgressDelegate(const char* tag)
{
    return Tagged(tag, "OnBool", "System.Action`1<System.Boolean>");
}

// The entry and its tick are recorded before the special cases, so r2 shows up in the timeline
// even though it then throws.
void TaggedOnBool(TaggedScript* self, bool value)
{
    const std::string tag = dravik_string_to_utf8(self->tag);
    s_Timeline.push_back("progress " + tag + (value ? " true" : " false") + Where());
    s_CallbackTicks.push_back(s_Tick);
    // Queued again from inside a delivery, which holds the queue's lock.
    if (tag == "r3")
    {
        // Tests that queuing during a delivery neither hangs nor loses the call. The new
        // delegate's tag is "again", which does not match "r3", so the chain ends after one extra
        // delivery, expected as "progress again true" a frame after r3.
        ScriptingGCHandle again;
        again.AcquireStrong(reinterpret_cast<ScriptingObjectPtr>(ProgressDelegate("again")));
        GameCenter::TriggerCallbackOnMainThread("ProgressCallbackWrapper", again, 1);
    }
    // A throwing callback is logged; delivery goes on next frame.
    if (tag == "r2")
        dravik_raise_exception(dravik_get_exception_invalid_operation("callback failed"));
}

// Ignores the array, since the test is about which delegate arrives. The parameter is declared as
// System.Object in the method table, which lets the method serve a delegate taking an array of
// profiles.
void TaggedOnArray(TaggedScript* self, DravikObject*)
{
    s_Timeline.push_back("users " + dravik_string_to_utf8(self->tag) + Where());
}

int s_ExceptionLines = 0;
// Counts log messages that contain the text r2 raises, which shows that the exception reached the
// log. Text past the buffer's 1023 characters is cut before the search.
bool CountExceptionLines(LogType, const char* format, va_list args)
{
    char buffer[1024];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    if (std::strstr(buffer, "callback failed") != nullptr)
        ++s_ExceptionLines;
    return false;
}

constexpr uint32_t kStatic = kDravikMethodPublic | kDravikMethodStatic;
// The offset comes from the struct itself, so the script field and the C++ member stay the same
// memory if the layout changes.
const DravikFieldDefinition kTaggedFields[] = {{"tag", "System.String", offsetof(TaggedScript, tag)}};
// Tagged looks these methods up by name and a parameter count of 1, so a renamed or reshaped entry
// must be changed at its callers too.
const DravikMethodDefinition kTaggedMethods[] = {
    {"OnBool", "System.Void", "System.Boolean", kDravikMethodPublic, DravikInstanceThunkFor<&TaggedOnBool>},
    {"OnArray", "System.Void", "System.Object", kDravikMethodPublic, DravikInstanceThunkFor<&TaggedOnArray>},
};
const DravikMethodDefinition kRecorderMethods[] = {
    {"OnSignIn", "System.Void", "System.Boolean,System.String", kStatic, DravikThunkFor<&OnSignIn>},
};
// The instance size of Tagged has to cover the whole C++ struct, as the tag is written right after
// the object is allocated. Recorder has only a static method and needs no more than the header.
const DravikClassDefinition kClasses[] = {
    {"GameCenterTests", "Tagged", nullptr, kDravikClassPublic, sizeof(TaggedScript), kTaggedFields, kTaggedMethods},
    {"GameCenterTests", "Recorder", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kRecorderMethods},
};

// Works once tick 1 has registered the test image, which is why the requests wait for tick 2.
DravikClass* TestClass(const char* name)
{
    return dravik_class_from_name(dravik_image_loaded("GameCenterTests.dll"), "GameCenterTests", name);
}

DravikClass* ClassNamed(const char* fullName)
{
    return dravik_class_from_type(dravik_type_from_name(fullName, nullptr));
}

// Makes a fresh target with the tag and binds the named instance method to it. The tag travels
// with the delegate, so two delegates over the same method still give different entries, such as
// "progress r1 true" and "progress r2 false".
DravikObject* Tagged(const char* tag, const char* method, const char* delegateType)
{
    auto* target = reinterpret_cast<TaggedScript*>(dravik_object_new(TestClass("Tagged")));
    target->tag = dravik_string_new(tag);
    return dravik_delegate_new(ClassNamed(delegateType), &target->header, dravik_class_get_method_from_name(TestClass("Tagged"), method, 1));
}

// The local player's internal calls over the module, for a build whose
// bindings do not register them yet.
bool LocalAuthenticated() { return GcLocalUser::GetInstance()->GetAuthenticated(); }
DravikString* LocalUserName() { return dravik_string_new(GcLocalUser::GetInstance()->GetUserName().c_str()); }
DravikString* LocalUserID() { return dravik_string_new(GcLocalUser::GetInstance()->GetUserID().c_str()); }
bool LocalUnderage() { return GcLocalUser::GetInstance()->GetIsUnderage(); }
DravikObject* LocalUserImage() { return reinterpret_cast<DravikObject*>(GcLocalUser::GetInstance()->GetUserImage()); }
void LocalAuthenticate() { GcLocalUser::GetInstance()->Authenticate(); }

// The lookup comes first so that a binding the build already has stays in use and is the one under
// test; the local function fills a gap and does not replace anything.
template<auto Function>
void RegisterUnlessBound(const char* name)
{
    if (dravik_lookup_internal_call(name) == nullptr)
        scripting_add_internal_call<Function>(name);
}

void RegisterLocalPlayerCalls()
{
#define PLATFORM "VorlaEngine.SocialPlatforms.GameCenter.GameCenterPlatform::"
    // The macro and the literal join into one string, the full class and method name under which
    // the call is looked up.
    RegisterUnlessBound<&LocalAuthenticate>(PLATFORM "Internal_Authenticate");
    RegisterUnlessBound<&LocalAuthenticated>(PLATFORM "Internal_Authenticated");
    RegisterUnlessBound<&LocalUserName>(PLATFORM "Internal_UserName");
    RegisterUnlessBound<&LocalUserID>(PLATFORM "Internal_UserID");
    RegisterUnlessBound<&LocalUnderage>(PLATFORM "Internal_Underage");
    RegisterUnlessBound<&LocalUserImage>(PLATFORM "Internal_UserImage");
#undef PLATFORM
}

// GameCenterPlatform.Authenticate(user, delegate(bool, text)), as script code
// signs in.
void AuthenticateFromScript()
{
    DravikClass* platformClass = VorlaEngineScripts::ScriptClassOf<VorlaEngineScripts::GameCenterPlatformScript>();
    DravikObject* platform = dravik_object_new(platformClass);
    DravikObject* callback = dravik_delegate_new(ClassNamed("System.Action`2<System.Boolean,System.String>"), nullptr,
                                                 dravik_class_get_method_from_name(TestClass("Recorder"), "OnSignIn", 2));
    // The overload is chosen by name and by the type of its second parameter, so the loop does not
    // depend on the order of the methods. If no overload matches, nothing is invoked and the
    // missing "auth" entry fails the timeline.
    for (DravikMethod* method : dravik_class_get_methods(platformClass))
    {
        // The name is tested first, so the parameter type is asked of methods called Authenticate
        // alone.
        if (std::string(dravik_method_get_name(method)) != "Authenticate" ||
            dravik_type_get_name(dravik_method_get_param_type(method, 1)) != "System.Action`2<System.Boolean,System.String>")
            continue;
        // The user argument is null; the second argument is the delegate whose call the timeline
        // waits for.
        void* params[] = {nullptr, callback};
        // An exception from the script method is caught here and becomes a "threw" entry, so it
        // shows up in the printed timeline with its message.
        DravikObject* exception = nullptr;
        dravik_runtime_invoke(method, platform, params, &exception);
        if (exception != nullptr)
            s_Timeline.push_back("threw " + dravik_string_to_utf8(dravik_exception_get_message(exception)));
    }
}

// Messages outside the recording window are dropped here, not unsubscribed, so the observer can
// stay registered for the whole run.
void OnFocus(void*, int, MessageData& data)
{
    if (s_Recording)
        RecordFocusChange(data.GetBool(), s_Timeline);
}

void ObserveFocus()
{
    ObservePlayerFocus(&OnFocus);
}

// What the controller does on tick 2. Screens carry on through tick 5. The two sign-in requests
// make the same script call and differ in the thread RunScenario gives the GameKit handlers.
enum class Request
{
    kAuthenticate,
    kQueueThree,
    kAuthenticateOffTheMainThread,
    kScreens,
    kDelegates,
    kUnknownCallbacks,
};

struct Scenario
{
    const char* name;
    const char* gameKitFile;   // null: no GameKit
    Request request;
    // Expected entries in exact order, including the "queued N" entry the controller adds itself.
    std::vector<std::string> timeline;
    // The local-player image at the end of the run: the photo after a sign-in
    // through the handler; the first placeholder kept when already signed in.
    const char* imageAtEnd = "";
};

// Its name, not its bytes, in test listings.
void PrintTo(const Scenario& scenario, std::ostream* out)
{
    *out << scenario.name;
}

// The photo PIL writes: 20 x 12, red and green from the column and the row.
constexpr int kPhotoWidth = 20, kPhotoHeight = 12;
// Each pixel encodes its own position, so a flip, a shift or swapped channels changes the values.
// The largest are 19 * 12 = 228 for red and 11 * 20 = 220 for green, which fit a byte without
// wrapping. The Python text uses single quotes because RunScenario puts it in double quotes on the
// command line.
std::string PhotoScript(const std::string& path)
{
    return "from PIL import Image; im = Image.new('RGBA', (20, 12)); im.putdata([(x * 12, y * 20, 100, 255) for y in range(12) for x in range(20)]); im.save('" +
           path + "')";
}

// "WxH", and " PIL's pixels" when a texture of the photo's size holds the
// photo (bottom row first).
std::string TextureSize(ScriptingObjectPtr wrapper)
{
    // The cast gives null for a wrapper with no native object as well as for another native class;
    // both read as "none".
    Texture2D* texture = dynamic_cast<Texture2D*>(Scripting::GetCachedPtrFromScriptingWrapper(wrapper));
    if (texture == nullptr)
        return "none";
    std::string size = std::to_string(texture->GetDataWidth()) + "x" + std::to_string(texture->GetDataHeight());
    // Other sizes are returned bare, which is how the placeholder's "76x76" and the empty
    // conversion's "0x0" are matched.
    if (texture->GetDataWidth() != kPhotoWidth || texture->GetDataHeight() != kPhotoHeight)
        return size;
    std::vector<ColorRGBA32> pixels(kPhotoWidth * kPhotoHeight);
    if (!texture->GetPixels32(0, pixels.data(), int(pixels.size())))
        return size + " unreadable";
    // Texture row 0 is the photo's bottom line, so it is compared with y = 11. The pixel at x = 3
    // in row 0 must be red 36, green 220, blue 100 and opaque. The first mismatch is reported in
    // photo coordinates.
    for (int row = 0; row < kPhotoHeight; ++row)
    {
        for (int x = 0; x < kPhotoWidth; ++x)
        {
            const ColorRGBA32 p = pixels[row * kPhotoWidth + x];
            const int y = kPhotoHeight - 1 - row;
            if (p.r != x * 12 || p.g != y * 20 || p.b != 100 || p.a != 255)
                return size + " differs at " + std::to_string(x) + "," + std::to_string(y);
        }
    }
    return size + " PIL's pixels";
}

// Drives the scenario from the frame callback: tick 1 registers the test classes, tick 2 makes the
// request, tick 39 reads the local player. RunScenario checks the public results after the run.
class SocialController : public VorlaAppController
{
public:
    explicit SocialController(const Scenario& scenario) : m_Scenario(scenario) {}

    void repaintDisplayLink() override
    {
        // Counted before anything else, so callbacks delivered by the base call at the end carry
        // this frame's number.
        ++s_Tick;
        if (s_Tick == 1)
        {
            dravik_image_add_classes(dravik_image_register("GameCenterTests.dll"), kClasses);
            RegisterLocalPlayerCalls();
        }
        if (s_Tick == 2)
        {
            s_Recording = true;
            GcLocalUser* user = GcLocalUser::GetInstance();
            // Held, so the collector cannot give the second the first's place.
            ScriptingGCHandle first;
            // With a strong handle on the first image, a different address for the second proves a
            // new object and not reused memory.
            first.AcquireStrong(user->GetUserImage());
            const ScriptingObjectPtr second = user->GetUserImage();
            newPlaceholderEachCall = first.Resolve() != nullptr && first.Resolve() != second;
            placeholderSize = TextureSize(second);
            first.ReleaseAndClear();
            if (m_Scenario.request == Request::kScreens)
                ShowScreens(1);
            else if (m_Scenario.request == Request::kDelegates)
                CallWithDelegates();
            else if (m_Scenario.request == Request::kUnknownCallbacks)
            {
                // No script method answers these, immediate or queued.
                GameCenter::TriggerCallback("NoSuchCallback", 1);
                // Three records with an integer and a string argument. They must still be counted
                // now and be gone by the end, although no method takes them.
                for (int i = 1; i <= 3; ++i)
                    GameCenter::TriggerCallbackOnMainThread("NoSuchCallback", i, "r");
            }
            else if (m_Scenario.request != Request::kQueueThree)
            {
                // The flag covers just the script call, so an answer given during it gets "
                // inside" and a queued one does not.
                s_InCall = true;
                AuthenticateFromScript();
                s_InCall = false;
            }
            else
            {
                for (int i = 1; i <= 3; ++i)
                {
                    ScriptingGCHandle handle;
                    handle.AcquireStrong(reinterpret_cast<ScriptingObjectPtr>(ProgressDelegate(("r" + std::to_string(i)).c_str())));
                    // The value is i % 2, giving true, false, true for r1, r2 and r3; alternating
                    // values show that each record keeps its own arguments.
                    GameCenter::TriggerCallbackOnMainThread("ProgressCallbackWrapper", handle, i % 2);
                }
            }
            // Taken before the base call runs the frame, so it counts what the request left in the
            // queue before delivery starts.
            s_Timeline.push_back("queued " + std::to_string(GameCenter::GetQueuedCallbackCount()));
        }
        // Ticks 3, 4 and 5 run steps 2, 3 and 4, one step a frame, so the player loop runs between
        // opening a screen and closing it.
        if (m_Scenario.request == Request::kScreens && s_Tick > 2 && s_Tick < 6)
            ShowScreens(s_Tick - 1);
        if (s_Tick == kFrames - 1)
        {
            s_Recording = false;
            GcLocalUser* user = GcLocalUser::GetInstance();
            const ScriptingObjectPtr image = user->GetUserImage();
            // Asks a second time: the same object both times means the image is cached, where
            // placeholders before sign-in are made anew.
            photoKept = image == user->GetUserImage();
            photoSize = TextureSize(image);
            userName = user->GetUserName();
            userID = user->GetUserID();
            authenticated = user->GetAuthenticated();
        }
        // Runs last, so the request is in place before the player handles the frame.
        VorlaAppController::repaintDisplayLink();
    }

    // A strong, a weak and an empty handle queued, after one immediate call
    // with the delegate itself.
    void CallWithDelegates()
    {
        const ScriptingObjectPtr users =
            reinterpret_cast<ScriptingObjectPtr>(Tagged("d", "OnArray", "System.Action`1<VorlaEngine.SocialPlatforms.IUserProfile[]>"));
        const ScriptingObjectPtr progress = reinterpret_cast<ScriptingObjectPtr>(ProgressDelegate("d"));
        // These members keep both delegates alive past this function. The weak handle below does
        // not hold its object, so without m_HeldProgress a collection before delivery could leave
        // it with null.
        m_Held.AcquireStrong(users);
        m_HeldProgress.AcquireStrong(progress);
        s_InCall = true;
        // The immediate path takes the object itself and not a handle, and must arrive before the
        // call returns, as "users d inside".
        GameCenter::TriggerCallback("TriggerUsersCallbackWrapper", GameCenter::CallbackValue::Object(users));
        s_InCall = false;
        ScriptingGCHandle strong, weak;
        strong.AcquireStrong(progress);
        weak.AcquireWeak(progress);
        // Both handles name the same delegate, so the values 1 and 0 are what tell the strong
        // delivery ("progress d true") from the weak one ("progress d false").
        GameCenter::TriggerCallbackOnMainThread("ProgressCallbackWrapper", strong, 1);
        GameCenter::TriggerCallbackOnMainThread("ProgressCallbackWrapper", weak, 0);
        // No delegate: nothing to invoke, the record is taken all the same.
        GameCenter::TriggerCallbackOnMainThread("TriggerUsersCallbackWrapper", ScriptingGCHandle());
    }

    // Step 1 shows a leaderboard, 2 closes it and shows every board, 3
    // closes that and shows the achievements, 4 closes them.
    void ShowScreens(int step)
    {
        using namespace GameCenter;
        // Looked up again in each step and allowed to be null; then no entry gets the " presented"
        // mark.
        uikit::UIViewController* root = VorlaGetGLViewController();
        // Reads the screen's state straight after it is shown. "none" covers both a missing
        // wrapper and a wrapper without a controller, as in the run without GameKit.
        auto shown = [&](const char* what, gamekit::GKGameCenterViewController* screen) {
            if (screen == nullptr)
                s_Timeline.push_back(std::string(what) + " none");
            else
                s_Timeline.push_back(std::string(what) + " state " + std::to_string(screen->viewState()) + " board '" +
                                     screen->leaderboardIdentifier() + "' scope " + std::to_string(screen->leaderboardTimeScope()) +
                                     (root != nullptr && root->presentedViewController() == screen ? " presented" : ""));
        };
        // The user closes the screen; closing drops the wrapper that owns it.
        std::shared_ptr<gamekit::GKGameCenterViewController> up;
        // Copying the shared pointer keeps the screen alive while Finish runs, because closing
        // drops the wrapper that holds the other reference. Without GameKit the wrapper has no
        // controller, the copy stays empty and Finish is skipped.
        if ((step == 2 || step == 3) && m_LeaderboardWrapper)
            up = m_LeaderboardWrapper->m_LeaderboardController;
        if (step == 4 && m_AchievementWrapper)
            up = m_AchievementWrapper->m_AchievementsView;
        if (up)
            up->Finish();
        // Written after Finish and before the next screen opens. "--" means both wrappers are
        // gone; without GameKit nothing closes them, so step 4 expects "LA".
        if (step >= 2)
            s_Timeline.push_back(std::string("closed, wrappers ") + (m_LeaderboardWrapper ? "L" : "-") + (m_AchievementWrapper ? "A" : "-") +
                                 (root != nullptr && root->presentedViewController() != nullptr ? " presented" : ""));
        if (step == 1)
        {
            // The name and the time scope are given together here; step 2 calls the same function
            // with neither, so the two entries show scope 0 against scope 2.
            GcLeaderboard::ShowLeaderboardUI("high", gamekit::GKLeaderboardTimeScopeToday);
            shown("board", m_LeaderboardWrapper ? m_LeaderboardWrapper->m_LeaderboardController.get() : nullptr);
        }
        if (step == 2)
        {
            GcLeaderboard::ShowLeaderboardUI();
            shown("boards", m_LeaderboardWrapper ? m_LeaderboardWrapper->m_LeaderboardController.get() : nullptr);
        }
        if (step == 3)
        {
            GcAchievementDescription::ShowAchievementsUI();
            shown("achievements", m_AchievementWrapper ? m_AchievementWrapper->m_AchievementsView.get() : nullptr);
        }
    }

    // A reference, so the scenario has to outlive the controller; it belongs to the test's
    // parameter, which lasts until the process exits.
    const Scenario& m_Scenario;
    ScriptingGCHandle m_Held;
    ScriptingGCHandle m_HeldProgress;
    bool newPlaceholderEachCall = false;
    std::string placeholderSize;
    bool photoKept = false;
    std::string photoSize;
    // The "?" is a value no scenario expects, so a run that ended before tick 39 is not mistaken
    // for one with an empty name.
    std::string userName = "?";
    std::string userID = "?";
    bool authenticated = false;
};

// The brackets make empty entries and stray spaces visible in a failure message.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "[" + line + "] ";
    return text;
}

// Runs in the child process of a death test and ends in exit, so it does not return. The static
// timeline, ticks and counters need no reset, as each scenario starts in a process of its own.
void RunScenario(const Scenario& scenario)
{
    ChildChecks check;
    const std::string folder = MakeTestFolder("gamecenter");
        RunCommand(std::string(VORLA_NUMPY_PYTHON) + " -c \"" + PhotoScript(folder + "/face.png") + "\"");
    shellprocesstest::StartRuntimeOnBuiltBundle();
    SetLogEntryHandler(&CountExceptionLines);
    shellprocesstest::InstallShell();
    // Registered before the application starts; the observer itself is attached when this callback
    // fires during startup.
    GlobalCallbacks::Get().initializedPreloadedPlugins.Register(&ObserveFocus);
    if (scenario.gameKitFile != nullptr)
    {
        gamekit::GameKitConfig config;
        std::string error;
        // PIL's photo, unless the scenario names another.
        std::string text = scenario.gameKitFile;
        // The first test looks for a photo line at the very start, the second for one on a later
        // line. A line such as "error photo Slow network" matches neither, so that scenario still
        // gets the PIL photo. The scenario text must end in a newline for the appended line to
        // stand alone.
        if (text.rfind("photo ", 0) != 0 && text.find("\nphoto ") == std::string::npos)
            text += "photo " + folder + "/face.png\n";
        check(gamekit::ParseGameKitFile(text, config, error), error);
        gamekit::Install(config, folder);
    }
    s_MainThread = pthread_self();
    gamekit::SetHandlersOnOwnThread(scenario.request == Request::kAuthenticateOffTheMainThread);
    SocialController* controller = new SocialController(scenario);
    const int status = shellprocesstest::RunApplication(*controller, kFrames + 1);
    check(status == 0, "the run's exit status");
    check(s_Timeline == scenario.timeline, "timeline " + Joined(s_Timeline));
    // Before sign-in each call makes a new placeholder.
    const bool signedInAtStart = scenario.gameKitFile != nullptr && std::string(scenario.gameKitFile).find("signed-in") != std::string::npos;
    // The two flags must differ: signed in at the start means the same image twice, otherwise two
    // different ones.
    check(controller->newPlaceholderEachCall != signedInAtStart, "a new placeholder on each call only before sign-in");
    check(controller->placeholderSize == "76x76", "placeholder size " + controller->placeholderSize);
    // Refused sign-ins skip these checks, which is why their scenarios leave imageAtEnd empty.
    if (controller->authenticated)
    {
        check(controller->photoKept, "the image is kept once signed in");
        check(controller->photoSize == scenario.imageAtEnd, "image size " + controller->photoSize);
        check(controller->userName == "Ann" && controller->userID == "G:42", "name and id " + controller->userName + " " + controller->userID);
    }
    else if (scenario.gameKitFile == nullptr)
        check(controller->userName.empty() && controller->userID.empty(), "name and id empty without GameKit");
    // Four deliveries, r1, r2, r3 and "again", on consecutive ticks: if r1 came on tick 5, the
    // others must come on 6, 7 and 8. This also shows that r2's exception does not cost a frame.
    if (scenario.request == Request::kQueueThree)
        check(s_CallbackTicks.size() == 4 && s_CallbackTicks[1] == s_CallbackTicks[0] + 1 && s_CallbackTicks[2] == s_CallbackTicks[1] + 1 &&
                  s_CallbackTicks[3] == s_CallbackTicks[2] + 1,
              "one queued call a frame");
    check(s_ExceptionLines == (scenario.request == Request::kQueueThree ? 1 : 0),
          "the throwing callback logged once: " + std::to_string(s_ExceptionLines));
    // Covers records whose callback does not exist or whose handle is empty: they too must leave
    // the queue.
    check(GameCenter::GetQueuedCallbackCount() == 0, "every queued call taken");
    // The exit status is all the parent test sees, so any failed check has to turn it into 1.
    std::exit(check.failures == 0 ? 0 : 1);
}

// The "queued N" entry marks the end of the request on tick 2. Entries before it happened during
// the request, and entries after it came from the player loop or from later ticks.
const Scenario kScenarios[] = {
    {"WithoutGameKitSignInAnswersInsideTheCall", nullptr, Request::kAuthenticate,
     {"auth 0 GameCenter is not supported inside", "queued 0"}},
    {"SignedInAnswersAtOnce", "local G:42 Ann\nsignin signed-in\n", Request::kAuthenticate, {"auth 1 null inside", "queued 0"},
     "76x76"},
    // The screen drops the focus, which comes back before the result is queued.
    {"SignInScreenDropsAndRestoresTheFocus", "local G:42 Ann\nsignin screen 0.1\n", Request::kAuthenticate,
     {"queued 0", "focus false presented", "focus true", "auth 1 null"}, "20x12 PIL's pixels"},
    // A photo that fails with an error and no image leaves the placeholder; one
    // with neither still converts, at 0 x 0.
    {"PhotoErrorWithoutImageGivesThePlaceholder", "local G:42 Ann\nphoto /nonexistent.png\nerror photo No photo\n",
     Request::kAuthenticate, {"queued 0", "auth 1 null"}, "76x76"},
    // An error that comes with an image still converts the image.
    {"PhotoErrorWithImageStillConverts", "local G:42 Ann\nerror photo Slow network\n", Request::kAuthenticate,
     {"queued 0", "auth 1 null"}, "20x12 PIL's pixels"},
    {"PhotoWithNeitherImageNorErrorConvertsNothing", "local G:42 Ann\nphoto /nonexistent.png\n", Request::kAuthenticate,
     {"queued 0", "auth 1 null"}, "0x0"},
    {"RefusedWithoutErrorAnswersNull", "signin refused\n", Request::kAuthenticate, {"queued 0", "auth 0 null"}},
    {"RefusedWithTheErrorsDescription", "signin refused The user cancelled\n", Request::kAuthenticate,
     {"queued 0", "auth 0 The user cancelled"}},
    // GameKit's handlers on a thread of their own queue the answer there; the
    // player loop delivers it on the main thread.
    {"SignInHandledOffTheMainThreadIsDeliveredOnIt", "signin refused Offline\n", Request::kAuthenticateOffTheMainThread,
     {"queued 0", "auth 0 Offline"}},
    // Each screen takes the focus while up and gives it back when closed;
    // only a leaderboard named gets the time scope.
    {"ScreensTakeTheFocusWhileUp", "local G:42 Ann\n", Request::kScreens,
     {"focus false presented", "board state 0 board 'high' scope 0 presented", "queued 0", "focus true", "closed, wrappers --",
      "focus false presented", "boards state 0 board '' scope 2 presented", "focus true", "closed, wrappers --",
      "focus false presented", "achievements state 1 board '' scope 2 presented", "focus true", "closed, wrappers --"}},
    {"ScreensWithoutGameKitShowNothing", nullptr, Request::kScreens,
     {"board none", "queued 0", "closed, wrappers L-", "boards none", "closed, wrappers L-", "achievements none",
      "closed, wrappers LA"}},
    // Calls no script method answers go nowhere, immediate or queued.
    {"UnknownCallbacksGoNowhere", nullptr, Request::kUnknownCallbacks, {"queued 3"}},
    // Calls carrying the request's delegate pass it first: a strong or a
    // weak handle's object, null for the empty handle.
    {"QueuedDelegatesArriveFirstInTheCall", nullptr, Request::kDelegates,
     {"users d inside", "queued 3", "progress d true", "progress d false"}},
    {"ThreeQueuedCallsArriveOnThreeFramesInOrder", nullptr, Request::kQueueThree,
     {"queued 3", "progress r1 true", "progress r2 false", "progress r3 true", "progress again true"}},
};
} // namespace

// The DeathTest suffix makes GoogleTest run this suite ahead of ordinary ones, before other tests
// can start threads in the process that the children come from.
class GameCenterCoreDeathTest : public ::testing::TestWithParam<Scenario>
{
};

TEST_P(GameCenterCoreDeathTest, PlayerRun)
{
    // The empty pattern accepts any error output; the exit code alone decides.
    EXPECT_EXIT(RunScenario(GetParam()), ::testing::ExitedWithCode(0), "");
}

// GoogleTest builds test names from these, so a scenario name must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Social, GameCenterCoreDeathTest, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

// A named leaderboard goes through `setLeaderboardIdentifier:` where the
// screen answers to it, else through the older `setLeaderboardCategory:`.
TEST(GameCenterScreens, NamedBoardUsesTheSelectorTheScreenHas)
{
    // Unlike the player runs, this test works in the test process itself, so the installed GameKit
    // and the older-screens switch are put back at the end.
    gamekit::Install(gamekit::GameKitConfig(), MakeTestFolder("gamekit-screens"));
    for (const bool older : {false, true})
    {
        // Set before Create, so the screen made in this pass is of the kind under test.
        gamekit::SetOlderScreens(older);
        const std::shared_ptr<gamekit::GKGameCenterViewController> screen = gamekit::GKGameCenterViewController::Create();
        ASSERT_NE(screen, nullptr);
        GameCenter::GKGameCenterViewControllerSetLeaderboardIdentifier(*screen, "high");
        // Both properties are read in each pass, so a name sent through both selectors fails as
        // well as one sent through the wrong one. The streamed flag tells which pass failed.
        EXPECT_EQ(screen->leaderboardIdentifier(), older ? "" : "high") << older;
        EXPECT_EQ(screen->leaderboardCategory(), older ? "high" : "") << older;
    }
    gamekit::SetOlderScreens(false);
    gamekit::Uninstall();
}
