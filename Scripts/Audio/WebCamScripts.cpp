/*
 * Answers the managed members of the camera device value and the camera texture, and describes
 * both classes to the script runtime. The device's getters read its fields directly, while the
 * texture's members pass the call on to an internal call named by its full managed signature. The
 * constant tables further down join managed names and signatures to these functions through
 * thunks, and the function at the end hands the class table out. Apart from those tables the code
 * keeps no state.
 */
#include "Scripts/Audio/WebCamScripts.h"

#include "Scripts/Audio/AudioScriptClasses.h"
#include "Scripts/Engine/EngineScriptClasses.h"

#include <cstddef>

namespace VorlaAudioScripts
{
namespace
{
DravikObject* Object(void* self)
{
    return static_cast<DravikObject*>(self);
}

// ---- WebCamDevice ----

DravikString* WebCamDeviceName(WebCamDeviceScript* self)
{
    return self->m_Name;
}

// Tests bit 0 alone and ignores the others: flags of 3 give true, flags of 2 give false.
bool WebCamDeviceIsFrontFacing(WebCamDeviceScript* self)
{
    return (self->m_Flags & 1) != 0;
}

// ---- WebCamTexture ----

// The texture's own constructor keeps nothing; the native texture comes
// with the call. Scripts never choose the frame rate.
void WebCamTextureConstruct(WebCamTextureScript* self, DravikString* deviceName, int32_t requestedWidth, int32_t requestedHeight)
{
    // The signature has five parameters, the texture itself first. The last one is the frame rate,
    // written as int32_t(0) so that its type matches System.Int32.
    VORLA_INTERNAL_CALL(void,
                        "VorlaEngine.WebCamTexture::Internal_CreateWebCamTexture(VorlaEngine.WebCamTexture,System.String,System.Int32,"
                        "System.Int32,System.Int32)",
                        Object(self), deviceName, requestedWidth, requestedHeight, int32_t(0));
}

void WebCamTexturePlay(WebCamTextureScript* self)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.WebCamTexture::INTERNAL_CALL_Play(VorlaEngine.WebCamTexture)", Object(self));
}

// Static on the managed side, so it takes no self and its row below uses DravikThunkFor instead of
// DravikInstanceThunkFor.
DravikArray* WebCamTextureDevices()
{
    return VORLA_INTERNAL_CALL(DravikArray*, "VorlaEngine.WebCamTexture::get_devices()");
}

int32_t WebCamTextureVideoRotationAngle(WebCamTextureScript* self)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.WebCamTexture::get_videoRotationAngle()", Object(self));
}

bool WebCamTextureVideoVerticallyMirrored(WebCamTextureScript* self)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.WebCamTexture::get_videoVerticallyMirrored()", Object(self));
}

// ---- Tables ----

constexpr uint32_t kPublic = kDravikMethodPublic;
constexpr uint32_t kGetter = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kCtor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kStaticGetter = kDravikMethodPublic | kDravikMethodStatic | kDravikMethodSpecialName;

// The offsets come from the C++ struct, so a field moved there moves here too; a new field needs
// its own row.
const DravikFieldDefinition kWebCamDeviceFields[] = {
    {"m_Name", "System.String", offsetof(WebCamDeviceScript, m_Name), kDravikFieldFamily},
    {"m_Flags", "System.Int32", offsetof(WebCamDeviceScript, m_Flags), kDravikFieldFamily},
};
const DravikMethodDefinition kWebCamDeviceMethods[] = {
    {"get_name", "System.String", "", kGetter, DravikInstanceThunkFor<&WebCamDeviceName>},
    {"get_isFrontFacing", "System.Boolean", "", kGetter, DravikInstanceThunkFor<&WebCamDeviceIsFrontFacing>},
};
const DravikMethodDefinition kWebCamTextureMethods[] = {
    {".ctor", "System.Void", "System.String,System.Int32,System.Int32", kCtor, DravikInstanceThunkFor<&WebCamTextureConstruct>},
    {"Play", "System.Void", "", kPublic, DravikInstanceThunkFor<&WebCamTexturePlay>},
    {"get_devices", "VorlaEngine.WebCamDevice[]", "", kStaticGetter, DravikThunkFor<&WebCamTextureDevices>},
    {"get_videoRotationAngle", "System.Int32", "", kGetter, DravikInstanceThunkFor<&WebCamTextureVideoRotationAngle>},
    {"get_videoVerticallyMirrored", "System.Boolean", "", kGetter, DravikInstanceThunkFor<&WebCamTextureVideoVerticallyMirrored>},
};

constexpr uint32_t kValueType = kDravikClassPublic | kDravikClassSealed | kDravikClassSequentialLayout;
// WebCamTexture adds no fields to its base, hence its empty field list.
const DravikClassDefinition kWebCamClasses[] = {
    {"VorlaEngine", "WebCamDevice", "System.ValueType", kValueType, sizeof(WebCamDeviceScript), kWebCamDeviceFields, kWebCamDeviceMethods},
    {"VorlaEngine", "WebCamTexture", "VorlaEngine.Texture", kDravikClassPublic | kDravikClassSealed, sizeof(WebCamTextureScript), {},
     kWebCamTextureMethods},
};
} // namespace

std::span<const DravikClassDefinition> GetWebCamScriptClasses()
{
    return kWebCamClasses;
}
} // namespace VorlaAudioScripts
