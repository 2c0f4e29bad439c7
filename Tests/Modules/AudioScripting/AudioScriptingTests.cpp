// The audio script API as script code calls it: the script classes of
// "VorlaEngine.AudioModule.dll" on the managed runtime, through the internal
// calls into real audio sources, clips and listeners over the kit's no-sound
// output, and the extension manager's lists.
#include "Modules/Audio/AudioModule.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/ScriptBindings/AudioBindings.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Scripts/Audio/AudioExtensionScripts.h"
#include "Scripts/Audio/AudioPlayableScripts.h"
#include "Scripts/Audio/AudioScriptClasses.h"
#include "Tests/Modules/Audio/AudioSceneTestSupport.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TempFolder.h"
#include "Tools/AudioClips/ClipAssets.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace VorlaAudioScripts;
using VorlaEngineScripts::PropertyNameScript;

namespace
{
constexpr const char* kAudio = "VorlaEngine.AudioModule.dll";

// Each class is registered only when its persistent type ID is still unknown, so this can run
// after another start-up or test file has registered some of them. The module name is set at the
// end, whether or not anything was registered here.
void RegisterAudioClasses()
{
    if (TypeManager::Get().FindTypeByPersistentTypeID(11) == nullptr)
        RegisterClass_AudioManager();
    if (TypeManager::Get().FindTypeByPersistentTypeID(271) == nullptr)
        RegisterClass_SampleClip();
    if (TypeManager::Get().FindTypeByPersistentTypeID(83) == nullptr)
        RegisterClass_AudioClip();
    if (TypeManager::Get().FindTypeByPersistentTypeID(180) == nullptr)
        RegisterClass_AudioBehaviour();
    if (TypeManager::Get().FindTypeByPersistentTypeID(81) == nullptr)
        RegisterClass_AudioListener();
    if (TypeManager::Get().FindTypeByPersistentTypeID(82) == nullptr)
        RegisterClass_AudioSource();
    SetAudioClassesModuleName();
}
// The comma expression exists for its side effect: the callback is added during static
// initialization, before main runs, and the variable merely receives true.
const bool s_AudioClassesAdded = (ScriptingTests::AddClassRegistration(&RegisterAudioClasses), true);

// ---- A plug-in's extension, counting what the manager asks of it ----

struct CountingStatics
{
    // Totals over all instances of the test extensions, because the handlers ignore which object
    // they are called on. SetUp zeroes them, and some tests zero them again midway to count from a
    // known point.
    int32_t plays, stops, updates, writes, listenerUpdates, listenerWrites;
    // Shared by source and listener writes, so it holds the value of whichever write came last.
    float lastValue;
};
CountingStatics s_Counts;

// The base script is the first member, so a pointer to this struct and one to its
// AudioSourceExtensionScript are interchangeable through a cast. Its size is the instance size
// given for both the Counting and the Throwing class in kTestClasses.
struct CountingExtension
{
    AudioSourceExtensionScript base;
};
void CountPlay(CountingExtension*) { ++s_Counts.plays; }
void CountStop(CountingExtension*) { ++s_Counts.stops; }
void CountUpdate(CountingExtension*) { ++s_Counts.updates; }
// The property name is dropped; tests tell records apart by giving each a different value and
// looking at lastValue.
void CountWrite(CountingExtension*, PropertyNameScript, float value)
{
    ++s_Counts.writes;
    s_Counts.lastValue = value;
}

struct ListenerCountingExtension
{
    AudioListenerExtensionScript base;
};
void CountListenerUpdate(ListenerCountingExtension*) { ++s_Counts.listenerUpdates; }
void CountListenerWrite(ListenerCountingExtension*, PropertyNameScript, float value)
{
    ++s_Counts.listenerWrites;
    s_Counts.lastValue = value;
}

// These are plain variables although the handlers may run on a pool thread. The asynchronous test
// reads them only after EndInvoke has waited for the call, and that order is what makes the reads
// valid.
bool s_Changed = false;
int s_ChangeCalls = 0;
std::thread::id s_CalledOn;
void OnChanged(bool deviceWasChanged)
{
    s_CalledOn = std::this_thread::get_id();
    s_Changed = deviceWasChanged;
    ++s_ChangeCalls;
}

// Public and virtual, with the names and parameter types the extension base classes use, so that a
// call the extension manager makes on the base type lands in the thunks below.
constexpr uint32_t kOverride = kDravikMethodPublic | kDravikMethodVirtual;
const DravikMethodDefinition kCountingMethods[] = {
    {"Play", "System.Void", "", kOverride, DravikInstanceThunkFor<&CountPlay>},
    {"Stop", "System.Void", "", kOverride, DravikInstanceThunkFor<&CountStop>},
    {"ExtensionUpdate", "System.Void", "", kOverride, DravikInstanceThunkFor<&CountUpdate>},
    {"WriteExtensionProperty", "System.Void", "VorlaEngine.PropertyName,System.Single", kOverride, DravikInstanceThunkFor<&CountWrite>},
};
// A listener's extension is only updated and written to, so there is no Play or Stop here to
// count.
const DravikMethodDefinition kListenerCountingMethods[] = {
    {"ExtensionUpdate", "System.Void", "", kOverride, DravikInstanceThunkFor<&CountListenerUpdate>},
    {"WriteExtensionProperty", "System.Void", "VorlaEngine.PropertyName,System.Single", kOverride,
     DravikInstanceThunkFor<&CountListenerWrite>},
};
// A plug-in whose script code throws where the manager calls it.
void ThrowFromPlugin(CountingExtension*)
{
    // Unwinds out of the thunk as a managed exception. The message text is matched literally in
    // the log by the test of throwing plug-ins, so change both together.
    dravik_raise_exception(dravik_get_exception_invalid_operation("plug-in failed"));
}
// Stop and WriteExtensionProperty are not overridden, so a throwing extension fails only when it
// is played or updated.
const DravikMethodDefinition kThrowingMethods[] = {
    {"Play", "System.Void", "", kOverride, DravikInstanceThunkFor<&ThrowFromPlugin>},
    {"ExtensionUpdate", "System.Void", "", kOverride, DravikInstanceThunkFor<&ThrowFromPlugin>},
};
// Holds the array's address, not its contents: tests compare identity to prove that the very array
// passed in reached the delegate.
DravikArray* s_ReadArray = nullptr;
// Starts at -1 as the mark for "not called"; the tests pass 1234 and 77, which cannot be mistaken
// for it.
int32_t s_Position = -1;
void OnRead(DravikArray* data)
{
    s_CalledOn = std::this_thread::get_id();
    s_ReadArray = data;
}
void OnSetPosition(int32_t position)
{
    s_CalledOn = std::this_thread::get_id();
    s_Position = position;
}

// All three are static methods, which is why the tests create their delegates with a null target.
const DravikMethodDefinition kListenerMethods[] = {
    {"OnChanged", "System.Void", "System.Boolean", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&OnChanged>},
    {"OnRead", "System.Void", "System.Single[]", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&OnRead>},
    {"OnSetPosition", "System.Void", "System.Int32", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&OnSetPosition>},
};
// Plain derives from ScriptableObject but from neither extension class. It lets tests show that
// being creatable is not enough to be accepted as an extension. The rows give namespace, name,
// parent, flags, instance size, fields and methods in that order.
const DravikClassDefinition kTestClasses[] = {
    {"AudioScriptingTests.Extensions", "Counting", "VorlaEngine.AudioSourceExtension", kDravikClassPublic, sizeof(CountingExtension), {},
     kCountingMethods},
    {"AudioScriptingTests.Extensions", "ListenerCounting", "VorlaEngine.AudioListenerExtension", kDravikClassPublic,
     sizeof(ListenerCountingExtension), {}, kListenerCountingMethods},
    {"AudioScriptingTests.Extensions", "Throwing", "VorlaEngine.AudioSourceExtension", kDravikClassPublic, sizeof(CountingExtension), {},
     kThrowingMethods},
    {"AudioScriptingTests", "Listener", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kListenerMethods},
    {"AudioScriptingTests", "Plain", "VorlaEngine.ScriptableObject", kDravikClassPublic, sizeof(VorlaEngineScripts::ScriptableObjectScript)},
};

// Looks only in the VorlaEngine namespace, so the playables in VorlaEngine.Audio have to be looked
// up directly. A nested class is named with its outer class and a slash, as in
// "AudioClip/PCMReaderCallback".
DravikClass* AudioClass(const char* name)
{
    return dravik_class_from_name(dravik_image_loaded(kAudio), "VorlaEngine", name);
}

DravikClass* TestClassNamed(const char* nameSpace, const char* name)
{
    return dravik_class_from_name(dravik_image_loaded("ScriptingTests.dll"), nameSpace, name);
}

// The method of that name whose parameter types are exactly these.
DravikMethod* Method(DravikClass* klass, const char* name, std::vector<std::string> parameters = {})
{
    // Overloads make the exact match necessary: PlayOneShot exists with a clip alone and with a
    // clip and a float. With the default empty list only an overload without parameters matches.
    // The count is compared first, so that the loop below never asks for a parameter the method
    // does not have.
    for (DravikMethod* method : dravik_class_get_methods(klass))
    {
        if (std::string(dravik_method_get_name(method)) != name || dravik_method_get_param_count(method) != (int)parameters.size())
            continue;
        bool same = true;
        // Once one type differs, the short circuit leaves the remaining names unread.
        for (size_t i = 0; i < parameters.size(); ++i)
            same = same && dravik_type_get_name(dravik_method_get_param_type(method, (int)i)) == parameters[i];
        if (same)
            return method;
    }
    // A non-fatal failure: the test is marked failed but carries on with the null method it gets
    // back, so a crash right after this message points to a wrong name or parameter list.
    ADD_FAILURE() << "no method " << name;
    return nullptr;
}

// The full name of what a call raised, empty when it raised nothing.
std::string Raised(DravikObject* exception)
{
    return exception != nullptr ? dravik_class_get_full_name(dravik_object_get_class(exception)) : std::string();
}

// Runs a managed method and turns its outcome into text, so a test can compare with the name of
// the expected exception. Arguments follow the runtime's invoke convention: an object is passed as
// its own pointer, a value type as the address of the value. A returned value type comes back
// boxed, which is why callers unbox the result of get_isPlaying. An instance method takes its
// object as target, a static one takes null.
std::string Call(DravikMethod* method, void* target, std::vector<void*> arguments = {}, DravikObject** result = nullptr)
{
    DravikObject* exception = nullptr;
    DravikObject* value = dravik_runtime_invoke(method, target, arguments.data(), &exception);
    if (result != nullptr)
        *result = value;
    // The result has been stored by now even if the method raised, so callers should check the
    // returned name before relying on it.
    return Raised(exception);
}

// Goes through the managed string conversion instead of making up an ID, so the IDs the tests put
// into native records are the ones the extension manager gets for the same text.
PropertyNameScript PropertyNameOf(const char* text)
{
    DravikClass* klass = dravik_class_from_name(dravik_image_loaded("VorlaEngine.CoreModule.dll"), "VorlaEngine", "PropertyName");
    void* arguments[] = {dravik_string_new(text)};
    return dravik_runtime_invoke_result<PropertyNameScript>(Method(klass, "op_Implicit", {"System.String"}), nullptr, arguments);
}

// The 0.5 s tone every test here plays.
const ToneBank& GetToneBank()
{
    // Packed on first use and kept for the process. A packing failure is therefore reported in
    // whichever test asks first, and later tests receive the same bank without a new message.
    static const ToneBank bank = [] {
        ToneBank made;
        std::string error;
        EXPECT_TRUE(PackToneBank(MakeTestFolder("audio-scripting"), 0.5, made, error)) << error;
        return made;
    }();
    return bank;
}

// The time the headless output reads, in seconds. It stands still unless a test moves it, so
// frames advance by exactly the step a test adds, such as 1/60.
double s_Now = 0.0;
double TestClock(void*)
{
    return s_Now;
}

// A script manager listing the audio module, the audio manager over the
// no-sound output, a tone clip and sources on game objects. Objects are held
// by instance ID and looked up again before use.
class AudioScripting : public ::testing::Test
{
protected:
    // The order matters: the audio script classes and the test classes must be in their images
    // before the script manager is replaced by one that lists those assemblies. The static flag
    // keeps the test classes from being added again if the suite is set up more than once in one
    // process, as with a repeated run.
    static void SetUpTestSuite()
    {
        LogCapture quiet;
        RegisterAudioScriptClasses();
        static const bool added = dravik_image_add_classes(dravik_image_register("ScriptingTests.dll"), kTestClasses);
        (void)added;
        ScriptingTests::ReplaceMonoManager({"VorlaEngine.dll", "VorlaEngine.CoreModule.dll", kAudio, "ScriptingTests.dll"});
        // Another test file may have started batch deletion already, so it is started only when
        // needed.
        if (!IsBatchDeleteInitialized())
            InitializeBatchDelete();
    }
    static void TearDownTestSuite()
    {
        // Swallows what the switch of script managers logs, so that it does not mix with the
        // output of the tests.
        LogCapture quiet;
        ScriptingTests::RestoreStandardMonoManager();
    }

