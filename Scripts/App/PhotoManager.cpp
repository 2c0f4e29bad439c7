/*
 * Runs the camera preview for two components and, for the photo screen, the readings overlay and
 * the screen capture. Awake picks and starts a camera; Update then refits the preview each frame,
 * but only once cameraReady is set, and the photo screen also rewrites its overlay label. A
 * capture is a hand-written coroutine: the first step hides objects and waits for the frame's end,
 * the second reads the screen, passes it to the gallery script and shows the objects again. Engine
 * members are reached by name through the small call helpers at the top, and the tables at the end
 * expose everything to the managed runtime.
 */
#include "Scripts/App/PhotoManager.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/App/AppScriptClasses.h"
#include "Scripts/App/MeterLink.h"
#include "Runtime/Utilities/SplitAtEvery.h"
#include "Scripts/Audio/WebCamScripts.h"
#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/Engine/MathScripts.h"
#include "Scripts/Engine/ObjectScripts.h"

#include <initializer_list>

namespace App
{
namespace
{
using namespace VorlaEngineScripts;

// The engine members the screen uses are called as script code calls them:
// found by name on their class, their exceptions raised in the caller.
DravikClass* ClassNamed(const char* fullName)
{
    return dravik_class_from_type(dravik_type_from_name(fullName, nullptr));
}

// A missing scene reference is the null-reference exception a member call
// on it raises.
DravikMethod* MethodOf(const char* className, const char* method, int parameters, const void* target)
{
    // The lookup goes by name and argument count, not by argument types. An unknown class and an
    // unknown method raise the same missing-method exception. Static methods skip the null check,
    // which is why callers can pass a null target for them.
    DravikClass* klass = ClassNamed(className);
    DravikMethod* found = klass != nullptr ? dravik_class_get_method_from_name(klass, method, parameters) : nullptr;
    if (found == nullptr)
        dravik_raise_exception(dravik_get_exception_missing_method((std::string(className) + "::" + method).c_str()));
    if (!dravik_method_is_static(found))
        dravik_raise_if_null(target);
    return found;
}

DravikObject* Call(const char* className, const char* method, void* target, std::initializer_list<void*> arguments = {})
{
    // The list offers only const elements, so they are copied into an array that can be passed as
    // plain void pointers. Callers give value types by address, such as &width, and objects as the
    // pointer itself.
    std::vector<void*> params(arguments);
    return dravik_runtime_invoke(MethodOf(className, method, static_cast<int>(params.size()), target), target,
                                 params.empty() ? nullptr : params.data(), nullptr);
}

template <class T>
T CallValue(const char* className, const char* method, void* target, std::initializer_list<void*> arguments = {})
{
    // T has to be the method's own return type, for example int32_t for Screen's get_width,
    // because the result is read as that type.
    std::vector<void*> params(arguments);
    return dravik_runtime_invoke_result<T>(MethodOf(className, method, static_cast<int>(params.size()), target), target,
                                           params.empty() ? nullptr : params.data());
}

DravikObject* NewObject(const char* className, std::initializer_list<void*> arguments)
{
    // Allocation alone runs no constructor, so ".ctor" is called as an ordinary method and its
    // overload is chosen by the number of arguments.
    DravikObject* object = dravik_object_new(ClassNamed(className));
    Call(className, ".ctor", object, arguments);
    return object;
}

// ---- Camera start and preview fitting, the same in both components ----

void StartCamera(CameraPreview& camera)
{
    using VorlaAudioScripts::WebCamDeviceScript;
    // A static getter, hence the null target. A null result is treated as an empty list.
    DravikArray* devices = reinterpret_cast<DravikArray*>(Call("VorlaEngine.WebCamTexture", "get_devices", nullptr));
    const uint32_t count = devices != nullptr ? dravik_array_length(devices) : 0;
    if (count == 0)
    {
        Log(texts::kNoCameraLog);
        camera.cameraReady = false;
        return;
    }
    int32_t width = CallValue<int32_t>("VorlaEngine.Screen", "get_width", nullptr);
    int32_t height = CallValue<int32_t>("VorlaEngine.Screen", "get_height", nullptr);
    // Every back camera gets a texture; the last one listed is kept.
    for (uint32_t i = 0; i < count; ++i)
    {
        // The devices are structs stored directly in the array, not references, so each is
        // addressed by its size. The script struct must keep the same layout as the array's
        // elements.
        auto* device = static_cast<WebCamDeviceScript*>(dravik_array_addr(devices, sizeof(WebCamDeviceScript), i));
        // WebCamDevice.isFrontFacing and name, read from the value itself.
        if ((device->m_Flags & 1) == 0)
            camera.cameraTexture = NewObject("VorlaEngine.WebCamTexture", {device->m_Name, &width, &height});
    }
    // Devices were listed but none of them faces back, so there is nothing to play or show.
    if (camera.cameraTexture == nullptr)
    {
        Log(texts::kNoBackCameraLog);
        return;
    }
    Call("VorlaEngine.WebCamTexture", "Play", camera.cameraTexture);
    Call("VorlaEngine.UI.RawImage", "set_texture", camera.previewImage, {camera.cameraTexture});
    // Set last, once the texture exists, plays and is attached: Update takes this flag as leave to
    // read the texture's size and angle.
    camera.cameraReady = true;
}

// Called on each Update while the camera is ready, so a change in the reported size, angle or
// mirroring shows on the next frame. Both the scale and the rotation are set on the preview
// image's own rect.
void FitPreview(CameraPreview& camera)
{
    // Both sides become float before the division: 1280 by 720 gives about 1.78, where integers
    // would give 1.
    float ratio = static_cast<float>(CallValue<int32_t>("VorlaEngine.Texture", "get_width", camera.cameraTexture)) /
                  static_cast<float>(CallValue<int32_t>("VorlaEngine.Texture", "get_height", camera.cameraTexture));
    Call("VorlaEngine.UI.AspectRatioFitter", "set_aspectRatio", camera.previewFitter, {&ratio});
    DravikObject* rect = Call("VorlaEngine.UI.Graphic", "get_rectTransform", camera.previewImage);
    const bool mirrored = CallValue<bool>("VorlaEngine.WebCamTexture", "get_videoVerticallyMirrored", camera.cameraTexture);
    // Mirrored frames are flipped top to bottom by a negative y scale; x and z stay at 1.
    Vector3Script scale{1.0f, mirrored ? -1.0f : 1.0f, 1.0f};
    Call("VorlaEngine.Transform", "set_localScale", rect, {&scale});
    const int32_t angle = CallValue<int32_t>("VorlaEngine.WebCamTexture", "get_videoRotationAngle", camera.cameraTexture);
    // The reported angle is undone by turning the image the other way: 90 becomes a z rotation of
    // -90.
    Vector3Script euler{0.0f, 0.0f, static_cast<float>(-angle)};
    Call("VorlaEngine.Transform", "set_localEulerAngles", rect, {&euler});
}

// ---- The capture coroutine ----

struct ScreenshotIteratorScript
{
    // Has to stay the first member, because the runtime's object pointer is cast to this struct
    // and &iterator->header is handed back as the object.
    DravikObject header;
    PhotoManagerScript* owner;
    DravikObject* current;
    int32_t state;   // 0 before the first step, 1 waiting for the frame's end, 2 done
};

GameObjectScript* HiddenEntry(PhotoManagerScript* self, uint32_t index)
{
    dravik_raise_if_null(self->captureHidden);
    return reinterpret_cast<GameObjectScript*>(dravik_array_get_ref(self->captureHidden, index));
}

void ShowHidden(PhotoManagerScript* self, bool active)
{
    // Exactly the first two entries are switched; further ones are left alone. Both entries must
    // be set, since a null one raises.
    for (uint32_t i = 0; i < 2; ++i)
    {
        GameObjectScript* entry = HiddenEntry(self, i);
        dravik_raise_if_null(entry);
        SetActive(entry, active);
    }
}

bool CaptureMoveNext(ScreenshotIteratorScript* self)
{
    PhotoManagerScript* owner = self->owner;
    switch (self->state)
    {
        case 0:
        {
            // Marked done before the work starts, so an exception in this step leaves the iterator
            // finished rather than repeating the step. Only a completed step moves on to state 1.
            self->state = 2;
            ShowHidden(owner, false);
            // PlayOneShot(clip): volume scale 1.0.
            Call("VorlaEngine.AudioSource", "PlayOneShot", owner->shutterSound, {owner->shutterClip});
            // Returning true with this object as the current value suspends the coroutine until
            // the frame is drawn. The objects were switched off before that, so the frame to be
            // read no longer contains them.
            self->current = dravik_object_new(ClassNamed("VorlaEngine.WaitForEndOfFrame"));
            self->state = 1;
            return true;
        }
        case 1:
        {
            // Done again from the outset, as in the first step: whatever happens below, a further
            // MoveNext returns false.
            self->state = 2;
            self->current = nullptr;
            // The size is read now rather than in the first step, so the texture and the rectangle
            // match the frame just drawn.
            int32_t width = CallValue<int32_t>("VorlaEngine.Screen", "get_width", nullptr);
            int32_t height = CallValue<int32_t>("VorlaEngine.Screen", "get_height", nullptr);
            DravikObject* texture = NewObject("VorlaEngine.Texture2D", {&width, &height});
            RectScript whole{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)};
            // One zero serves as both the x and the y of the destination corner.
            int32_t origin = 0;
            bool recalculateMipmaps = false;
            Call("VorlaEngine.Texture2D", "ReadPixels", texture, {&whole, &origin, &origin, &recalculateMipmaps});
            // ReadPixels changes only the texture's pixel data in memory; Apply then uploads it.
            Call("VorlaEngine.Texture2D", "Apply", texture);
            const std::string name = PhotoHeader() + texts::kPhotoExtension;
            DravikString* album = dravik_string_new(texts::kPhotoAlbum);
            DravikString* fileName = dravik_string_new_len(name.data(), name.size());
            DravikObject* noCallback = nullptr;
            // Found by name and its four parameters. With a null callback the outcome of the save
            // appears only in the log. The temporary argument vector lives until the whole call
            // has returned.
            dravik_runtime_invoke(dravik_class_get_method_from_name(AppClass("PhotoGallery"), "SaveImageToGallery", 4), nullptr,
                                  std::vector<void*>{texture, album, fileName, noCallback}.data(), nullptr);
            // The gallery script encodes the texture before it returns, so the pixels are no
            // longer needed here.
            Destroy(reinterpret_cast<ObjectScript*>(texture));
            ShowHidden(owner, true);
            return false;
        }
        default: return false;
    }
}

DravikObject* CaptureCurrent(ScreenshotIteratorScript* self)
{
    return self->current;
}

void CaptureReset(ScreenshotIteratorScript*)
{
    dravik_raise_exception(dravik_get_exception_not_supported("The capture cannot be restarted."));
}

void CaptureDispose(ScreenshotIteratorScript* self)
{
    // Moves to the final state, so a later MoveNext does no work and returns false.
    self->state = 2;
}

DravikObject* PhotoManagerScreenshot(PhotoManagerScript* self)
{
    // Only the owner is filled in: the state relies on a new object starting zeroed, since 0 means
    // before the first step.
    auto* iterator = reinterpret_cast<ScreenshotIteratorScript*>(dravik_object_new(AppClass("PhotoManager/ScreenshotIterator")));
    iterator->owner = self;
    return &iterator->header;
}

// ---- Tables ----

#define VORLA_CAMERA_FIELDS(Script)                                                                                  \
    {"cameraReady", "System.Boolean", offsetof(Script, camera.cameraReady), kDravikFieldPrivate},                      \
        {"cameraTexture", "VorlaEngine.WebCamTexture", offsetof(Script, camera.cameraTexture), kDravikFieldPrivate}, \
        {"previewImage", "VorlaEngine.UI.RawImage", offsetof(Script, camera.previewImage)},                           \
        {"previewFitter", "VorlaEngine.UI.AspectRatioFitter", offsetof(Script, camera.previewFitter)}
// The same four camera entries serve both components. The macro takes the struct as its parameter
// because the camera block lies at a different offset in each.
const DravikFieldDefinition kPhoneCameraFields[] = {
    VORLA_CAMERA_FIELDS(PhoneCameraScript),
};
const DravikFieldDefinition kPhotoManagerFields[] = {
    {"shutterSound", "VorlaEngine.AudioSource", offsetof(PhotoManagerScript, shutterSound)},
    {"shutterClip", "VorlaEngine.AudioClip", offsetof(PhotoManagerScript, shutterClip)},
    {"overlayText", kLabelClassName, offsetof(PhotoManagerScript, overlayText)},
    {"captureHidden", "VorlaEngine.GameObject[]", offsetof(PhotoManagerScript, captureHidden)},
    VORLA_CAMERA_FIELDS(PhotoManagerScript),
    {"deviceId", "System.String", offsetof(PhotoManagerScript, deviceId), kDravikFieldPublic},
};
#undef VORLA_CAMERA_FIELDS
const DravikMethodDefinition kPhoneCameraMethods[] = {
    {"Awake", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&PhoneCameraAwake>},
    {"Update", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&PhoneCameraUpdate>},
};
// Two names differ only in the case of one letter: "ScreenShot" starts a capture, while
// "Screenshot" just creates the iterator and runs nothing until it is stepped.
const DravikMethodDefinition kPhotoManagerMethods[] = {
    {"Awake", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&PhotoManagerAwake>},
    {"Update", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&PhotoManagerUpdate>},
    {"ScreenShot", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&PhotoManagerScreenShot>},
    {"Screenshot", "System.Collections.IEnumerator", "", kDravikMethodPublic, DravikInstanceThunkFor<&PhotoManagerScreenshot>},
};
// Virtual, final and new-slot together are the usual .NET flags for a method that implements an
// interface member without being open to overriding.
constexpr uint32_t kEnumeratorMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;
const DravikFieldDefinition kIteratorFields[] = {
    {"owner", "PhotoManager", offsetof(ScreenshotIteratorScript, owner), kDravikFieldPrivate},
    {"current", "System.Object", offsetof(ScreenshotIteratorScript, current), kDravikFieldPrivate},
    {"state", "System.Int32", offsetof(ScreenshotIteratorScript, state), kDravikFieldPrivate},
};
// Together these supply the members of the two interfaces listed below, so a name or signature
// here must stay as the interfaces declare it.
const DravikMethodDefinition kIteratorMethods[] = {
    {"MoveNext", "System.Boolean", "", kEnumeratorMember, DravikInstanceThunkFor<&CaptureMoveNext>},
    {"get_Current", "System.Object", "", kEnumeratorMember | kDravikMethodSpecialName, DravikInstanceThunkFor<&CaptureCurrent>},
    {"Reset", "System.Void", "", kEnumeratorMember, DravikInstanceThunkFor<&CaptureReset>},
    {"Dispose", "System.Void", "", kEnumeratorMember, DravikInstanceThunkFor<&CaptureDispose>},
};
const char* const kInterfaces[] = {"System.Collections.IEnumerator", "System.IDisposable"};
// Each entry ties a script name to the size of its C++ struct and to its tables. The iterator
// names PhotoManager as its enclosing class, giving the "PhotoManager/ScreenshotIterator" that
// PhotoManagerScreenshot looks up.
const DravikClassDefinition kClasses[] = {
    {"", "PhoneCamera", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(PhoneCameraScript), kPhoneCameraFields, kPhoneCameraMethods},
    {"", "PhotoManager", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(PhotoManagerScript), kPhotoManagerFields,
     kPhotoManagerMethods},
    {"", "ScreenshotIterator", nullptr, kDravikClassNestedPrivate | kDravikClassSealed, sizeof(ScreenshotIteratorScript), kIteratorFields,
     kIteratorMethods, {}, kInterfaces, "PhotoManager"},
};
} // namespace

