// The photo screen and the camera preview over stand-in cameras: the camera
// start, the preview's fit, the readings overlay and the capture into the
// photo library (its files decoded by PIL).
#include "Tests/Scripts/App/AppTestSupport.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibIO.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikMetadata.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Platform/PhotoGallery/PhotoGallery.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Graphics/ScreenManagerIPhone.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/SystemInfo.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Scripts/App/AppScriptClasses.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Scripts/App/AppTexts.h"
#include "Scripts/App/PhotoManager.h"
#include "Scripts/Audio/WebCamScripts.h"
#include "Scripts/Engine/MathScripts.h"
#include "Scripts/Engine/TransformScripts.h"
#include "Scripts/UI/Layout/SizeFitters.h"
#include "Scripts/UI/RawImage.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Scripts/UI/UITestSupport.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

#include <cmath>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

// The photo scripts run against replaced engine calls: the camera list, camera textures, shutter
// sound and screen read are functions here that answer from globals or record into them. SetUp
// installs them and resets most of those globals, MakeScreen builds a screen whose Awake starts
// the camera, and the tests then call Update or Capture and compare the records, labels and saved
// files. Camera settings must be in place before MakeScreen, since Awake reads them, while
// rotation and mirroring are read at Update. The PNG and JPG encoders are the real ones, so Python
// can decode what was saved.
void Register_VorlaEngine_ImageConversion_EncodeToPNG();
void Register_VorlaEngine_ImageConversion_EncodeToJPG();