    void SetUp() override
    {
        // The clock is installed before the manager starts its output, and the manager exists
        // before the clip is made. The counters and the time start from zero, so no test depends
        // on which one ran before it.
        FileSystem::Start();
        s_Now = 0.0;
        s_Counts = {};
        SetAudioHeadlessClock(&TestClock, nullptr);
        AudioManager* manager =
            static_cast<AudioManager*>(Object::Produce(TypeOf<AudioManager>(), TypeOf<AudioManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        StartAudioManagerInSlot(*manager);
        ASSERT_NE(manager->GetFMODSystem(), nullptr);
        // Only the ID is kept; Manager() looks the object up again at each use.
        m_Manager = manager->GetInstanceID();
        m_Clip = NewClip();
    }
    // Takes things down from the users to what they use: game objects with their sources, then
    // clips, then the extension lists, then the manager, and the clock and file system last. Tests
    // may have destroyed some objects themselves, so the loops skip an ID that no longer yields an
    // object.
    void TearDown() override
    {
        for (int id : m_Objects)
            if (GameObject* go = dynamic_pptr_cast<GameObject>(Object::IDToPointer(id)))
                DestroyObjectHighLevel(go);
        m_Objects.clear();
        // Runs while the clips still exist but their sources are gone, so the manager can let go
        // of what was playing before the clips are destroyed.
        Manager().Update();
        for (int id : m_Clips)
            if (Object* clip = Object::IDToPointer(id))
                DestroySingleObject(clip);
        m_Clips.clear();
        // The update above visits only part of the list, count / 8 + 1 entries, so extensions may
        // still be listed. Each removal fills slot 0 with the last entry and shortens the list by
        // one, so taking slot 0 again and again ends with an empty list. Going through the manager
        // also resets the index each extension holds, which clearing the list would leave stale.
        DravikObject* list = ExtensionManagerStatics().m_SourceExtensionsToUpdate;
        while (dravik_list_count(list) > 0)
            AudioExtensionManagerRemoveExtensionFromManager(*static_cast<AudioSourceExtensionScript**>(dravik_list_element_addr(list, 0)));
        // A definition a test added would otherwise match in the next test and give its sources an
        // extension it does not expect.
        dravik_list_clear(ExtensionManagerStatics().m_SourceSpatializerExtensionDefinitions);
        dravik_list_clear(ExtensionManagerStatics().m_ListenerSpatializerExtensionDefinitions);
        dravik_list_clear(ExtensionManagerStatics().m_SourceAmbisonicDecoderExtensionDefinitions);
        // The names written under stay for the domain's life; each test starts as a fresh domain does.
        ExtensionManagerStatics().m_SpatializerExtensionName = PropertyNameScript{0};
        ExtensionManagerStatics().m_ListenerSpatializerExtensionName = PropertyNameScript{0};
        // The stop scan keeps its place between updates; a leftover value would shift which
        // entries the next test sees visited.
        ExtensionManagerStatics().m_NextStopIndex = 0;
        if (Object* manager = Object::IDToPointer(m_Manager))
            DestroySingleObject(manager);
        // The manager is destroyed by now, so its slot must not keep pointing at it.
        SetManagerPtrInContext(kAudioManager, nullptr);
        SetAudioHeadlessClock(nullptr, nullptr);
        FileSystem::Shutdown();
    }

    // Returns the clip's ID, not the clip: a test may destroy the clip, and TearDown then finds
    // nothing under that ID and moves on.
    int NewClip()
    {
        const ToneBank& bank = GetToneBank();
        AudioClip* clip =
            static_cast<AudioClip*>(Object::Produce(TypeOf<AudioClip>(), TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault));
        FillClipFromToneBank(*clip, bank);
        m_Clips.push_back(clip->GetInstanceID());
        return clip->GetInstanceID();
    }

    // A source at volume 0.8 on a new active game object, without a clip.
    int NewSource(const char* name)
    {
        // The game object goes on the list TearDown destroys, and its components go with it. The
        // volume of 0.8 is neither 0 nor 1, so a test can see whether it was really multiplied in.
        GameObject& go = MonoCreateGameObject(name);
        m_Objects.push_back(go.GetInstanceID());
        AudioSource* source = static_cast<AudioSource*>(AddComponent(go, "AudioSource"));
        source->m_Volume = 0.8f;
        return source->GetInstanceID();
    }

    // These look-ups cast without checking the type, so an ID must be used with the accessor of
    // its own kind. Manager() also dereferences the result and may be called only while the
    // manager lives.
    AudioManager& Manager() const { return *static_cast<AudioManager*>(Object::IDToPointer(m_Manager)); }
    AudioSource* Source(int id) const { return static_cast<AudioSource*>(Object::IDToPointer(id)); }
    AudioClip* Clip(int id) const { return static_cast<AudioClip*>(Object::IDToPointer(id)); }
    // The managed object for a native one. It can outlive the native object, and tests use that to
    // call into destroyed sources by taking the wrapper first.
    static DravikObject* Script(Object* object) { return reinterpret_cast<DravikObject*>(Scripting::ScriptingWrapperFor(object)); }

    int m_Manager = 0;
    int m_Clip = 0;
    std::vector<int> m_Objects, m_Clips;
};
} // namespace

// Calls both overloads on one source and follows each shot down to the FMOD channel, where the
// volume must be the source's volume times the scale. The source has no clip of its own, so the
// only sound it has comes from the shots.
TEST_F(AudioScripting, PlayOneShotReachesTheNativeSourceWithItsVolumeScale)
{
    struct Case
    {
        std::vector<std::string> parameters;
        float volumeScale;   // passed when there are two parameters
        // The scale the channel instance must hold. The overload without a scale has to give 1.0,
        // although the unused volumeScale beside it is 0.
        float expected;
    } cases[] = {
        {{"VorlaEngine.AudioClip"}, 0.0f, 1.0f},
        {{"VorlaEngine.AudioClip", "System.Single"}, 0.5f, 0.5f},
    };
    const int id = NewSource("shots");
    DravikObject* source = Script(Source(id));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(dravik_object_get_class(source), AudioClass("AudioSource")) << dravik_class_get_full_name(dravik_object_get_class(source));
    int shots = 0;
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.parameters.size());
        LogCapture log;
        std::vector<void*> arguments{Script(Clip(m_Clip))};
        // The address stays valid for the call because the cases are iterated by reference, not
        // copied.
        if (c.parameters.size() == 2)
            arguments.push_back(&c.volumeScale);
        EXPECT_EQ(Call(Method(AudioClass("AudioSource"), "PlayOneShot", c.parameters), source, arguments), "");
        // The first shot is still there when the second is made, so the count runs 1, then 2.
        ASSERT_EQ(Source(id)->GetOneShotCount(), ++shots);
        AudioSource::OneShot* newest = nullptr;
        // New shots are expected at the end of the list, so the last node visited is the one just
        // made.
        for (ListNode<AudioSource::OneShot>& node : Source(id)->GetOneShots())
            newest = node.GetData();
        ASSERT_NE(newest, nullptr);
        SoundChannelInstance* instance = newest->channel.GetInstance();
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->m_OneShotVolumeScale, c.expected);
        float volume = -1.0f;
        ASSERT_EQ(instance->GetFMODChannel()->getVolume(&volume), FMOD_OK);
        // With the source at 0.8 the two cases give 0.8 and 0.4 on the channel.
        EXPECT_FLOAT_EQ(volume, 0.8f * c.expected) << "the source's volume times the scale";
        // The source told the script side it plays; no plug-in, so no extension.
        EXPECT_EQ(log.Text(), "");
        EXPECT_EQ(dravik_list_count(ExtensionManagerStatics().m_SourceExtensionsToUpdate), 0);
    }
    // A source counts as playing through its one-shots alone: no clip was set and Play was never
    // called.
    DravikObject* playing = nullptr;
    EXPECT_EQ(Call(Method(AudioClass("AudioSource"), "get_isPlaying"), source, {}, &playing), "");
    ASSERT_NE(playing, nullptr);
    EXPECT_TRUE(*static_cast<bool*>(dravik_object_unbox(playing)));
}

