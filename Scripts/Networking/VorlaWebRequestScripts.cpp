#include "Scripts/Networking/VorlaWebRequestScripts.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibChar.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/Engine/FinalizeAfter.h"
#include "Scripts/Networking/WebRequestUtils.h"

#include <string>

namespace VorlaNetworkingScripts
{
namespace
{
using VorlaEngineScripts::FinalizeAfter;
using VorlaEngineScripts::ScriptClassOf;

DravikObject* Object(void* self)
{
    return static_cast<DravikObject*>(self);
}

[[noreturn]] void RaiseInvalidOperation(const char* message)
{
    dravik_raise_exception(dravik_get_exception_invalid_operation(message));
}

#define REQUEST_CALL(name) "VorlaEngine.Networking.VorlaWebRequest::" name

// ---- internal calls ----

void* InternalCreate()
{
    return VORLA_INTERNAL_CALL(void*, REQUEST_CALL("Create()"));
}

void InternalRelease(VorlaWebRequestScript* self)
{
    VORLA_INTERNAL_CALL(void, REQUEST_CALL("Release()"), Object(self));
}

void InternalAbort(VorlaWebRequestScript* self)
{
    VORLA_INTERNAL_CALL(void, REQUEST_CALL("Abort()"), Object(self));
}

int32_t InternalSetMethod(VorlaWebRequestScript* self, int32_t method)
{
    return VORLA_INTERNAL_CALL(int32_t, REQUEST_CALL("SetMethod(VorlaEngine.Networking.VorlaWebRequest/VorlaWebRequestMethod)"), Object(self),
                               method);
}

int32_t InternalSetCustomMethod(VorlaWebRequestScript* self, DravikString* method)
{
    return VORLA_INTERNAL_CALL(int32_t, REQUEST_CALL("SetCustomMethod(System.String)"), Object(self), method);
}

int32_t InternalSetUrl(VorlaWebRequestScript* self, DravikString* url)
{
    return VORLA_INTERNAL_CALL(int32_t, REQUEST_CALL("SetUrl(System.String)"), Object(self), url);
}

int32_t InternalSetDownloadHandler(VorlaWebRequestScript* self, DownloadHandlerScript* handler)
{
    return VORLA_INTERNAL_CALL(int32_t, REQUEST_CALL("SetDownloadHandler(VorlaEngine.Networking.DownloadHandler)"), Object(self),
                               Object(handler));
}

int32_t InternalSetUploadHandler(VorlaWebRequestScript* self, UploadHandlerScript* handler)
{
    return VORLA_INTERNAL_CALL(int32_t, REQUEST_CALL("SetUploadHandler(VorlaEngine.Networking.UploadHandler)"), Object(self), Object(handler));
}

DravikObject* InternalBeginWebRequest(VorlaWebRequestScript* self)
{
    return VORLA_INTERNAL_CALL(DravikObject*, REQUEST_CALL("BeginWebRequest()"), Object(self));
}

DravikString* GetWebErrorString(int32_t error)
{
    return VORLA_INTERNAL_CALL(DravikString*, REQUEST_CALL("GetWebErrorString(VorlaEngine.Networking.VorlaWebRequest/VorlaWebRequestError)"),
                               error);
}

bool IsModifiable(VorlaWebRequestScript* self)
{
    return VORLA_INTERNAL_CALL(bool, REQUEST_CALL("get_isModifiable()"), Object(self));
}

// A non-zero native result as the script exception carrying its text.
void RaiseOnError(int32_t result)
{
    if (result == 0)
        return;
    RaiseInvalidOperation(dravik_string_to_utf8(GetWebErrorString(result)).c_str());
}

// ---- VorlaWebRequest ----

void SetUrl(VorlaWebRequestScript* self, DravikString* value)
{
    dravik_raise_if_null(Object(value));
    std::string url, error;
    if (!MakeInitialUrl(dravik_string_to_utf8(value), kLocalBaseUrl, &url, &error))
        dravik_raise_exception(dravik_exception_from_name_msg(dravik_get_corlib(), "System", "UriFormatException", error.c_str()));
    if (!IsModifiable(self))
        RaiseInvalidOperation("VorlaWebRequest: the URL cannot be changed once the request has been sent");
    RaiseOnError(InternalSetUrl(self, dravik_string_new_len(url.data(), url.size())));
}

void SetMethod(VorlaWebRequestScript* self, DravikString* value)
{
    if (value == nullptr || dravik_string_length(value) == 0)
        dravik_raise_exception(dravik_get_exception_argument("value", "VorlaWebRequest: the method cannot be null or empty"));
    std::u16string upper(dravik_string_chars(value), size_t(dravik_string_length(value)));
    for (char16_t& c : upper)
        c = char16_t(CharToUpper(c));
    static const char16_t* const kMethods[] = {u"GET", u"POST", u"PUT", u"HEAD"};
    if (!IsModifiable(self))
        RaiseInvalidOperation("VorlaWebRequest: the method cannot be changed once the request has been sent");
    for (int32_t method = 0; method < 4; ++method)
        if (upper == kMethods[method])
        {
            RaiseOnError(InternalSetMethod(self, method));
            return;
        }
    RaiseOnError(InternalSetCustomMethod(self, dravik_string_new_utf16(upper.data(), upper.size())));
}

DownloadHandlerScript* GetDownloadHandler(VorlaWebRequestScript* self)
{
    return self->m_DownloadHandler;
}

void SetDownloadHandler(VorlaWebRequestScript* self, DownloadHandlerScript* handler)
{
    if (!IsModifiable(self))
        RaiseInvalidOperation("VorlaWebRequest: the download handler cannot be changed once the request has been sent");
    RaiseOnError(InternalSetDownloadHandler(self, handler));
    self->m_DownloadHandler = handler;
}

UploadHandlerScript* GetUploadHandler(VorlaWebRequestScript* self)
{
    return self->m_UploadHandler;
}

void SetUploadHandler(VorlaWebRequestScript* self, UploadHandlerScript* handler)
{
    if (!IsModifiable(self))
        RaiseInvalidOperation("VorlaWebRequest: the upload handler cannot be changed once the request has been sent");
    RaiseOnError(InternalSetUploadHandler(self, handler));
    self->m_UploadHandler = handler;
}

void Construct(VorlaWebRequestScript* self, DravikString* url, DravikString* method, DownloadHandlerScript* downloadHandler,
               UploadHandlerScript* uploadHandler)
{
    self->m_Ptr = InternalCreate();
    self->m_DisposeDownloadHandlerOnDispose = true;
    self->m_DisposeUploadHandlerOnDispose = true;
    SetUrl(self, url);
    SetMethod(self, method);
    SetDownloadHandler(self, downloadHandler);
    SetUploadHandler(self, uploadHandler);
}

bool GetDisposeDownloadHandler(VorlaWebRequestScript* self)
{
    return self->m_DisposeDownloadHandlerOnDispose;
}

void SetDisposeDownloadHandler(VorlaWebRequestScript* self, bool value)
{
    self->m_DisposeDownloadHandlerOnDispose = value;
}

bool GetDisposeUploadHandler(VorlaWebRequestScript* self)
{
    return self->m_DisposeUploadHandlerOnDispose;
}

void SetDisposeUploadHandler(VorlaWebRequestScript* self, bool value)
{
    self->m_DisposeUploadHandlerOnDispose = value;
}

void Abort(VorlaWebRequestScript* self)
{
    InternalAbort(self);
}

bool IsNetworkError(VorlaWebRequestScript* self)
{
    return VORLA_INTERNAL_CALL(bool, REQUEST_CALL("get_isNetworkError()"), Object(self));
}

void DownloadHandlerDispose(DownloadHandlerScript* self);
void UploadHandlerDispose(UploadHandlerScript* self);

void DisposeHandlers(VorlaWebRequestScript* self)
{
    if (self->m_DisposeDownloadHandlerOnDispose && self->m_DownloadHandler != nullptr)
        DownloadHandlerDispose(self->m_DownloadHandler);
    if (self->m_DisposeUploadHandlerOnDispose && self->m_UploadHandler != nullptr)
        UploadHandlerDispose(self->m_UploadHandler);
}

void InternalDestroy(VorlaWebRequestScript* self)
{
    if (self->m_Ptr == nullptr)
        return;
    InternalAbort(self);
    InternalRelease(self);
    self->m_Ptr = nullptr;
}

void FinalizeRequest(DravikObject* self)
{
    auto* request = reinterpret_cast<VorlaWebRequestScript*>(self);
    // Dispose suppresses finalisation; the runtime cannot unregister a
    // finalizer, so a request Dispose has destroyed does nothing here.
    // Otherwise a handler kept on Dispose, whose flag was set again later,
    // would be released under its owner. (Without a native request no
    // setter has ever stored a handler.)
    if (request->m_Ptr == nullptr)
        return;
    DisposeHandlers(request);
    InternalDestroy(request);
}

// ---- VorlaWebRequestAsyncOperation ----

VorlaWebRequestScript* OperationGetWebRequest(VorlaWebRequestAsyncOperationScript* self)
{
    return self->m_WebRequest;
}

void OperationSetWebRequest(VorlaWebRequestAsyncOperationScript* self, VorlaWebRequestScript* request)
{
    self->m_WebRequest = request;
}

void EmptyCtor(DravikObject*) {}

// ---- handlers ----

void DownloadHandlerDispose(DownloadHandlerScript* self)
{
    if (self->m_Ptr == nullptr)
        return;
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Networking.DownloadHandler::Release()", Object(self));
    self->m_Ptr = nullptr;
}

void DownloadHandlerFinalize(DravikObject* self)
{
    DownloadHandlerDispose(reinterpret_cast<DownloadHandlerScript*>(self));
}

DravikArray* DownloadHandlerBaseGetData(DownloadHandlerScript*)
{
    return nullptr;
}

DravikArray* InternalGetByteArray(DownloadHandlerScript* handler)
{
    return VORLA_INTERNAL_CALL(DravikArray*, "VorlaEngine.Networking.DownloadHandler::InternalGetByteArray(VorlaEngine.Networking.DownloadHandler)",
                               Object(handler));
}

void DownloadHandlerBufferConstruct(DownloadHandlerBufferScript* self)
{
    self->base.m_Ptr =
        VORLA_INTERNAL_CALL(void*, "VorlaEngine.Networking.DownloadHandlerBuffer::Create(VorlaEngine.Networking.DownloadHandlerBuffer)", Object(self));
}

DravikArray* DownloadHandlerBufferGetData(DownloadHandlerBufferScript* self)
{
    return InternalGetByteArray(&self->base);
}

void UploadHandlerDispose(UploadHandlerScript* self)
{
    if (self->m_Ptr == nullptr)
        return;
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Networking.UploadHandler::Release()", Object(self));
    self->m_Ptr = nullptr;
}

void UploadHandlerFinalize(DravikObject* self)
{
    UploadHandlerDispose(reinterpret_cast<UploadHandlerScript*>(self));
}

#undef REQUEST_CALL

// ---- tables ----

constexpr uint32_t kPublic = kDravikMethodPublic;
constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic;
constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kCtor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kFinalizer = kDravikMethodFamily | kDravikMethodVirtual;
constexpr uint32_t kPrivate = kDravikMethodPrivate;

#define REQUEST_TYPE "VorlaEngine.Networking.VorlaWebRequest"
#define METHOD_TYPE REQUEST_TYPE "/VorlaWebRequestMethod"
#define ERROR_TYPE REQUEST_TYPE "/VorlaWebRequestError"

const DravikFieldDefinition kRequestFields[] = {
    {"m_Ptr", "System.IntPtr", offsetof(VorlaWebRequestScript, m_Ptr), kDravikFieldFamily},
    {"m_DownloadHandler", "VorlaEngine.Networking.DownloadHandler", offsetof(VorlaWebRequestScript, m_DownloadHandler), kDravikFieldFamily},
    {"m_UploadHandler", "VorlaEngine.Networking.UploadHandler", offsetof(VorlaWebRequestScript, m_UploadHandler), kDravikFieldFamily},
    {"<disposeDownloadHandlerOnDispose>k__BackingField", "System.Boolean",
     offsetof(VorlaWebRequestScript, m_DisposeDownloadHandlerOnDispose), kDravikFieldPrivate},
    {"<disposeUploadHandlerOnDispose>k__BackingField", "System.Boolean", offsetof(VorlaWebRequestScript, m_DisposeUploadHandlerOnDispose),
     kDravikFieldPrivate},
};
const DravikMethodDefinition kRequestMethods[] = {
    {".ctor", "System.Void", "System.String,System.String,VorlaEngine.Networking.DownloadHandler,VorlaEngine.Networking.UploadHandler", kCtor,
     DravikInstanceThunkFor<&Construct>},
    {"Get", REQUEST_TYPE, "System.String", kPublicStatic, DravikThunkFor<&VorlaWebRequestGet>},
    {"get_url", "System.String", "", kAccessor, DravikInstanceThunkFor<&VorlaWebRequestGetUrl>},
    {"set_url", "System.Void", "System.String", kAccessor, DravikInstanceThunkFor<&SetUrl>},
    {"set_method", "System.Void", "System.String", kAccessor, DravikInstanceThunkFor<&SetMethod>},
    {"get_downloadHandler", "VorlaEngine.Networking.DownloadHandler", "", kAccessor, DravikInstanceThunkFor<&GetDownloadHandler>},
    {"set_downloadHandler", "System.Void", "VorlaEngine.Networking.DownloadHandler", kAccessor, DravikInstanceThunkFor<&SetDownloadHandler>},
    {"get_uploadHandler", "VorlaEngine.Networking.UploadHandler", "", kAccessor, DravikInstanceThunkFor<&GetUploadHandler>},
    {"set_uploadHandler", "System.Void", "VorlaEngine.Networking.UploadHandler", kAccessor, DravikInstanceThunkFor<&SetUploadHandler>},
    {"get_disposeDownloadHandlerOnDispose", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&GetDisposeDownloadHandler>},
    {"set_disposeDownloadHandlerOnDispose", "System.Void", "System.Boolean", kAccessor, DravikInstanceThunkFor<&SetDisposeDownloadHandler>},
    {"get_disposeUploadHandlerOnDispose", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&GetDisposeUploadHandler>},
    {"set_disposeUploadHandlerOnDispose", "System.Void", "System.Boolean", kAccessor, DravikInstanceThunkFor<&SetDisposeUploadHandler>},
    {"SendWebRequest", "VorlaEngine.Networking.VorlaWebRequestAsyncOperation", "", kPublic,
     DravikInstanceThunkFor<&VorlaWebRequestSendWebRequest>},
    {"Abort", "System.Void", "", kPublic, DravikInstanceThunkFor<&Abort>},
    {"get_isDone", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&VorlaWebRequestIsDone>},
    {"get_isNetworkError", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&IsNetworkError>},
    {"get_isModifiable", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&IsModifiable>},
    {"GetWebErrorString", "System.String", ERROR_TYPE, kPublicStatic, DravikThunkFor<&GetWebErrorString>},
    {"Dispose", "System.Void", "", kPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot,
     DravikInstanceThunkFor<&VorlaWebRequestDispose>},
    {"Finalize", "System.Void", "", kFinalizer, DravikInstanceThunkFor<&FinalizeAfter<&FinalizeRequest>>},
    {"DisposeHandlers", "System.Void", "", kPrivate, DravikInstanceThunkFor<&DisposeHandlers>},
    {"InternalDestroy", "System.Void", "", kPrivate, DravikInstanceThunkFor<&InternalDestroy>},
};
const char* const kDisposable[] = {"System.IDisposable"};

const DravikFieldDefinition kMethodFields[] = {
    VORLA_ENUM_MEMBER(METHOD_TYPE, "Get", 0),
    VORLA_ENUM_MEMBER(METHOD_TYPE, "Post", 1),
    VORLA_ENUM_MEMBER(METHOD_TYPE, "Put", 2),
    VORLA_ENUM_MEMBER(METHOD_TYPE, "Head", 3),
    VORLA_ENUM_MEMBER(METHOD_TYPE, "Custom", 4),
};
const DravikFieldDefinition kErrorFields[] = {
    VORLA_ENUM_MEMBER(ERROR_TYPE, "OK", 0),
    VORLA_ENUM_MEMBER(ERROR_TYPE, "OKCached", 1),
    VORLA_ENUM_MEMBER(ERROR_TYPE, "Unknown", 2),
    VORLA_ENUM_MEMBER(ERROR_TYPE, "SDKError", 3),
    VORLA_ENUM_MEMBER(ERROR_TYPE, "UnsupportedProtocol", 4),
    VORLA_ENUM_MEMBER(ERROR_TYPE, "MalformattedUrl", 5),
    VORLA_ENUM_MEMBER(ERROR_TYPE, "CannotResolveProxy", 6),
    VORLA_ENUM_MEMBER(ERROR_TYPE, "CannotResolveHost", 7),
    VORLA_ENUM_MEMBER(ERROR_TYPE, "CannotConnectToHost", 8),
    VORLA_ENUM_MEMBER(ERROR_TYPE, "AccessDenied", 9),
    VORLA_ENUM_MEMBER(ERROR_TYPE, "GenericHttpError", 10),
    VORLA_ENUM_MEMBER(ERROR_TYPE, "WriteError", 11),
    VORLA_ENUM_MEMBER(ERROR_TYPE, "ReadError", 12),
    VORLA_ENUM_MEMBER(ERROR_TYPE, "OutOfMemory", 13),
    VORLA_ENUM_MEMBER(ERROR_TYPE, "Timeout", 14),
    VORLA_ENUM_MEMBER(ERROR_TYPE, "HTTPPostError", 15),
    VORLA_ENUM_MEMBER(ERROR_TYPE, "SSLCannotConnect", 16),
    VORLA_ENUM_MEMBER(ERROR_TYPE, "Aborted", 17),
    VORLA_ENUM_MEMBER(ERROR_TYPE, "TooManyRedirects", 18),
    VORLA_ENUM_MEMBER(ERROR_TYPE, "ReceivedNoData", 19),
    VORLA_ENUM_MEMBER(ERROR_TYPE, "SSLNotSupported", 20),
    VORLA_ENUM_MEMBER(ERROR_TYPE, "FailedToSendData", 21),
    VORLA_ENUM_MEMBER(ERROR_TYPE, "FailedToReceiveData", 22),
    VORLA_ENUM_MEMBER(ERROR_TYPE, "SSLCertificateError", 23),
    VORLA_ENUM_MEMBER(ERROR_TYPE, "SSLCipherNotAvailable", 24),
    VORLA_ENUM_MEMBER(ERROR_TYPE, "SSLCACertError", 25),
    VORLA_ENUM_MEMBER(ERROR_TYPE, "UnrecognizedContentEncoding", 26),
    VORLA_ENUM_MEMBER(ERROR_TYPE, "LoginFailed", 27),
    VORLA_ENUM_MEMBER(ERROR_TYPE, "SSLShutdownFailed", 28),
    VORLA_ENUM_MEMBER(ERROR_TYPE, "RedirectLimitInvalid", 29),
    VORLA_ENUM_MEMBER(ERROR_TYPE, "InvalidRedirect", 30),
    VORLA_ENUM_MEMBER(ERROR_TYPE, "CannotModifyRequest", 31),
    VORLA_ENUM_MEMBER(ERROR_TYPE, "HeaderNameContainsInvalidCharacters", 32),
    VORLA_ENUM_MEMBER(ERROR_TYPE, "HeaderValueContainsInvalidCharacters", 33),
    VORLA_ENUM_MEMBER(ERROR_TYPE, "CannotOverrideSystemHeaders", 34),
    VORLA_ENUM_MEMBER(ERROR_TYPE, "AlreadySent", 35),
    VORLA_ENUM_MEMBER(ERROR_TYPE, "InvalidMethod", 36),
    VORLA_ENUM_MEMBER(ERROR_TYPE, "NotImplemented", 37),
    VORLA_ENUM_MEMBER(ERROR_TYPE, "NoInternetConnection", 38),
};

const DravikFieldDefinition kOperationFields[] = {
    {"<webRequest>k__BackingField", REQUEST_TYPE, offsetof(VorlaWebRequestAsyncOperationScript, m_WebRequest), kDravikFieldPrivate},
};
const DravikMethodDefinition kOperationMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&EmptyCtor>},
    {"get_webRequest", REQUEST_TYPE, "", kAccessor, DravikInstanceThunkFor<&OperationGetWebRequest>},
    {"set_webRequest", "System.Void", REQUEST_TYPE, kAccessor, DravikInstanceThunkFor<&OperationSetWebRequest>},
};

