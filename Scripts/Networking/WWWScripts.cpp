#include "Scripts/Networking/WWWScripts.h"

#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/Engine/LoggingScripts.h"
#include "Scripts/Engine/TextureScripts.h"
#include "Scripts/Networking/WebRequestUtils.h"

#include <chrono>
#include <string>
#include <thread>

namespace VorlaNetworkingScripts
{
namespace
{
using VorlaEngineScripts::Texture2DScript;

constexpr int32_t kLogTypeError = 0;

void Construct(WWWScript* self, DravikString* url)
{
    self->m_Request = VorlaWebRequestGet(url);
    VorlaWebRequestSendWebRequest(self->m_Request);
}

bool KeepWaiting(WWWScript* self)
{
    return !VorlaWebRequestIsDone(self->m_Request);
}

DravikString* GetUrl(WWWScript* self)
{
    return VorlaWebRequestGetUrl(self->m_Request);
}

void Dispose(WWWScript* self)
{
    if (self->m_Request != nullptr)
        VorlaWebRequestDispose(self->m_Request);
}

// The file transport finishes on a worker without the main thread, so
// waiting here ends; a network request needs frames to run.
bool WaitUntilDoneIfPossible(WWWScript* self)
{
    if (VorlaWebRequestIsDone(self->m_Request))
        return true;
    if (HasFileUrlPrefix(dravik_string_to_utf8(VorlaWebRequestGetUrl(self->m_Request))))
    {
        while (!VorlaWebRequestIsDone(self->m_Request))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    }
    VorlaEngineScripts::DebugLogText(kLogTypeError,
                                     "WWW: the download has not finished yet; yield the WWW object or wait until isDone before reading its texture");
    return false;
}

Texture2DScript* NewTexture()
{
    auto* texture = reinterpret_cast<Texture2DScript*>(dravik_object_new(VorlaEngineScripts::ScriptClassOf<Texture2DScript>()));
    VorlaEngineScripts::Texture2DConstruct(texture, 2, 2);
    return texture;
}

Texture2DScript* CreateTextureFromDownloadedData(WWWScript* self, bool markNonReadable)
{
    if (!WaitUntilDoneIfPossible(self))
        return NewTexture();
    if (VorlaWebRequestIsNetworkError(self->m_Request) || self->m_Request->m_DownloadHandler == nullptr)
        return nullptr;
    Texture2DScript* texture = NewTexture();
    DravikArray* data = DownloadHandlerGetDataOf(self->m_Request->m_DownloadHandler);
    // Whatever the decoder answers, the texture is the caller's: an error image when the bytes are no image.
    VORLA_INTERNAL_CALL(bool, "VorlaEngine.ImageConversion::LoadImage(VorlaEngine.Texture2D,System.Byte[],System.Boolean)", texture, data,
                        markNonReadable);
    return texture;
}

Texture2DScript* GetTexture(WWWScript* self)
{
    return CreateTextureFromDownloadedData(self, false);
}

constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
const DravikFieldDefinition kWWWFields[] = {
    {"m_Request", "VorlaEngine.Networking.VorlaWebRequest", offsetof(WWWScript, m_Request), kDravikFieldPrivate},
};
const DravikMethodDefinition kWWWMethods[] = {
    {".ctor", "System.Void", "System.String", kAccessor, DravikInstanceThunkFor<&Construct>},
    {"get_keepWaiting", "System.Boolean", "", kAccessor | kDravikMethodVirtual, DravikInstanceThunkFor<&KeepWaiting>},
    {"get_url", "System.String", "", kAccessor, DravikInstanceThunkFor<&GetUrl>},
    {"get_texture", "VorlaEngine.Texture2D", "", kAccessor, DravikInstanceThunkFor<&GetTexture>},
    {"Dispose", "System.Void", "", kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot,
     DravikInstanceThunkFor<&Dispose>},
    {"WaitUntilDoneIfPossible", "System.Boolean", "", kDravikMethodPrivate, DravikInstanceThunkFor<&WaitUntilDoneIfPossible>},
    {"CreateTextureFromDownloadedData", "VorlaEngine.Texture2D", "System.Boolean", kDravikMethodPrivate,
     DravikInstanceThunkFor<&CreateTextureFromDownloadedData>},
};
const char* const kDisposable[] = {"System.IDisposable"};
const DravikClassDefinition kWWWClasses[] = {
    {"VorlaEngine", "WWW", "VorlaEngine.CustomYieldInstruction", kDravikClassPublic, sizeof(WWWScript), kWWWFields, kWWWMethods, {}, kDisposable},
};
} // namespace

std::span<const DravikClassDefinition> GetWWWScriptClasses()
{
    return kWWWClasses;
}
} // namespace VorlaNetworkingScripts