// Fixes which argument is looked at first. A clip that is null or destroyed ends the call quietly
// even when the source is destroyed as well; only with a live clip does a destroyed source raise.
TEST_F(AudioScripting, ANullOrDestroyedClipDoesNothingAndADestroyedSourceRaises)
{
    const int destroyedClip = NewClip();
    // The wrapper has to be fetched while the clip lives, since the look-up by ID gives nothing to
    // wrap afterwards. The same holds for the source below.
    DravikObject* deadClip = Script(Clip(destroyedClip));
    DestroySingleObject(Clip(destroyedClip));
    const int live = NewSource("live");
    const int gone = NewSource("gone");
    DravikObject* deadSource = Script(Source(gone));
    DestroyObjectHighLevel(Source(gone)->GetGameObjectPtr());
    // A precondition of the cases: the wrapper must have lost its native object, otherwise the
    // destroyed source would not be tested at all.
    ASSERT_EQ(Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(deadSource)), nullptr);

    struct Case
    {
        const char* what;
        DravikObject* source;
        DravikObject* clip;
        const char* raised;
    } cases[] = {
        {"null clip", Script(Source(live)), nullptr, ""},
        {"destroyed clip", Script(Source(live)), deadClip, ""},
        {"destroyed clip, destroyed source", deadSource, deadClip, ""},
        {"destroyed source", deadSource, Script(Clip(m_Clip)), "System.NullReferenceException"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        // Only the overload with a scale takes this; both overloads must raise the same in each
        // case.
        float half = 0.5f;
        EXPECT_EQ(Call(Method(AudioClass("AudioSource"), "PlayOneShot", {"VorlaEngine.AudioClip"}), c.source, {c.clip}), c.raised);
        EXPECT_EQ(Call(Method(AudioClass("AudioSource"), "PlayOneShot", {"VorlaEngine.AudioClip", "System.Single"}), c.source, {c.clip, &half}),
                  c.raised);
        EXPECT_EQ(log.Text(), "");
    }
    // Of the two cases with the live source neither may leave a shot behind, not even one without
    // sound.
    EXPECT_EQ(Source(live)->GetOneShotCount(), 0);
    EXPECT_FALSE(Source(live)->IsPlaying());
}

// Reads the clip and the stored extension records through managed methods. The source and the
// listener offer the same calls over separate native lists, so one loop checks both with the same
// numbers.
TEST_F(AudioScripting, ClipAndExtensionPropertiesReadThroughTheCalls)
{
    const int id = NewSource("properties");
    DravikObject* source = Script(Source(id));
    DravikClass* klass = AudioClass("AudioSource");
    DravikObject* clip = reinterpret_cast<DravikObject*>(1);   // the call must overwrite it
    EXPECT_EQ(Call(Method(klass, "get_clip"), source, {}, &clip), "");
    EXPECT_EQ(clip, nullptr) << "no clip";
    Source(id)->SetAudioClip(Clip(m_Clip));
    EXPECT_EQ(Call(Method(klass, "get_clip"), source, {}, &clip), "");
    EXPECT_EQ(clip, Script(Clip(m_Clip)));

    // The same five calls on a source and on the listener.
    const int listenerID = [&] {
        // The game object is listed for TearDown and only the component's ID leaves the lambda, so
        // the checks below look the listener up afresh.
        GameObject& go = MonoCreateGameObject("ears");
        m_Objects.push_back(go.GetInstanceID());
        return AddComponent(go, "AudioListener")->GetInstanceID();
    }();
    struct Owner
    {
        const char* name;
        DravikObject* script;
        // Adds a record straight to the native list and takes extension name, property name and
        // value in that order. Both functions look their owner up at each call instead of holding
        // a pointer.
        std::function<void(int32_t, int32_t, float)> add;
        std::function<int()> count;
    } owners[] = {
        {"AudioSource", source, [&](int32_t e, int32_t p, float v) { Source(id)->GetExtensionProperties().push_back({e, p, v}); },
         [&] { return Source(id)->GetNumExtensionProperties(); }},
        {"AudioListener", Script(Object::IDToPointer(listenerID)),
         [&](int32_t e, int32_t p, float v) {
             static_cast<AudioListener*>(Object::IDToPointer(listenerID))->GetExtensionProperties().push_back({e, p, v});
         },
         [&] { return static_cast<AudioListener*>(Object::IDToPointer(listenerID))->GetNumExtensionProperties(); }},
    };
    for (Owner& owner : owners)
    {
        SCOPED_TRACE(owner.name);
        DravikClass* c = AudioClass(owner.name);
        // The list becomes {7, 9, 0.25}, {8, 10, 0.5}, {7, 11, 0.75}. Index 1 must then give
        // extension 8, and index 2 property 11 with value 0.75, so each of the three reads is
        // checked on a different number.
        owner.add(7, 9, 0.25f);
        owner.add(8, 10, 0.5f);
        owner.add(7, 11, 0.75f);
        // Value type results are read out as their own type here, so no boxed object has to be
        // unwrapped. An exception would not show in these two helpers; calls expected to raise go
        // through Call.
        auto name = [&](const char* method, int32_t index) {
            void* arguments[] = {&index};
            return dravik_runtime_invoke_result<PropertyNameScript>(Method(c, method, {"System.Int32"}), owner.script, arguments).id;
        };
        auto value = [&](int32_t index) {
            void* arguments[] = {&index};
            return dravik_runtime_invoke_result<float>(Method(c, "ReadExtensionPropertyValue", {"System.Int32"}), owner.script, arguments);
        };
        EXPECT_EQ(dravik_runtime_invoke_result<int32_t>(Method(c, "GetNumExtensionProperties"), owner.script, nullptr), 3);
        EXPECT_EQ(name("ReadExtensionName", 1), 8);
        EXPECT_EQ(name("ReadExtensionPropertyName", 2), 11);
        EXPECT_EQ(value(2), 0.75f);
        // One below the first index and one past the last of three records. Both read as zero and
        // do not raise.
        for (int32_t outside : {-1, 3})
        {
            EXPECT_EQ(name("ReadExtensionName", outside), 0) << outside;
            EXPECT_EQ(name("ReadExtensionPropertyName", outside), 0) << outside;
            EXPECT_EQ(value(outside), 0.0f) << outside;
        }
        // Clearing extension 7 removes the records at 0 and 2, and the one of extension 8 moves up
        // to index 0.
        PropertyNameScript seven{7};
        EXPECT_EQ(Call(Method(c, "ClearExtensionProperties", {"VorlaEngine.PropertyName"}), owner.script, {&seven}), "");
        EXPECT_EQ(owner.count(), 1);
        EXPECT_EQ(name("ReadExtensionName", 0), 8);
    }

    // The owner is destroyed while its wrapper is still in hand; the getters must raise the
    // managed exception instead of reaching through a dead pointer.
    DestroyObjectHighLevel(Source(id)->GetGameObjectPtr());
    EXPECT_EQ(Call(Method(klass, "get_clip"), source), "System.NullReferenceException");
    EXPECT_EQ(Call(Method(klass, "GetNumExtensionProperties"), source), "System.NullReferenceException");
}

// Native code raises the event through one static method. The test calls that method with no
// handler, with one handler for both argument values, and again after the handler is removed,
// counting the calls that arrive.
TEST_F(AudioScripting, TheConfigurationEventReachesItsSubscribersOnly)
{
    const AudioScriptingClasses& classes = GetAudioScriptingClasses();
    ASSERT_NE(classes.invokeOnAudioConfigurationChanged, nullptr);
    s_ChangeCalls = 0;
    bool changed = true;
    // An event nobody subscribed to holds no delegate, and raising it must be a quiet no-op.
    EXPECT_EQ(Call(classes.invokeOnAudioConfigurationChanged, nullptr, {&changed}), "") << "no subscriber";
    EXPECT_EQ(s_ChangeCalls, 0);

    DravikClass* handlerClass = dravik_class_from_name(dravik_image_loaded(kAudio), "VorlaEngine", "AudioSettings/AudioConfigurationChangeHandler");
    DravikObject* handler =
        dravik_delegate_new(handlerClass, nullptr, Method(TestClassNamed("AudioScriptingTests", "Listener"), "OnChanged", {"System.Boolean"}));
    // The accessors are the managed form of += and -= on the event. They are static, so they are
    // called with a null target.
    DravikMethod* add = Method(AudioClass("AudioSettings"), "add_OnAudioConfigurationChanged", {"VorlaEngine.AudioSettings/AudioConfigurationChangeHandler"});
    DravikMethod* remove =
        Method(AudioClass("AudioSettings"), "remove_OnAudioConfigurationChanged", {"VorlaEngine.AudioSettings/AudioConfigurationChangeHandler"});
    EXPECT_EQ(Call(add, nullptr, {handler}), "");
    // Both values are sent, so a handler that received a fixed value, or kept the first one, would
    // be noticed.
    for (bool device : {true, false})
    {
        changed = device;
        EXPECT_EQ(Call(classes.invokeOnAudioConfigurationChanged, nullptr, {&changed}), "");
        EXPECT_EQ(s_Changed, device);
    }
    EXPECT_EQ(s_ChangeCalls, 2);
    EXPECT_EQ(Call(remove, nullptr, {handler}), "");
    EXPECT_EQ(Call(classes.invokeOnAudioConfigurationChanged, nullptr, {&changed}), "");
    // Still 2: the call after the removal went nowhere.
    EXPECT_EQ(s_ChangeCalls, 2);
}

