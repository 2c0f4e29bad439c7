// The whole player on a copy of the built application folder whose first
// scene the serialized-file writer wrote with the app's screens on legacy
// texts: the splash on top, the home cards, a hub to both averaging screens,
// the app manager and the meter plug-in, wired by stored calls. Simulated
// meters advertise; captures, OCR by tesseract, and the reports the runs
// leave in the persistent folder (read by a numpy checker) show what a user
// would see.
#include "Scripts/App/AppManager.h"
#include "Scripts/App/AppScriptClasses.h"
#include "Scripts/App/HomeManager.h"
#include "Scripts/App/PointAvgManager.h"
#include "Scripts/App/Splash.h"
#include "Scripts/App/TimeAvgManager.h"
#include "Runtime/TextRendering/FontImpl.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Scripts/UI/Button.h"
#include "Scripts/UI/Image.h"
#include "Scripts/UI/Text.h"
#include "Tests/Support/PlayerSceneBuilder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <algorithm>
#include <fstream>

using namespace playerscene;
using namespace UIScripts;
using namespace VorlaEngineScripts;

namespace
{
// Canvas units are pixels from the screen's centre, y up.
constexpr float kCardY[2] = {700, 250};
constexpr float kCardW = 1000, kCardH = 400;
constexpr ColorScript kSplashColour = {0.9f, 0.5f, 0.1f, 1.0f};
// The screens stored hidden.
std::vector<GameObject*> gHidden;

struct AppScene
{
    Scene& scene;
    TextRendering::Font* font;

    DravikObject* AddAppScript(GameObject& go, const char* className)
    {
        MonoScript* script = CreateMonoScriptFromScriptingType(App::AppClass(className));
        scene.scripts.push_back(script);
        MonoBehaviour* behaviour = New<MonoBehaviour>();
        go.AddComponentInternal(behaviour);
        behaviour->SetScript(PPtr<MonoScript>(script));
        scene.objects.push_back(behaviour);
        return reinterpret_cast<DravikObject*>(behaviour->GetInstance());
    }
    TextScript* AddText(GameObject* parent, const char* name, float x, float y, float w, float h, int size, const char* text = "")
    {
        GameObject* go = scene.Add(name, parent, x, y, w, h);
        auto* label = reinterpret_cast<TextScript*>(scene.AddGraphic(*go, "Text", {1, 1, 1, 1}));
        if (label == nullptr)
            return nullptr;
        label->m_FontData->m_Font = reinterpret_cast<FontScript*>(Scripting::ScriptingWrapperFor(font));
        label->m_FontData->m_FontSize = size;
        label->m_FontData->m_Alignment = 4;
        label->m_FontData->m_RichText = false;   // meter names are shown as they come
        label->m_Text = dravik_string_new(text);
        return label;
    }
    GameObject* AddImage(GameObject* parent, const char* name, float x, float y, float w, float h, ColorScript colour,
                         GraphicScript** graphic = nullptr)
    {
        GameObject* go = scene.Add(name, parent, x, y, w, h);
        GraphicScript* image = scene.AddGraphic(*go, "Image", colour);
        if (graphic != nullptr)
            *graphic = image;
        return image != nullptr ? go : nullptr;
    }
    GameObjectScript* Handle(GameObject* go) { return reinterpret_cast<GameObjectScript*>(Scripting::ScriptingWrapperFor(go)); }
};

// Stored calls of a button: each (target, method, mode, argument).
struct StoredCall
{
    ObjectScript* target;
    const char* method;
    int32_t mode;   // 3 int, 6 bool
    int32_t value;
};

bool StoreCalls(ButtonScript* button, std::initializer_list<StoredCall> calls)
{
    if (button == nullptr)
        return false;
    button->base.m_Transition = kTransitionNone;
    for (const StoredCall& c : calls)
    {
        auto* call = reinterpret_cast<PersistentCallScript*>(dravik_object_new(ScriptClassOf<PersistentCallScript>()));
        DravikObject* exception = nullptr;
        dravik_runtime_object_init(&call->header, &exception);
        if (exception != nullptr || call->m_Arguments == nullptr || c.target == nullptr)
            return false;
        call->m_Target = c.target;
        call->m_MethodName = dravik_string_new(c.method);
        call->m_Mode = c.mode;
        call->m_Arguments->m_IntArgument = c.value;
        call->m_Arguments->m_BoolArgument = c.value != 0;
        dravik_list_add(button->m_OnClick->base.m_PersistentCalls->m_Calls, call);
    }
    return true;
}

// An averaging screen's rows, labels and notices; made before the screen's
// component, since a stored reference to a later script component loads as null.
struct ScreenRows
{
    GameObjectScript* rows[App::kQuantityCount];
    TextScript* units[App::kQuantityCount];
    TextScript* values[App::kQuantityCount];
    GameObject* lostNotice;
    GameObject* savedNotice;

