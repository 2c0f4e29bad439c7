/*
 * Takes a picture of the screen, saves it as a PNG and adds it to the gallery, and can load a
 * picture back to show it in an image. Both jobs run as coroutines built by hand: one iterator
 * class holds the state of either, and NewIterator picks the job by its first state. Each MoveNext
 * call runs one stage, stores the next state and what to wait for, and returns whether it wants to
 * be resumed. The tables near the end register the screen and its nested iterator with the script
 * runtime, and NewIterator finds the iterator class by that registered name.
 */
#include "Scripts/App/CamTest.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibIO.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/App/AppScreenSupport.h"
#include "Scripts/App/AppScriptClasses.h"
#include "Scripts/App/AppTexts.h"
#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/Engine/TextureScripts.h"
#include "Scripts/UI/Image.h"

namespace App
{
namespace
{
using namespace VorlaEngineScripts;

// The coroutines' state: one class for both, nested in the screen's.
struct CamTestIteratorScript
{
    // Must stay first: NewIterator hands out the address of this member as the managed object, and
    // the runtime passes it back as the iterator.
    DravikObject header;
    CamTestScript* owner;
    // What the last stage yielded: an object to wait on, or null to be resumed without one.
    DravikObject* current;
    Texture2DScript* texture;
    SpriteScript* sprite;
    DravikObject* download;   // VorlaEngine.WWW
    int32_t state;
};

// Two separate chains, capture and load, which meet in kDone. MoveNext does nothing for kDone, so
// a finished or disposed iterator stays finished.
enum State : int32_t
{
    kCaptureStart,
    kCaptureAtFrameEnd,
    kLoadStart,
    kLoadDownloaded,
    kLoadTextureTaken,
    kLoadShow,
    kDone,
};

DravikObject* Managed(void* object)
{
    return static_cast<DravikObject*>(object);
}

std::string Folder()
{
    return StringOf(VORLA_INTERNAL_CALL(DravikString*, "VorlaEngine.Application::get_persistentDataPath()"));
}

DravikClass* EngineClass(const char* fullName)
{
    return dravik_class_from_type(dravik_type_from_name(fullName, nullptr));
}

// Calls a managed method found by name and argument count alone, so overloads with equal counts
// are not told apart. target is null for a static method. An unknown method raises a
// missing-method exception.
DravikObject* Invoke(DravikClass* klass, const char* method, DravikObject* target, std::vector<void*> arguments)
{
    DravikMethod* m = dravik_class_get_method_from_name(klass, method, static_cast<int>(arguments.size()));
    if (m == nullptr)
        dravik_raise_exception(dravik_get_exception_missing_method(method));
    DravikObject* exception = nullptr;
    DravikObject* result = dravik_runtime_invoke(m, target, arguments.empty() ? nullptr : arguments.data(), &exception);
    // An exception from the called method is collected first and then raised again here, so it
    // reaches the caller as if the method had been called directly.
    if (exception != nullptr)
        dravik_raise_exception(exception);
    return result;
}

// Element i of a game-object array, as C# indexes it: a missing array or
// index is the runtime's error.
GameObjectScript* Entry(DravikArray* objects, uint32_t i)
{
    if (objects == nullptr)
        dravik_raise_exception(dravik_get_exception_null_reference("Object reference not set to an instance of an object"));
    if (i >= dravik_array_length(objects))
        dravik_raise_exception(dravik_get_exception_index_out_of_range());
    // The element itself may still be null; the caller checks that.
    return reinterpret_cast<GameObjectScript*>(dravik_array_get_ref(objects, i));
}

// Switches the first count entries in order. A null entry raises an exception after the ones
// before it have already been switched; entries past count are left alone.
void SetActive(DravikArray* objects, uint32_t count, bool active)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        GameObjectScript* object = Entry(objects, i);
        if (object == nullptr)
            dravik_raise_exception(dravik_get_exception_null_reference("Object reference not set to an instance of an object"));
        VorlaEngineScripts::SetActive(object, active);
    }
}