// Every call the script side asks for resolves, by its full signature, to a
// function registered under the name without the argument list, with the
// function type the script side calls through.
TEST_F(AudioScripting, EveryAudioCallIsRegisteredUnderItsScriptName)
{
    // A trailing & marks an argument passed by reference. The reads of a PropertyName use the
    // INTERNAL_CALL_ form, which has one such argument more than the script method, for the
    // result; ReadExtensionPropertyValue returns its float directly and needs no such form.
    const char* const signatures[] = {
        "VorlaEngine.AudioSettings::GetSpatializerPluginName()",
        "VorlaEngine.AudioSettings::GetAmbisonicDecoderPluginName()",
        "VorlaEngine.AudioExtensionManager::GetAudioListener()",
        "VorlaEngine.AudioClip::get_ambisonic()",
        "VorlaEngine.AudioListener::GetNumExtensionProperties()",
        "VorlaEngine.AudioListener::INTERNAL_CALL_ReadExtensionName(VorlaEngine.AudioListener,System.Int32,VorlaEngine.PropertyName&)",
        "VorlaEngine.AudioListener::INTERNAL_CALL_ReadExtensionPropertyName(VorlaEngine.AudioListener,System.Int32,VorlaEngine.PropertyName&)",
        "VorlaEngine.AudioListener::ReadExtensionPropertyValue(System.Int32)",
        "VorlaEngine.AudioListener::INTERNAL_CALL_ClearExtensionProperties(VorlaEngine.AudioListener,VorlaEngine.PropertyName&)",
        "VorlaEngine.AudioSource::get_clip()",
        "VorlaEngine.AudioSource::get_isPlaying()",
        "VorlaEngine.AudioSource::PlayOneShotHelper(VorlaEngine.AudioClip,System.Single)",
        "VorlaEngine.AudioSource::get_spatializeInternal()",
        "VorlaEngine.AudioSource::GetNumExtensionProperties()",
        "VorlaEngine.AudioSource::INTERNAL_CALL_ReadExtensionName(VorlaEngine.AudioSource,System.Int32,VorlaEngine.PropertyName&)",
        "VorlaEngine.AudioSource::INTERNAL_CALL_ReadExtensionPropertyName(VorlaEngine.AudioSource,System.Int32,VorlaEngine.PropertyName&)",
        "VorlaEngine.AudioSource::ReadExtensionPropertyValue(System.Int32)",
        "VorlaEngine.AudioSource::INTERNAL_CALL_ClearExtensionProperties(VorlaEngine.AudioSource,VorlaEngine.PropertyName&)",
    };
    // Uses EXPECT in the loop so one run lists all names that fail to resolve, not just the first.
    for (const char* signature : signatures)
        EXPECT_NE(dravik_lookup_internal_call(signature), nullptr) << signature;
    LogCapture log;
    EXPECT_EQ(CheckInternalCallSites(), 0) << log.Text();
}

// The clip's reader callbacks, as native code calls them, reach the
// delegates a script set, and nothing when none is set.
TEST_F(AudioScripting, TheClipsReaderCallbacksReachTheScriptsDelegates)
{
    const AudioScriptingClasses& classes = GetAudioScriptingClasses();
    auto* clip = reinterpret_cast<AudioClipScript*>(Script(Clip(m_Clip)));
    // Four floats whose contents do not matter; only the array's identity is checked.
    DravikArray* data = reinterpret_cast<DravikArray*>(scripting_array_new(GetCommonScriptingClasses().floatSingle, sizeof(float), 4));
    int32_t position = 1234;
    s_ReadArray = nullptr;
    s_Position = -1;
    // No delegate is set yet, so both calls must return without raising and leave the two recorded
    // values at their marks.
    EXPECT_EQ(Call(classes.invokePCMReaderCallback_Internal, clip, {data}), "");
    EXPECT_EQ(Call(classes.invokePCMSetPositionCallback_Internal, clip, {&position}), "");
    EXPECT_EQ(s_ReadArray, nullptr);
    EXPECT_EQ(s_Position, -1);

    DravikClass* listener = TestClassNamed("AudioScriptingTests", "Listener");
    // The delegate goes straight into the wrapper's field, where the managed callback method looks
    // for it. The checks that it is not null keep a failed delegate creation from passing for a
    // callback that never fired.
    clip->m_PCMReaderCallback = dravik_delegate_new(dravik_class_from_name(dravik_image_loaded(kAudio), "VorlaEngine", "AudioClip/PCMReaderCallback"),
                                                    nullptr, Method(listener, "OnRead", {"System.Single[]"}));
    clip->m_PCMSetPositionCallback = dravik_delegate_new(
        dravik_class_from_name(dravik_image_loaded(kAudio), "VorlaEngine", "AudioClip/PCMSetPositionCallback"), nullptr,
        Method(listener, "OnSetPosition", {"System.Int32"}));
    ASSERT_NE(clip->m_PCMReaderCallback, nullptr);
    ASSERT_NE(clip->m_PCMSetPositionCallback, nullptr);
    EXPECT_EQ(Call(classes.invokePCMReaderCallback_Internal, clip, {data}), "");
    EXPECT_EQ(Call(classes.invokePCMSetPositionCallback_Internal, clip, {&position}), "");
    // The same object, so the callback passes the array on and does not make a copy for the
    // script.
    EXPECT_EQ(s_ReadArray, data);
    EXPECT_EQ(s_Position, 1234);
    clip->m_PCMReaderCallback = nullptr;
    clip->m_PCMSetPositionCallback = nullptr;
}

// The native records of the callbacks resolve to the audio module's methods,
// static, with the argument kinds their invokers add.
TEST_F(AudioScripting, NativeCallbacksResolveToTheModulesMethods)
{
    // The two reader callbacks are called on a clip and must be instance methods; the other three
    // belong to no object and must be static. An invoker pushes its arguments by kind, so a
    // changed parameter list in the script class has to be caught here and not at the call.
    const AudioScriptingClasses& audio = GetAudioScriptingClasses();
    struct Case
    {
        const char* name;
        ScriptingMethodPtr method;
        bool instance;
        std::vector<std::string> parameters;
    } cases[] = {
        {"InvokePCMReaderCallback_Internal", audio.invokePCMReaderCallback_Internal, true, {"System.Single[]"}},
        {"InvokePCMSetPositionCallback_Internal", audio.invokePCMSetPositionCallback_Internal, true, {"System.Int32"}},
        {"InvokeOnAudioConfigurationChanged", audio.invokeOnAudioConfigurationChanged, false, {"System.Boolean"}},
        {"InvokeOnAudioManagerUpdate", audio.invokeOnAudioManagerUpdate, false, {}},
        {"InvokeOnAudioSourcePlay", audio.invokeOnAudioSourcePlay, false, {"VorlaEngine.AudioSource"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.method, nullptr);
        EXPECT_STREQ(scripting_method_get_name(c.method), c.name);
        EXPECT_EQ(scripting_method_is_instance(c.method), c.instance);
        // Fatal, because the loop below asks for parameter types by the expected count.
        ASSERT_EQ(dravik_method_get_param_count(c.method), static_cast<int>(c.parameters.size()));
        for (size_t i = 0; i < c.parameters.size(); ++i)
            EXPECT_EQ(dravik_type_get_name(dravik_method_get_param_type(c.method, static_cast<int>(i))), c.parameters[i]);
    }
    // Native code handles these three as values, so each has to be a value type, and in the Audio
    // namespace, not in VorlaEngine itself.
    for (ScriptingClassPtr klass : {audio.audioClipPlayable, audio.audioMixerPlayable, audio.audioPlayableOutput})
    {
        ASSERT_NE(klass, nullptr);
        EXPECT_TRUE(scripting_class_is_valuetype(klass));
        EXPECT_STREQ(scripting_class_get_namespace(klass), "VorlaEngine.Audio");
    }

    // The source reaches the script side: a destroyed one raises from its first call.
    const int gone = NewSource("gone");
    DravikObject* deadSource = Script(Source(gone));
    DestroyObjectHighLevel(Source(gone)->GetGameObjectPtr());
    ScriptingExceptionPtr exception = nullptr;
    // The exception comes back through the out parameter and is not logged here, so the test can
    // look at its class.
    AudioScriptingClasses::InvokeOnAudioSourcePlay(reinterpret_cast<ScriptingObjectPtr>(deadSource), &exception);
    EXPECT_EQ(Raised(reinterpret_cast<DravikObject*>(exception)), "System.NullReferenceException");
    // Cleared before the next call, so that the null check below cannot be confused by the
    // exception of the destroyed source.
    exception = nullptr;
    AudioScriptingClasses::InvokeOnAudioSourcePlay(reinterpret_cast<ScriptingObjectPtr>(Script(Source(NewSource("live")))), &exception);
    EXPECT_EQ(exception, nullptr);
    AudioScriptingClasses::InvokeOnAudioManagerUpdate(&exception);
    EXPECT_EQ(exception, nullptr);
    // By this point a play notification and an update have run through the manager, which must
    // have registered its built-in definitions.
    EXPECT_TRUE(ExtensionManagerStatics().m_BuiltinDefinitionsRegistered);
}

// The list that updates walk is unordered: removal swaps instead of shifting. Each extension
// stores its own position, and list and positions have to agree after each step, which is what
// this test follows.
TEST_F(AudioScripting, RemovingAnExtensionMovesTheLastIntoItsPlace)
{
    DravikObject* type = dravik_class_get_type_object(TestClassNamed("AudioScriptingTests.Extensions", "Counting"));
    std::vector<AudioSourceExtensionScript*> made;
    for (int i = 0; i < 4; ++i)
    {
        made.push_back(reinterpret_cast<AudioSourceExtensionScript*>(VorlaEngineScripts::CreateScriptableObjectInstance(type)));
        ASSERT_NE(made.back(), nullptr);
        // The value -1 means "not listed"; the add operation relies on it to skip an extension
        // that is listed already.
        EXPECT_EQ(made.back()->m_ExtensionManagerUpdateIndex, -1) << "constructed unlisted";
    }
    DravikObject* list = ExtensionManagerStatics().m_SourceExtensionsToUpdate;
    // Copies the current entries out, so that contents and order can be compared in one step.
    auto listed = [&] {
        std::vector<AudioSourceExtensionScript*> out;
        for (int32_t i = 0; i < dravik_list_count(list); ++i)
            out.push_back(*static_cast<AudioSourceExtensionScript**>(dravik_list_element_addr(list, i)));
        return out;
    };
    for (int i = 0; i < 3; ++i)
        AudioExtensionManagerAddExtensionToManager(made[i]);
    AudioExtensionManagerAddExtensionToManager(made[1]);
    EXPECT_EQ(listed(), (std::vector<AudioSourceExtensionScript*>{made[0], made[1], made[2]})) << "a listed one is not added twice";

    // Forges a position beyond the end of a list of three. Removing such an extension must neither
    // read there nor take out another entry; it only resets the position to -1.
    made[3]->m_ExtensionManagerUpdateIndex = 7;
    AudioExtensionManagerRemoveExtensionFromManager(made[3]);
    EXPECT_EQ(made[3]->m_ExtensionManagerUpdateIndex, -1);
    EXPECT_EQ(listed().size(), 3u) << "not listed: only its position changes";

    // The list goes from 0, 1, 2 to 2, 1: the last entry moves into slot 0 and its stored position
    // changes from 2 to 0.
    AudioExtensionManagerRemoveExtensionFromManager(made[0]);
    EXPECT_EQ(listed(), (std::vector<AudioSourceExtensionScript*>{made[2], made[1]}));
    EXPECT_EQ(made[2]->m_ExtensionManagerUpdateIndex, 0);
    EXPECT_EQ(made[0]->m_ExtensionManagerUpdateIndex, -1);
    // Here the removed entry is itself the last, so nothing has to move and entry 2 keeps position
    // 0. That one stays listed and TearDown removes it.
    AudioExtensionManagerRemoveExtensionFromManager(made[1]);
    EXPECT_EQ(listed(), (std::vector<AudioSourceExtensionScript*>{made[2]})) << "the last one goes alone";
    EXPECT_EQ(made[2]->m_ExtensionManagerUpdateIndex, 0);
}

// The three parts join into a type name looked up in the audio module's
// assembly first, then anywhere; the type found is kept.
TEST_F(AudioScripting, ADefinitionFindsItsTypeOnceWithOrWithoutTheModulesAssembly)
{
    // The first type lives in the audio module, the second only in the test image, and the third
    // nowhere. Together they cover both look-ups and the failure of both.
    struct Case
    {
        const char* parts[3];
        DravikClass* expected;
    } cases[] = {
        {{"VorlaEngine", "Audio", "AudioClipPlayable"}, dravik_class_from_name(dravik_image_loaded(kAudio), "VorlaEngine.Audio", "AudioClipPlayable")},
        {{"AudioScriptingTests", "Extensions", "Counting"}, TestClassNamed("AudioScriptingTests.Extensions", "Counting")},
        {{"AudioScriptingTests", "Extensions", "Missing"}, nullptr},
    };
    DravikClass* definitionClass = AudioClass("AudioExtensionDefinition");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.parts[2]);
        // Keeps the case honest: if the class look-up for a type that should exist returned null,
        // the comparison below would wrongly expect null.
        ASSERT_TRUE(c.expected != nullptr || std::string(c.parts[2]) == "Missing");
        // Allocates the object without running a constructor, so the constructor is called
        // explicitly. Several later tests set the three name fields directly instead.
        auto* definition = reinterpret_cast<AudioExtensionDefinitionScript*>(dravik_object_new(definitionClass));
        EXPECT_EQ(Call(Method(definitionClass, ".ctor", {"System.String", "System.String", "System.String"}), definition,
                       {dravik_string_new(c.parts[0]), dravik_string_new(c.parts[1]), dravik_string_new(c.parts[2])}),
                  "");
        DravikObject* type = nullptr;
        EXPECT_EQ(Call(Method(definitionClass, "GetExtensionType"), definition, {}, &type), "");
        EXPECT_EQ(type, c.expected != nullptr ? dravik_class_get_type_object(c.expected) : nullptr);
        // The type found is kept in the definition. For the missing type the field stays null and
        // no exception is raised.
        EXPECT_EQ(definition->m_ExtensionType, type);
    }
}