const DravikFieldDefinition kHandlerFields[] = {
    {"m_Ptr", "System.IntPtr", offsetof(DownloadHandlerScript, m_Ptr), kDravikFieldFamily},
};
const DravikMethodDefinition kDownloadHandlerMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&EmptyCtor>},
    {"get_data", "System.Byte[]", "", kAccessor, DravikInstanceThunkFor<&DownloadHandlerGetDataOf>},
    {"GetData", "System.Byte[]", "", kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodNewSlot,
     DravikInstanceThunkFor<&DownloadHandlerBaseGetData>},
    {"Dispose", "System.Void", "", kPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot,
     DravikInstanceThunkFor<&DownloadHandlerDispose>},
    {"Finalize", "System.Void", "", kFinalizer, DravikInstanceThunkFor<&FinalizeAfter<&DownloadHandlerFinalize>>},
    {"InternalGetByteArray", "System.Byte[]", "VorlaEngine.Networking.DownloadHandler", kDravikMethodFamily | kDravikMethodStatic,
     DravikThunkFor<&InternalGetByteArray>},
};
const DravikMethodDefinition kDownloadHandlerBufferMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&DownloadHandlerBufferConstruct>},
    {"GetData", "System.Byte[]", "", kDravikMethodFamily | kDravikMethodVirtual, DravikInstanceThunkFor<&DownloadHandlerBufferGetData>},
};
const DravikMethodDefinition kUploadHandlerMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodPrivate | kDravikMethodSpecialName, DravikInstanceThunkFor<&EmptyCtor>},
    {"Dispose", "System.Void", "", kPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot,
     DravikInstanceThunkFor<&UploadHandlerDispose>},
    {"Finalize", "System.Void", "", kFinalizer, DravikInstanceThunkFor<&FinalizeAfter<&UploadHandlerFinalize>>},
};

