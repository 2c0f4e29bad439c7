/*
 * Checks the internal calls behind the script web request and the Java bridge. A fake native
 * request, created through the request factory, takes the place of real networking and finishes as
 * soon as it begins. Small wrappers call the bindings by signature text on a managed object whose
 * m_Ptr field holds that native request, and the tests compare returned codes with the state of
 * the native side. The Java bridge calls need no setup: each is made with invented arguments and
 * must give zero, null or nothing.
 */
#include "Runtime/Scripting/Bindings/Graphics/GraphicsBindings.h"
#include "Runtime/Scripting/Bindings/Graphics/WebRequestContract.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibTypes.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Scripts/Engine/EngineScriptTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace EngineScriptTests;
using webcontract::DownloadHandler;
using webcontract::UploadHandler;
using webcontract::VorlaWebRequest;

namespace
{
// ---- A request standing in for the networking subsystem's ----

int s_Destroyed = 0;
int s_Aborts = 0;

class FakeRequest : public VorlaWebRequest
{
public:
    // Jumps straight to the done state, so a test can see the effect of beginning without waiting
    // or any network.
    void Start() { SetState(kStateDone); }
    int32_t SetUploadHandler(UploadHandler*) override { return 0; }
    int32_t SetDownloadHandler(DownloadHandler*) override { return 0; }
    void Abort() override { ++s_Aborts; }
    ScriptingObjectPtr BeginWebRequest(ScriptingExceptionPtr*) override
    {
        Start();
        return nullptr;
    }

protected:
    // Deletes itself, which matches the plain new in CreateFake; nothing may touch the request
    // afterwards. The counter is static so that it can be read once the object is gone.
    void Destroy() override
    {
        ++s_Destroyed;
        delete this;
    }
};

VorlaWebRequest* CreateFake()
{
    return new FakeRequest();
}

// The script request: the native address first.
struct RequestScript
{
    // The layout is shared with the managed class: kRequestFields takes the offset of m_Ptr and
    // kTestClasses the size of this struct, so a new member must come after the header and be
    // reflected there.
    DravikObject header;
    VorlaWebRequest* m_Ptr;
};

// Joins two string literals, so the argument has to be a literal: REQUEST("GetUrl()") becomes
// "VorlaEngine.Networking.VorlaWebRequest::GetUrl()".
#define REQUEST(name) "VorlaEngine.Networking.VorlaWebRequest::" name
// Like the other setters it returns a code: 0 when the value was taken, 31 when the request has
// already begun.
int32_t SetUrl(RequestScript* self, DravikString* url)
{
    return VORLA_INTERNAL_CALL(int32_t, REQUEST("SetUrl(System.String)"), reinterpret_cast<DravikObject*>(self), url);
}
int32_t SetCustomMethod(RequestScript* self, DravikString* method)
{
    return VORLA_INTERNAL_CALL(int32_t, REQUEST("SetCustomMethod(System.String)"), reinterpret_cast<DravikObject*>(self), method);
}
int32_t SetMethod(RequestScript* self, int32_t method)
{
    return VORLA_INTERNAL_CALL(int32_t, REQUEST("SetMethod(System.Int32)"), reinterpret_cast<DravikObject*>(self), method);
}
DravikString* GetUrl(RequestScript* self)
{
    return VORLA_INTERNAL_CALL(DravikString*, REQUEST("GetUrl()"), reinterpret_cast<DravikObject*>(self));
}
// The returned operation object is dropped; the fake request gives null for it.
void Begin(RequestScript* self)
{
    VORLA_INTERNAL_CALL(DravikObject*, REQUEST("BeginWebRequest()"), reinterpret_cast<DravikObject*>(self));
}
bool IsDone(RequestScript* self)
{
    return VORLA_INTERNAL_CALL(bool, REQUEST("get_isDone()"), reinterpret_cast<DravikObject*>(self));
}
void Release(RequestScript* self)
{
    VORLA_INTERNAL_CALL(void, REQUEST("Release()"), reinterpret_cast<DravikObject*>(self));
}
DravikString* WebErrorText(int32_t code)
{
    return VORLA_INTERNAL_CALL(DravikString*, REQUEST("GetWebErrorString(System.Int32)"), code);
}

constexpr uint32_t kPublic = kDravikMethodPublic;
// Only these two are invoked as managed methods, by the test that needs their exceptions caught in
// an outcome. The other wrappers are called straight from C++.
const DravikMethodDefinition kRequestMethods[] = {
    {"SetUrl", "System.Int32", "System.String", kPublic, DravikInstanceThunkFor<&SetUrl>},
    {"Release", "System.Void", "", kPublic, DravikInstanceThunkFor<&Release>},
};
const DravikFieldDefinition kRequestFields[] = {
    {"m_Ptr", "System.IntPtr", offsetof(RequestScript, m_Ptr), kDravikFieldFamily},
};
const DravikClassDefinition kTestClasses[] = {
    {"WebTests", "Request", nullptr, kDravikClassPublic, sizeof(RequestScript), kRequestFields, kRequestMethods},
};

DravikClass* RequestClass()
{
    static const bool registered = dravik_image_add_classes(dravik_image_register("WebBindingsTests.dll"), kTestClasses);
    (void)registered;
    return dravik_class_from_name(dravik_image_loaded("WebBindingsTests.dll"), "WebTests", "Request");
}

RequestScript* NewRequest()
{
    // The factory is installed for this one creation and removed right after, so tests that expect
    // no factory hold in any order. Allocating the object does not run a constructor, hence m_Ptr
    // is filled in by hand.
    SetWebRequestFactory(WebRequestFactory{&CreateFake, nullptr});
    auto* request = reinterpret_cast<RequestScript*>(dravik_object_new(RequestClass()));
    request->m_Ptr = static_cast<VorlaWebRequest*>(VORLA_INTERNAL_CALL(void*, REQUEST("Create()")));
    SetWebRequestFactory(WebRequestFactory{});
    return request;
}

std::string Text(DravikString* text)
{
    // Gives a null string a visible form, so that a missing text can be compared like any other.
    return text != nullptr ? dravik_string_to_utf8(text) : std::string("(null)");
}
} // namespace