// Takes void* so that it serves both a plain behaviour and an image, and raises a null reference
// exception before the engine is called.
void SetEnabled(void* behaviour, bool enabled)
{
    if (IsNull(behaviour))
        dravik_raise_exception(dravik_get_exception_null_reference("Object reference not set to an instance of an object"));
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Behaviour::set_enabled(System.Boolean)", Managed(behaviour), enabled);
}

// Allocated only; no constructor is invoked, unlike the download object in MoveNext.
DravikObject* NewWaitForEndOfFrame()
{
    return dravik_object_new(EngineClass("VorlaEngine.WaitForEndOfFrame"));
}

// The whole screen, read at the end of the frame into a new texture.
Texture2DScript* CaptureScreen()
{
    const int32_t width = VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Screen::get_width()");
    const int32_t height = VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Screen::get_height()");
    // Allocation and construction are separate steps; the texture has no size until
    // Texture2DConstruct has run.
    auto* texture = reinterpret_cast<Texture2DScript*>(dravik_object_new(ScriptClassOf<Texture2DScript>()));
    Texture2DConstruct(texture, width, height);
    // Starts at the origin and spans the full size, so a 1920 by 1080 screen is read into a
    // texture of the same size.
    RectScript screen{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)};
    VORLA_INTERNAL_CALL(void,
                        "VorlaEngine.Texture2D::INTERNAL_CALL_ReadPixels(VorlaEngine.Texture2D,VorlaEngine.Rect&,System.Int32,"
                        "System.Int32,System.Boolean)",
                        Managed(texture), &screen, 0, 0, false);
    Texture2DApply(texture);
    return texture;
}

// A stage sets state before it returns, since the next call knows only what is stored in the
// iterator. True asks to be resumed, false ends the coroutine.
bool MoveNext(CamTestIteratorScript* self)
{
    CamTestScript* owner = self->owner;
    switch (self->state)
    {
        case kCaptureStart:
            // The two objects are hidden before the wait, so the frame that gets captured is drawn
            // without them.
            SetActive(owner->captureHidden, 2, false);
            self->current = NewWaitForEndOfFrame();
            self->state = kCaptureAtFrameEnd;
            return true;
        case kCaptureAtFrameEnd:
        {
            self->current = nullptr;
            // Set before the work, so that if any step below raises an exception a further call
            // does not capture again.
            self->state = kDone;
            self->texture = CaptureScreen();
            CamTestSaveTextureToFile(self->texture, dravik_string_new(texts::kCamTestPictureName));
            // The trailing null is a real argument: the method is looked up with four parameters.
            Invoke(AppClass("PhotoGallery"), "SaveImageToGallery", nullptr,
                   {self->texture, dravik_string_new(texts::kCamTestAlbum), dravik_string_new(texts::kCamTestGalleryName), nullptr});
            // Destroyed only after both the file and the gallery have used it. Clearing the field
            // keeps the iterator from holding on to a destroyed texture.
            Destroy(reinterpret_cast<ObjectScript*>(self->texture));
            self->texture = nullptr;
            SetActive(owner->captureHidden, 2, true);
            return false;
        }
        case kLoadStart:
        {
            SetEnabled(owner->previewBehaviour, false);
            SetActive(owner->loadHidden, 3, false);
            const std::string address = std::string(texts::kCamTestAddressPrefix) + Folder() + texts::kCamTestReadPath;
            DravikClass* www = EngineClass("VorlaEngine.WWW");
            self->download = dravik_object_new(www);
            // The constructor takes the address, so it has to run before the object is yielded as
            // the thing to wait for.
            Invoke(www, ".ctor", self->download, {dravik_string_new(address.c_str())});
            self->current = self->download;
            self->state = kLoadDownloaded;
            return true;
        }
        case kLoadDownloaded:
            Log(texts::kCamTestDownloadedLog);
            self->texture = reinterpret_cast<Texture2DScript*>(Invoke(dravik_object_get_class(self->download), "get_texture", self->download, {}));
            self->current = nullptr;
            self->state = kLoadTextureTaken;
            return true;
        case kLoadTextureTaken:
            // Without a texture the state goes straight to kDone, yet true is returned; the
            // coroutine ends at the next call, through the default case.
            if (IsNull(self->texture))
            {
                Log(texts::kCamTestNoTextureLog);
                self->state = kDone;
                return true;
            }
            // The sprite covers the whole texture, from corner 0, 0 to its width and height.
            self->sprite = SpriteCreate(self->texture,
                                        RectScript{0.0f, 0.0f, static_cast<float>(TextureWidth(&self->texture->base)),
                                                   static_cast<float>(TextureHeight(&self->texture->base))},
                                        Vector2Script{0.0f, 0.0f});
            self->state = kLoadShow;
            return true;
        case kLoadShow:
            // Marked done before the image is checked, so a missing image raises its exception
            // once and the stage is not repeated.
            self->state = kDone;
            if (IsNull(owner->loadedImage))
                dravik_raise_exception(dravik_get_exception_null_reference("Object reference not set to an instance of an object"));
            UIScripts::ImageSetSprite(owner->loadedImage, self->sprite);
            SetEnabled(owner->loadedImage, true);
            return false;
        default: return false;
    }
}