// A source keeps the extension it has; a type that is no source extension
// gives none.
TEST_F(AudioScripting, ASourceMakesAnExtensionOnlyOfAnExtensionType)
{
    // Both methods run against the same source, and each keeps its result in a field of its own.
    DravikObject* source = Script(Source(NewSource("owner")));
    DravikClass* klass = AudioClass("AudioSource");
    auto add = [&](const char* method, DravikClass* of) {
        DravikObject* made = nullptr;
        EXPECT_EQ(Call(Method(klass, method, {"System.Type"}), source, {dravik_class_get_type_object(of)}, &made), "");
        return made;
    };
    LogCapture log;
    for (const char* method : {"AddSpatializerExtension", "AddAmbisonicExtension"})
    {
        SCOPED_TRACE(method);
        // Plain is a ScriptableObject and could be created, but it is no source extension, so the
        // call must return null.
        EXPECT_EQ(add(method, TestClassNamed("AudioScriptingTests", "Plain")), nullptr);
        DravikObject* made = add(method, TestClassNamed("AudioScriptingTests.Extensions", "Counting"));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(dravik_object_get_class(made), TestClassNamed("AudioScriptingTests.Extensions", "Counting"));
        // The requested type is no longer considered once the source has an extension: even Plain,
        // refused a moment ago, now returns the existing one.
        EXPECT_EQ(add(method, TestClassNamed("AudioScriptingTests", "Plain")), made) << "the one it has";
    }
    auto* script = reinterpret_cast<AudioSourceScript*>(source);
    // Spatializer and decoder extensions are separate objects although both were made from the
    // same class.
    EXPECT_NE(script->spatializerExtension, script->ambisonicExtension);
}

// The listener's extension comes from the listener definitions, gets the
// listener's properties of its type and is updated with every audio update.
TEST_F(AudioScripting, TheListenersExtensionIsMadeAndUpdatedByTheAudioUpdate)
{
    auto* definition = reinterpret_cast<AudioExtensionDefinitionScript*>(dravik_object_new(AudioClass("AudioExtensionDefinition")));
    definition->m_Namespace = dravik_string_new("AudioScriptingTests");
    definition->m_Subnamespace = dravik_string_new("Extensions");
    definition->m_TypeName = dravik_string_new("ListenerCounting");
    auto* entry = reinterpret_cast<AudioSpatializerExtensionDefinitionScript*>(dravik_object_new(AudioClass("AudioSpatializerExtensionDefinition")));
    entry->spatializerName = PropertyNameOf(dravik_string_to_utf8(AudioSettingsGetAmbisonicDecoderPluginName()).c_str());
    entry->definition = definition;
    dravik_list_add(ExtensionManagerStatics().m_ListenerSpatializerExtensionDefinitions, entry);

    // An update with a matching definition but no listener in the scene must create nothing.
    Manager().Update();
    EXPECT_EQ(s_Counts.listenerUpdates, 0) << "no listener, no extension";
    GameObject& go = MonoCreateGameObject("ears");
    m_Objects.push_back(go.GetInstanceID());
    AudioListener* listener = static_cast<AudioListener*>(AddComponent(go, "AudioListener"));
    // The record is filed under the type name of the definition, because the manager uses that
    // name as the extension name when it writes the properties.
    listener->GetExtensionProperties().push_back({PropertyNameOf("ListenerCounting").id, 3, 0.375f});
    for (int frame = 1; frame <= 2; ++frame)
    {
        s_Now += 1.0 / 60.0;
        Manager().Update();
        // One call for each update, the first in the same update that makes the extension.
        EXPECT_EQ(s_Counts.listenerUpdates, frame);
    }
    EXPECT_EQ(s_Counts.listenerWrites, 1) << "written once, when made";
    EXPECT_EQ(s_Counts.lastValue, 0.375f);
    // Writing a record also removes it, which is why the second update had nothing left to write.
    EXPECT_EQ(listener->GetNumExtensionProperties(), 0);
    auto* script = reinterpret_cast<AudioListenerScript*>(Script(listener));
    ASSERT_NE(script->spatializerExtension, nullptr);
    // The owner is set on the new extension, so plug-in code can get back to its listener.
    EXPECT_EQ(script->spatializerExtension->m_audioListener, script);
}

// A definition whose plug-in name is the current one makes a spatialized
// source's extension when it plays; the update calls it every frame and the
// stop scan, an eighth of the list a frame, lets it go once the source stops.
TEST_F(AudioScripting, APluginsExtensionFollowsItsSourceFromPlayToStop)
{
    DravikClass* definitionClass = AudioClass("AudioExtensionDefinition");
    auto* definition = reinterpret_cast<AudioExtensionDefinitionScript*>(dravik_object_new(definitionClass));
    void* parts[] = {dravik_string_new("AudioScriptingTests"), dravik_string_new("Extensions"), dravik_string_new("Counting")};
    EXPECT_EQ(Call(Method(definitionClass, ".ctor", {"System.String", "System.String", "System.String"}), definition,
                   {parts[0], parts[1], parts[2]}),
              "");
    // Called as a native function here, not through the managed method; both must resolve the type
    // in the same way.
    DravikObject* type = AudioExtensionDefinitionGetExtensionType(definition);
    EXPECT_EQ(type, dravik_class_get_type_object(TestClassNamed("AudioScriptingTests.Extensions", "Counting")))
        << "found without the module's assembly";
    auto* spatializer = reinterpret_cast<AudioSpatializerExtensionDefinitionScript*>(dravik_object_new(AudioClass("AudioSpatializerExtensionDefinition")));
    // Taken from the current settings and not written out, so the entry matches whatever
    // spatializer name is in force when the source plays.
    spatializer->spatializerName = PropertyNameOf(dravik_string_to_utf8(AudioSettingsGetSpatializerPluginName()).c_str());
    spatializer->definition = definition;
    dravik_list_add(ExtensionManagerStatics().m_SourceSpatializerExtensionDefinitions, spatializer);

    const int plain = NewSource("plain");
    const int spatial = NewSource("spatial");
    // Two sources that differ only in the spatialize flag, so the flag alone decides which gets an
    // extension.
    for (int id : {plain, spatial})
        Source(id)->SetAudioClip(Clip(m_Clip));
    Source(spatial)->SetSpatialize(true);
    // A property of the extension's type, and one of another extension.
    Source(spatial)->GetExtensionProperties().push_back({PropertyNameOf("Counting").id, 5, 0.625f});
    // Only the record filed under "Counting" may be written. This one must survive, and its value
    // 2.0 would show up in lastValue if it were written by mistake.
    Source(spatial)->GetExtensionProperties().push_back({PropertyNameOf("Other").id, 6, 2.0f});
    {
        LogCapture log;
        Source(plain)->Play();
        Source(spatial)->Play();
        EXPECT_EQ(log.Count("Exception"), 0u) << log.Text();
    }
    // The list object is fetched once and reused; updates change its contents and do not replace
    // it.
    DravikObject* list = ExtensionManagerStatics().m_SourceExtensionsToUpdate;
    ASSERT_EQ(dravik_list_count(list), 1) << "only the spatialized source gets one";
    auto* extension = *static_cast<AudioSourceExtensionScript**>(dravik_list_element_addr(list, 0));
    auto* sourceScript = reinterpret_cast<AudioSourceScript*>(Script(Source(spatial)));
    EXPECT_EQ(extension->m_audioSource, sourceScript);
    EXPECT_EQ(sourceScript->spatializerExtension, extension);
    EXPECT_EQ(s_Counts.plays, 1);
    EXPECT_EQ(s_Counts.writes, 1);
    // The value of the "Counting" record, so the write really used the matching one.
    EXPECT_EQ(s_Counts.lastValue, 0.625f);
    EXPECT_EQ(Source(spatial)->GetNumExtensionProperties(), 1) << "the written ones are cleared";

    for (int frame = 1; frame <= 3; ++frame)
    {
        s_Now += 1.0 / 60.0;
        Manager().Update();
        // One update for each frame. With one listed extension the stop scan visits 1 / 8 + 1 = 1
        // entry a frame, finds its source playing and keeps it.
        EXPECT_EQ(s_Counts.updates, frame);
        EXPECT_EQ(dravik_list_count(list), 1) << "kept while its source plays";
    }
    Source(spatial)->Stop(true);
    // Stop alone does not touch the extension. The scan in this update finds the source silent,
    // calls the extension's Stop and takes it off the list.
    Manager().Update();
    EXPECT_EQ(s_Counts.stops, 1);
    EXPECT_EQ(dravik_list_count(list), 0);
    // Back to the value for "not listed", so the extension could be added again.
    EXPECT_EQ(extension->m_ExtensionManagerUpdateIndex, -1);
}

