/*
 * Connects the script classes for web requests and their handlers to native objects. A table pairs
 * script method names with functions here, and registration hands that table to the scripting
 * runtime. Instance calls read the native address from the script object's first field and forward
 * to the virtual interface in webcontract. Native objects come from one shared factory, which is
 * empty until SetWebRequestFactory runs, so creation yields null before then. The request's own
 * setters and error texts are also defined here, and they refuse changes once a request has begun.
 */
#include "Runtime/Scripting/Bindings/Graphics/GraphicsBindings.h"
#include "Runtime/Scripting/Bindings/Graphics/WebRequestContract.h"

#include "Runtime/Scripting/Bindings/CoreModuleBindings.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

#include <iterator>

// ---- The request object's own part of the contract ----

namespace
{
// Index: code - 2.
const char* const kWebErrorStrings[] = {
    "Unknown Error",
    "Backend Initialization Error",
    "Unsupported Protocol",
    "Malformed URL",
    "Cannot resolve proxy",
    "Cannot resolve destination host",
    "Cannot connect to destination host",
    "Access denied",
    "Generic/unknown HTTP error",
    "Unable to write data",
    "Unable to read data",
    "Out of memory",
    "Request timeout",
    "Error during HTTP POST transmission",
    "Unable to complete SSL connection",
    "Request aborted",
    "Redirect limit exceeded",
    "Received no data in response",
    "Destination host does not support SSL",
    "Failed to transmit data",
    "Failed to receive data",
    "Destination host has an erroneous SSL certificate",
    "Unable to load SSL Cipher for verification",
    "SSL CA certificate error",
    "Unrecognized content-encoding",
    "Login failed",
    "SSL shutdown failed",
    "Redirect limit is invalid",
    "Encountered invalid redirect (missing Location header?)",
    "Cannot modify request at this time",
    "Header name contains invalid characters",
    "Header value contains invalid characters",
    "Cannot override system-specified headers",
    "Request already transmitted",
    "Invalid HTTP Method",
    "Not implemented",
    "No Internet Connection",
};
// Codes 2 to 38 inclusive make 37 entries. Adding or removing a text must go with a change to the
// bounds in GetWebErrorString, or the index would run past the table or miss its end.
static_assert(std::size(kWebErrorStrings) == 37);

// Value-initialised, so both creator pointers are null until a factory is installed; the Create
// calls test for that.
WebRequestFactory gFactory{};
} // namespace

namespace webcontract
{
// The texts have static lifetime, so the caller frees nothing. Code 31 reads index 29, "Cannot
// modify request at this time", which is the kErrorCannotModify the setters return; codes 1 and 39
// give null.
const char* VorlaWebRequest::GetWebErrorString(int32_t code)
{
    return code >= 2 && code <= 38 ? kWebErrorStrings[code - 2] : nullptr;
}

int32_t VorlaWebRequest::SetMethod(int32_t method)
{
    if (!IsConfigurable())
        return kErrorCannotModify;
    // Drops the text of an earlier SetCustomMethod, so GetCustomMethod does not report a stale
    // name beside the new method number.
    m_CustomMethod.clear();
    m_Method = method;
    return kErrorNone;
}

int32_t VorlaWebRequest::SetCustomMethod(const core::string& method)
{
    if (!IsConfigurable())
        return kErrorCannotModify;
    // The text and the number 4 are set together: the number alone does not say which custom
    // method is meant.
    m_CustomMethod = method;
    m_Method = kMethodCustom;
    return kErrorNone;
}

int32_t VorlaWebRequest::SetUrl(const core::string& url)
{
    if (!IsConfigurable())
        return kErrorCannotModify;
    // Goes through ReplaceUrl for its lock, since GetUrl may be copying the string on another
    // thread.
    ReplaceUrl(url);
    return kErrorNone;
}

} // namespace webcontract

void SetWebRequestFactory(const WebRequestFactory& factory)
{
    // Copies both pointers, so the caller's struct need not outlive the call. Installing a second
    // factory replaces the first as a whole.
    gFactory = factory;
}

const WebRequestFactory& GetWebRequestFactory()
{
    // Refers to the live global, so a factory installed later shows through a reference obtained
    // earlier.
    return gFactory;
}

// ---- The calls ----