DravikObject* Current(CamTestIteratorScript* self)
{
    return self->current;
}

// Always raises: a new run needs a new iterator from NewIterator.
void Reset(CamTestIteratorScript*)
{
    dravik_raise_exception(dravik_get_exception_not_supported("The camera test's coroutines cannot be restarted."));
}

// Ending early is just a jump to kDone; later MoveNext calls return false.
void Dispose(CamTestIteratorScript* self)
{
    self->state = kDone;
}

void ScreenShotStatic(CamTestScript* self)
{
    CamTestScreenShot(self);
}

// Nothing runs yet: the first stage waits for the first MoveNext. The name has the form
// outer/nested and must match the entries in kClasses.
DravikObject* NewIterator(CamTestScript* owner, State first)
{
    auto* iterator = reinterpret_cast<CamTestIteratorScript*>(dravik_object_new(AppClass("CamTest/CoroutineIterator")));
    iterator->owner = owner;
    iterator->state = first;
    return &iterator->header;
}

DravikObject* Screenshot(CamTestScript* self)
{
    return NewIterator(self, kCaptureStart);
}

DravikObject* ReadScreenShotIterator(CamTestScript* self)
{
    return NewIterator(self, kLoadStart);
}

const DravikFieldDefinition kFields[] = {
    {"previewBehaviour", "VorlaEngine.Behaviour", offsetof(CamTestScript, previewBehaviour)},
    {"loadedImage", "VorlaEngine.UI.Image", offsetof(CamTestScript, loadedImage)},
    {"captureHidden", "VorlaEngine.GameObject[]", offsetof(CamTestScript, captureHidden)},
    {"loadHidden", "VorlaEngine.GameObject[]", offsetof(CamTestScript, loadHidden)},
};
// Mind the case: ScreenShot starts the capture, while Screenshot merely returns its iterator. The
// ReadScreenShot pair is split the same way.
const DravikMethodDefinition kMethods[] = {
    {"ScreenShot", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&ScreenShotStatic>},
    {"Screenshot", "System.Collections.IEnumerator", "", kDravikMethodPublic, DravikInstanceThunkFor<&Screenshot>},
    {"SaveTextureToFile", "System.Void", "VorlaEngine.Texture2D,System.String", kDravikMethodPublic | kDravikMethodStatic,
     DravikThunkFor<&CamTestSaveTextureToFile>},
    {"ReadScreenShot", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&CamTestReadScreenShot>},
    {"_ReadScreenShot", "System.Collections.IEnumerator", "", kDravikMethodPublic, DravikInstanceThunkFor<&ReadScreenShotIterator>},
};