constexpr uint32_t kClass = kDravikClassPublic | kDravikClassSequentialLayout;
constexpr uint32_t kNestedEnum = kDravikClassNestedPublic | kDravikClassSealed;
const DravikClassDefinition kRequestClasses[] = {
    {"VorlaEngine.Networking", "VorlaWebRequest", nullptr, kClass, sizeof(VorlaWebRequestScript), kRequestFields, kRequestMethods, {},
     kDisposable},
    {"VorlaEngine.Networking", "VorlaWebRequestMethod", "System.Enum", kNestedEnum, 0, kMethodFields, {}, {}, {}, REQUEST_TYPE, 0,
     "System.Int32"},
    {"VorlaEngine.Networking", "VorlaWebRequestError", "System.Enum", kNestedEnum, 0, kErrorFields, {}, {}, {}, REQUEST_TYPE, 0,
     "System.Int32"},
    {"VorlaEngine.Networking", "VorlaWebRequestAsyncOperation", "VorlaEngine.AsyncOperation", kClass,
     sizeof(VorlaWebRequestAsyncOperationScript), kOperationFields, kOperationMethods},
    {"VorlaEngine.Networking", "DownloadHandler", nullptr, kClass, sizeof(DownloadHandlerScript), kHandlerFields, kDownloadHandlerMethods, {},
     kDisposable},
    {"VorlaEngine.Networking", "DownloadHandlerBuffer", "VorlaEngine.Networking.DownloadHandler", kClass | kDravikClassSealed,
     sizeof(DownloadHandlerBufferScript), {}, kDownloadHandlerBufferMethods},
    {"VorlaEngine.Networking", "UploadHandler", nullptr, kClass, sizeof(UploadHandlerScript), kHandlerFields, kUploadHandlerMethods, {},
     kDisposable},
};
#undef REQUEST_TYPE
#undef METHOD_TYPE
#undef ERROR_TYPE
} // namespace

