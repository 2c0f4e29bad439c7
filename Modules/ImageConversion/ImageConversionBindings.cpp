// The script side's internal calls and the module's registration.
#include "Modules/ImageConversion/ImageConversion.h"

#include "Runtime/Core/Modules/ModuleManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/Bindings/CoreModuleBindings.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <algorithm>
#include <cstring>

namespace
{
// Encodes into a temporary native buffer first, since the managed array needs its final length
// when it is made, then copies the bytes across. A failed encode gives the script a null array;
// Texture2D_EncodeTo has logged the reason by then.
ScriptingArrayPtr EncodeForScripts(ScriptingObjectPtr self, TextureEncodeFormat format, int param)
{
    Texture2D* texture = ScriptingObjectOfType<Texture2D>(self).GetReference();
    if (!texture->GetIsReadable())
        Scripting::RaiseMonoException("Texture '%s' is not readable, the texture memory can not be accessed from "
                                      "scripts. You can make the texture readable in the Texture Import Settings.",
                                      texture->GetName());
    dynamic_array<uint8_t> output(kMemTempAlloc);
    if (!Texture2D_EncodeTo(*texture, output, format, param))
        return nullptr;
    ScriptingArrayPtr array = scripting_array_new(GetCommonScriptingClasses().byte, 1, uint32_t(output.size()));
    // With no bytes there is no element 0 whose address could be taken, so the copy needs both an
    // array and some output.
    if (array != nullptr && !output.empty())
        std::memcpy(scripting_array_element_ptr(array, 0, 1), output.data(), output.size());
    return array;
}
} // namespace

ScriptingArrayPtr ImageConversion_CUSTOM_EncodeToPNG(ScriptingObjectPtr texture)
{
    // The PNG path reads no parameter, so 0 is only a filler.
    return EncodeForScripts(texture, kTexEncodePNG, 0);
}

ScriptingArrayPtr ImageConversion_CUSTOM_EncodeToJPG(ScriptingObjectPtr texture, int quality)
{
    // Scripts may pass any int: 150 becomes 100 and -5 becomes 0 before the value reaches the JPEG
    // library.
    return EncodeForScripts(texture, kTexEncodeJPG, std::clamp(quality, 0, 100));
}

bool ImageConversion_CUSTOM_LoadImage(ScriptingObjectPtr self, ScriptingArrayPtr data, bool markNonReadable)
{
    Texture2D* texture = ScriptingObjectOfType<Texture2D>(self).GetReference();
    const TextureFormat format = texture->GetDataFormat();
    // The texture's present format decides the request: DXT1 through DXT5 ask for compression,
    // others for plain pixels. The range test relies on the order of the enum values.
    const LoadImageCompression compression =
        format >= kTexFormatDXT1 && format <= kTexFormatDXT5 ? kLoadImageDXTCompressDithered : kLoadImageUncompressed;
    const uint32_t length = GetScriptingArraySize(data);
    // An empty array is passed on as a null pointer, which the loader answers with its error
    // image. A true result therefore means that the texture was filled, not that the file could be
    // read.
    const void* bytes = data != nullptr && length != 0 ? scripting_array_element_ptr(data, 0, 1) : nullptr;
    return LoadMemoryBufferIntoTexture(*texture, bytes, length, compression, markNonReadable);
}

void Register_VorlaEngine_ImageConversion_EncodeToPNG()
{
    scripting_add_internal_call<&ImageConversion_CUSTOM_EncodeToPNG>("VorlaEngine.ImageConversion::EncodeToPNG");
}

void Register_VorlaEngine_ImageConversion_EncodeToJPG()
{
    scripting_add_internal_call<&ImageConversion_CUSTOM_EncodeToJPG>("VorlaEngine.ImageConversion::EncodeToJPG");
}

void Register_VorlaEngine_ImageConversion_LoadImage()
{
    scripting_add_internal_call<&ImageConversion_CUSTOM_LoadImage>("VorlaEngine.ImageConversion::LoadImage");
}

namespace
{
void RegisterImageConversionInternalCalls()
{
    Register_VorlaEngine_ImageConversion_EncodeToPNG();
    Register_VorlaEngine_ImageConversion_EncodeToJPG();
    Register_VorlaEngine_ImageConversion_LoadImage();
}

// Enters the calls into the list of all internal calls before the runtime starts.
void AddImageConversionInternalCalls(void*)
{
    AddInternalCallRegistration(&RegisterImageConversionInternalCalls);
}

// The constructor runs during static initialization, which is how the calls get listed without
// RegisterModule_ImageConversion taking part.
RegisterRuntimeInitializeAndCleanup s_InternalCallsRegistration(&AddImageConversionInternalCalls, nullptr, 0);
} // namespace

void RegisterModule_ImageConversion()
{
    ModuleManager* manager = ModuleManager::Get();
    // The three hooks have empty bodies. Entering the internal calls in this one as well would
    // register them a second time.
    manager->GetRegisterInternalCallsCallbacks().Register(&RegisterModuleICalls_ImageConversion);
    manager->GetInitializeModuleCallbacks().Register(&InitializeModule_ImageConversion);
    manager->GetCleanupModuleCallbacks().Register(&CleanupModule_ImageConversion);
}

void RegisterModuleICalls_ImageConversion()
{
}

void InitializeModule_ImageConversion()
{
}

void CleanupModule_ImageConversion()
{
}
