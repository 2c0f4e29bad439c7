// One whole engine frame of the product's home screen showing 1, 4 and 16
// simulated meters in their steady state (each meter's reading changes every
// 10th frame, as it advertises), on the recording device so no rasteriser is
// in the figure; beside it, Dear ImGui building the draw list of the same
// texts and rectangles at the same sizes each frame. Each meter count runs
// in its own child process: the player boots once per process. With
// --benchmark_out=FILE each child writes its own file, the meter count put
// before FILE's extension (out.json: out-1.json, out-4.json, out-16.json).
#include "Classes/VorlaAppController.h"
#include "Platform/CoreBluetooth/SimulatedMeters.h"
#include "Platform/UIKit/RunLoop.h"
#include "Platform/UIKit/UIApplication.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Transform/RectTransform.h"
#include "Scripts/App/AppScreenSupport.h"
#include "Scripts/App/HomeManager.h"
#include "Scripts/App/MeterLink.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Benchmarks/Support/ImGuiAnchor.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace playerscene;

namespace
{
const char* const kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr float kScale = 3.0f;   // the fixed device's points to pixels
constexpr int kChangeEvery = 10;
constexpr int kSettleFrames = 480;   // past the splash and the first scan

int s_Argc = 0;
char** s_Argv = nullptr;
int s_Meters = 0;

// FILE with "-<meters>" before its extension (or at its end without one).
std::string OutFileFor(const std::string& file, int meters)
{
    const size_t slash = file.rfind('/');
    const size_t dot = file.rfind('.');
    const bool extension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    const size_t at = extension ? dot : file.size();
    return file.substr(0, at) + "-" + std::to_string(meters) + file.substr(at);
}

// The children would each write the one --benchmark_out file over the others'.
void GiveEachChildItsOutFile(int meters)
{
    static const std::string kFlag = "--benchmark_out=";
    static std::string argument;
    for (int i = 1; i < s_Argc; ++i)
    {
        const std::string given = s_Argv[i];
        if (given.compare(0, kFlag.size(), kFlag) != 0 || given.size() == kFlag.size())
            continue;
        argument = kFlag + OutFileFor(given.substr(kFlag.size()), meters);
        s_Argv[i] = argument.data();
    }
}

corebluetooth::MeterReading ReadingFor(int meter, int64_t change)
{
    corebluetooth::MeterReading r;
    r.velocity = 3.0 + 0.01 * double((change + meter) % 97);
    r.flow = 80.0 + 0.1 * double(change % 53);
    r.temperature = 25.0;
    r.humidity = 50.0;
    r.co2 = 600 + int(change % 7);
    return r;
}

corebluetooth::MetersConfig Meters(int count)
{
    corebluetooth::MetersConfig config;
    for (int i = 0; i < count; ++i)
    {
        corebluetooth::MeterConfig meter;
        meter.name = "anemometer";
        meter.number = 0x1000u + uint32_t(i);
        char label[16];
        std::snprintf(label, sizeof(label), "AN-%03d", i);
        meter.label = label;
        meter.model = 3;
        meter.interval = double(kChangeEvery) / 60.0;
        meter.readings.push_back(ReadingFor(i, 0));
        config.meters.push_back(meter);
    }
    return config;
}

// Every reading moves on: the meters advertise it from their next packet.
void ChangeReadings(int64_t change)
{
    const auto& meters = corebluetooth::SimulatedMeters::Meters();
    for (size_t i = 0; i < meters.size(); ++i)
        meters[i]->config.readings.assign(1, ReadingFor(int(i), change));
}

App::HomeManagerScript* HomeManager()
{
    dynamic_array<Object*> all(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<MonoBehaviour>(), all);
    for (Object* object : all)
        if (static_cast<MonoBehaviour*>(object)->GetScriptClassName() == "HomeManager")
            return reinterpret_cast<App::HomeManagerScript*>(Scripting::ScriptingWrapperFor(object));
    return nullptr;
}

GameObject* Child(GameObject& parent, const char* name)
{
    Transform* t = parent.QueryComponent<Transform>();
    for (int i = 0; i < t->GetChildrenCount(); ++i)
        if (std::string(t->GetChild(i).GetGameObject().GetName()) == name)
            return &t->GetChild(i).GetGameObject();
    return nullptr;
}

// The script component of the game object whose class has that name.
DravikObject* ScriptOf(GameObject& go, const char* className)
{
    for (int i = 0; i < go.GetComponentCount(); ++i)
        if (auto* behaviour = dynamic_cast<MonoBehaviour*>(go.GetComponentPtrAtIndex(i)))
            if (behaviour->GetScriptClassName() == className)
                return reinterpret_cast<DravikObject*>(Scripting::ScriptingWrapperFor(behaviour));
    return nullptr;
}

DravikArray* ArrayOf(const char* type, const std::vector<DravikObject*>& items)
{
    DravikArray* out = dravik_array_new(dravik_class_from_type(dravik_type_from_name(type, nullptr)), uint32_t(items.size()));
    for (size_t i = 0; i < items.size(); ++i)
        dravik_array_set_ref(out, uint32_t(i), items[i]);
    return out;
}

DravikObject* Wrapper(GameObject* go)
{
    return reinterpret_cast<DravikObject*>(Scripting::ScriptingWrapperFor(go));
}

// The home screen with `count` cards: the scene's first card cloned under
// the same parent, each card 150 points below the one before.
bool MakeCards(int count)
{
    App::HomeManagerScript* home = HomeManager();
    GameObject* first = Named("Card0");
    GameObject* second = Named("Card1");
    if (home == nullptr || first == nullptr || second == nullptr)
        return false;
    Transform* parent = first->QueryComponent<Transform>()->GetParent();
    std::vector<GameObject*> cards = {first};
    for (int i = 1; i < count; ++i)
    {
        VorlaEngineScripts::ObjectScript* made =
            VorlaEngineScripts::InstantiateObject(reinterpret_cast<VorlaEngineScripts::ObjectScript*>(Wrapper(first)));
        auto* clone = dynamic_cast<GameObject*>(Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(made)));
        if (clone == nullptr)
            return false;
        clone->QueryComponent<Transform>()->SetParent(parent, Transform::kSetParentKeepLocalPose);
        static_cast<UI::RectTransform*>(clone->QueryComponent<Transform>())->SetAnchoredPosition(Vector2f(0, 230 - 150.0f * float(i)));
        cards.push_back(clone);
    }
    second->Deactivate(kNormalDeactivate);
    std::vector<DravikObject*> objects, titles, readings, hold, max, lost;
    for (GameObject* card : cards)
    {
        GameObject* title = Child(*card, "Title");
        GameObject* values = Child(*card, "Readings");
        if (title == nullptr || values == nullptr || Child(*card, "Hold") == nullptr)
            return false;
        objects.push_back(Wrapper(card));
        titles.push_back(ScriptOf(*title, "ScrivaneUGUI"));
        readings.push_back(ScriptOf(*values, "ScrivaneUGUI"));
        hold.push_back(Wrapper(Child(*card, "Hold")));
        max.push_back(Wrapper(Child(*card, "Max")));
        lost.push_back(Wrapper(Child(*card, "Lost")));
    }
    home->deviceCards = ArrayOf("VorlaEngine.GameObject", objects);
    home->cardTitles = ArrayOf(App::kLabelClassName, titles);
    home->cardReadings = ArrayOf(App::kLabelClassName, readings);
    home->indicator1Icons = ArrayOf("VorlaEngine.GameObject", hold);
    home->indicator2Icons = ArrayOf("VorlaEngine.GameObject", max);
    home->lostMarkers = ArrayOf("VorlaEngine.GameObject", lost);
    return true;
}

