#pragma once
// What the app's screen tests share: the app's classes registered beside the
// UI framework's, meters put straight into the plug-in's lists, screen
// objects with rich and legacy texts, frames that step coroutines, and a fresh
// persistent folder for the report writers.

#include "Scripts/App/AppScreenSupport.h"
#include "Tests/Scripts/UI/WidgetTestSupport.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Scripts/App/MeterLink.h"
#include "Tests/Support/LogCapture.h"

#include <memory>
#include <string>
#include <vector>

class GameObject;

namespace AppTests
{
// A reading line of the sheet's form; fields by index can be replaced.
std::string Line(const char* number, const char* model, const char* system, const char* velocity = "5.25",
                 const char* volume = "120.5", const char* temperature = "25.0", const char* humidity = "50.0",
                 const char* co2 = "400", const char* volumeUnit = "CMH");

struct AppScreenTest : UITests::WidgetTest
{
    std::string persistent;
    std::unique_ptr<LogCapture> log;

    void SetUp() override;
    void TearDown() override;
    // One frame of that length on the engine's clocks: coroutines waiting on
    // seconds of frame time take their next step.
    static void Tick(float seconds = 1.0f / 60.0f);

    // Adds the meter at the end of the lists, or replaces its line; present.
    void Hear(const std::string& id, const std::string& line);
    void SetPresent(const std::string& id, bool present);
    void ClearMeters();

    VorlaEngineScripts::GameObjectScript* NewObject(const char* name, GameObject* parent = nullptr);
    // A legacy text; a canvas rich text without a font (it keeps its text).
    UIScripts::TextScript* NewText(const char* name);
    App::LabelScript* NewLabel(const char* name);
    DravikObject* NewScreen(const char* className, const char* name = "screen");
    GameObject& GameObjectOf(void* scriptObject);
    bool Active(VorlaEngineScripts::GameObjectScript* gameObject);
    // The report files in the persistent folder, sorted; companions start with "_".
    std::vector<std::string> Files();
    std::string Read(const std::string& name);
    // Folders named as the next report and companion of the prefix, so that
    // both writers fail to write.
    void BlockReports(const std::string& prefix);
    // A managed call with its exception's class name ("" when none).
    std::string Call(void* target, const char* className, const char* method, std::vector<void*> arguments = {});
};
} // namespace AppTests