    bool Make(AppScene& a, GameObject* screen)
    {
        for (int q = 0; q < App::kQuantityCount; ++q)
        {
            GameObject* row = a.scene.Add("Row", screen, 0, 600 - 130 * q, 1100, 120);
            rows[q] = a.Handle(row);
            units[q] = a.AddText(row, "Unit", -400, 0, 250, 120, 36);
            values[q] = a.AddText(row, "Value", 150, 0, 800, 120, 30);
            if (units[q] == nullptr || values[q] == nullptr)
                return false;
        }
        lostNotice = a.AddImage(screen, "Lost", -500, 1000, 80, 80, {1, 0, 0, 1});
        savedNotice = a.AddImage(screen, "Saved", 500, 1000, 80, 80, {0, 1, 0, 1});
        return lostNotice != nullptr && savedNotice != nullptr;
    }
    template<class Screen>
    void Into(AppScene& a, Screen* manager)
    {
        for (int q = 0; q < App::kQuantityCount; ++q)
        {
            manager->rows[q] = rows[q];
            manager->units[q] = units[q];
            manager->values[q] = values[q];
        }
        manager->lostNotice = a.Handle(lostNotice);
        manager->savedNotice = a.Handle(savedNotice);
    }
};

int MakeAppScene(Scene& scene)
{
    scene.AddCamera();
    if (!scene.AddEventSystem())
        return 2;
    TextRendering::Font& builtin = TextRenderingPrivate::GetBuiltinFontImpl()->GetFont();
    AppScene a{scene, &builtin};
    GameObject* plugin = scene.AddPlain("BleMeterPlugin#");
    if (a.AddAppScript(*plugin, "BleMeterPlugin") == nullptr)
        return 3;
    GameObject* canvas = scene.AddCanvas();
    if (scene.AddScript(*canvas, "GraphicRaycaster") == nullptr)
        return 4;

    // Home: two cards.
    GameObject* home = scene.Add("Home", canvas, 0, 0, 1125, 2436);
    std::vector<GameObject*> cards;
    std::vector<DravikObject*> titles, readings;
    std::vector<GameObject*> icons1, icons2, lost;
    for (int i = 0; i < 2; ++i)
    {
        GameObject* card = a.AddImage(home, "Card", 0, kCardY[i], kCardW, kCardH, {0.1f, 0.1f, 0.3f, 1});
        cards.push_back(card);
        titles.push_back(reinterpret_cast<DravikObject*>(a.AddText(card, "Title", 0, 110, 950, 140, 72)));
        readings.push_back(reinterpret_cast<DravikObject*>(a.AddText(card, "Readings", 0, -75, 950, 250, 28)));
        icons1.push_back(a.AddImage(card, "Hold", -440, 160, 50, 50, {0, 0, 1, 1}));
        icons2.push_back(a.AddImage(card, "Max", -370, 160, 50, 50, {0, 1, 0, 1}));
        lost.push_back(a.AddImage(card, "Lost", 440, 160, 50, 50, {1, 0, 0, 1}));
    }
    GameObject* hub = scene.Add("Hub", canvas, 0, 0, 1125, 2436);
    GameObject* toPoint = a.AddImage(hub, "ToPoint", 0, 300, 600, 200, {0, 0.6f, 0, 1});
    GameObject* toTime = a.AddImage(hub, "ToTime", 0, -300, 600, 200, {0.6f, 0.6f, 0, 1});

    GameObject* pointScreen = scene.Add("PointAveraging", canvas, 0, 0, 1125, 2436);
    TextScript* count = a.AddText(pointScreen, "Count", 0, 900, 1000, 140, 72, "Points: -");
    GameObject* record = a.AddImage(pointScreen, "Record", -300, -700, 400, 200, {0, 0.5f, 0, 1});
    GameObject* save = a.AddImage(pointScreen, "Save", 300, -700, 400, 200, {0, 0, 0.6f, 1});
    GameObject* back = a.AddImage(pointScreen, "Back", 0, -1000, 400, 150, {0.4f, 0.4f, 0.4f, 1});

    GameObject* timeScreen = scene.Add("TimeAveraging", canvas, 0, 0, 1125, 2436);
    TextScript* clock = a.AddText(timeScreen, "Time", 0, 900, 1000, 140, 72, "Time: 0 s");
    GameObject* start = a.AddImage(timeScreen, "Start", -300, -700, 400, 200, {0, 0.5f, 0, 1});
    GameObject* stop = a.AddImage(timeScreen, "Stop", 300, -700, 400, 200, {0.6f, 0, 0, 1});

    ScreenRows pointRows{}, timeRows{};
    if (!pointRows.Make(a, pointScreen) || !timeRows.Make(a, timeScreen))
        return 7;
    GameObject* notice = a.AddImage(canvas, "BluetoothOff", 0, 1150, 1125, 100, {1, 0, 1, 1});
    GraphicScript* splashImage = nullptr;
    GameObject* splashObject = a.AddImage(canvas, "Splash", 0, 0, 1125, 2436, kSplashColour, &splashImage);
    if (count == nullptr || clock == nullptr || splashObject == nullptr || notice == nullptr)
        return 5;

    // The screens' components after the texts and images they refer to.
    auto* homeManager = reinterpret_cast<App::HomeManagerScript*>(a.AddAppScript(*home, "HomeManager"));
    auto* point = reinterpret_cast<App::PointAvgManagerScript*>(a.AddAppScript(*pointScreen, "PointAvgManager"));
    auto* time = reinterpret_cast<App::TimeAvgManagerScript*>(a.AddAppScript(*timeScreen, "TimeAvgManager"));
    auto* splash = reinterpret_cast<App::SplashScript*>(a.AddAppScript(*splashObject, "Splash"));
    GameObject* pending = scene.Add("PendingScreens", canvas, 0, 0, 10, 10);
    DravikObject* seeData = a.AddAppScript(*pending, "SeeDataManager");
    DravikObject* area = a.AddAppScript(*pending, "AreaSettingManager");
    DravikObject* general = a.AddAppScript(*pending, "GeneralSettingManager");
    DravikObject* photo = a.AddAppScript(*pending, "PhotoManager");
    GameObject* appObject = scene.AddPlain("App");
    auto* app = reinterpret_cast<App::AppManagerScript*>(a.AddAppScript(*appObject, "AppManager"));
    if (homeManager == nullptr || point == nullptr || time == nullptr || splash == nullptr || app == nullptr || seeData == nullptr)
        return 6;

    auto array = [](const char* type, const std::vector<DravikObject*>& items) {
        DravikArray* out = dravik_array_new(dravik_class_from_type(dravik_type_from_name(type, nullptr)), items.size());
        for (size_t i = 0; i < items.size(); ++i)
            dravik_array_set_ref(out, static_cast<uint32_t>(i), items[i]);
        return out;
    };
    auto handles = [&](const std::vector<GameObject*>& objects) {
        std::vector<DravikObject*> out;
        for (GameObject* go : objects)
            out.push_back(&a.Handle(go)->base.header);
        return array("VorlaEngine.GameObject", out);
    };
    homeManager->deviceCards = handles(cards);
    homeManager->cardTitles = array("VorlaEngine.UI.Text", titles);
    homeManager->cardReadings = array("VorlaEngine.UI.Text", readings);
    homeManager->indicator1Icons = handles(icons1);
    homeManager->indicator2Icons = handles(icons2);
    homeManager->lostMarkers = handles(lost);
    pointRows.Into(a, point);
    timeRows.Into(a, time);
    point->countText = count;
    time->timeText = clock;
    time->resetShownObject = a.Handle(start);
    time->resetHiddenObject = a.Handle(stop);
    time->stopObjects = handles({stop, start});
    splash->splashImage = splashImage;
    app->bluetoothOffNotice = a.Handle(notice);
    app->seeDataManager = reinterpret_cast<App::DeviceScreenScript*>(seeData);
    app->areaSettingManager = reinterpret_cast<App::DeviceScreenScript*>(area);
    app->generalSettingManager = reinterpret_cast<App::DeviceScreenScript*>(general);
    app->photoManager = reinterpret_cast<App::DeviceScreenScript*>(photo);
    app->timeAvgManager = time;
    app->pointAvgManager = point;

    // Buttons last: their stored calls name the components above.
    auto button = [&](GameObject* go) { return reinterpret_cast<ButtonScript*>(scene.AddScript(*go, "Button")); };
    auto object = [&](GameObject* go) { return reinterpret_cast<ObjectScript*>(a.Handle(go)); };
    auto* appTarget = reinterpret_cast<ObjectScript*>(app);
    bool wired = true;
    for (int i = 0; i < 2; ++i)
        wired = StoreCalls(button(cards[i]), {{appTarget, "Choose", 3, i}, {object(home), "SetActive", 6, 0}, {object(hub), "SetActive", 6, 1}}) &&
                wired;
    wired = StoreCalls(button(toPoint), {{object(hub), "SetActive", 6, 0}, {object(pointScreen), "SetActive", 6, 1}}) && wired;
    wired = StoreCalls(button(toTime), {{object(hub), "SetActive", 6, 0}, {object(timeScreen), "SetActive", 6, 1}}) && wired;
    wired = StoreCalls(button(record), {{reinterpret_cast<ObjectScript*>(point), "Record", 1, 0}}) && wired;
    wired = StoreCalls(button(save), {{reinterpret_cast<ObjectScript*>(point), "Save", 1, 0}}) && wired;
    wired = StoreCalls(button(back), {{object(pointScreen), "SetActive", 6, 0}, {object(hub), "SetActive", 6, 1}}) && wired;
    wired = StoreCalls(button(start), {{reinterpret_cast<ObjectScript*>(time), "StartRecord", 1, 0}}) && wired;
    wired = StoreCalls(button(stop), {{reinterpret_cast<ObjectScript*>(time), "StopRecord", 1, 0}}) && wired;
    if (!wired)
        return 8;
    scene.ReferToBuiltinFont(builtin);
    gHidden = {hub, pointScreen, timeScreen, pointRows.savedNotice, timeRows.savedNotice};
    return 0;
}

// Like the builder's writer, with the screens other than home stored hidden.
class AppWritingController : public VorlaAppController
{
public:
    explicit AppWritingController(std::string bundle) : m_Bundle(std::move(bundle)) {}
    void repaintDisplayLink() override
    {
        VorlaAppController::repaintDisplayLink();
        Scene scene;
        const int made = MakeAppScene(scene);
        if (made != 0)
            exit(made);
        for (Object* object : scene.objects)
            if (GameObject* go = dynamic_pptr_cast<GameObject>(object))
                go->Activate();
        for (GameObject* go : gHidden)
            go->Deactivate();
        int64_t pathID = 1;
        for (Object* object : scene.scripts)
            scene.writer.AddObject(*object, pathID++);
        for (Object* object : scene.objects)
            scene.writer.AddObject(*object, pathID++);
        exit(scene.writer.WriteToFile(core::string((m_Bundle + "/Data/level0").c_str())) ? 0 : 1);
    }

private:
    std::string m_Bundle;
};

[[noreturn]] void BootAndWriteAppScene(const std::string& bundle)
{
    shellprocesstest::PrepareProcess();
    exit(shellprocesstest::RunApplication(*new AppWritingController(bundle), 2) == 0 ? 3 : 4);
}

struct AppRun
{
    int status = -1;
    std::string output;
    std::string frames;
    std::string persistent;
};

AppRun RunApp(const std::string& name, const std::string& bundle, const std::string& meters, int frameCount, int every,
              const std::string& touchLines = std::string())
{
    AppRun run;
    run.frames = MakeTestFolder((name + "-frames").c_str());
    run.persistent = MakeTestFolder((name + "-persistent").c_str());
    const std::string touches = touchLines.empty() ? std::string() : touchesfiletest::WriteTouchesFile(name + "-touches", touchLines);
    run.output = RunCommand("HOME='" + MakeTestFolder((name + "-home").c_str()) + "' '" + shellprocesstest::BuiltBundle() +
                                "/vorla-player' --bundle '" + bundle + "' --headless --meters '" + meters + "' --persistent '" +
                                run.persistent + "'" + (touches.empty() ? std::string() : " --touches '" + touches + "'") +
                                " --frames " + std::to_string(frameCount) + " --screenshot '" + run.frames + "' --screenshot-every " +
                                std::to_string(every) + " 2>&1",
                            &run.status);
    if (!touches.empty())
        unlink(touches.c_str());
    return run;
}

// The report files (the folder also holds the player's preferences).
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (dirent* entry = readdir(dir))
            if (std::string name = entry->d_name; name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0)
                names.push_back(name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string Script(const char* name)
{
    return std::string(VORLA_NUMPY_PYTHON) + " '" VORLA_SOURCE_DIR "/Tests/Classes/" + name + "'";
}
} // namespace

TEST(PlayerAppScreensDeathTest, TheSplashCoversTheStartThenBothMetersCardsShowTheirNumbersAndVelocities)
{
    const std::string bundle = CopyOfBuiltBundle("app-cards");
    ASSERT_FALSE(bundle.empty());
    EXPECT_EXIT(BootAndWriteAppScene(bundle), ::testing::ExitedWithCode(0), "");
    const AppRun run = RunApp("app-cards", bundle, VORLA_SOURCE_DIR "/Data/Meters/two-meters.txt", 420, 60);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("is not in the device list"), std::string::npos);
    int status = -1;
    for (int frame = 60; frame < 300; frame += 60)
    {
        const std::string out = RunCommand(Script("app_screens_reference.py") + " splash '" + Capture(run.frames, frame) + "' 2>&1", &status);
        EXPECT_EQ(status, 0) << frame << "\n" << out;
    }
    const std::string out =
        RunCommand(Script("app_screens_reference.py") + " cards '" + Capture(run.frames, 420) + "' 54321:5.25 123456:3.40 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
}

TEST(PlayerAppScreensDeathTest, TapsRecordThreePointsAndATimedRecordIntoReportsNamedByDeviceNumber)
{
    const std::string bundle = CopyOfBuiltBundle("app-reports");
    ASSERT_FALSE(bundle.empty());
    EXPECT_EXIT(BootAndWriteAppScene(bundle), ::testing::ExitedWithCode(0), "");
    // Names from outside: a comma and markup, and a path.
    const std::string meters = MakeTestFolder("app-meters") + "/meters.txt";
    std::ofstream(meters) << "meter anemometer\n  number 0000D431\n  label A,<b>B\n  model 3\n  flags 00\n"
                             "  reading 0 velocity 5.25 flow 120.5 temp 25 rh 50 co2 400\n"
                             "meter anemometer\n  number 0001E240\n  label ../x/y\n  model 3\n  flags 00\n"
                             "  reading 0 velocity 3.40 flow 80.0 temp 24 rh 40 co2 650\n";
    // Points, y from the top: canvas (x, y) is the point (187.5 + x / 3, 406 - y / 3).
    struct Tap
    {
        int frame;
        int x, y;
    };
    const Tap taps[] = {
        {400, 187, 172},   // card 0
        {410, 187, 306},   // the hub's point averaging
        {420, 87, 639},    {430, 87, 639}, {440, 87, 639},   // Record x 3
        {450, 287, 639},   // Save
        {460, 187, 739},   // back to the hub
        {470, 187, 506},   // the hub's time averaging
        {480, 87, 639},    // Start
        {1080, 287, 639},  // Stop, 600 frames later
    };
    std::string lines;
    for (const Tap& tap : taps)
        lines += std::to_string(tap.frame) + " 0 began " + std::to_string(tap.x) + " " + std::to_string(tap.y) + "\n" +
                 std::to_string(tap.frame + 1) + " 0 ended " + std::to_string(tap.x) + " " + std::to_string(tap.y) + "\n";
    const AppRun run = RunApp("app-reports", bundle, meters, 1110, 111, lines);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    const std::vector<std::string> files = FilesIn(run.persistent);
    ASSERT_EQ(files.size(), 4u) << run.output;
    int status = -1;
    const std::string out = RunCommand(Script("app_screens_reference.py") + " reports '" + run.persistent + "' 600 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    const std::string count = RunCommand(Script("app_screens_reference.py") + " count '" + Capture(run.frames, 444) + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << count;
}