int64_t s_Frame = 0;

void Frame()
{
    if (++s_Frame % kChangeEvery == 0)
        ChangeReadings(s_Frame / kChangeEvery);
    uikit::RunLoop::Main().RunOnce();
}

// The texts the cards show once the readings arrived.
struct CardTexts
{
    std::string title;
    std::string readings;
};
std::vector<CardTexts> s_Texts;

void BM_HomeFrame(benchmark::State& state)
{
    for (auto _ : state)
        Frame();
    state.SetItemsProcessed(state.iterations());
    App::HomeManagerScript* home = HomeManager();
    if (home == nullptr || dravik_array_length(home->cardReadings) != uint32_t(s_Meters) ||
        App::LabelText(reinterpret_cast<App::LabelScript*>(dravik_array_get_ref(home->cardReadings, uint32_t(s_Meters - 1)))).empty())
        state.SkipWithError("the cards do not show the meters' readings");
}

// The same screen in an immediate-mode frame: the title, each card's panel,
// title, readings and three icons, and the switches' labels and buttons.
void BM_ImGui_HomeFrame(benchmark::State& state)
{
    ImFont* font = BeginImGuiAnchorFrame(kFontFile, 24 * kScale);
    ImGuiIO& io = ImGui::GetIO();
    ImDrawList list(ImGui::GetDrawListSharedData());
    const char* const switches[] = {"Velocity", "Volume", "Temperature", "Humidity", "Wet bulb", "Dew point", "CO2"};
    // Readings that differ every 10th frame, as the engine's do.
    std::vector<std::string> changed;
    for (const CardTexts& t : s_Texts)
        changed.push_back(t.readings + " ");
    int64_t frame = 0;
    auto text = [&](float size, float x, float y, const std::string& s, float wrap) {
        list.AddText(font, size * kScale, ImVec2(x * kScale, y * kScale), IM_COL32_WHITE, s.data(), s.data() + s.size(), wrap * kScale);
    };
    for (auto _ : state)
    {
        const bool odd = (++frame / kChangeEvery) & 1;
        list._ResetForNewFrame();
        // The canvas culls nothing: nor may the anchor drop cards below the screen.
        list.PushClipRect(ImVec2(0, 0), ImVec2(1125, 1e6f));
        list.PushTextureID(io.Fonts->TexID);
        text(22, 17, 20, "Meters", 340);
        for (size_t i = 0; i < s_Texts.size(); ++i)
        {
            const float y = 100 + 150.0f * float(i);
            list.AddRectFilled(ImVec2(17 * kScale, y * kScale), ImVec2(357 * kScale, (y + 140) * kScale), IM_COL32(25, 25, 76, 255));
            text(24, 27, y + 10, s_Texts[i].title, 320);
            text(10, 27, y + 60, odd ? changed[i] : s_Texts[i].readings, 320);
            for (int k = 0; k < 3; ++k)
                list.AddRectFilled(ImVec2((30 + 24 * k) * kScale, (y + 5) * kScale), ImVec2((46 + 24 * k) * kScale, (y + 21) * kScale),
                                   IM_COL32(255, 0, 0, 255));
        }
        for (int k = 0; k < 7; ++k)
        {
            const float y = 500 + 32.0f * float(k);
            text(12, 20, y, switches[k], 170);
            for (int b = 0; b < 2; ++b)
            {
                const float x = 230 + 60.0f * float(b);
                list.AddRectFilled(ImVec2(x * kScale, y * kScale), ImVec2((x + 50) * kScale, (y + 26) * kScale), IM_COL32(0, 128, 0, 255));
                text(12, x + 10, y + 4, b == 0 ? "On" : "Off", 50);
            }
        }
        benchmark::DoNotOptimize(list.VtxBuffer.Data);
    }
    state.SetItemsProcessed(state.iterations());
    ImGui::EndFrame();
    ImGui::DestroyContext();
}