// Scripts hear of a play request that starts the main channel, not of one
// that only resumes a paused one.
TEST_F(AudioScripting, ResumingAPausedMainChannelDoesNotTellScripts)
{
    auto* definition = reinterpret_cast<AudioExtensionDefinitionScript*>(dravik_object_new(AudioClass("AudioExtensionDefinition")));
    definition->m_Namespace = dravik_string_new("AudioScriptingTests");
    definition->m_Subnamespace = dravik_string_new("Extensions");
    definition->m_TypeName = dravik_string_new("Counting");
    auto* entry = reinterpret_cast<AudioSpatializerExtensionDefinitionScript*>(dravik_object_new(AudioClass("AudioSpatializerExtensionDefinition")));
    entry->spatializerName = PropertyNameOf(dravik_string_to_utf8(AudioSettingsGetSpatializerPluginName()).c_str());
    entry->definition = definition;
    // The entry gives the source a counting extension, whose Play calls show whether scripts were
    // told of a request.
    dravik_list_add(ExtensionManagerStatics().m_SourceSpatializerExtensionDefinitions, entry);

    const int id = NewSource("told");
    Source(id)->SetAudioClip(Clip(m_Clip));
    Source(id)->SetSpatialize(true);
    LogCapture log;
    // The extension's Play calls one play request adds (the update may
    // call it too).
    const auto told = [&] {
        // Takes the difference around one request, so calls counted earlier do not matter.
        const int before = s_Counts.plays;
        Source(id)->Play();
        return s_Counts.plays - before;
    };
    EXPECT_EQ(told(), 1);
    // Kept as a handle of its own, so the test can still ask about this channel after the source
    // has moved on to another.
    const SoundChannel first = Source(id)->GetMainChannel();
    // No manager update has run since Play, so the new channel is still held paused. The next
    // request therefore finds a paused main channel without the test having to pause it.
    ASSERT_TRUE(first->m_Paused) << "waiting for the scheduled pass";
    EXPECT_EQ(told(), 0) << "resumed";
    // The same instance proves that the second request went on with the existing channel.
    EXPECT_EQ(Source(id)->GetMainChannel().GetInstance(), first.GetInstance()) << "not restarted";
    EXPECT_FALSE(first->m_Paused);

    // A main channel that is not paused is restarted, and scripts are told.
    EXPECT_EQ(told(), 1);
    // The third request found the channel running and replaced it, so the old handle no longer
    // refers to a live channel.
    EXPECT_FALSE(first);
    EXPECT_EQ(log.Count("Exception"), 0u) << log.Text();
}

// A one-shot of an ambisonic clip first gets the source its decoder
// extension from the ambisonic definitions; a plain clip gets none.
TEST_F(AudioScripting, AnAmbisonicOneShotGetsTheSourceADecoderExtension)
{
    auto* definition = reinterpret_cast<AudioExtensionDefinitionScript*>(dravik_object_new(AudioClass("AudioExtensionDefinition")));
    definition->m_Namespace = dravik_string_new("AudioScriptingTests");
    definition->m_Subnamespace = dravik_string_new("Extensions");
    definition->m_TypeName = dravik_string_new("Counting");
    auto* entry = reinterpret_cast<AudioAmbisonicExtensionDefinitionScript*>(dravik_object_new(AudioClass("AudioAmbisonicExtensionDefinition")));
    // Ambisonic entries are matched against the decoder name in the settings, not the spatializer
    // name, and sit in a list of their own.
    entry->ambisonicPluginName = PropertyNameOf(dravik_string_to_utf8(AudioSettingsGetAmbisonicDecoderPluginName()).c_str());
    entry->definition = definition;
    DravikObject* definitions = ExtensionManagerStatics().m_SourceAmbisonicDecoderExtensionDefinitions;
    dravik_list_add(definitions, entry);

    const int ambisonic = NewClip();
    // Only the flag makes the clip ambisonic: it holds the same tone as the plain one, so a
    // difference in behaviour can come only from the flag.
    Clip(ambisonic)->m_Ambisonic = true;
    const int id = NewSource("decoded");
    auto* source = reinterpret_cast<AudioSourceScript*>(Script(Source(id)));
    DravikMethod* playOneShot = Method(AudioClass("AudioSource"), "PlayOneShot", {"VorlaEngine.AudioClip"});
    DravikObject* isAmbisonic = nullptr;
    // First makes sure that the script side sees the flag, since the managed PlayOneShot decides
    // by it.
    EXPECT_EQ(Call(Method(AudioClass("AudioClip"), "get_ambisonic"), Script(Clip(ambisonic)), {}, &isAmbisonic), "");
    ASSERT_NE(isAmbisonic, nullptr);
    EXPECT_TRUE(*static_cast<bool*>(dravik_object_unbox(isAmbisonic)));

    // The plain clip goes first, while the source has no decoder extension that could hide a wrong
    // creation.
    EXPECT_EQ(Call(playOneShot, source, {Script(Clip(m_Clip))}), "");
    EXPECT_EQ(source->ambisonicExtension, nullptr) << "a plain clip";
    // Starts after the plain shot, so the warning counted below can come only from the ambisonic
    // one.
    LogCapture log;
    EXPECT_EQ(Call(playOneShot, source, {Script(Clip(ambisonic))}), "");
    ASSERT_NE(source->ambisonicExtension, nullptr);
    EXPECT_EQ(source->ambisonicExtension->m_audioSource, source);
    // Position 0 shows that it was also put on the update list, as its first entry.
    EXPECT_EQ(source->ambisonicExtension->m_ExtensionManagerUpdateIndex, 0);
    EXPECT_EQ(s_Counts.plays, 1);
    EXPECT_EQ(s_Counts.writes, 0) << "a decoder gets no properties";
    // Both shots are on the source: the missing decoder causes a warning but does not cancel the
    // shot.
    EXPECT_EQ(Source(id)->GetOneShotCount(), 2);
    // No decoder plug-in is offered here: the channel plays undecoded.
    EXPECT_EQ(log.Count("Audio source is playing an ambisonic audio clip, but an ambisonic decoder could not be "
                        "created successfully. Make sure an ambisonic decoder is selected in the audio settings."),
              1u)
        << log.Text();
    EXPECT_EQ(log.Count("Exception"), 0u) << log.Text();
}

// Each update visits count / 8 + 1 listed extensions from where the last
// one stopped: one whose source plays stays and the scan moves on; any other
// is stopped and the last listed one takes its place, to be visited next.
TEST_F(AudioScripting, TheStopScanVisitsAnEighthOfTheListAFrame)
{
    const int playing = NewSource("playing");
    Source(playing)->SetAudioClip(Clip(m_Clip));
    // Played before any extension exists. The source is not spatialized and no definition was
    // added, so playing it lists nothing and the scan starts from an empty list.
    Source(playing)->Play();
    ASSERT_TRUE(Source(playing)->IsPlaying());
    auto* playingScript = reinterpret_cast<AudioSourceScript*>(Script(Source(playing)));
    DravikObject* type = dravik_class_get_type_object(TestClassNamed("AudioScriptingTests.Extensions", "Counting"));
    DravikObject* list = ExtensionManagerStatics().m_SourceExtensionsToUpdate;
    ASSERT_EQ(dravik_list_count(list), 0);
    for (int i = 0; i < 9; ++i)
    {
        auto* extension = reinterpret_cast<AudioSourceExtensionScript*>(VorlaEngineScripts::CreateScriptableObjectInstance(type));
        ASSERT_NE(extension, nullptr);
        // Entries 0 to 2 belong to the playing source. The other six have no owner, which the scan
        // must treat like an owner that has stopped.
        extension->m_audioSource = i < 3 ? playingScript : nullptr;
        AudioExtensionManagerAddExtensionToManager(extension);
    }
    // Scan position and counters are set to zero after the preparation, so the table below starts
    // from a known state.
    ExtensionManagerStatics().m_NextStopIndex = 0;
    s_Counts = {};

    // Frame 0 has 9 listed and visits 9 / 8 + 1 = 2, both playing, so the position goes to 2.
    // Frame 1 keeps entry 2, moves to 3 and stops one there. Frame 2 has 8 listed, still two
    // visits, and stops two at position 3. From 6 listed on there is one visit a frame.
    struct Frame
    {
        // The position stays at 3 while entries are stopped, as the swapped-in one must be visited
        // next. When the list shrinks to 3, that position lies past the end and goes back to 0;
        // the last frame then keeps entry 0 and moves on to 1.
        int32_t listed, stops, nextIndex;
    } frames[] = {
        {9, 0, 2}, {8, 1, 3}, {6, 3, 3}, {5, 4, 3}, {4, 5, 3}, {3, 6, 0}, {3, 6, 1},
    };
    // The managed update is called by itself, without the audio manager's, so each pass of the
    // loop is exactly one scan.
    DravikMethod* update = Method(AudioClass("AudioExtensionManager"), "Update");
    int32_t updates = 0;
    for (size_t f = 0; f < std::size(frames); ++f)
    {
        SCOPED_TRACE(f);
        // Added before the call, because all entries listed at that time are updated, including
        // those the scan then stops. The running total is 9, 18, 26, 32, 37, 41, 44.
        updates += dravik_list_count(list);
        EXPECT_EQ(Call(update, nullptr), "");
        EXPECT_EQ(s_Counts.updates, updates) << "every listed extension is updated first";
        EXPECT_EQ(dravik_list_count(list), frames[f].listed);
        EXPECT_EQ(s_Counts.stops, frames[f].stops);
        EXPECT_EQ(ExtensionManagerStatics().m_NextStopIndex, frames[f].nextIndex);
        // Each move into a freed slot has to correct the stored position as well, or a later
        // removal would take out the wrong entry.
        for (int32_t i = 0; i < dravik_list_count(list); ++i)
            EXPECT_EQ((*static_cast<AudioSourceExtensionScript**>(dravik_list_element_addr(list, i)))->m_ExtensionManagerUpdateIndex, i);
    }
    // The three left are those of the playing source: no extension was dropped while its owner
    // played.
    for (int32_t i = 0; i < dravik_list_count(list); ++i)
        EXPECT_EQ((*static_cast<AudioSourceExtensionScript**>(dravik_list_element_addr(list, i)))->m_audioSource, playingScript);
}