// Flags for methods that fill interface slots: virtual so they can be called through the
// interface, final so they cannot be overridden.
constexpr uint32_t kEnumeratorMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;
// Lists every iterator member after the header, so the runtime knows where the references in it
// lie.
const DravikFieldDefinition kIteratorFields[] = {
    {"owner", "CamTest", offsetof(CamTestIteratorScript, owner), kDravikFieldPrivate},
    {"current", "System.Object", offsetof(CamTestIteratorScript, current), kDravikFieldPrivate},
    {"texture", "VorlaEngine.Texture2D", offsetof(CamTestIteratorScript, texture), kDravikFieldPrivate},
    {"sprite", "VorlaEngine.Sprite", offsetof(CamTestIteratorScript, sprite), kDravikFieldPrivate},
    {"download", "System.Object", offsetof(CamTestIteratorScript, download), kDravikFieldPrivate},
    {"state", "System.Int32", offsetof(CamTestIteratorScript, state), kDravikFieldPrivate},
};
const DravikMethodDefinition kIteratorMethods[] = {
    {"MoveNext", "System.Boolean", "", kEnumeratorMember, DravikInstanceThunkFor<&MoveNext>},
    {"get_Current", "System.Object", "", kEnumeratorMember | kDravikMethodSpecialName, DravikInstanceThunkFor<&Current>},
    {"Reset", "System.Void", "", kEnumeratorMember, DravikInstanceThunkFor<&Reset>},
    {"Dispose", "System.Void", "", kEnumeratorMember, DravikInstanceThunkFor<&Dispose>},
};
const char* const kInterfaces[] = {"System.Collections.IEnumerator", "System.IDisposable"};
// The last entry of the second class names its enclosing class, which makes it
// CamTest/CoroutineIterator.
const DravikClassDefinition kClasses[] = {
    {"", "CamTest", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(CamTestScript), kFields, kMethods},
    {"", "CoroutineIterator", nullptr, kDravikClassNestedPrivate | kDravikClassSealed, sizeof(CamTestIteratorScript), kIteratorFields,
     kIteratorMethods, {}, kInterfaces, "CamTest"},
};
} // namespace

void CamTestScreenShot(CamTestScript* self)
{
    StartCoroutine(&self->base, Screenshot(self));
}

void CamTestReadScreenShot(CamTestScript* self)
{
    StartCoroutine(&self->base, ReadScreenShotIterator(self));
}

// Encodes the texture as PNG and writes it into the persistent data folder under name plus the
// extension. An encoder that returns nothing raises an argument-null exception, a failed write an
// IOException naming the path.
void CamTestSaveTextureToFile(Texture2DScript* texture, DravikString* name)
{
    auto* bytes = VORLA_INTERNAL_CALL(DravikArray*, "VorlaEngine.ImageConversion::EncodeToPNG(VorlaEngine.Texture2D)", Managed(texture));
    if (bytes == nullptr)
        dravik_raise_exception(dravik_get_exception_argument_null("bytes"));
    const std::string path = Folder() + texts::kCamTestPathSeparator + StringOf(name) + texts::kCamTestPngExtension;
    // Built with an explicit length because PNG data contains zero bytes, which would end a plain
    // C string early.
    const std::string file(reinterpret_cast<const char*>(dravik_array_data<uint8_t>(bytes)), dravik_array_length(bytes));
    // A path with an embedded NUL is refused before any write is tried.
    if (corlib_path_has_nul(path) || !corlib_file_write_all_text(path, file))
        dravik_raise_exception(dravik_exception_from_name_msg(dravik_get_corlib(), "System.IO", "IOException", ("Could not write " + path).c_str()));
}

std::span<const DravikClassDefinition> GetCamTestScriptClasses()
{
    return kClasses;
}
} // namespace App
