// Managed frames: every method entered through the invoker is a frame of the
// class library's StackTrace, innermost first, until it returns or raises.
#include "Tests/Platform/ManagedRuntime/DravikTestSupport.h"

#include <string>
#include <vector>

namespace
{
// Inner hands its result to the test through this variable, because the trace has to be read while
// the managed calls are still active and Take returns void. g_Skip carries the skip count the
// other way.
std::vector<std::string> g_Names;
int32_t g_Skip = 0;

// Declared early to break a circle: Outer needs the lookup, the lookup registers kClasses, and
// kClasses refers to Outer through its thunk.
DravikClass* FramesClass(const char* name);

// Allocates the object and runs its constructor as two steps. The constructor is searched for by
// parameter type, as a lookup by name and count alone could not tell one-argument overloads apart.
DravikObject* NewTrace(int32_t skip)
{
    DravikClass* klass = CorlibClass("System.Diagnostics", "StackTrace");
    DravikObject* trace = dravik_object_new(klass);
    void* params[] = {&skip};
    DravikMethod* ctor = nullptr;
    for (DravikMethod* m : dravik_class_get_methods(klass))
        if (std::string(dravik_method_get_name(m)) == ".ctor" && dravik_method_get_param_count(m) == 1 &&
            dravik_type_get_name(dravik_method_get_param_type(m, 0)) == "System.Int32")
            ctor = m;
    DravikObject* exception = nullptr;
    // An exception is caught here and raised again, so a failed constructor never yields a
    // half-built trace.
    dravik_runtime_invoke(ctor, trace, params, &exception);
    if (exception)
        dravik_raise_exception(exception);
    return trace;
}

// The names of a trace's frames, read through the class library's members.
std::vector<std::string> FrameNames(DravikObject* trace)
{
    DravikClass* traceClass = CorlibClass("System.Diagnostics", "StackTrace");
    DravikClass* frameClass = CorlibClass("System.Diagnostics", "StackFrame");
    DravikObject* countBox = dravik_runtime_invoke(dravik_class_get_method_from_name(traceClass, "get_FrameCount", 0), trace, nullptr, nullptr);
    // The count comes back as a boxed integer and has to be unboxed before use.
    const int32_t count = *static_cast<int32_t*>(dravik_object_unbox(countBox));
    std::vector<std::string> names;
    for (int32_t i = 0; i < count; ++i)
    {
        void* index[] = {&i};
        DravikObject* frame = dravik_runtime_invoke(dravik_class_get_method_from_name(traceClass, "GetFrame", 1), trace, index, nullptr);
        DravikObject* info = dravik_runtime_invoke(dravik_class_get_method_from_name(frameClass, "GetMethod", 0), frame, nullptr, nullptr);
        // Each frame is also checked to have no source file name: the getter returns null.
        EXPECT_EQ(dravik_runtime_invoke(dravik_class_get_method_from_name(frameClass, "GetFileName", 0), frame, nullptr, nullptr), nullptr);
        names.push_back(dravik_method_get_full_name(dravik_method_object_get_method(info)));
    }
    return names;
}

// The argument is unused and serves to put a parameter type into the frame's full name. The trace
// is built and read before returning, while Take and Run are both still entered.
void Inner(int32_t)
{
    g_Names = FrameNames(NewTrace(g_Skip));
}

void Outer()
{
    int32_t value = 1;
    void* params[] = {&value};
    // Calls Take through the invoker, not as a C++ function, since only the invoker adds a frame.
    dravik_runtime_invoke(dravik_class_get_method_from_name(FramesClass("Inner"), "Take", 1), nullptr, params, nullptr);
}

// Leaves by raising instead of returning, the second way in which a frame has to be removed.
void Raises()
{
    dravik_raise_exception(dravik_get_exception_invalid_operation("no"));
}

// Each entry gives the name, return type, parameter types, flags and the thunk that leads to the
// C++ function.
const DravikMethodDefinition kInnerMethods[] = {
    {"Take", "System.Void", "System.Int32", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&Inner>},
    {"Raises", "System.Void", "", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&Raises>},
};
const DravikMethodDefinition kOuterMethods[] = {
    {"Run", "System.Void", "", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&Outer>},
};
const DravikClassDefinition kClasses[] = {
    {"Frames", "Inner", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kInnerMethods},
    {"Frames", "Outer", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kOuterMethods},
};

DravikClass* FramesClass(const char* name)
{
    // A function-local static runs its initializer once per process, so the image is registered on
    // first use and later calls only look the class up.
    static const bool registered = dravik_image_add_classes(dravik_image_register("FrameTests.dll"), kClasses);
    (void)registered;
    return dravik_class_from_name(dravik_image_loaded("FrameTests.dll"), "Frames", name);
}

void RunOuter()
{
    DravikObject* exception = nullptr;
    dravik_runtime_invoke(dravik_class_get_method_from_name(FramesClass("Outer"), "Run", 0), nullptr, nullptr, &exception);
    EXPECT_EQ(exception, nullptr);
}

class StackTraceTests : public DravikTest
{
};
} // namespace

TEST_F(StackTraceTests, FramesAreTheInvokedMethodsInnermostFirstLessTheSkippedOnes)
{
    struct Case
    {
        int32_t skip;
        std::vector<std::string> names;
    };
    // Two methods are active, Take inside Run. Skipping 1 drops the innermost, and skipping 5,
    // more than there are, gives an empty trace rather than an error.
    const Case cases[] = {
        {0, {"Frames.Inner:Take (System.Int32)", "Frames.Outer:Run ()"}},
        {1, {"Frames.Outer:Run ()"}},
        {5, {}},
    };
    for (const Case& c : cases)
    {
        g_Skip = c.skip;
        // Cleared so that a run which never reaches Inner cannot pass with the names of the
        // previous case.
        g_Names.clear();
        RunOuter();
        EXPECT_EQ(g_Names, c.names) << c.skip;
    }
    // Outside managed code the trace is empty.
    EXPECT_TRUE(FrameNames(NewTrace(0)).empty());
}

TEST_F(StackTraceTests, RaisingLeavesNoFrameBehindAndBadArgumentsAreRefused)
{
    DravikObject* exception = nullptr;
    dravik_runtime_invoke(dravik_class_get_method_from_name(FramesClass("Inner"), "Raises", 0), nullptr, nullptr, &exception);
    ASSERT_NE(exception, nullptr);
    // With the exception caught, no managed method is active, so a frame left over from Raises
    // would show up here.
    EXPECT_TRUE(FrameNames(NewTrace(0)).empty());

    DravikObject* trace = dravik_object_new(CorlibClass("System.Diagnostics", "StackTrace"));
    int32_t negative = -1;
    bool fileInfo = true;
    // A skip count of -1 goes to the constructor with two parameters, which must refuse it with an
    // exception.
    void* params[] = {&negative, &fileInfo};
    dravik_runtime_invoke(dravik_class_get_method_from_name(CorlibClass("System.Diagnostics", "StackTrace"), ".ctor", 2), trace, params,
                          &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(dravik_class_get_name(exception->klass), "ArgumentOutOfRangeException");

    // The trace taken here is empty, so index 3 is out of range. GetFrame answers that with null,
    // unlike the constructor, which raises.
    int32_t outside = 3;
    void* index[] = {&outside};
    EXPECT_EQ(dravik_runtime_invoke(dravik_class_get_method_from_name(CorlibClass("System.Diagnostics", "StackTrace"), "GetFrame", 1),
                                    NewTrace(0), index, nullptr),
              nullptr);
}