namespace
{
using webcontract::DownloadHandler;
using webcontract::UploadHandler;
using webcontract::VorlaWebRequest;

constexpr const char* kSelfParameter = "_vorla_self";

// The native address the script object keeps in its first field.
template<class T>
T*& AddressOf(ScriptingObjectPtr object)
{
    // Returns the field itself by reference, not a copy of the address. It does no null check:
    // Self and Optional test the object first.
    return *reinterpret_cast<T**>(reinterpret_cast<char*>(object) + kScriptingObjectHeaderSize);
}

// For calls that need a native object. A null script object and one whose field is empty raise the
// same argument exception, and the return relies on that raise not coming back.
template<class T>
T& Self(ScriptingObjectPtr self)
{
    if (self == nullptr || AddressOf<T>(self) == nullptr)
        Scripting::RaiseArgumentNullException(kSelfParameter);
    return *AddressOf<T>(self);
}

// For arguments that may be absent: a null script object and an empty field both become a null
// pointer, and nothing is raised here.
template<class T>
T* Optional(ScriptingObjectPtr handler)
{
    return handler != nullptr ? AddressOf<T>(handler) : nullptr;
}

ScriptingStringPtr NewString(const core::string& text)
{
    return scripting_string_new(text.c_str(), text.size());
}

// ---- VorlaWebRequest ----

void* VorlaWebRequest_CUSTOM_Create()
{
    // A request's reference count starts at one, and the Release call below gives up one
    // reference.
    return gFactory.createRequest != nullptr ? gFactory.createRequest() : nullptr;
}

void VorlaWebRequest_CUSTOM_Release(ScriptingObjectPtr self)
{
    Self<VorlaWebRequest>(self).Release();
}

ScriptingObjectPtr VorlaWebRequest_CUSTOM_BeginWebRequest(ScriptingObjectPtr self)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr operation = Self<VorlaWebRequest>(self).BeginWebRequest(&exception);
    // Raised only after BeginWebRequest has returned, so the native call has finished its own work
    // before control leaves for the script.
    if (exception != nullptr)
        scripting_raise_exception(exception);
    return operation;
}

void VorlaWebRequest_CUSTOM_Abort(ScriptingObjectPtr self)
{
    Self<VorlaWebRequest>(self).Abort();
}

int32_t VorlaWebRequest_CUSTOM_SetMethod(ScriptingObjectPtr self, int32_t method)
{
    return Self<VorlaWebRequest>(self).SetMethod(method);
}

int32_t VorlaWebRequest_CUSTOM_SetCustomMethod(ScriptingObjectPtr self, ScriptingStringPtr method)
{
    VorlaWebRequest& request = Self<VorlaWebRequest>(self);
    // An early exit that skips the string conversion once the state has moved on. A request that
    // has begun but still reads as created passes this test and is refused by SetCustomMethod
    // itself, with the same 31.
    if (request.GetState() != VorlaWebRequest::kStateCreated)
        return VorlaWebRequest::kErrorCannotModify;
    return request.SetCustomMethod(scripting_cpp_string_for(method));
}

ScriptingStringPtr VorlaWebRequest_CUSTOM_GetUrl(ScriptingObjectPtr self)
{
    // GetUrl returns a copy; that temporary lives until the script string has been made, so a
    // redirect meanwhile cannot change the text being read.
    return NewString(Self<VorlaWebRequest>(self).GetUrl());
}

int32_t VorlaWebRequest_CUSTOM_SetUrl(ScriptingObjectPtr self, ScriptingStringPtr url)
{
    VorlaWebRequest& request = Self<VorlaWebRequest>(self);
    // Same early exit as for the custom method; SetUrl still makes the deciding check.
    if (request.GetState() != VorlaWebRequest::kStateCreated)
        return VorlaWebRequest::kErrorCannotModify;
    return request.SetUrl(scripting_cpp_string_for(url));
}

bool VorlaWebRequest_Get_Custom_PropIsModifiable(ScriptingObjectPtr self)
{
    return Self<VorlaWebRequest>(self).IsModifiable();
}

bool VorlaWebRequest_Get_Custom_PropIsDone(ScriptingObjectPtr self)
{
    // Read once, so the three comparisons judge the same moment even if the worker changes the
    // state between them. States 3, 4 and 5 count as done, 1 and 2 do not.
    const VorlaWebRequest::State state = Self<VorlaWebRequest>(self).GetState();
    return state == VorlaWebRequest::kStateDone || state == VorlaWebRequest::kStateNetworkError ||
           state == VorlaWebRequest::kStateHttpError;
}

bool VorlaWebRequest_Get_Custom_PropIsNetworkError(ScriptingObjectPtr self)
{
    // An HTTP error (state 5) answers false here although isDone is true for it.
    return Self<VorlaWebRequest>(self).GetState() == VorlaWebRequest::kStateNetworkError;
}

int32_t VorlaWebRequest_CUSTOM_SetUploadHandler(ScriptingObjectPtr self, ScriptingObjectPtr handler)
{
    // A null handler is passed on as null rather than refused; the request's implementation
    // decides the result code.
    return Self<VorlaWebRequest>(self).SetUploadHandler(Optional<UploadHandler>(handler));
}

