// Listener lists of the rich-text change events: call order, re-adding,
// listeners that remove themselves or add others during a call, and the
// events the manager raises with their arguments.
#include "Scripts/RichText/Core/EventManager.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/RichText/RichTextScriptClasses.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace Scrivo;

namespace
{
// Shared by all recorders. The fixture's Call empties it before raising, so a returned string
// covers one call only.
std::string g_Calls;

// A listener object: records "<tag><argument>" and may act on the list it is in.
struct Recorder
{
    // Must stay the first member, because a script object pointer and a Recorder pointer are cast
    // into each other.
    DravikObject header;
    FastActionScript* action;
    Recorder* addOnCall;
    int32_t tag;
    bool removeSelf;
};

// Declared ahead to break a circle: ListenerOf needs the class, the class needs the method table,
// and the table needs Record, which calls ListenerOf.
DravikClass* RecorderClass();

// Makes a new delegate on every call. Removing a listener, or noticing that it is already listed,
// therefore depends on delegates being equal by target and method, not by address.
DravikObject* ListenerOf(Recorder* recorder)
{
    DravikClass* action = dravik_class_inflate(dravik_class_from_name(dravik_get_corlib(), "System", "Action`1"),
                                               std::array<DravikClass*, 1>{dravik_class_from_name(dravik_get_corlib(), "System", "Int32")});
    return dravik_delegate_new(action, &recorder->header, dravik_class_get_method_from_name(RecorderClass(), "Record", 1));
}

// Writes its entry before touching the list, so a listener that removes itself still shows up in
// that call. Tag 1 called with 5 adds "B5".
void Record(Recorder* self, int32_t value)
{
    g_Calls += char('A' + self->tag) + std::to_string(value);
    if (self->removeSelf)
        FastActionRemove(self->action, ListenerOf(self));
    if (self->addOnCall != nullptr)
        FastActionAdd(self->action, ListenerOf(self->addOnCall));
}

std::string g_Received;
// Static on the script side, so it is bound without a target. The material is only compared with
// null and never read.
void MaterialChanged(bool changed, DravikObject* material)
{
    g_Received += std::string(changed ? "changed " : "same ") + (material != nullptr ? "material" : "null");
}
void TextChanged(DravikObject* text)
{
    g_Received += text != nullptr ? "text" : "null";
}

// Offsets are taken from the struct, so moving a member keeps the table right, but the type names
// are plain text and have to be changed by hand.
const DravikFieldDefinition kRecorderFields[] = {
    {"action", "Scrivo.FastAction`1<System.Int32>", offsetof(Recorder, action)},
    {"addOnCall", "RichTextEventTests.Recorder", offsetof(Recorder, addOnCall)},
    {"tag", "System.Int32", offsetof(Recorder, tag)},
    {"removeSelf", "System.Boolean", offsetof(Recorder, removeSelf)},
};
// The parameter text has to agree with the C++ function. Record goes through the instance thunk,
// which supplies its first parameter from the delegate's target; the other two are static and have
// no such parameter.
const DravikMethodDefinition kRecorderMethods[] = {
    {"Record", "System.Void", "System.Int32", kDravikMethodPublic, DravikInstanceThunkFor<&Record>},
    {"MaterialChanged", "System.Void", "System.Boolean,VorlaEngine.Material", kDravikMethodPublic | kDravikMethodStatic,
     DravikThunkFor<&MaterialChanged>},
    {"TextChanged", "System.Void", "VorlaEngine.Object", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&TextChanged>},
};
const DravikClassDefinition kTestClasses[] = {
    {"RichTextEventTests", "Recorder", nullptr, kDravikClassPublic, sizeof(Recorder), kRecorderFields, kRecorderMethods},
};

DravikClass* RecorderClass()
{
    // Registers the image on the first call and returns the same class afterwards, so every test
    // can call it freely. The rich-text classes come first, as the field table names one of them.
    static DravikClass* const klass = [] {
        RegisterRichTextScriptClasses();
        DravikImage* image = dravik_image_register("RichTextEventTests.dll");
        dravik_image_add_classes(image, kTestClasses);
        return dravik_class_from_name(image, "RichTextEventTests", "Recorder");
    }();
    return klass;
}

struct FastActionTest : ::testing::Test
{
    FastActionScript* action = nullptr;
    Recorder* recorders[4] = {};

