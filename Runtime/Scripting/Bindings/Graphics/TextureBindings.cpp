/*
 * Gives scripts access to texture sizes and settings, and to creating, filling and reading back 2D
 * textures. Size and setting queries work on the texture as it is, while calls that touch pixels
 * first check that the texture is readable and raise a script exception if not. Creation builds
 * the native texture, and only connects it to the script object once initialization has succeeded.
 * Raw data from an array or from a native pointer ends in one shared loader.
 */
#include "Runtime/Scripting/Bindings/Graphics/GraphicsBindings.h"

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Scripting/Bindings/CoreModuleBindings.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"

namespace
{
// Resolves a required 2D texture without asking whether it is readable; use Readable when pixels
// are touched.
Texture2D& Self2D(ScriptingObjectPtr self)
{
    return *ScriptingObjectOfType<Texture2D>(self).GetReference();
}

// Pixel access needs the CPU copy.
Texture2D& Readable(ScriptingObjectPtr self)
{
    Texture2D& texture = Self2D(self);
    // The check sits here so that every pixel call fails with the same message, before any pixel
    // work begins.
    if (!texture.GetIsReadable())
        Scripting::RaiseMonoException("Texture '%s' is not readable, the texture memory can not be accessed from scripts. "
                                      "You can make the texture readable in the Texture Import Settings.",
                                      texture.GetName());
    return texture;
}

int32_t Texture_CUSTOM_Internal_GetWidth(ScriptingObjectPtr texture)
{
    // Reports the data width, whereas the RenderTexture calls ask for GetWidth, so the two
    // families read different native values.
    return ScriptingObjectOfType<Texture>(texture).GetReference()->GetDataWidth();
}

int32_t Texture_CUSTOM_Internal_GetHeight(ScriptingObjectPtr texture)
{
    return ScriptingObjectOfType<Texture>(texture).GetReference()->GetDataHeight();
}

int32_t Texture_Get_Custom_PropWrapMode(ScriptingObjectPtr self)
{
    // Only the U axis is reported; a texture that wraps differently along V does not show it here.
    return ScriptingObjectOfType<Texture>(self).GetReference()->GetSettings().m_WrapU;
}

void Texture_CUSTOM_INTERNAL_get_texelSize(ScriptingObjectPtr self, Vector2f* value)
{
    *value = ScriptingObjectOfType<Texture>(self).GetReference()->GetNpotTexelSize();
}

int32_t RenderTexture_CUSTOM_Internal_GetWidth(ScriptingObjectPtr texture)
{
    return ScriptingObjectOfType<RenderTexture>(texture).GetReference()->GetWidth();
}

int32_t RenderTexture_CUSTOM_Internal_GetHeight(ScriptingObjectPtr texture)
{
    return ScriptingObjectOfType<RenderTexture>(texture).GetReference()->GetHeight();
}

// The script object stays unconnected until the texture is known to be valid. The format is cast
// from the script's integer, and its validity is left to InitTexture.
void Texture2D_CUSTOM_Internal_Create(ScriptingObjectPtr self, int32_t width, int32_t height, int32_t format, bool mipmap,
                                      bool linear, intptr_t nativeTexture)
{
    Texture2D* texture = static_cast<Texture2D*>(
        Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    if (!texture->InitTexture(width, height, TextureFormat(format), mipmap ? Texture2D::kMipmapMask : Texture2D::kNoMipmap, 1, -1,
                              nativeTexture, kTexDim2D))
    {
        // The texture must be destroyed before the exception is raised: nothing else refers to it
        // yet, and control does not come back here afterwards.
        DestroySingleObject(texture);
        Scripting::RaiseMonoException("Failed to create texture because of invalid parameters.");
    }
    // The colour space is set before AwakeFromLoad, so that the awakening step already sees the
    // right one.
    texture->SetStoredColorSpace(linear ? kTexColorSpaceLinear : kTexColorSpaceSRGB);
    Scripting::ConnectScriptingWrapperToObject(self, texture);
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

ScriptingObjectPtr Texture2D_Get_Custom_PropWhiteTexture()
{
    // Wraps the built-in texture instead of creating a new one for each call.
    return Scripting::ScriptingWrapperFor(builtintex::GetWhiteTexture());
}

void Texture2D_CUSTOM_INTERNAL_CALL_GetPixelBilinear(ScriptingObjectPtr self, float u, float v, ColorRGBAf* value)
{
    *value = Readable(self).GetPixelBilinear(0, u, v);
}

// Common end of both LoadRawTextureData calls. Missing or empty data is logged against the texture
// and ignored, not raised as an exception.
void LoadRawTextureData(ScriptingObjectPtr self, const void* data, size_t size)
{
    Texture2D& texture = Readable(self);
    if (data == nullptr || size == 0)
    {
        ErrorStringObject("No texture data provided to LoadRawTextureData", texture.GetInstanceID());
        return;
    }
    // Raises only when the load failed because the data was too short: with a complete image of
    // 1024 bytes, 1000 bytes raise. The storage test comes first, so the size is asked only of a
    // texture that has storage.
    if (!texture.LoadRawTextureData(data, size) && texture.HasStorage() && texture.GetCompleteImageSize() > size)
        Scripting::RaiseMonoException("LoadRawTextureData: not enough data provided (will result in overread).");
}

void Texture2D_CUSTOM_LoadRawTextureData_ImplArray(ScriptingObjectPtr self, ScriptingArrayPtr data)
{
    const uint32_t length = GetScriptingArraySize(data);
    // The element size is 1, so the array's length is also its size in bytes. An empty array has
    // no first element, so it is passed as null and ends in the logged error.
    LoadRawTextureData(self, length != 0 ? scripting_array_element_ptr(data, 0, 1) : nullptr, length);
}

void Texture2D_CUSTOM_LoadRawTextureData_ImplPointer(ScriptingObjectPtr self, intptr_t data, int32_t size)
{
    // A negative size would turn into a huge unsigned one, so anything not above zero becomes 0
    // and is treated as missing data. A positive size is trusted, so the caller must own that many
    // bytes at the address.
    LoadRawTextureData(self, reinterpret_cast<const void*>(data), size > 0 ? size_t(size) : 0);
}

void Texture2D_CUSTOM_Apply(ScriptingObjectPtr self, bool updateMipmaps, bool makeNoLongerReadable)
{
    // Readability is checked first, so a texture without its CPU copy raises before Apply does any
    // work.
    Readable(self).Apply(updateMipmaps, makeNoLongerReadable);
}

void Texture2D_CUSTOM_INTERNAL_CALL_ReadPixels(ScriptingObjectPtr self, const Rectf* source, int32_t destX, int32_t destY,
                                               bool recalculateMipMaps)
{
    Texture2D& texture = Readable(self);
    // Harnesses may run without a device.
    GfxDevice* device = GetUncheckedGfxDevice();
    // The null test must come first; without a device the image is simply not flipped.
    const bool flip = device != nullptr && device->GetInvertProjectionMatrix();
    // The casts drop fractions toward zero, so a source x of 10.9 reads from column 10.
    texture.ReadPixels(0, int(source->x), int(source->y), int(source->width), int(source->height), destX, destY,
                       flip, recalculateMipMaps);
}

// The get_whiteTexture entry is static and takes no arguments; for the others the texture's script
// object comes first.
const InternalCallEntry kTextureCalls[] = {
    VORLA_ICALL_ENTRY("VorlaEngine.Texture::Internal_GetWidth", Texture_CUSTOM_Internal_GetWidth),
    VORLA_ICALL_ENTRY("VorlaEngine.Texture::Internal_GetHeight", Texture_CUSTOM_Internal_GetHeight),
    VORLA_ICALL_ENTRY("VorlaEngine.Texture::get_wrapMode", Texture_Get_Custom_PropWrapMode),
    VORLA_ICALL_ENTRY("VorlaEngine.Texture::INTERNAL_get_texelSize", Texture_CUSTOM_INTERNAL_get_texelSize),
    VORLA_ICALL_ENTRY("VorlaEngine.RenderTexture::Internal_GetWidth", RenderTexture_CUSTOM_Internal_GetWidth),
    VORLA_ICALL_ENTRY("VorlaEngine.RenderTexture::Internal_GetHeight", RenderTexture_CUSTOM_Internal_GetHeight),
    VORLA_ICALL_ENTRY("VorlaEngine.Texture2D::Internal_Create", Texture2D_CUSTOM_Internal_Create),
    VORLA_ICALL_ENTRY("VorlaEngine.Texture2D::get_whiteTexture", Texture2D_Get_Custom_PropWhiteTexture),
    VORLA_ICALL_ENTRY("VorlaEngine.Texture2D::INTERNAL_CALL_GetPixelBilinear", Texture2D_CUSTOM_INTERNAL_CALL_GetPixelBilinear),
    VORLA_ICALL_ENTRY("VorlaEngine.Texture2D::LoadRawTextureData_ImplArray", Texture2D_CUSTOM_LoadRawTextureData_ImplArray),
    VORLA_ICALL_ENTRY("VorlaEngine.Texture2D::LoadRawTextureData_ImplPointer", Texture2D_CUSTOM_LoadRawTextureData_ImplPointer),
    VORLA_ICALL_ENTRY("VorlaEngine.Texture2D::Apply", Texture2D_CUSTOM_Apply),
    VORLA_ICALL_ENTRY("VorlaEngine.Texture2D::INTERNAL_CALL_ReadPixels", Texture2D_CUSTOM_INTERNAL_CALL_ReadPixels),
};
} // namespace

void RegisterTextureBindings()
{
    RegisterInternalCallTable(kTextureCalls);
}
