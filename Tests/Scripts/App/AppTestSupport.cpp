#include "Tests/Scripts/App/AppTestSupport.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Utilities/SystemInfo.h"
#include "Scripts/App/AppScriptClasses.h"
#include "Scripts/App/MeterLink.h"
#include "Scripts/BleMeter/BleMeterPlugin.h"
#include "Scripts/BleMeter/ReportFiles.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/RichText/Text/ScrivaneUGUI.h"
#include "Scripts/UI/Text.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Scripts/UI/UITestSupport.h"
#include "Tests/Support/TempFolder.h"

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace AppTests
{
using namespace VorlaEngineScripts;
using BleMeter::BleMeterPluginStatics;
using BleMeter::PluginStatics;

std::string Line(const char* number, const char* model, const char* system, const char* velocity, const char* volume,
                 const char* temperature, const char* humidity, const char* co2, const char* volumeUnit)
{
    return std::string(number) + ",AN-200," + model + ",LIVE,CUR," + system + "," + velocity + "," + volume + "," + temperature + "," +
           humidity + "," + co2 + ",17.85,13.86," + volumeUnit;
}

void AppScreenTest::SetUp()
{
    WidgetTest::SetUp();
    if (GetScreenManagerPtr() == nullptr)
        InitScreenManager();
    RegisterAppScriptClasses();
    RegisterRichTextScriptClasses();
    ScriptingTests::ReplaceMonoManager({"VorlaEngine.dll", "VorlaEngine.CoreModule.dll", "VorlaEngine.UIModule.dll", UIScripts::kUIAssembly,
                                        Scrivo::kRichTextAssembly, "ScriptingTests.dll", BleMeter::kBleMeterAssembly});
    ClearMeters();
    BleMeterPluginStatics& s = PluginStatics();
    s.deviceState = false;
    s.deviceBleState = false;
    persistent = MakeTestFolder("app-persistent");
    GetSystemInfoProvider().SetFolderOptions(persistent.c_str(), "", "");
    BleMeter::SetReportDateSource([] { return BleMeter::LocalDate{2026, 3, 7}; });
    log = std::make_unique<LogCapture>();
}

void AppScreenTest::TearDown()
{
    log.reset();
    BleMeter::SetReportDateSource(nullptr);
    GetSystemInfoProvider().SetFolderOptions("", "", "");
    ClearMeters();
    WidgetTest::TearDown();
}

void AppScreenTest::Tick(float seconds)
{
    TimeManager& time = GetTimeManager();
    time.frameClock.deltaTime = seconds;
    time.frameClock.curTime = time.activeClock.curTime + seconds;
    Frame(seconds);
}

void AppScreenTest::ClearMeters()
{
    BleMeterPluginStatics& s = PluginStatics();
    dravik_list_clear(s.deviceIDList);
    dravik_list_clear(s.deviceDataList);
    dravik_list_clear(s.deviceTimerList);
    dravik_list_clear(s.deviceCheckList);
}

void AppScreenTest::Hear(const std::string& id, const std::string& line)
{
    BleMeterPluginStatics& s = PluginStatics();
    DravikString* managed = dravik_string_new_len(line.data(), line.size());
    const int at = App::IndexOfDevice(id);
    float timer = 5.0f;
    bool present = true;
    if (at >= 0)
    {
        *static_cast<DravikString**>(dravik_list_element_addr(s.deviceDataList, at)) = managed;
        *static_cast<float*>(dravik_list_element_addr(s.deviceTimerList, at)) = timer;
        *static_cast<bool*>(dravik_list_element_addr(s.deviceCheckList, at)) = present;
        return;
    }
    dravik_list_add(s.deviceIDList, dravik_string_new(id.c_str()));
    dravik_list_add(s.deviceDataList, managed);
    dravik_list_add(s.deviceTimerList, &timer);
    dravik_list_add(s.deviceCheckList, &present);
}

void AppScreenTest::SetPresent(const std::string& id, bool present)
{
    const int at = App::IndexOfDevice(id);
    ASSERT_GE(at, 0) << id;
    *static_cast<bool*>(dravik_list_element_addr(PluginStatics().deviceCheckList, at)) = present;
}

GameObjectScript* AppScreenTest::NewObject(const char* name, GameObject* parent)
{
    GameObject& go = UITests::NewUIObject(name, parent != nullptr ? parent : canvasObject);
    return reinterpret_cast<GameObjectScript*>(Scripting::ScriptingWrapperFor(&go));
}

UIScripts::TextScript* AppScreenTest::NewText(const char* name)
{
    GameObject& go = UITests::NewUIObject(name, canvasObject);
    return reinterpret_cast<UIScripts::TextScript*>(UITests::AddScript(go, UIScripts::UIClass("Text")));
}

App::LabelScript* AppScreenTest::NewLabel(const char* name)
{
    GameObject& go = UITests::NewUIObject(name, canvasObject);
    return reinterpret_cast<App::LabelScript*>(UITests::AddScript(go, Scrivo::ScrivaneUGUIClass()));
}

DravikObject* AppScreenTest::NewScreen(const char* className, const char* name)
{
    GameObject& go = UITests::NewUIObject(name, canvasObject);
    return UITests::AddScript(go, App::AppClass(className));
}

GameObject& AppScreenTest::GameObjectOf(void* scriptObject)
{
    return ObjectOf(scriptObject);
}

bool AppScreenTest::Active(GameObjectScript* gameObject)
{
    return GetActiveSelf(gameObject);
}

std::vector<std::string> AppScreenTest::Files()
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(persistent.c_str()))
    {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string AppScreenTest::Read(const std::string& name)
{
    std::ifstream in(persistent + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void AppScreenTest::BlockReports(const std::string& prefix)
{
    for (const char* lead : {"", "_"})
        ASSERT_EQ(mkdir((persistent + "/" + lead + prefix + "-000-2637.txt").c_str(), 0755), 0);
}

std::string AppScreenTest::Call(void* target, const char* className, const char* method, std::vector<void*> arguments)
{
    DravikMethod* m = dravik_class_get_method_from_name(App::AppClass(className), method, static_cast<int>(arguments.size()));
    EXPECT_NE(m, nullptr) << className << "." << method;
    if (m == nullptr)
        return "no method";
    DravikObject* exception = nullptr;
    dravik_runtime_invoke(m, target, arguments.empty() ? nullptr : arguments.data(), &exception);
    return exception != nullptr ? dravik_class_get_full_name(dravik_object_get_class(exception)) : std::string();
}
} // namespace AppTests