// Script code may hand the manager null: each operation raises the
// null-reference exception as managed code would, and nothing stops the
// process; getting null ready to play does nothing.
TEST_F(AudioScripting, TheManagersOperationsRaiseOnANullArgument)
{
    constexpr const char* kNull = "System.NullReferenceException";
    // AddSpatializerExtension and WriteExtensionProperties appear twice because each has an
    // overload for sources and one for listeners, told apart by the first parameter type.
    struct Case
    {
        const char* method;
        std::vector<std::string> parameters;
        const char* raised;
    } cases[] = {
        {"AddSpatializerExtension", {"VorlaEngine.AudioSource"}, kNull},
        {"AddAmbisonicDecoderExtension", {"VorlaEngine.AudioSource"}, kNull},
        {"AddSpatializerExtension", {"VorlaEngine.AudioListener"}, kNull},
        {"WriteExtensionProperties", {"VorlaEngine.AudioSourceExtension", "System.String"}, kNull},
        {"WriteExtensionProperties", {"VorlaEngine.AudioListenerExtension", "System.String"}, kNull},
        {"AddExtensionToManager", {"VorlaEngine.AudioSourceExtension"}, kNull},
        {"RemoveExtensionFromManager", {"VorlaEngine.AudioSourceExtension"}, kNull},
        {"GetReadyToPlay", {"VorlaEngine.AudioSourceExtension"}, ""},
    };
    DravikClass* manager = AudioClass("AudioExtensionManager");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.method) + "(" + c.parameters[0] + ")");
        std::vector<void*> arguments(c.parameters.size(), nullptr);
        // The name is a real string, so the exception can come only from the missing extension.
        if (c.parameters.size() == 2)
            arguments[1] = dravik_string_new("Counting");
        // The operations are static, so the null target is correct; the nulls under test are in
        // the argument list.
        EXPECT_EQ(Call(Method(manager, c.method, c.parameters), nullptr, arguments), c.raised);
    }
    EXPECT_EQ(dravik_list_count(ExtensionManagerStatics().m_SourceExtensionsToUpdate), 0);

    // A definition without its type record raises too, when a source asks for it.
    auto* entry = reinterpret_cast<AudioSpatializerExtensionDefinitionScript*>(dravik_object_new(AudioClass("AudioSpatializerExtensionDefinition")));
    // The entry has to match the current spatializer name, or the manager would pass over it and
    // never reach the null definition.
    entry->spatializerName = PropertyNameOf(dravik_string_to_utf8(AudioSettingsGetSpatializerPluginName()).c_str());
    entry->definition = nullptr;
    dravik_list_add(ExtensionManagerStatics().m_SourceSpatializerExtensionDefinitions, entry);
    const int id = NewSource("spatial");
    // The spatialize flag is set so that the manager goes on to look through the definitions at
    // all.
    Source(id)->SetSpatialize(true);
    EXPECT_EQ(Call(Method(manager, "AddSpatializerExtension", {"VorlaEngine.AudioSource"}), nullptr, {Script(Source(id))}), kNull);
}

// What a plug-in's script code throws while the source starts or the audio
// manager updates is logged by the native caller; the source plays and later
// updates run on.
TEST_F(AudioScripting, APluginsExceptionIsLoggedAndTheAudioGoesOn)
{
    auto* definition = reinterpret_cast<AudioExtensionDefinitionScript*>(dravik_object_new(AudioClass("AudioExtensionDefinition")));
    definition->m_Namespace = dravik_string_new("AudioScriptingTests");
    definition->m_Subnamespace = dravik_string_new("Extensions");
    definition->m_TypeName = dravik_string_new("Throwing");
    auto* entry = reinterpret_cast<AudioSpatializerExtensionDefinitionScript*>(dravik_object_new(AudioClass("AudioSpatializerExtensionDefinition")));
    entry->spatializerName = PropertyNameOf(dravik_string_to_utf8(AudioSettingsGetSpatializerPluginName()).c_str());
    entry->definition = definition;
    dravik_list_add(ExtensionManagerStatics().m_SourceSpatializerExtensionDefinitions, entry);

    const int id = NewSource("throwing");
    Source(id)->SetAudioClip(Clip(m_Clip));
    Source(id)->SetSpatialize(true);
    {
        LogCapture log;
        // The native caller catches the exception and logs it with the managed method it came
        // from, and the source must be playing all the same.
        Source(id)->Play();
        EXPECT_EQ(log.Count("InvalidOperationException: plug-in failed\n  at AudioScriptingTests.Extensions.Throwing.Play"), 1u) << log.Text();
        EXPECT_TRUE(Source(id)->IsPlaying());
    }
    auto* script = reinterpret_cast<AudioSourceScript*>(Script(Source(id)));
    // The order inside the manager shows here: the extension is stored on the source, then its
    // Play is called, then it is listed. A throw from Play leaves it stored but unlisted.
    ASSERT_NE(script->spatializerExtension, nullptr) << "made before its Play threw";
    EXPECT_EQ(dravik_list_count(ExtensionManagerStatics().m_SourceExtensionsToUpdate), 0) << "not listed: Play threw first";

    // Listed by hand, since the failed Play kept it off the list and the update would otherwise
    // never call it.
    AudioExtensionManagerAddExtensionToManager(script->spatializerExtension);
    for (int frame = 1; frame <= 2; ++frame)
    {
        SCOPED_TRACE(frame);
        // A new capture for each frame, so a count of 1 means one exception in this update. The
        // second frame shows that the first did not end the updates or unlist the extension.
        LogCapture log;
        s_Now += 1.0 / 60.0;
        Manager().Update();
        EXPECT_EQ(log.Count("Throwing.ExtensionUpdate"), 1u) << log.Text();
        EXPECT_TRUE(Source(id)->IsPlaying());
    }
}

// The two audio playables give back the handle they wrap and are equal
// exactly when their handles refer to the same playable and version.
TEST_F(AudioScripting, AudioPlayablesCompareByTheirHandles)
{
    int playables[2];
    const VorlaEngineScripts::PlayableHandleScript mine{&playables[0], 3};
    // The reference handle is {first playable, 3}. Changing the version alone or the playable
    // alone must break equality, and so must a null playable with the same version.
    struct Case
    {
        const char* what;
        VorlaEngineScripts::PlayableHandleScript other;
        bool equal;
    } cases[] = {
        {"same playable and version", {&playables[0], 3}, true},
        {"another version", {&playables[0], 4}, false},
        {"another playable", {&playables[1], 3}, false},
        {"the null handle", {nullptr, 3}, false},
    };
    // The playables hold nothing but their handle. The calls below depend on it, since they pass a
    // bare handle struct as the object the methods run on.
    static_assert(sizeof(AudioClipPlayableScript) == sizeof(VorlaEngineScripts::PlayableHandleScript));
    static_assert(sizeof(AudioMixerPlayableScript) == sizeof(VorlaEngineScripts::PlayableHandleScript));
    for (const char* name : {"AudioClipPlayable", "AudioMixerPlayable"})
    {
        SCOPED_TRACE(name);
        DravikClass* klass = dravik_class_from_name(dravik_image_loaded(kAudio), "VorlaEngine.Audio", name);
        ASSERT_NE(klass, nullptr);
        // A modifiable copy, because the runtime takes the object as a plain pointer.
        VorlaEngineScripts::PlayableHandleScript self = mine;
        const auto handle = dravik_runtime_invoke_result<VorlaEngineScripts::PlayableHandleScript>(Method(klass, "GetHandle"), &self, nullptr);
        EXPECT_EQ(handle.m_Handle, mine.m_Handle);
        EXPECT_EQ(handle.m_Version, mine.m_Version);
        // The parameter type selects the Equals that takes the playable itself.
        const std::string type = std::string("VorlaEngine.Audio.") + name;
        // Copied, not taken by reference, so that the address of the handle inside can be passed
        // as a non-const argument.
        for (Case c : cases)
        {
            SCOPED_TRACE(c.what);
            void* arguments[] = {&c.other};
            EXPECT_EQ(dravik_runtime_invoke_result<bool>(Method(klass, "Equals", {type}), &self, arguments), c.equal);
        }
    }
}

// The first extension name written under becomes the manager's name for that
// owner kind and stays: later calls with another name still write, and
// clear, the records of the first one only.
TEST_F(AudioScripting, ExtensionPropertiesAreWrittenUnderTheFirstNameOnly)
{
    const int sourceID = NewSource("owner");
    GameObject& go = MonoCreateGameObject("ears");
    m_Objects.push_back(go.GetInstanceID());
    const int listenerID = AddComponent(go, "AudioListener")->GetInstanceID();
    auto* sourceExtension = reinterpret_cast<AudioSourceExtensionScript*>(VorlaEngineScripts::CreateScriptableObjectInstance(
        dravik_class_get_type_object(TestClassNamed("AudioScriptingTests.Extensions", "Counting"))));
    auto* listenerExtension = reinterpret_cast<AudioListenerExtensionScript*>(VorlaEngineScripts::CreateScriptableObjectInstance(
        dravik_class_get_type_object(TestClassNamed("AudioScriptingTests.Extensions", "ListenerCounting"))));
    ASSERT_NE(sourceExtension, nullptr);
    ASSERT_NE(listenerExtension, nullptr);
    // The manager did not make these extensions, so their owner is set by hand: writing properties
    // goes from the extension to its owner to find the records.
    sourceExtension->m_audioSource = reinterpret_cast<AudioSourceScript*>(Script(Source(sourceID)));
    listenerExtension->m_audioListener = reinterpret_cast<AudioListenerScript*>(Script(Object::IDToPointer(listenerID)));

    const int32_t first = PropertyNameOf("First").id, second = PropertyNameOf("Second").id;
    auto source = [&] { return Source(sourceID); };
    auto listener = [&] { return static_cast<AudioListener*>(Object::IDToPointer(listenerID)); };
    // Describes an owner kind by what the steps need, so the same sequence runs for the source and
    // the listener. The two references, to the manager's stored name and to the write counter,
    // read the live values and not copies from when the table was built.
    struct Owner
    {
        const char* name;
        PropertyNameScript& stored;
        std::function<void(int32_t, int32_t, float)> add;
        std::function<int()> count;
        std::function<int32_t(int)> nameAt;
        std::function<void(const char*)> write;
        int32_t& writes;
    } owners[] = {
        {"source", ExtensionManagerStatics().m_SpatializerExtensionName,
         [&](int32_t e, int32_t p, float v) { source()->GetExtensionProperties().push_back({e, p, v}); },
         [&] { return source()->GetNumExtensionProperties(); }, [&](int i) { return source()->ReadExtensionName(i); },
         [&](const char* name) { AudioExtensionManagerWriteSourceExtensionProperties(sourceExtension, dravik_string_new(name)); }, s_Counts.writes},
        {"listener", ExtensionManagerStatics().m_ListenerSpatializerExtensionName,
         [&](int32_t e, int32_t p, float v) { listener()->GetExtensionProperties().push_back({e, p, v}); },
         [&] { return listener()->GetNumExtensionProperties(); }, [&](int i) { return listener()->ReadExtensionName(i); },
         [&](const char* name) { AudioExtensionManagerWriteListenerExtensionProperties(listenerExtension, dravik_string_new(name)); },
         s_Counts.listenerWrites},
    };
    for (Owner& owner : owners)
    {
        SCOPED_TRACE(owner.name);
        const PropertyNameScript saved = owner.stored;
        // Name ID 0 stands for "none written yet", so the next write sets the name. The previous
        // value is put back at the end of the pass.
        owner.stored = PropertyNameScript{0};
        s_Counts = {};
        // Two records of the first name around one of the second. Writing "First" must send 0.25
        // and then 0.75, skip 0.5, and leave the second name's record as the only one.
        owner.add(first, 1, 0.25f);
        owner.add(second, 2, 0.5f);
        owner.add(first, 3, 0.75f);
        owner.write("First");
        EXPECT_EQ(owner.stored.id, first);
        EXPECT_EQ(owner.writes, 2);
        EXPECT_EQ(s_Counts.lastValue, 0.75f) << "in record order";
        ASSERT_EQ(owner.count(), 1) << "the written ones are cleared";
        EXPECT_EQ(owner.nameAt(0), second);

        owner.add(first, 4, 1.5f);
        // Asks for the second name, whose record with 0.5 is still there. The manager keeps to the
        // first name, so the new record with 1.5 is written, which makes three writes in all.
        owner.write("Second");
        EXPECT_EQ(owner.stored.id, first) << "the name stays";
        EXPECT_EQ(owner.writes, 3);
        EXPECT_EQ(s_Counts.lastValue, 1.5f);
        ASSERT_EQ(owner.count(), 1);
        EXPECT_EQ(owner.nameAt(0), second) << "another extension's records stay";
        owner.stored = saved;
    }
}

