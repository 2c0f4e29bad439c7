// VorlaEngine.ImageConversion: the script side of image encoding and
// decoding; each stub resolves its internal call once and returns the
// native result unchanged.

#include "Scripts/Engine/EngineScriptClasses.h"

#include "Platform/ManagedRuntime/DravikMetadata.h"

namespace VorlaEngineScripts
{
namespace
{
// Takes no options and hands back the byte array just as the native encoder returns it, so a
// caller has to cope with whatever that call answers on failure.
DravikArray* EncodeToPNG(ObjectScript* texture)
{
    return VORLA_INTERNAL_CALL(DravikArray*, "VorlaEngine.ImageConversion::EncodeToPNG(VorlaEngine.Texture2D)", texture);
}

DravikArray* EncodeToJPG(ObjectScript* texture, int32_t quality)
{
    // The quality is not clamped or checked here; the number the script passes is the number the
    // native encoder receives.
    return VORLA_INTERNAL_CALL(DravikArray*, "VorlaEngine.ImageConversion::EncodeToJPG(VorlaEngine.Texture2D,System.Int32)", texture, quality);
}

bool LoadImage(ObjectScript* texture, DravikArray* data, bool markNonReadable)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.ImageConversion::LoadImage(VorlaEngine.Texture2D,System.Byte[],System.Boolean)", texture, data,
                               markNonReadable);
}

constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic;
// Each row's type strings have to agree with the C++ signature behind its thunk: the texture is an
// object pointer, System.Int32 an int32_t and System.Boolean a bool.
const DravikMethodDefinition kImageConversionMethods[] = {
    {"EncodeToPNG", "System.Byte[]", "VorlaEngine.Texture2D", kPublicStatic, DravikThunkFor<&EncodeToPNG>},
    {"EncodeToJPG", "System.Byte[]", "VorlaEngine.Texture2D,System.Int32", kPublicStatic, DravikThunkFor<&EncodeToJPG>},
    {"LoadImage", "System.Boolean", "VorlaEngine.Texture2D,System.Byte[],System.Boolean", kPublicStatic, DravikThunkFor<&LoadImage>},
};

// Abstract and sealed together are how metadata spells a C# static class. There are no instance
// fields, so the size is just the object header.
const DravikClassDefinition kImageConversionClasses[] = {
    {"VorlaEngine", "ImageConversion", nullptr, kDravikClassPublic | kDravikClassAbstract | kDravikClassSealed, sizeof(DravikObject), {},
     kImageConversionMethods},
};
} // namespace

std::span<const DravikClassDefinition> GetImageConversionScriptClasses()
{
    return kImageConversionClasses;
}
} // namespace VorlaEngineScripts
