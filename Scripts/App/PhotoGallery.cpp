/*
 * Encodes a texture and hands the bytes to the platform's photo library, then reports the result
 * to a script callback. SaveImageToGallery is the script entry: it asks for access, picks the
 * encoder from the file name and reaches the native save through an internal call looked up by
 * name. The two internal calls must therefore be registered before the first save. The tables
 * further down describe the class and its nested callback delegate to the managed runtime.
 */
#include "Scripts/App/PhotoGallery.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibTypes.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikMetadata.h"
#include "Platform/PhotoGallery/PhotoGallery.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Scripts/Engine/EngineScriptClasses.h"

#include <cctype>
#include <string>

namespace App
{
namespace
{
constexpr int32_t kJpegQuality = 75;
// The callback's reason when the platform wrote nothing.
const char* const kNotSavedReason = "not saved";

// The native side: the platform library, under the persistent folder.
bool PhotoGallery_CUSTOM_RequestAuthorization()
{
    return photogallery::RequestAddAuthorization();
}

DravikString* PhotoGallery_CUSTOM_Save(DravikString* album, DravikString* name, DravikArray* image)
{
    if (album == nullptr || name == nullptr || image == nullptr)
        return nullptr;
    const uint32_t size = dravik_array_length(image);
    // An empty array has no first element to address, so it goes on as null with size 0.
    const void* bytes = size != 0 ? dravik_array_addr(image, 1, 0) : nullptr;
    const photogallery::SaveOutcome outcome = photogallery::SaveImage(GetPersistentDataPathApplicationSpecific().c_str(),
                                                                      dravik_string_to_utf8(album), dravik_string_to_utf8(name), bytes,
                                                                      size);
    switch (outcome.status)
    {
        case photogallery::SaveOutcome::kSaved:
            LogString(("PhotoGallery: saved " + outcome.path).c_str());
            return dravik_string_new_len(outcome.path.data(), outcome.path.size());
        case photogallery::SaveOutcome::kDenied:
            // Refused access returns without a log line, while the other failures log the name and
            // the reason below. The script side sees null in both cases.
            return nullptr;
        case photogallery::SaveOutcome::kBadName:
        case photogallery::SaveOutcome::kFailed:
            break;
    }
    ErrorString(("PhotoGallery: cannot save " + dravik_string_to_utf8(name) + ", " + outcome.error).c_str());
    return nullptr;
}

// The script side.
bool EndsWithNoCase(const std::string& text, const char* suffix)
{
    // Only the text is lowered in the comparison, so the suffix must be given in lower case. The
    // cast to unsigned char is needed because tolower is undefined for negative values, which
    // UTF-8 bytes can be.
    const std::string tail(suffix);
    if (text.size() < tail.size())
        return false;
    for (size_t i = 0; i < tail.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - tail.size() + i])) != tail[i])
            return false;
    return true;
}

bool IsJpegName(DravikString* name)
{
    if (name == nullptr)
        return false;
    const std::string text = dravik_string_to_utf8(name);
    return EndsWithNoCase(text, ".jpg") || EndsWithNoCase(text, ".jpeg");
}

void Callback(DravikObject* callback, bool saved, DravikString* detail)
{
    if (callback == nullptr)
        return;
    // A value type is passed by its address and a reference as the object pointer itself, so
    // `saved` has an ampersand and `detail` has none.
    void* params[] = {&saved, detail};
    dravik_delegate_invoke(callback, params, nullptr);
}