// Each of the module's delegate types also runs asynchronously: BeginInvoke
// queues the call on the runtime's thread pool, EndInvoke waits for it.
TEST_F(AudioScripting, TheModulesDelegatesRunOnThePoolThroughBeginAndEndInvoke)
{
    DravikClass* listener = TestClassNamed("AudioScriptingTests", "Listener");
    DravikArray* data = reinterpret_cast<DravikArray*>(scripting_array_new(GetCommonScriptingClasses().floatSingle, sizeof(float), 2));
    int32_t position = 77;
    bool device = true;
    // Each case carries its argument in the form an invoke needs, the array as an object and the
    // two values by address, with a check that tells whether that argument arrived.
    struct Case
    {
        const char* delegateClass;
        const char* handler;
        const char* parameter;
        void* argument;
        std::function<bool()> reached;
    } cases[] = {
        {"AudioClip/PCMReaderCallback", "OnRead", "System.Single[]", data, [&] { return s_ReadArray == data; }},
        {"AudioClip/PCMSetPositionCallback", "OnSetPosition", "System.Int32", &position, [] { return s_Position == 77; }},
        {"AudioSettings/AudioConfigurationChangeHandler", "OnChanged", "System.Boolean", &device, [] { return s_Changed; }},
    };
    // Reset first, since synchronous tests use the same variables and an old value could pass for
    // an arrival.
    s_ReadArray = nullptr;
    s_Position = -1;
    s_Changed = false;
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.delegateClass);
        DravikClass* klass = dravik_class_from_name(dravik_image_loaded(kAudio), "VorlaEngine", c.delegateClass);
        ASSERT_NE(klass, nullptr);
        DravikObject* handler = dravik_delegate_new(klass, nullptr, Method(listener, c.handler, {c.parameter}));
        // Set to this thread, so the check further down holds only if the handler really ran and
        // did so on another thread.
        s_CalledOn = std::this_thread::get_id();
        DravikObject* pending = nullptr;
        // BeginInvoke takes the delegate's own parameters and then a completion callback and a
        // state object. Both are left null because the test waits with EndInvoke.
        EXPECT_EQ(Call(Method(klass, "BeginInvoke", {c.parameter, "System.AsyncCallback", "System.Object"}), handler,
                       {c.argument, nullptr, nullptr}, &pending),
                  "");
        ASSERT_NE(pending, nullptr);
        // Must come before the checks: until it returns, the handler may not have run yet.
        EXPECT_EQ(Call(Method(klass, "EndInvoke", {"System.IAsyncResult"}), handler, {pending}), "");
        EXPECT_TRUE(c.reached());
        EXPECT_NE(s_CalledOn, std::this_thread::get_id()) << "on a pool thread";
    }
    s_Changed = false;
}

// The script members not reached through the manager above: the source's
// spatialize flag, the listener's AddExtension and the extensions' owner
// properties.
TEST_F(AudioScripting, SpatializeAddExtensionAndTheOwnerPropertiesReadTheirState)
{
    const int id = NewSource("spatial");
    DravikObject* source = Script(Source(id));
    // Goes on and off again, so that a getter stuck at either value is caught.
    for (bool spatialize : {false, true, false})
    {
        Source(id)->SetSpatialize(spatialize);
        EXPECT_EQ(dravik_runtime_invoke_result<bool>(Method(AudioClass("AudioSource"), "get_spatialize"), source, nullptr), spatialize);
    }

    GameObject& go = MonoCreateGameObject("ears");
    m_Objects.push_back(go.GetInstanceID());
    DravikObject* listener = Script(AddComponent(go, "AudioListener"));
    auto add = [&](DravikClass* of) {
        DravikObject* made = nullptr;
        EXPECT_EQ(Call(Method(AudioClass("AudioListener"), "AddExtension", {"System.Type"}), listener, {dravik_class_get_type_object(of)}, &made),
                  "");
        return made;
    };
    // A listener takes only listener extensions; a refused type leaves its slot empty, so the next
    // call can still fill it.
    EXPECT_EQ(add(TestClassNamed("AudioScriptingTests.Extensions", "Counting")), nullptr) << "a source extension is no listener extension";
    DravikObject* made = add(TestClassNamed("AudioScriptingTests.Extensions", "ListenerCounting"));
    ASSERT_NE(made, nullptr);
    // The returned object is also the one stored on the listener.
    EXPECT_EQ(reinterpret_cast<AudioListenerScript*>(listener)->spatializerExtension, reinterpret_cast<AudioListenerExtensionScript*>(made));
    EXPECT_EQ(add(TestClassNamed("AudioScriptingTests", "Plain")), made) << "the one it has";

    // Each extension's owner property writes and reads its field.
    auto* sourceExtension = reinterpret_cast<AudioSourceExtensionScript*>(VorlaEngineScripts::CreateScriptableObjectInstance(
        dravik_class_get_type_object(TestClassNamed("AudioScriptingTests.Extensions", "Counting"))));
    ASSERT_NE(sourceExtension, nullptr);
    struct Case
    {
        DravikClass* klass;
        const char* property;
        const char* type;
        DravikObject* extension;
        DravikObject* owner;
        // Reads the native field directly, so the setter is checked by itself and does not rely on
        // the getter being right.
        std::function<void*()> field;
    } cases[] = {
        {AudioClass("AudioSourceExtension"), "audioSource", "VorlaEngine.AudioSource", reinterpret_cast<DravikObject*>(sourceExtension), source,
         [&] { return static_cast<void*>(sourceExtension->m_audioSource); }},
        {AudioClass("AudioListenerExtension"), "audioListener", "VorlaEngine.AudioListener", made, listener,
         [&] { return static_cast<void*>(reinterpret_cast<AudioListenerExtensionScript*>(made)->m_audioListener); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.property);
        // The owner is set first and null second, so the second pass proves that the setter can
        // also clear the field.
        for (DravikObject* value : {c.owner, static_cast<DravikObject*>(nullptr)})
        {
            EXPECT_EQ(Call(Method(c.klass, (std::string("set_") + c.property).c_str(), {c.type}), c.extension, {value}), "");
            EXPECT_EQ(c.field(), value);
            DravikObject* read = reinterpret_cast<DravikObject*>(1);
            EXPECT_EQ(Call(Method(c.klass, (std::string("get_") + c.property).c_str()), c.extension, {}, &read), "");
            EXPECT_EQ(read, value);
        }
    }
}

// A definition naming a type that does not exist gives no extension: the
// source plays without one and nothing is raised or logged.
TEST_F(AudioScripting, ADefinitionOfAMissingTypeGivesNoExtension)
{
    auto* definition = reinterpret_cast<AudioExtensionDefinitionScript*>(dravik_object_new(AudioClass("AudioExtensionDefinition")));
    definition->m_Namespace = dravik_string_new("AudioScriptingTests");
    definition->m_Subnamespace = dravik_string_new("Extensions");
    definition->m_TypeName = dravik_string_new("Missing");
    auto* entry = reinterpret_cast<AudioSpatializerExtensionDefinitionScript*>(dravik_object_new(AudioClass("AudioSpatializerExtensionDefinition")));
    entry->spatializerName = PropertyNameOf(dravik_string_to_utf8(AudioSettingsGetSpatializerPluginName()).c_str());
    entry->definition = definition;
    dravik_list_add(ExtensionManagerStatics().m_SourceSpatializerExtensionDefinitions, entry);

    const int id = NewSource("spatial");
    Source(id)->SetAudioClip(Clip(m_Clip));
    Source(id)->SetSpatialize(true);
    DravikObject* made = reinterpret_cast<DravikObject*>(1);
    // Asks the manager directly first: the entry matches by name, but its type resolves to
    // nothing, and the answer must be null without an exception.
    EXPECT_EQ(Call(Method(AudioClass("AudioExtensionManager"), "AddSpatializerExtension", {"VorlaEngine.AudioSource"}), nullptr,
                   {Script(Source(id))}, &made),
              "");
    EXPECT_EQ(made, nullptr);
    LogCapture log;
    // The same definition is now met on the way a source normally takes; it must start to play
    // with no extension stored or listed.
    Source(id)->Play();
    EXPECT_TRUE(Source(id)->IsPlaying());
    EXPECT_EQ(log.Count("Exception"), 0u) << log.Text();
    EXPECT_EQ(reinterpret_cast<AudioSourceScript*>(Script(Source(id)))->spatializerExtension, nullptr);
    EXPECT_EQ(dravik_list_count(ExtensionManagerStatics().m_SourceExtensionsToUpdate), 0);
}
