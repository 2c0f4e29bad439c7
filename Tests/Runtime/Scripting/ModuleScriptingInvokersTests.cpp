/*
 * Checks that native invokers for two script modules reach the managed methods they are meant for,
 * with the right arguments. The fixture installs a script manager that lists the modules and then
 * has the class records resolve their methods through it. One test compares the resolved
 * signatures with the kinds of value the invokers pass. The others call the invokers and look at
 * what arrived: static fields, the exception that names the first native call without an
 * implementation, or a recorded event.
 */
#include "Platform/ManagedRuntime/ClassLibrary/CorlibTypes.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Scripts/Analytics/SessionRecorder.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ScriptingTests;

namespace
{
constexpr const char* kIMGUI = "VorlaEngine.IMGUIModule.dll";
constexpr const char* kConnect = "VorlaEngine.VorlaConnectModule.dll";

// The module records resolve through a script manager that lists the modules.
class ModuleScriptingInvokersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LogCapture quiet;   // the modules' other entries are not declared yet
        // The order matters: the recorder is registered before the manager that lists its assembly
        // is installed, and the records are requested last so that they resolve against the new
        // list.
        AnalyticsTests::RegisterSessionRecorder();
        ReplaceMonoManager({"VorlaEngine.dll", "VorlaEngine.CoreModule.dll", kIMGUI, kConnect, AnalyticsTests::kSessionRecorderAssembly});
        // The return values are dropped; the calls are made so that the records are resolved while
        // the log is still captured.
        GetIMGUIScriptingClasses();
        GetVorlaConnectScriptingClasses();
    }
    void TearDown() override
    {
        LogCapture quiet;
        // Puts the usual manager back, so that later tests do not run with this fixture's assembly
        // list.
        RestoreStandardMonoManager();
    }
};

// Looks in images that are already loaded, so the assembly must be one the manager lists. It is
// named by its file name, including the extension.
ScriptingClassPtr ModuleClass(const char* assembly, const char* nameSpace, const char* name)
{
    return dravik_class_from_name(dravik_image_loaded(assembly), nameSpace, name);
}

template <class T>
T Static(const char* assembly, const char* nameSpace, const char* className, const char* field)
{
    T value{};
    // The runtime copies the field's raw bytes into value, so T must have the size of the managed
    // field; a larger field would write past it.
    dravik_field_static_get_value(dravik_class_get_field_from_name(ModuleClass(assembly, nameSpace, className), field), &value);
    return value;
}

template <class T>
T IMGUIStatic(const char* className, const char* field)
{
    return Static<T>(kIMGUI, "VorlaEngine", className, field);
}

ScriptingObjectPtr NewObject(const char* assembly, const char* nameSpace, const char* name)
{
    return scripting_object_new(ModuleClass(assembly, nameSpace, name));
}
} // namespace