int32_t VorlaWebRequest_CUSTOM_SetDownloadHandler(ScriptingObjectPtr self, ScriptingObjectPtr handler)
{
    return Self<VorlaWebRequest>(self).SetDownloadHandler(Optional<DownloadHandler>(handler));
}

ScriptingStringPtr VorlaWebRequest_CUSTOM_GetWebErrorString(int32_t code)
{
    const char* text = VorlaWebRequest::GetWebErrorString(code);
    // A code without a text gives the script a null string, not an empty one.
    return text != nullptr ? scripting_string_new(text) : nullptr;
}

// ---- Handlers ----

void DownloadHandler_CUSTOM_Release(ScriptingObjectPtr self)
{
    Self<DownloadHandler>(self).Release();
}

ScriptingArrayPtr DownloadHandler_CUSTOM_InternalGetByteArray(ScriptingObjectPtr handler)
{
    DownloadHandler* native = Optional<DownloadHandler>(handler);
    // Uses Optional instead of Self so that a missing native handler is reported with this message
    // and not as a null argument.
    if (native == nullptr)
        Scripting::RaiseNullException("DownloadHandler has already been destroyed");
    ScriptingExceptionPtr exception = nullptr;
    ScriptingArrayPtr bytes = native->GetByteArrayForScript(&exception);
    if (exception != nullptr)
        scripting_raise_exception(exception);
    return bytes;
}

void* DownloadHandlerBuffer_CUSTOM_Create(ScriptingObjectPtr handler)
{
    return gFactory.createDownloadHandlerBuffer != nullptr ? gFactory.createDownloadHandlerBuffer(handler) : nullptr;
}

void UploadHandler_CUSTOM_Release(ScriptingObjectPtr self)
{
    Self<UploadHandler>(self).Release();
}

// Joins the class prefix and the name as adjacent string literals, so the name must itself be a
// literal: "GetUrl" becomes "VorlaEngine.Networking.VorlaWebRequest::GetUrl".
#define REQUEST_CALL(name, function) VORLA_ICALL_ENTRY("VorlaEngine.Networking.VorlaWebRequest::" name, function)
const InternalCallEntry kWebRequestCalls[] = {
    REQUEST_CALL("Create", VorlaWebRequest_CUSTOM_Create),
    REQUEST_CALL("Release", VorlaWebRequest_CUSTOM_Release),
    REQUEST_CALL("BeginWebRequest", VorlaWebRequest_CUSTOM_BeginWebRequest),
    REQUEST_CALL("Abort", VorlaWebRequest_CUSTOM_Abort),
    REQUEST_CALL("SetMethod", VorlaWebRequest_CUSTOM_SetMethod),
    REQUEST_CALL("SetCustomMethod", VorlaWebRequest_CUSTOM_SetCustomMethod),
    REQUEST_CALL("GetUrl", VorlaWebRequest_CUSTOM_GetUrl),
    REQUEST_CALL("SetUrl", VorlaWebRequest_CUSTOM_SetUrl),
    REQUEST_CALL("get_isModifiable", VorlaWebRequest_Get_Custom_PropIsModifiable),
    REQUEST_CALL("get_isDone", VorlaWebRequest_Get_Custom_PropIsDone),
    REQUEST_CALL("get_isNetworkError", VorlaWebRequest_Get_Custom_PropIsNetworkError),
    REQUEST_CALL("SetUploadHandler", VorlaWebRequest_CUSTOM_SetUploadHandler),
    REQUEST_CALL("SetDownloadHandler", VorlaWebRequest_CUSTOM_SetDownloadHandler),
    REQUEST_CALL("GetWebErrorString", VorlaWebRequest_CUSTOM_GetWebErrorString),
    VORLA_ICALL_ENTRY("VorlaEngine.Networking.DownloadHandler::Release", DownloadHandler_CUSTOM_Release),
    VORLA_ICALL_ENTRY("VorlaEngine.Networking.DownloadHandler::InternalGetByteArray", DownloadHandler_CUSTOM_InternalGetByteArray),
    VORLA_ICALL_ENTRY("VorlaEngine.Networking.DownloadHandlerBuffer::Create", DownloadHandlerBuffer_CUSTOM_Create),
    VORLA_ICALL_ENTRY("VorlaEngine.Networking.UploadHandler::Release", UploadHandler_CUSTOM_Release),
};
#undef REQUEST_CALL
// Fourteen request calls and four handler calls; the count must be changed along with the table.
static_assert(std::size(kWebRequestCalls) == 18);
} // namespace

// Does not depend on the factory: the Create calls look it up when they run, so it may be
// installed before or after this.
void RegisterWebRequestBindings()
{
    RegisterInternalCallTable(kWebRequestCalls);
}