TEST(WebRequestBindings, SettersRefuseOnceTheRequestHasBegun)
{
    RequestScript* request = NewRequest();
    ASSERT_NE(nullptr, request->m_Ptr);
    EXPECT_EQ(0, SetUrl(request, dravik_string_new("http://a.example/")));
    EXPECT_EQ(0, SetCustomMethod(request, dravik_string_new("PATCH")));
    // Setting a custom verb also switches the method number, here to 4. Choosing a numbered method
    // afterwards clears the verb, so the two never contradict each other.
    EXPECT_EQ(4, request->m_Ptr->GetMethod());
    EXPECT_EQ("PATCH", std::string(request->m_Ptr->GetCustomMethod().c_str()));
    EXPECT_EQ(0, SetMethod(request, 2));
    EXPECT_TRUE(request->m_Ptr->GetCustomMethod().empty());
    EXPECT_FALSE(IsDone(request));

    Begin(request);
    EXPECT_TRUE(IsDone(request));
    // 31 is the code whose text is "Cannot modify request at this time".
    EXPECT_EQ(31, SetUrl(request, dravik_string_new("http://b.example/")));
    // A refused setter must leave the request as it was: the first address is still there, and the
    // method is still the 2 set before the start.
    EXPECT_EQ("http://a.example/", Text(GetUrl(request)));
    EXPECT_EQ(31, SetCustomMethod(request, dravik_string_new("PUT")));
    EXPECT_EQ(2, request->m_Ptr->GetMethod());

    // Zeroed right before the release, because the counter is shared by all fake requests in the
    // program.
    s_Destroyed = 0;
    Release(request);
    EXPECT_EQ(1, s_Destroyed);
}

TEST(WebRequestBindings, ErrorTextsCoverCodesTwoToThirtyEight)
{
    // 1 and 39 lie just outside the range and have no text; 2 and 38 are its two ends and 31 is a
    // value from the middle.
    EXPECT_EQ("(null)", Text(WebErrorText(1)));
    EXPECT_EQ("(null)", Text(WebErrorText(39)));
    EXPECT_EQ("Unknown Error", Text(WebErrorText(2)));
    EXPECT_EQ("Cannot modify request at this time", Text(WebErrorText(31)));
    EXPECT_EQ("No Internet Connection", Text(WebErrorText(38)));
}