    void SetUp() override
    {
        // Has to precede NewFastAction, which is given a rich-text class by name.
        RecorderClass();
        action = NewFastAction("Scrivo.FastAction`1<System.Int32>");
        for (int i = 0; i < 4; ++i)
        {
            recorders[i] = reinterpret_cast<Recorder*>(dravik_object_new(RecorderClass()));
            recorders[i]->tag = i;
            recorders[i]->action = action;
        }
        g_Calls.clear();
    }
    void Add(int i) { FastActionAdd(action, ListenerOf(recorders[i])); }
    void Remove(int i) { FastActionRemove(action, ListenerOf(recorders[i])); }
    std::string Call(int32_t value)
    {
        g_Calls.clear();
        // Arguments are passed as addresses. The temporary array lives until the end of the full
        // expression, so it outlasts the call.
        FastActionCall(action, std::array<void*, 1>{&value}.data());
        return g_Calls;
    }
};

TEST_F(FastActionTest, ListenersRunInTheOrderFirstAddedAndReAddingMovesOneToTheEnd)
{
    EXPECT_EQ(Call(1), "") << "no listener";
    Add(0);
    Add(1);
    Add(2);
    // Adding a listener that is still listed neither repeats nor moves it. Only the removal and
    // new addition of 0 below puts it at the end, turning A, B, C into B, C, A.
    Add(1);
    EXPECT_EQ(Call(5), "A5B5C5") << "adding twice has no effect";
    Remove(0);
    // Recorder 3 was never added, so this also checks that removing an unknown listener changes
    // nothing.
    Remove(3);
    Add(0);
    EXPECT_EQ(Call(7), "B7C7A7");
    Remove(1);
    Remove(2);
    Remove(0);
    EXPECT_EQ(Call(1), "");
    EXPECT_EQ(action->delegates->count, 0);
}

TEST_F(FastActionTest, ASelfRemovalEndsTheWalkAndAnAppendedListenerRunsInTheSameCall)
{
    Add(0);
    Add(1);
    Add(2);
    // B takes its own node out while the walk stands on it, so C is missed in that call and runs
    // again in the next one.
    recorders[1]->removeSelf = true;
    EXPECT_EQ(Call(1), "A1B1") << "the removed node has no successor";
    EXPECT_EQ(Call(2), "A2C2");

    // A appends D while the walk is still on A, so the walk reaches D after C. In the following
    // call A adds D again, which has no effect, and D runs only once.
    recorders[0]->addOnCall = recorders[3];
    EXPECT_EQ(Call(3), "A3C3D3");
    EXPECT_EQ(Call(4), "A4C4D4");
}

TEST(EventManager, RaisersCallTheirEventsListenersWithTheirArguments)
{
    DravikClass* recorder = RecorderClass();
    EventManagerStatics& events = Scrivo_EventManager::Events();
    g_Received.clear();
    Scrivo_EventManager::ON_TEXT_CHANGED(nullptr);
    EXPECT_EQ(g_Received, "") << "no listener, nothing happens";

    // The delegate type is read from the event's own lookup, whose first type argument is the
    // action class it holds, so the listener's signature matches the event without being spelled
    // out here.
    auto listener = [&](FastActionScript* event, const char* method, int parameters) {
        DravikClass* type = dravik_class_get_generic_arguments(dravik_object_get_class(event->lookup))[0];
        return dravik_delegate_new(type, nullptr, dravik_class_get_method_from_name(recorder, method, parameters));
    };
    FastActionAdd(events.materialPropertyEvent, listener(events.materialPropertyEvent, "MaterialChanged", 2));
    FastActionAdd(events.textChangedEvent, listener(events.textChangedEvent, "TextChanged", 1));
    // Any non-null object will do, since both listeners only test for null. The two raises append
    // to one string, which is why the texts run together in the expected value.
    auto* someObject = reinterpret_cast<ObjectScript*>(dravik_object_new(recorder));
    Scrivo_EventManager::ON_MATERIAL_PROPERTY_CHANGED(true, someObject);
    Scrivo_EventManager::ON_TEXT_CHANGED(someObject);
    EXPECT_EQ(g_Received, "changed materialtext");
}

// The colour-gradient preset's event carries the preset's own class.
TEST(EventManager, ThePresetEventListensForThePresetClass)
{
    RecorderClass(); // the rich-text classes registered
    EventManagerStatics& events = Scrivo_EventManager::Events();
    // Two steps down the type arguments: the lookup's first one is the action class, and that
    // class's own arguments are what the event carries. Comparing whole vectors also requires that
    // there is exactly one.
    DravikClass* action = dravik_class_get_generic_arguments(dravik_object_get_class(events.colorGradientPropertyEvent->lookup))[0];
    std::span<DravikClass* const> types = dravik_class_get_generic_arguments(action);
    EXPECT_EQ(std::vector<DravikClass*>(types.begin(), types.end()), std::vector<DravikClass*>{RichTextClass("SCV_ColorGradient")});
}
} // namespace