// Each invoker's method, as the record resolved it, takes the kinds of value
// the invoker adds, in the same order. The audio module's are checked with
// its own script classes (Tests/Modules/AudioScripting).
TEST_F(ModuleScriptingInvokersTest, RecordMethodsTakeTheInvokersArgumentKindsInOrder)
{
    const IMGUIScriptingClasses& imgui = GetIMGUIScriptingClasses();
    const VorlaConnectScriptingClasses& connect = GetVorlaConnectScriptingClasses();
    // The kinds are coarse on purpose: kObject accepts any reference type, and kEnum any enum
    // stored as a 32-bit integer, whatever its name.
    enum Kind { kInt, kFloat, kObject, kEnum, kInt64, kBool };
    struct Case
    {
        const char* name;
        ScriptingMethodPtr method;
        std::vector<Kind> arguments;
    } cases[] = {
        {"Internal_MakeMasterEventCurrent", imgui.internal_MakeMasterEventCurrent, {kInt}},
        {"CallWindowDelegate", imgui.callWindowDelegate, {kObject, kInt, kInt, kObject, kInt, kFloat, kFloat, kObject}},
        {"BeginGUI", imgui.beginGUI, {kInt, kInt, kInt}},
        {"EndGUI", imgui.endGUI, {kInt}},
        {"EndGUIFromException", imgui.endGUIFromException, {kObject}},
        {"CallSessionStateChanged", connect.callSessionStateChanged, {kEnum, kInt64, kInt64, kBool}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Stops the test here because the lines below read from the method. The count is asserted
        // for a similar reason, as the loop uses its index to ask for parameters.
        ASSERT_NE(c.method, nullptr);
        EXPECT_STREQ(scripting_method_get_name(c.method), c.name);
        // The invokers pass no instance, so the method has to be static.
        EXPECT_FALSE(scripting_method_is_instance(c.method));
        ASSERT_EQ(scripting_method_get_argument_count(c.method), static_cast<int>(c.arguments.size()));
        for (size_t i = 0; i < c.arguments.size(); ++i)
        {
            ScriptingTypePtr type = scripting_method_get_nth_argumenttype(c.method, static_cast<int>(i));
            ScriptingClassPtr klass = scripting_type_get_class_or_element_class(type);
            switch (c.arguments[i])
            {
                case kInt: EXPECT_EQ(scripting_type_get_type(type), kDravikTypeI4) << i; break;
                case kFloat: EXPECT_EQ(scripting_type_get_type(type), kDravikTypeR4) << i; break;
                case kInt64: EXPECT_EQ(scripting_type_get_type(type), kDravikTypeI8) << i; break;
                case kBool: EXPECT_EQ(scripting_type_get_type(type), kDravikTypeBoolean) << i; break;
                case kEnum:
                    EXPECT_TRUE(scripting_class_is_enum(klass)) << i;
                    // The native side passes an enum as a plain integer, which works only if the
                    // enum has the same width underneath.
                    EXPECT_EQ(scripting_type_get_type(scripting_class_enum_basetype(klass)), kDravikTypeI4) << i;
                    break;
                case kObject: EXPECT_FALSE(scripting_class_is_valuetype(klass)) << i; break;
            }
        }
    }
}

// This executable has the GUI's script classes without their native side
// (vorla_imgui_tests has both): each invoker reaches its method, which keeps
// the arguments it stores and then stops at the first internal call with the
// missing-method exception naming it.
TEST_F(ModuleScriptingInvokersTest, IMGUIInvokersReachTheirMethodsWhichNameTheMissingNativeCall)
{
    // Reduces an exception to text that can be compared. The message is read only once the class
    // name matches, and the fixed texts for other outcomes make a failed comparison readable.
    auto missing = [](ScriptingExceptionPtr exception) {
        auto* e = reinterpret_cast<CorlibException*>(exception);
        if (e == nullptr || std::string(scripting_class_get_name(scripting_object_get_class(exception))) != "MissingMethodException")
            return std::string("no missing-method exception");
        return e->message != nullptr ? dravik_string_to_utf8(e->message) : std::string();
    };
    LogCapture quiet;
    ScriptingExceptionPtr exception = nullptr;
    IMGUIScriptingClasses::Internal_MakeMasterEventCurrent(3, &exception);
    EXPECT_EQ(missing(exception), "VorlaEngine.Event::Init(System.Int32)");

    // Cleared before each invoker, so that an exception left by the previous call cannot pass for
    // a new one.
    exception = nullptr;
    IMGUIScriptingClasses::BeginGUI(1, -4082, 1, &exception);
    // Both fields are stored before the method reaches its first native call, so they show the
    // arguments even though the call then fails. The negative ID also shows that the sign
    // survives.
    EXPECT_EQ(IMGUIStatic<int32_t>("GUIUtility", "s_SkinMode"), 1);
    EXPECT_EQ(IMGUIStatic<int32_t>("GUIUtility", "s_OriginalID"), -4082);
    EXPECT_EQ(missing(exception), "VorlaEngine.GUIUtility::Internal_GetGUIDepth()");

    exception = nullptr;
    IMGUIScriptingClasses::EndGUI(2, &exception);
    EXPECT_EQ(missing(exception), "VorlaEngine.GUIUtility::Internal_ExitGUI()");

    exception = nullptr;
    ScriptingObjectPtr exitGUI = NewObject(kIMGUI, "VorlaEngine", "ExitGUIException");
    // The managed method never gets to return a value here, so the invoker has to supply false
    // itself.
    EXPECT_FALSE(IMGUIScriptingClasses::EndGUIFromException(exitGUI, &exception)) << "false after an exception";
    EXPECT_EQ(missing(exception), "VorlaEngine.GUIUtility::Internal_ExitGUI()");

    exception = nullptr;
    // The slash names a class nested in another: WindowFunction inside GUI.
    ScriptingObjectPtr function = NewObject(kIMGUI, "VorlaEngine", "GUI/WindowFunction");
    ScriptingObjectPtr skin = NewObject(kIMGUI, "VorlaEngine", "GUISkin");
    ScriptingObjectPtr style = NewObject(kIMGUI, "VorlaEngine", "GUIStyle");
    IMGUIScriptingClasses::CallWindowDelegate(function, 7, -120, skin, 1, 320.5f, 48.25f, style, &exception);
    // A search from position 0 backwards can match only at the start, so this tests for a prefix.
    // The exact call is left open because it depends on which part of the window code runs first.
    EXPECT_EQ(missing(exception).rfind("VorlaEngine.", 0), 0u) << "the window's layout or skin calls in first: " << missing(exception);
}

TEST_F(ModuleScriptingInvokersTest, SessionInvokerPassesItsArguments)
{
    // Values whose halves differ, so that a swapped or truncated 64-bit argument shows.
    const int64_t sessionId = 0x123456789ABCDEF0ll;
    // Cut to its low 32 bits, this value would arrive as -3.
    const int64_t elapsed = -0x0000000200000003ll;
    AnalyticsTests::SubscribeSessionRecorder();
    VorlaConnectScriptingClasses::CallSessionStateChanged(2, sessionId, elapsed, true);
    // Unsubscribes before the first assertion, which may leave the test early, so that the
    // recorder is not left listening.
    AnalyticsTests::SubscribeSessionRecorder(false);
    // Guards the index below, and also shows that the event was raised once and not repeated.
    ASSERT_EQ(AnalyticsTests::SessionChanges().size(), 1u);
    const AnalyticsTests::SessionChange seen = AnalyticsTests::SessionChanges()[0];
    // The state travels as the integer 2 into an enum parameter and is recorded as a number again.
    EXPECT_EQ(seen.state, 2);
    EXPECT_EQ(seen.sessionId, sessionId);
    EXPECT_EQ(seen.elapsed, elapsed);
    EXPECT_TRUE(seen.changed);
}