VorlaWebRequestScript* VorlaWebRequestGet(DravikString* url)
{
    auto* request = reinterpret_cast<VorlaWebRequestScript*>(dravik_object_new(ScriptClassOf<VorlaWebRequestScript>()));
    auto* handler = reinterpret_cast<DownloadHandlerBufferScript*>(dravik_object_new(ScriptClassOf<DownloadHandlerBufferScript>()));
    DownloadHandlerBufferConstruct(handler);
    Construct(request, url, dravik_string_new("GET"), &handler->base, nullptr);
    return request;
}

VorlaWebRequestAsyncOperationScript* VorlaWebRequestSendWebRequest(VorlaWebRequestScript* self)
{
    auto* operation = reinterpret_cast<VorlaWebRequestAsyncOperationScript*>(InternalBeginWebRequest(self));
    if (operation != nullptr)
        operation->m_WebRequest = self;
    return operation;
}

DravikString* VorlaWebRequestGetUrl(VorlaWebRequestScript* self)
{
    return VORLA_INTERNAL_CALL(DravikString*, "VorlaEngine.Networking.VorlaWebRequest::GetUrl()", Object(self));
}

bool VorlaWebRequestIsDone(VorlaWebRequestScript* self)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Networking.VorlaWebRequest::get_isDone()", Object(self));
}

bool VorlaWebRequestIsNetworkError(VorlaWebRequestScript* self)
{
    return IsNetworkError(self);
}

void VorlaWebRequestDispose(VorlaWebRequestScript* self)
{
    DisposeHandlers(self);
    InternalDestroy(self);
}

DravikArray* DownloadHandlerGetDataOf(DownloadHandlerScript* self)
{
    static DravikMethod* const getData = dravik_class_get_method_from_name(ScriptClassOf<DownloadHandlerScript>(), "GetData", 0);
    DravikObject* exception = nullptr;
    DravikObject* data = dravik_runtime_invoke_virtual(getData, Object(self), nullptr, &exception);
    if (exception != nullptr)
        dravik_raise_exception(exception);
    return reinterpret_cast<DravikArray*>(data);
}

std::span<const DravikClassDefinition> GetVorlaWebRequestScriptClasses()
{
    return kRequestClasses;
}
} // namespace VorlaNetworkingScripts