std::string PhotoHeader()
{
    // "3/14/2025" splits into 3, 14 and 2025 and is put back together as 2025, 3, 14 and then the
    // time. Parts are not padded, so a one-digit month stays one digit.
    const std::vector<std::string> parts = SplitAtEvery(ShortDateText(), '/');
    // The short date is always "M/d/yyyy"; a script would index the same parts.
    if (parts.size() < 3)
        dravik_raise_exception(dravik_get_exception_index_out_of_range());
    return parts[2] + texts::kPhotoSeparator + parts[0] + texts::kPhotoSeparator + parts[1] + texts::kPhotoSeparator + LongTimeText();
}

void PhoneCameraAwake(PhoneCameraScript* self)
{
    StartCamera(self->camera);
}

void PhoneCameraUpdate(PhoneCameraScript* self)
{
    // Without a started camera there is no texture to measure, so the frame is skipped.
    if (self->camera.cameraReady)
        FitPreview(self->camera);
}

void PhotoManagerAwake(PhotoManagerScript* self)
{
    StartCamera(self->camera);
}

void PhotoManagerUpdate(PhotoManagerScript* self)
{
    // No camera also means no overlay: the label keeps its text until the preview runs.
    if (!self->camera.cameraReady)
        return;
    FitPreview(self->camera);
    // A negative index means the chosen id matches no device, and the label is then left as it
    // was.
    const int index = IndexOfDevice(StringOf(self->deviceId));
    if (index < 0)
        return;
    std::string text;
    // The label is written only for a composed text. A line without a known unit marker keeps the
    // previous overlay, and one with too few fields raises the exception an out-of-range index
    // would.
    switch (ComposeOverlay(PhotoHeader(), ReadingFields(index), text))
    {
        case OverlayResult::kComposed: SetLabel(self->overlayText, text); return;
        case OverlayResult::kKept: return;
        case OverlayResult::kShortLine: dravik_raise_exception(dravik_get_exception_index_out_of_range());
    }
}

void PhotoManagerScreenShot(PhotoManagerScript* self)
{
    // The iterator is created here and handed to this component's coroutines; the capture itself
    // finishes later, after the frame's end.
    StartCoroutine(&self->base, PhotoManagerScreenshot(self));
}

std::span<const DravikClassDefinition> GetPhotoScreenScriptClasses()
{
    return kClasses;
}
} // namespace App