namespace
{
using namespace AppTests;
using namespace VorlaEngineScripts;
using namespace App;

// ---- The stand-in cameras and shutter ----

struct Camera
{
    const char* name;
    bool front;
};
// Read by Devices when a screen wakes, so a test changes it before MakeScreen.
std::vector<Camera> gCameras;
std::vector<std::string> gOpened;   // "name WxH" per texture made
// The camera texture objects in the order they were started.
std::vector<DravikObject*> gPlayed;
int32_t gRotation = 0;
bool gMirrored = false;
// The size the camera delivers, which is separate from the size requested of it. SetUp doesn't
// reset it, so a test that changes it restores it.
int gFrameWidth = 1920, gFrameHeight = 1080;
// One recorded shutter sound, with the arguments the script passed.
struct Shot
{
    DravikObject* source;
    DravikObject* clip;
    float scale;
};
std::vector<Shot> gShots;
// Whether the hidden objects were inactive when the screen was read.
std::vector<bool> gHiddenWhenRead;
// The objects a capture must switch off; MakeScreen leaves only the first two of captureHidden
// here.
std::vector<GameObjectScript*> gHidden;
// captureHidden's third entry, which no capture touches.
GameObjectScript* gKept = nullptr;
bool gKeptShownWhenRead = false;
// Each read of the screen: "x y w h at dx dy mipmaps" with the texture's
// size, format and mip count, then "apply mipmaps" per Apply.
std::vector<std::string> gReads;
// An instance ID rather than a pointer, because the test looks the texture up after it should be
// gone.
int32_t gReadTexture = 0;

// Builds the managed device list from gCameras; an empty gCameras gives an array of length zero,
// not null.
DravikArray* Devices()
{
    DravikClass* device = dravik_class_from_type(dravik_type_from_name("VorlaEngine.WebCamDevice", nullptr));
    DravikArray* list = dravik_array_new(device, static_cast<uint32_t>(gCameras.size()));
    for (size_t i = 0; i < gCameras.size(); ++i)
    {
        // The array holds the device structs themselves and not references, so each is filled in
        // place through its address.
        auto* entry = static_cast<VorlaAudioScripts::WebCamDeviceScript*>(
            dravik_array_addr(list, sizeof(VorlaAudioScripts::WebCamDeviceScript), static_cast<uint32_t>(i)));
        entry->m_Name = dravik_string_new(gCameras[i].name);
        // Bit 0 marks a front camera.
        entry->m_Flags = gCameras[i].front ? 1 : 0;
    }
    return list;
}

// A texture of the camera's frame size behind the script object.
void CreateCameraTexture(DravikObject* self, DravikString* name, int32_t width, int32_t height, int32_t)
{
    // Records the requested size; the texture below gets the delivered size instead. A request for
    // 1125x2436 thus still yields 1920x1080, and the preview's ratio can only come from the
    // texture.
    gOpened.push_back(dravik_string_to_utf8(name) + " " + std::to_string(width) + "x" + std::to_string(height));
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    texture->InitTexture(gFrameWidth, gFrameHeight, kTexFormatRGBA32, Texture2D::kNoMipmap, 1, -1, 0, kTexDim2D);
    // The script object is tied to the texture once its storage exists, and AwakeFromLoad comes
    // last, on a complete object.
    Scripting::ConnectScriptingWrapperToObject(reinterpret_cast<ScriptingObjectPtr>(self), texture);
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

void Play(DravikObject* self)
{
    gPlayed.push_back(self);
}

int32_t Rotation(DravikObject*)
{
    return gRotation;
}

bool Mirrored(DravikObject*)
{
    return gMirrored;
}

// Nothing is played; the source and clip are kept so that a test can compare them with the
// screen's own fields.
void PlayOneShotHelper(DravikObject* source, DravikObject* clip, float scale)
{
    gShots.push_back({source, clip, scale});
}

// The screen as a pattern the decoded picture is checked against: red = x,
// green = the row counted from the top, blue fixed.
ColorRGBA32 PatternAt(int x, int rowFromTop)
{
    // Both coordinates wrap at 256: column 1124 gives red 100 and row 2435 gives green 131. The
    // Python check wraps in the same way.
    return ColorRGBA32(uint8_t(x & 0xff), uint8_t(rowFromTop & 0xff), 77, 255);
}

// Takes the place of the screen read: it notes the state of the scene at that moment, then fills
// the texture with the pattern.
void ReadPixels(DravikObject* self, const RectScript* source, int32_t destX, int32_t destY, bool recalculateMipmaps)
{
    // Must be noted here, since the objects are active again by the time the test can look.
    for (GameObjectScript* hidden : gHidden)
        gHiddenWhenRead.push_back(!GetActiveSelf(hidden));
    gKeptShownWhenRead = gKept != nullptr && GetActiveSelf(gKept);
    Texture2D* texture = ScriptingObjectOfType<Texture2D>(reinterpret_cast<ScriptingObjectPtr>(self)).GetReference();
    gReadTexture = texture->GetInstanceID();
    // Everything about the read goes into one string, so a single comparison covers the rectangle,
    // the target position, the mipmap flag and the texture's layout.
    gReads.push_back(std::to_string(int(source->m_XMin)) + " " + std::to_string(int(source->m_YMin)) + " " + std::to_string(int(source->m_Width)) +
                     " " + std::to_string(int(source->m_Height)) + " at " + std::to_string(destX) + " " + std::to_string(destY) +
                     (recalculateMipmaps ? " mipmaps" : " as read") + " into " + std::to_string(texture->GetDataWidth()) + "x" +
                     std::to_string(texture->GetDataHeight()) + (texture->GetDataFormat() == kTexFormatRGBA32 ? " RGBA32" : " other") +
                     (texture->HasMipMap() ? " with mipmaps" : " without mipmaps"));
    const int w = int(source->m_Width), h = int(source->m_Height);
    std::vector<ColorRGBA32> pixels(size_t(w) * size_t(h));
    // Texture rows are bottom first.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[size_t(y) * size_t(w) + size_t(x)] = PatternAt(x, h - 1 - y);
    // Fills the top mip level in full, so the source rectangle has to be as large as the texture.
    // destX and destY are only recorded. In the loop above, y = 0 is the bottom row and takes the
    // pattern of row h - 1.
    texture->SetPixels32(0, pixels.data(), int(pixels.size()));
}

void Apply(DravikObject* self, bool updateMipmaps, bool makeNoLongerReadable)
{
    gReads.push_back(updateMipmaps ? "apply mipmaps" : "apply as is");
    // After recording, the texture's own Apply runs, as the saved picture depends on its result.
    ScriptingObjectOfType<Texture2D>(reinterpret_cast<ScriptingObjectPtr>(self)).GetReference()->Apply(updateMipmaps, makeNoLongerReadable);
}

// The names in an album without dot entries, sorted because readdir promises no order. A folder
// that can't be opened gives an empty list.
std::vector<std::string> Photos(const std::string& album)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(album.c_str()))
    {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Holds the screen under test with the parts its script points at, and replaces the engine calls
// before any screen is made.
struct PhotoScreenTest : AppScreenTest
{
    // Also holds a PhoneCamera when MakeScreen is asked for one; its fields must then be reached
    // through a cast to PhoneCameraScript.
    PhotoManagerScript* screen = nullptr;
    UIScripts::RawImageScript* preview = nullptr;
    UIScripts::AspectRatioFitterScript* fitter = nullptr;
    LabelScript* overlay = nullptr;
    // The view size before the test, put back in TearDown.
    int32_t savedWidth = 0, savedHeight = 0;

    void SetUp() override
    {
        AppScreenTest::SetUp();
        // From here on calls to these engine methods land in the functions above, so no camera,
        // sound device or screen is needed.
        scripting_add_internal_call<&Devices>("VorlaEngine.WebCamTexture::get_devices");
        scripting_add_internal_call<&CreateCameraTexture>("VorlaEngine.WebCamTexture::Internal_CreateWebCamTexture");
        scripting_add_internal_call<&Play>("VorlaEngine.WebCamTexture::INTERNAL_CALL_Play");
        scripting_add_internal_call<&Rotation>("VorlaEngine.WebCamTexture::get_videoRotationAngle");
        scripting_add_internal_call<&Mirrored>("VorlaEngine.WebCamTexture::get_videoVerticallyMirrored");
        scripting_add_internal_call<&PlayOneShotHelper>("VorlaEngine.AudioSource::PlayOneShotHelper");
        scripting_add_internal_call<&ReadPixels>("VorlaEngine.Texture2D::INTERNAL_CALL_ReadPixels");
        scripting_add_internal_call<&Apply>("VorlaEngine.Texture2D::Apply");
        Register_VorlaEngine_ImageConversion_EncodeToPNG();
        Register_VorlaEngine_ImageConversion_EncodeToJPG();
        // One back camera is the default, enough for Awake to find a camera and for Update to
        // work.
        gCameras = {{"Back Camera", false}};
        gOpened.clear();
        gPlayed.clear();
        gShots.clear();
        gHiddenWhenRead.clear();
        gHidden.clear();
        gKept = nullptr;
        gKeptShownWhenRead = false;
        gReads.clear();
        gRotation = 0;
        gMirrored = false;
        // The phone's screen in pixels.
        savedWidth = g_ViewInfo.width;
        savedHeight = g_ViewInfo.height;
        // This size shows up twice in the expectations: as the size requested of the camera and as
        // the size of the captured picture.
        g_ViewInfo.width = 1125;
        g_ViewInfo.height = 2436;
        // Only the date is fixed. The time of day in a photo's name still runs, so tests compare
        // the date prefix or guard against a change of second.
        corlib_set_local_date_source([] { return CorlibLocalDate{2026, 12, 19}; });
    }

    void TearDown() override
    {
        corlib_set_local_date_source(nullptr);
        g_ViewInfo.width = savedWidth;
        g_ViewInfo.height = savedHeight;
        // Two tests deny access; this grants it again for whatever runs next.
        photogallery::SetAuthorization(photogallery::Authorization::kGranted);
        AppScreenTest::TearDown();
    }

    // The screen with its preview, fitter and overlay; Awake runs when added.
    void MakeScreen(const char* className = "PhotoManager")
    {
        // The picture and its fitter share one object, so the fitted ratio, turn and flip all act
        // on the same rectangle.
        GameObject& previewObject = UITests::NewUIObject("preview", canvasObject);
        preview = reinterpret_cast<UIScripts::RawImageScript*>(UITests::AddScript(previewObject, UIScripts::UIClass("RawImage")));
        fitter = reinterpret_cast<UIScripts::AspectRatioFitterScript*>(UITests::AddScript(previewObject, UIScripts::UIClass("AspectRatioFitter")));
        overlay = NewLabel("overlay");
        // Fields are filled before Awake, as a loaded scene's are: the
        // component is added to an inactive object, then it is activated.
        GameObject& holderObject = UITests::NewUIObject("photo", canvasObject);
        auto* holder = reinterpret_cast<GameObjectScript*>(Scripting::ScriptingWrapperFor(&holderObject));
        // Keeps Awake from running when the component is added; otherwise the camera start would
        // meet empty preview fields.
        SetActive(holder, false);
        auto* component = reinterpret_cast<PhotoManagerScript*>(UITests::AddScript(holderObject, App::AppClass(className)));
        // The same CameraPreview block sits at a different place in each class: PhoneCamera begins
        // with it, PhotoManager has four fields before it.
        App::CameraPreview& camera = std::string(className) == "PhotoManager" ? component->camera
                                                                              : reinterpret_cast<App::PhoneCameraScript*>(component)->camera;
        camera.previewImage = reinterpret_cast<DravikObject*>(preview);
        camera.previewFitter = reinterpret_cast<DravikObject*>(fitter);
        if (std::string(className) == "PhotoManager")
        {
            component->overlayText = overlay;
            // Bare managed objects are enough here, because the replaced shutter call only records
            // their addresses.
            component->shutterSound = dravik_object_new(dravik_class_from_type(dravik_type_from_name("VorlaEngine.AudioSource", nullptr)));
            component->shutterClip = dravik_object_new(dravik_class_from_type(dravik_type_from_name("VorlaEngine.AudioClip", nullptr)));
            DravikArray* hidden = dravik_array_new(dravik_class_from_type(dravik_type_from_name("VorlaEngine.GameObject", nullptr)), 3);
            // SetUp empties gHidden, this method doesn't, so the tests that read it make a
            // PhotoManager once.
            for (const char* name : {"capture", "back", "kept"})
                gHidden.push_back(NewObject(name));
            for (uint32_t i = 0; i < 3; ++i)
                dravik_array_set_ref(hidden, i, reinterpret_cast<DravikObject*>(gHidden[i]));
            // The third object stays in the managed array but leaves gHidden: it must remain
            // visible during a capture, while the first two must not.
            gKept = gHidden.back();
            gHidden.pop_back();
            component->captureHidden = hidden;
            // The meter whose line fills the overlay; the overlay tests hear their lines under
            // this same id.
            component->deviceId = dravik_string_new("00A1B2C3");
        }
        // Runs Awake with all fields set, which starts the camera.
        SetActive(holder, true);
        screen = component;
    }

    // Runs one frame of PhotoManager and returns the name of the exception it threw, or an empty
    // string. PhoneCamera screens are called by their own class name instead.
    std::string Update() { return Call(screen, "PhotoManager", "Update"); }
    std::string Overlay() { return LabelText(overlay); }
    // The preview's local scale or Euler angles, through the script getters.
    Vector3Script PreviewVector(const char* getter)
    {
        // The rectangle is fetched through the preview's own getter, then the named getter is
        // looked up on Transform, where scale and angles are defined.
        DravikObject* rect = dravik_runtime_invoke(
            dravik_class_get_method_from_name(UIScripts::UIClass("Graphic"), "get_rectTransform", 0), preview, nullptr, nullptr);
        DravikClass* transform = dravik_class_from_type(dravik_type_from_name("VorlaEngine.Transform", nullptr));
        return dravik_runtime_invoke_result<Vector3Script>(dravik_class_get_method_from_name(transform, getter, 0), rect, nullptr);
    }
    // Formed anew on each call, so it follows persistent when a test moves to another folder.
    std::string Album() { return persistent + "/Photos/" + App::texts::kPhotoAlbum; }

    // A capture: the button's frame, then its end.
    void Capture()
    {
        ASSERT_EQ(Call(screen, "PhotoManager", "ScreenShot"), "");
        // Runs the work that the script put off to the end of the frame; until then the capture
        // isn't finished.
        GetDelayedCallManager().Update(DelayedCallManager::kDelayedEndOfFrame);
    }
};

// Both screens share the camera start, so each case runs for both. No cameras at all and front
// cameras only are told apart by the message; with several back cameras the last one listed wins.
TEST_F(PhotoScreenTest, CameraStartTakesTheLastBackCameraOrLogsWhyNot)
{
    const struct
    {
        std::vector<Camera> cameras;
        const char* opened;   // the texture shown, "" for none
        // Null where a camera is found, as no message is looked for then.
        const char* log;
    } cases[] = {
        {{}, "", App::texts::kNoCameraLog},
        {{{"Front Camera", true}}, "", App::texts::kNoBackCameraLog},
        {{{"Wide", false}, {"Front Camera", true}, {"Tele", false}}, "Tele 1125x2436", nullptr},
    };
    for (const auto& c : cases)
    {
        gCameras = c.cameras;
        gOpened.clear();
        gPlayed.clear();
        // The old capture is destroyed before the new one is made. Plain assignment would
        // construct the new one first, and the old one's destructor would then run while it was in
        // use.
        log.reset();
        log = std::make_unique<LogCapture>();
        for (const char* className : {"PhotoManager", "PhoneCamera"})
        {
            MakeScreen(className);
            const App::CameraPreview& camera = std::string(className) == "PhotoManager"
                                                   ? screen->camera
                                                   : reinterpret_cast<App::PhoneCameraScript*>(screen)->camera;
            EXPECT_EQ(camera.cameraReady, *c.opened != 0) << className;
            if (*c.opened != 0)
            {
                // Every back camera got a texture; only the last one listed plays and shows.
                ASSERT_EQ(gOpened.size(), 2u);
                EXPECT_EQ(gOpened.back(), c.opened);
                ASSERT_EQ(gPlayed.size(), 1u);
                EXPECT_EQ(gPlayed[0], camera.cameraTexture);
                // The image shows the very texture that plays, not merely one of the same size.
                EXPECT_EQ(reinterpret_cast<DravikObject*>(UIScripts::RawImageMainTexture(preview)), camera.cameraTexture);
            }
            else
            {
                EXPECT_TRUE(gPlayed.empty());
                EXPECT_NE(log->Text().find(c.log), std::string::npos) << log->Text();
            }
            // The second class is counted from zero as well.
            gOpened.clear();
            gPlayed.clear();
        }
    }
}

// Update has to carry three facts from the camera to the preview: width over height as the
// fitter's ratio, a turn against the reported angle, and a vertical flip when mirrored. The 1000
// by 3 frame gives about 333.33, a quotient that single precision can't hold exactly.
TEST_F(PhotoScreenTest, ThePreviewIsFittedTurnedAndFlippedAsTheCameraReports)
{
    const struct
    {
        int width, height;
        int32_t rotation;
        bool mirrored;
    } cases[] = {
        {1920, 1080, 90, false},
        {1080, 1920, 0, true},
        {1000, 3, 270, true},
    };
    for (const auto& c : cases)
    {
        // Set before MakeScreen, because the texture is made during Awake.
        gFrameWidth = c.width;
        gFrameHeight = c.height;
        for (const char* className : {"PhotoManager", "PhoneCamera"})
        {
            MakeScreen(className);
            // Set after the screen is awake, so the values checked below can only have been read
            // by Update.
            gRotation = c.rotation;
            gMirrored = c.mirrored;
            EXPECT_EQ(Call(screen, className, "Update"), "");
            // The ratio of the two sizes in single precision.
            EXPECT_EQ(fitter->m_AspectRatio, float(c.width) / float(c.height)) << className;
            const Vector3Script scale = PreviewVector("get_localScale");
            EXPECT_EQ(scale.y, c.mirrored ? -1.0f : 1.0f);
            EXPECT_EQ(scale.x, 1.0f);
            // A turn about the screen's normal only, by -r degrees.
            const Quaternionf q = ObjectOf(preview).QueryComponent<Transform>()->GetLocalRotation();
            EXPECT_NEAR(q.x, 0.0f, 1e-6f);
            EXPECT_NEAR(q.y, 0.0f, 1e-6f);
            const float turned = 2.0f * std::atan2(q.z, q.w) * 180.0f / float(M_PI);
            // Angles a full turn apart are the same rotation. For a report of 270 the quaternion
            // may read as 90 or as -270; added to 270 that is 360 or 0, and the remainder is 0 for
            // both.
            EXPECT_NEAR(std::remainder(turned + float(c.rotation), 360.0f), 0.0f, 1e-3f) << c.rotation;
        }
    }
    // SetUp leaves the frame size alone, so the default is put back here.
    gFrameWidth = 1920;
    gFrameHeight = 1080;
}

// A front camera alone leaves the screen without a ready camera, and Update must then do nothing,
// neither fit nor write.
TEST_F(PhotoScreenTest, WithoutACameraNothingIsFittedNorWritten)
{
    gCameras = {{"Front Camera", true}};
    MakeScreen();
    // A complete line is waiting for this screen's meter, so the missing camera is the only reason
    // left for the overlay to stay as it was.
    Hear("00A1B2C3", Line("12345", "2", "C"));
    SetLabel(overlay, "before");
    EXPECT_EQ(Update(), "");
    EXPECT_EQ(Overlay(), "before");
    // 1 is the ratio the fitter has before anything sets it.
    EXPECT_EQ(fitter->m_AspectRatio, 1.0f);
    MakeScreen("PhoneCamera");
    EXPECT_EQ(Call(screen, "PhoneCamera", "Update"), "");
    EXPECT_EQ(fitter->m_AspectRatio, 1.0f);
}

// The photo lists volume before temperature and puts humidity after wet bulb and dew point, unlike
// the live readings screen. The models choose rows in the same steps: three for model 1, six for
// model 2, seven for model 3.
TEST_F(PhotoScreenTest, TheOverlayShowsTheModelsRowsInThePhotoOrder)
{
    MakeScreen();
    const std::string header = App::PhotoHeader();
    // The fixed culture's parts: year, month, day, then the long time.
    EXPECT_EQ(header.rfind("2026-12-19-", 0), 0u) << header;
    const struct
    {
        const char* model;
        const char* system;
        const char* volumeUnit;
        std::vector<std::string> rows;
    } cases[] = {
        {"1", "C", "CMH", {"Velocity: 5.25 m/s", "Volume flow: 120.5 m3/h", "Temperature: 25.0 °C"}},
        {"2", "C", "CFM",
         {"Velocity: 5.25 m/s", "Volume flow: 120.5 CFM", "Temperature: 25.0 °C", "Wet bulb: 17.85 °C", "Dew point: 13.86 °C",
          "Humidity: 50.0 %RH"}},
        {"3", "F", "XYZ",
         {"Velocity: 5.25 ft/min", "Volume flow: 120.5 CFM", "Temperature: 25.0 °F", "Wet bulb: 17.85 °F", "Dew point: 13.86 °F",
          "Humidity: 50.0 %RH", "CO2: 400 ppm"}},
        // Metric with neither volume marker: no volume line.
        {"3", "C", "XYZ",
         {"Velocity: 5.25 m/s", "Temperature: 25.0 °C", "Wet bulb: 17.85 °C", "Dew point: 13.86 °C", "Humidity: 50.0 %RH",
          "CO2: 400 ppm"}},
    };
    for (const auto& c : cases)
    {
        Hear("00A1B2C3", Line("12345", c.model, c.system, "5.25", "120.5", "25.0", "50.0", "400", c.volumeUnit));
        ASSERT_EQ(Update(), "");
        std::string expected;
        // A newline goes before each row and none after the last, so the text is the header
        // followed by these pieces.
        for (const std::string& row : c.rows)
            expected += "\n" + row;
        const std::string text = Overlay();
        const size_t newline = text.find('\n');
        ASSERT_NE(newline, std::string::npos) << text;
        // Only the part from the first newline on is compared exactly, since the time in the
        // header changes between frames.
        EXPECT_EQ(text.substr(newline), expected) << c.model << c.system << c.volumeUnit;
        // The header of this second: the date and a long time.
        EXPECT_EQ(text.rfind("2026-12-19-", 0), 0u) << text;
    }
    // The imperial column never reads the volume-unit field: a line that
    // ends before it still shows its volume.
    Hear("00A1B2C3", "1,AN-200,1,LIVE,CUR,F,5.25,120.5,25.0,50.0,400,17.85,13.86");
    ASSERT_EQ(Update(), "");
    const std::string text = Overlay();
    EXPECT_EQ(text.substr(text.find('\n')), "\nVelocity: 5.25 ft/min\nVolume flow: 120.5 CFM\nTemperature: 25.0 °F");
}

// Reads the field names from the class metadata. The four camera fields must stand together in the
// same order in both classes, and deviceId must come last in PhotoManager.
TEST_F(PhotoScreenTest, TheScreensListTheirFieldsInTheirOrder)
{
    const struct
    {
        const char* className;
        std::vector<std::string> fields;
    } cases[] = {
        {"PhoneCamera", {"cameraReady", "cameraTexture", "previewImage", "previewFitter"}},
        {"PhotoManager",
         {"shutterSound", "shutterClip", "overlayText", "captureHidden", "cameraReady", "cameraTexture", "previewImage", "previewFitter",
          "deviceId"}},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> names;
        for (DravikField* field : dravik_class_get_fields(App::AppClass(c.className)))
            names.push_back(dravik_field_get_name(field));
        EXPECT_EQ(names, c.fields) << c.className;
    }
}

// Three kinds of input leave the text alone, and only one of them throws: a short line ends in an
// index error, while an unknown system or an absent meter passes quietly.
TEST_F(PhotoScreenTest, TheOverlayKeepsItsTextForAnUnknownSystemAMissingMeterOrAShortLine)
{
    MakeScreen();
    Hear("00A1B2C3", Line("12345", "2", "C"));
    ASSERT_EQ(Update(), "");
    const std::string shown = Overlay();
    Hear("00A1B2C3", Line("12345", "2", "K"));
    EXPECT_EQ(Update(), "");
    EXPECT_EQ(Overlay(), shown);
    // A line without its field 5, or without the wet bulb of its model: the
    // script's index error, the text as it was.
    for (const char* line : {"1,AN-200,2,LIVE", "1,AN-200,2,LIVE,CUR,C,1,2,3,4,5"})
    {
        Hear("00A1B2C3", line);
        EXPECT_EQ(Update(), "System.IndexOutOfRangeException") << line;
        EXPECT_EQ(Overlay(), shown);
    }
    ClearMeters();
    // Another meter is in the list, so the lookup by the screen's own id has to fail without an
    // error.
    Hear("99999999", Line("1", "1", "C"));
    EXPECT_EQ(Update(), "");
    EXPECT_EQ(Overlay(), shown);
}

// Follows one capture from the hidden objects to the released texture, then takes a pair within
// one second to see how equal names are kept apart, and finally decodes a saved picture.
TEST_F(PhotoScreenTest, ACaptureSavesTheScreenWithoutTheHiddenObjectsAndOneShutter)
{
    MakeScreen();
    Capture();
    // During the frame the two hidden objects were off; after the save on again.
    EXPECT_EQ(gHiddenWhenRead, (std::vector<bool>{true, true}));
    EXPECT_TRUE(gKeptShownWhenRead);
    for (GameObjectScript* hidden : gHidden)
        EXPECT_TRUE(Active(hidden));
    // The whole screen into a new RGBA32 texture with mipmaps, read as is,
    // then applied with its mipmaps; the texture goes after the save.
    EXPECT_EQ(gReads, (std::vector<std::string>{"0 0 1125 2436 at 0 0 as read into 1125x2436 RGBA32 with mipmaps", "apply mipmaps"}));
    // The texture's removal is put off to a later frame, so that frame's delayed calls must run
    // before the lookup can fail.
    GetDelayedCallManager().Update(DelayedCallManager::kDelayedFrame);
    EXPECT_EQ(Object::IDToPointer(gReadTexture), nullptr);
    ASSERT_EQ(gShots.size(), 1u);
    EXPECT_EQ(gShots[0].source, screen->shutterSound);
    EXPECT_EQ(gShots[0].clip, screen->shutterClip);
    EXPECT_EQ(gShots[0].scale, 1.0f);
    // A second capture in the same second gets the same name, kept beside the
    // first; a pair that straddles a second is taken again in a fresh folder.
    std::string header;
    // Starts at 1 for the capture above; each attempt adds two, the successful one included, so
    // the count matches the shutter sounds.
    size_t captures = 1;
    for (int attempt = 0; attempt < 5 && header.empty(); ++attempt, captures += 2)
    {
        // An empty folder for each attempt, so files from an attempt that crossed a second don't
        // spoil the listing.
        persistent = MakeTestFolder("photo-pair");
        // The script asks the system info for its folder while Album uses persistent, so both have
        // to change together.
        GetSystemInfoProvider().SetFolderOptions(persistent.c_str(), "", "");
        const std::string before = App::PhotoHeader();
        Capture();
        Capture();
        // An equal header before and after means that both captures fell in that second and asked
        // for the same name.
        if (before == App::PhotoHeader())
            header = before;
    }
    ASSERT_FALSE(header.empty());
    EXPECT_EQ(gShots.size(), captures);
    // The second picture sorts first, because the space before (2) is lower than the dot of .png.
    EXPECT_EQ(Photos(Album()), (std::vector<std::string>{header + " (2).png", header + ".png"}));
    EXPECT_NE(log->Text().find("PhotoGallery: saved " + Album() + "/" + header + " (2).png"), std::string::npos) << log->Text();
    // PIL reads the screen's size and the pattern, top row first.
    int status = 0;
    // Numpy compares every pixel with the pattern: red against the column, green against the row
    // from the top, blue against 77. A picture saved upside down would fail on green.
    const std::string out = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " -c \"import sys, numpy; from PIL import Image; "
                                       "im = Image.open(sys.argv[1]); a = numpy.asarray(im.convert('RGBA')).astype(int); "
                                       "h, w = a.shape[:2]; x = numpy.arange(w) % 256; y = numpy.arange(h) % 256; "
                                       "ok = (a[:, :, 0] == x[None, :]).all() and (a[:, :, 1] == y[:, None]).all() and (a[:, :, 2] == 77).all(); "
                                       "print(im.format, w, h, ok)\" '" + Album() + "/" + header + ".png' 2>&1",
                                       &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "PNG 1125 2436 True\n");
}

// Without access the capture still sounds its shutter and brings the hidden objects back, but it
// leaves no folder, no file and no log entry.
TEST_F(PhotoScreenTest, ARefusedLibrarySavesNothingAndTheObjectsComeBack)
{
    photogallery::SetAuthorization(photogallery::Authorization::kDenied);
    MakeScreen();
    Capture();
    EXPECT_EQ(gShots.size(), 1u);
    for (GameObjectScript* hidden : gHidden)
        EXPECT_TRUE(Active(hidden));
    struct stat info;
    // Even the parent folder must be absent, so the refusal has to come before anything is
    // created.
    EXPECT_NE(stat((persistent + "/Photos").c_str(), &info), 0);
    EXPECT_EQ(log->Text().find("PhotoGallery"), std::string::npos) << log->Text();
}

// The gallery's script API: the encoding by the name's extension, and the
// callback (not called when access is refused).
struct SaveRecorder
{
    // No fields of its own: the results go into gCallbacks, and the object only gives the delegate
    // a target.
    DravikObject header;
};
std::vector<std::string> gCallbacks;
// The detail is the file's path after a save and a short reason after a failure; joining it with
// the word makes each call one comparable string.
void RecordSave(SaveRecorder*, bool saved, DravikString* detail)
{
    gCallbacks.push_back(std::string(saved ? "saved " : "failed ") + App::StringOf(detail));
}
// The parameter types are listed to match the arguments RecordSave takes after its object: a bool
// and a string.
const DravikMethodDefinition kRecorderMethods[] = {
    {"Saved", "System.Void", "System.Boolean,System.String", kDravikMethodPublic, DravikInstanceThunkFor<&RecordSave>},
};
const DravikClassDefinition kRecorderClasses[] = {
    {"", "PhotoSaveRecorder", nullptr, kDravikClassPublic, sizeof(SaveRecorder), {}, kRecorderMethods},
};
DravikObject* SaveCallback()
{
    // A static, so the class is added to the test image once however many callbacks are made.
    static const bool added = dravik_image_add_classes(dravik_image_register("ScriptingTests.dll"), kRecorderClasses);
    (void)added;
    DravikClass* recorder = dravik_class_from_name(dravik_image_loaded("ScriptingTests.dll"), "", "PhotoSaveRecorder");
    // Binds a new recorder and its two-parameter Saved method into the delegate type that the
    // gallery expects.
    return dravik_delegate_new(App::AppClass("PhotoGallery/MediaSaveCallback"), dravik_object_new(recorder),
                               dravik_class_get_method_from_name(recorder, "Saved", 2));
}

// Goes through the managed method as a script would: four names that are saved, one that is
// rejected, and one save without access. The callback hears of success and failure but not of a
// refusal.
TEST_F(PhotoScreenTest, GalleryEncodesByTheNameAndCallsBackOnlyWhenAllowed)
{
    int32_t width = 40, height = 30;
    DravikClass* texture2D = dravik_class_from_type(dravik_type_from_name("VorlaEngine.Texture2D", nullptr));
    DravikObject* texture = dravik_object_new(texture2D);
    // Integers are passed by address here, while object arguments in the calls below are passed as
    // the references themselves.
    dravik_runtime_invoke(dravik_class_get_method_from_name(texture2D, ".ctor", 2), texture, std::vector<void*>{&width, &height}.data(),
                          nullptr);
    DravikMethod* save = dravik_class_get_method_from_name(App::AppClass("PhotoGallery"), "SaveImageToGallery", 4);
    ASSERT_NE(save, nullptr);
    DravikObject* callback = SaveCallback();
    // The upper-case extension must still choose JPEG, and the name without one falls back to PNG
    // and is stored as it stands.
    const char* const names[] = {"a.png", "b.JPG", "c.jpeg", "d"};
    gCallbacks.clear();
    for (const char* name : names)
    {
        DravikObject* exception = nullptr;
        // The exception slot catches a throw as an object, so it can be checked for each name.
        dravik_runtime_invoke(save, nullptr, std::vector<void*>{texture, dravik_string_new("Album"), dravik_string_new(name), callback}.data(),
                              &exception);
        EXPECT_EQ(exception, nullptr) << name;
    }
    const std::string album = persistent + "/Photos/Album/";
    ASSERT_EQ(gCallbacks.size(), 4u);
    EXPECT_EQ(gCallbacks[0], "saved " + album + "a.png");
    int status = 0;
    // The image library recognises a format by the file's content, so this shows the encoding
    // really used and not the extension.
    const std::string out = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " -c \"import sys; from PIL import Image; "
                                       "print(' '.join('%s:%dx%d' % ((Image.open(p).format,) + Image.open(p).size) for p in sys.argv[1:]))\" '" +
                                           album + "a.png' '" + album + "b.JPG' '" + album + "c.jpeg' '" + album + "d' 2>&1",
                                       &status);
    EXPECT_EQ(out, "PNG:40x30 JPEG:40x30 JPEG:40x30 PNG:40x30\n");
    // A name that would leave the album: nothing written, the error logged, the callback told.
    gCallbacks.clear();
    DravikObject* failed = nullptr;
    dravik_runtime_invoke(save, nullptr,
                          std::vector<void*>{texture, dravik_string_new("Album"), dravik_string_new("../../escaped.png"), callback}.data(),
                          &failed);
    EXPECT_EQ(failed, nullptr);
    EXPECT_EQ(gCallbacks, (std::vector<std::string>{"failed not saved"}));
    EXPECT_NE(log->Text().find("PhotoGallery: cannot save ../../escaped.png"), std::string::npos) << log->Text();
    // From Photos/Album the two steps up lead to the persistent folder itself, which is where an
    // escaped file would appear.
    EXPECT_EQ(access((persistent + "/escaped.png").c_str(), F_OK), -1);
    photogallery::SetAuthorization(photogallery::Authorization::kDenied);
    gCallbacks.clear();
    DravikObject* exception = nullptr;
    // The same call with access denied: no exception and no callback, so a caller can't tell this
    // from a callback still to come.
    dravik_runtime_invoke(save, nullptr, std::vector<void*>{texture, dravik_string_new("Album"), dravik_string_new("e.png"), callback}.data(),
                          &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_TRUE(gCallbacks.empty());
    // Just the four pictures from the first round; neither later call added a file.
    EXPECT_EQ(Photos(album).size(), 4u);
}
} // namespace