TEST(WebRequestBindings, ARequestWithoutItsNativeObjectRaisesForTheSelfParameter)
{
    // No factory: no native request.
    EXPECT_EQ(nullptr, VORLA_INTERNAL_CALL(void*, REQUEST("Create()")));
    // The new object has a null m_Ptr, the state of a request whose native side is missing. The
    // calls go through the managed class so that the exception can be examined.
    auto* empty = reinterpret_cast<RequestScript*>(dravik_object_new(RequestClass()));
    DravikString* url = dravik_string_new("http://a.example/");
    Outcome outcome = Call(RequestClass(), "SetUrl", empty, {url});
    EXPECT_EQ("System.ArgumentNullException", outcome.ExceptionClass());
    // Must come before the cast below, which reads the parameter name out of the exception. That
    // name shows that the object was at fault and not the address, which is valid here.
    ASSERT_NE(nullptr, outcome.exception);
    EXPECT_EQ("_vorla_self", Text(reinterpret_cast<CorlibArgumentException*>(outcome.exception)->paramName));
    EXPECT_EQ("System.ArgumentNullException", Call(RequestClass(), "Release", empty).ExceptionClass());
}

TEST(JavaBridgeBindings, EveryStubAnswersNothing)
{
    // Any value other than zero will do. Starting from zero, a stub that never wrote its result
    // would look the same as one that wrote zero.
    const intptr_t kUntouched = 0x5A5A;
    intptr_t handle = kUntouched;
    VORLA_INTERNAL_CALL(void, "VorlaEngine.AndroidJNI::INTERNAL_CALL_FindClass(System.String,System.IntPtr&)", dravik_string_new("java/lang/Object"),
                        &handle);
    EXPECT_EQ(0, handle);
    // Set again before each call, since the one before has left a zero behind.
    handle = kUntouched;
    VORLA_INTERNAL_CALL(void, "VorlaEngine.AndroidJNI::INTERNAL_CALL_ExceptionOccurred(System.IntPtr&)", &handle);
    EXPECT_EQ(0, handle);
    handle = kUntouched;
    VORLA_INTERNAL_CALL(void, "VorlaEngine.AndroidJNIHelper::INTERNAL_CALL_CreateJavaProxy(VorlaEngine.AndroidJavaProxy,System.IntPtr&)",
                        static_cast<DravikObject*>(nullptr), &handle);
    EXPECT_EQ(0, handle);
    // The handles 1 and 2 are made up, so a stub that followed them would read from an invalid
    // address. The outer parentheses keep the whole call one argument of EXPECT_EQ, whatever
    // commas it expands to.
    EXPECT_EQ(0, (VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.AndroidJNI::CallStaticIntMethod(System.IntPtr,System.IntPtr,VorlaEngine.jvalue[])",
                                      intptr_t(1), intptr_t(2), static_cast<DravikArray*>(nullptr))));
    EXPECT_EQ(0, (VORLA_INTERNAL_CALL(int64_t, "VorlaEngine.AndroidJNI::GetLongField(System.IntPtr,System.IntPtr)", intptr_t(1), intptr_t(2))));
    EXPECT_EQ(0.0, (VORLA_INTERNAL_CALL(double, "VorlaEngine.AndroidJNI::CallDoubleMethod(System.IntPtr,System.IntPtr,VorlaEngine.jvalue[])",
                                        intptr_t(1), intptr_t(2), static_cast<DravikArray*>(nullptr))));
    EXPECT_EQ(nullptr, (VORLA_INTERNAL_CALL(DravikObject*, "VorlaEngine.AndroidJNI::GetStringUTFChars(System.IntPtr)", intptr_t(1))));
    EXPECT_EQ(nullptr, (VORLA_INTERNAL_CALL(DravikObject*, "VorlaEngine.AndroidJNI::FromIntArray(System.IntPtr)", intptr_t(1))));
    EXPECT_EQ(0, (VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.AndroidJNI::GetArrayLength(System.IntPtr)", intptr_t(1))));
    // These two return nothing, so all that is checked is that the calls are found and come back.
    VORLA_INTERNAL_CALL(void, "VorlaEngine.AndroidJNI::ExceptionClear()");
    VORLA_INTERNAL_CALL(void, "VorlaEngine.AndroidJNI::SetObjectArrayElement(System.IntPtr,System.Int32,System.IntPtr)", intptr_t(1), int32_t(0),
                        intptr_t(2));
}