void SaveImageToGallery(DravikObject* texture, DravikString* album, DravikString* fileName, DravikObject* callback)
{
    // Access comes before the argument checks: when it is refused, even a null texture returns
    // quietly instead of raising.
    if (!VORLA_INTERNAL_CALL(bool, "PhotoGallery::Internal_RequestAuthorization()"))
        return;
    if (texture == nullptr)
        dravik_raise_exception(dravik_get_exception_argument_null("texture"));
    if (album == nullptr)
        dravik_raise_exception(dravik_get_exception_argument_null("album"));
    if (fileName == nullptr)
        dravik_raise_exception(dravik_get_exception_argument_null("fileName"));
    // The name alone picks the format: "a.JPEG" is encoded as JPEG at quality 75, "a.png" and
    // plain "a" as PNG.
    DravikArray* image =
        IsJpegName(fileName)
            ? VORLA_INTERNAL_CALL(DravikArray*, "VorlaEngine.ImageConversion::EncodeToJPG(VorlaEngine.Texture2D,System.Int32)", texture,
                                  kJpegQuality)
            : VORLA_INTERNAL_CALL(DravikArray*, "VorlaEngine.ImageConversion::EncodeToPNG(VorlaEngine.Texture2D)", texture);
    // An unreadable texture encodes to nothing; the encoder has said why.
    DravikString* saved =
        image != nullptr
            ? VORLA_INTERNAL_CALL(DravikString*, "PhotoGallery::Internal_Save(System.String,System.String,System.Byte[])", album, fileName, image)
            : nullptr;
    // A null here covers a failed encode as well as any failed save, so the callback gets the same
    // fixed text for each. The detailed reason goes only to the log.
    Callback(callback, saved != nullptr, saved != nullptr ? saved : dravik_string_new(kNotSavedReason));
}

// The body behind the callback's Invoke: the target is the delegate object itself, so it is passed
// on as the thing to invoke.
DravikObject* DelegateInvoke(const DravikMethod*, void* target, void** arguments)
{
    return dravik_delegate_invoke(static_cast<DravikObject*>(target), arguments, nullptr);
}

constexpr uint32_t kInvoke = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot;
// The parameter types stand here as text and again in the C++ function behind the thunk, so both
// have to change together.
const DravikMethodDefinition kMethods[] = {
    {"SaveImageToGallery", "System.Void", "VorlaEngine.Texture2D,System.String,System.String,PhotoGallery/MediaSaveCallback",
     kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&SaveImageToGallery>},
};
const DravikMethodDefinition kCallbackMethods[] = {
    {"Invoke", "System.Void", "System.Boolean,System.String", kInvoke, &DelegateInvoke},
    {"BeginInvoke", "System.IAsyncResult", "System.Boolean,System.String,System.AsyncCallback,System.Object", kInvoke,
     &dravik_delegate_begin_invoke},
    {"EndInvoke", "System.Void", "System.IAsyncResult", kInvoke, &dravik_delegate_end_invoke},
};
// Abstract and sealed together are how .NET metadata marks a static class. It has no instance
// fields, so its size is the bare object header. The delegate names its enclosing class in the
// last entry, which matches the "PhotoGallery/MediaSaveCallback" used in the method signature.
const DravikClassDefinition kClasses[] = {
    {"", "PhotoGallery", nullptr, kDravikClassPublic | kDravikClassAbstract | kDravikClassSealed, sizeof(DravikObject), {}, kMethods},
    {"", "MediaSaveCallback", "System.MulticastDelegate", kDravikClassNestedPublic | kDravikClassSealed, sizeof(CorlibDelegate), {},
     kCallbackMethods, {}, {}, "PhotoGallery"},
};
} // namespace

void RegisterPhotoGalleryInternalCalls()
{
    // These names are the ones SaveImageToGallery calls, less the parameter lists. Renaming one
    // side alone would break the lookup.
    scripting_add_internal_call<&PhotoGallery_CUSTOM_RequestAuthorization>("PhotoGallery::Internal_RequestAuthorization");
    scripting_add_internal_call<&PhotoGallery_CUSTOM_Save>("PhotoGallery::Internal_Save");
}

std::span<const DravikClassDefinition> GetPhotoGalleryScriptClasses()
{
    // The table has static storage, so the span stays valid after the return.
    return kClasses;
}
} // namespace App