// The cards' texts for the anchor; false when a card shows nothing.
bool TakeTexts()
{
    App::HomeManagerScript* home = HomeManager();
    for (int i = 0; i < s_Meters; ++i)
    {
        CardTexts t;
        t.title = App::LabelText(reinterpret_cast<App::LabelScript*>(dravik_array_get_ref(home->cardTitles, uint32_t(i))));
        t.readings = App::LabelText(reinterpret_cast<App::LabelScript*>(dravik_array_get_ref(home->cardReadings, uint32_t(i))));
        if (t.title.empty() || t.readings.empty())
            return false;
        s_Texts.push_back(t);
    }
    return true;
}

class FrameController : public VorlaAppController
{
};

int RunWithMeters(int meters)
{
    s_Meters = meters;
    setenv("HOME", MakeTestFolder("home-frame").c_str(), 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // One frame is 1/60 s for the engine, the timers and the meters.
    UseHeadlessClock(false);
    SetTimeSinceStartupFunction(&ClockSeconds);
    corebluetooth::SimulatedMeters::Install(Meters(meters));
    shellprocesstest::PrepareProcess(shellprocesstest::ProductBundle());
    // Buffers are real memory, draws are recorded: no rasteriser.
    GfxDeviceBackendHooks backend = GetGfxDeviceBackendHooks();
    backend.createGLESDevice = [](GfxDeviceRenderer renderer) -> GfxDevice* { return VORLA_NEW(GfxDeviceRecording, kMemGfxDevice)(renderer); };
    SetGfxDeviceBackendHooks(backend);
    uikit::UIApplicationOptions options;
    options.headless = true;
    options.frameLimit = int64_t(1) << 40;
    uikit::UIApplication& app = uikit::UIApplication::Shared();
    if (!app.Launch(*new FrameController(), options))
        return 1;
    app.BecomeActive();
    for (int i = 0; i < 60; ++i)
        Frame();
    if (!MakeCards(meters))
    {
        std::fprintf(stderr, "the home screen's cards were not found\n");
        return 1;
    }
    // On this device the app's waits (the splash's, the first scan's second)
    // never end, so the scan starts here.
    App::StartScan();
    for (int i = 0; i < kSettleFrames; ++i)
        Frame();
    if (!TakeTexts())
    {
        std::fprintf(stderr, "the cards show no readings after %llu frames\n", static_cast<unsigned long long>(ClockFrame()));
        return 1;
    }
    const std::string suffix = "/meters:" + std::to_string(meters);
    GiveEachChildItsOutFile(meters);
    benchmark::Initialize(&s_Argc, s_Argv);
    benchmark::RegisterBenchmark(("BM_HomeFrame" + suffix).c_str(), BM_HomeFrame)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("BM_ImGui_HomeFrame" + suffix).c_str(), BM_ImGui_HomeFrame)->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::fflush(stdout);
    std::_Exit(0);
}
} // namespace

int main(int argc, char** argv)
{
    s_Argc = argc;
    s_Argv = argv;
    int status = 0;
    for (int meters : {1, 4, 16})
    {
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0)
            std::_Exit(RunWithMeters(meters));
        int childStatus = 0;
        waitpid(child, &childStatus, 0);
        if (!WIFEXITED(childStatus) || WEXITSTATUS(childStatus) != 0)
        {
            std::fprintf(stderr, "the run with %d meters failed\n", meters);
            status = 1;
        }
    }
    return status;
}
