// The whole player on a written scene of the app's second wave of screens:
// home with a card and the saved-files door, the device data screen with its
// connecting panel, the general and area settings screens, the BLE test
// screen and the saved-file screen, wired by stored calls. Simulated meters
// answer the settings screens' commands (their answers are logged by the
// plug-in); a Python writer leaves the reports the saved-file screen lists;
// captures are read by tesseract.
#include "Scripts/App/AppManager.h"
#include "Scripts/App/AreaSettingManager.h"
#include "Scripts/App/FileManager.h"
#include "Scripts/App/GeneralSettingManager.h"
#include "Scripts/App/HomeManager.h"
#include "Scripts/App/PluginTest.h"
#include "Scripts/App/SeeDataManager.h"
#include "Scripts/UI/Layout/LayoutGroup.h"
#include "Tests/Classes/AppScreensSceneSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

using namespace appscreens;
using namespace playerscene;
using namespace UIScripts;
using namespace VorlaEngineScripts;

namespace
{
// The screens' rich texts.
using Label = Scrivo::TextScript;
// The tests tell screens apart by these colours in the captures: a button's flat colour at its
// centre shows which screen or panel is up. kGrey comes out as 0.4 * 255 = 102, the (102, 102,
// 102) expected of the general screen's Back button.
constexpr ColorScript kGreen = {0, 0.6f, 0, 1}, kBlue = {0, 0, 0.6f, 1}, kGrey = {0.4f, 0.4f, 0.4f, 1}, kYellow = {1, 1, 0, 1};
constexpr ColorScript kPanel = {0.15f, 0.15f, 0.2f, 1};
// The canvas is as large as a capture in pixels, so one canvas unit is one pixel, and the
// rectangles given to the Python reader can repeat the sizes used in MakeAppScene.
constexpr float kScreenW = 1125, kScreenH = 2436;

// Layout of the controls the touches tap, canvas units.
constexpr float kCardY = 700;
// Positions may repeat between screens, as -700 does here and in kSettingsY, because those screens
// are not shown together. Within one screen the controls must stay clear of one another, or a tap
// would land on the wrong one.
constexpr float kFilesDoorY = -700;
constexpr float kSettingsY = -700, kGeneralX = -300, kAreaX = 300;
constexpr float kPanelY = -200, kRetryY = -120;   // the retry button inside the panel
constexpr float kPageButtonY = 0;
// The four edit pages share these two heights for their field and Set button. A tap there reaches
// the intended page only while the other three are hidden.
constexpr float kFieldY = 300, kSetY = 0;
constexpr float kBackY = -1000;
constexpr float kDiameterY = 350, kAreaFieldX = -200, kAreaSetX = 380;
// Saved files.
constexpr float kSearchY = 1050, kSearchX = -150, kSearchGoX = 400;
// kListY is the centre of both the file list's content and the detail's content, so moving it
// shifts the taps worked out by RowY and also the region in which the detail's rows are read.
constexpr float kListY = 300, kRowH = 140, kRowSpacing = 10, kToggleX = -430;
constexpr float kRowControlsY = -600, kRenameX = -330, kDeleteX = 330;
constexpr float kSelectAllY = -850;
// The last two are offsets inside the rename panel, so a tap has to add the panel's own height:
// the name field is at -200 + 100 = -100 and Confirm at -200 - 150 = -350 on the canvas.
constexpr float kRenamePanelY = -200, kNameFieldY = 100, kConfirmY = -150;
constexpr float kFilesBackY = -1100;
constexpr float kDetailTitleY = 1050, kDetailFirstY = 930, kDetailSecondY = 810;
constexpr float kDetailRowH = 180;

// Canvas y of list row i of n (the content is 150 n - 40 high, centred on
// kListY; the group stacks rows from its top).
float RowY(int n, int i)
{
    // For two rows, row 0 is at 300 + 260 / 2 - 70 = 360 and row 1 is 150 lower, at 210. A change
    // to the row height, the spacing or the content's height must be followed here, or the taps
    // miss their rows.
    return kListY + (150.0f * n - 40.0f) / 2.0f - kRowH / 2.0f - (kRowH + kRowSpacing) * static_cast<float>(i);
}

// Gives content a vertical group that places its children from the top, spacing units apart. The
// result is false when the script can't be added, which MakeAppScene reports as 4.
bool AddStack(AppScene& a, GameObject* content, float spacing)
{
    auto* group = reinterpret_cast<HorizontalOrVerticalLayoutGroupScript*>(a.scene.AddScript(*content, "VerticalLayoutGroup"));
    if (group == nullptr)
        return false;
    group->m_Spacing = spacing;
    group->base.m_ChildAlignment = 1;   // upper centre
    // With expanding and size control off, rows keep the size they were made with. RowY depends on
    // this: rows stretched to fill the content would no longer lie 140 + 10 = 150 units apart.
    group->m_ChildForceExpandWidth = false;
    group->m_ChildForceExpandHeight = false;
    group->m_ChildControlWidth = false;
    group->m_ChildControlHeight = false;
    return true;
}

// Fills the scene; 0 when every part was made. The objects to store hidden
// go into hidden.
int MakeAppScene(Scene& scene, std::vector<GameObject*>& hidden)
{
    // The non-zero results name the part that failed: 2 the event system, 3 the raycaster, 4 the
    // row stacks or the row's toggle, 5 a screen component, 6 the stored calls. AppSceneWriter
    // passes the number on as its process's exit status, so a failed test shows it.
    scene.AddCamera();
    if (!scene.AddEventSystem())
        return 2;
    TextRendering::Font& builtin = TextRenderingPrivate::GetBuiltinFontImpl()->GetFont();
    AppScene a{scene, &builtin};
    GameObject* plugin = scene.AddPlain("BleMeterPlugin#");
    a.AddAppScript(*plugin, "BleMeterPlugin");
    GameObject* canvas = scene.AddCanvas();
    if (scene.AddScript(*canvas, "GraphicRaycaster") == nullptr)
        return 3;

    // Home: one card, the door to the saved files and the BLE test screen.
    GameObject* home = a.Add("Home", canvas, 0, 0, kScreenW, kScreenH);
    GameObject* card = a.AddButton(home, "Card", 0, kCardY, 1000, 300, {0.1f, 0.1f, 0.3f, 1});
    Label* cardTitle = a.AddLabel(card, "Title", 0, 60, 950, 120, 64);
    Label* cardReadings = a.AddLabel(card, "Readings", 0, -70, 950, 140, 28);
    GameObject* cardHold = a.AddImage(card, "Hold", -440, 110, 40, 40, {0, 0, 1, 1});
    GameObject* cardMax = a.AddImage(card, "Max", -380, 110, 40, 40, {0, 1, 0, 1});
    GameObject* cardLost = a.AddImage(card, "Lost", 440, 110, 40, 40, {1, 0, 0, 1});
    GameObject* filesDoor = a.AddButton(home, "Files", 0, kFilesDoorY, 800, 200, kBlue);
    a.AddText(filesDoor, "Label", 0, 0, 780, 180, 64, "Saved files");
    // The last test taps this door by its literal position, 0 and -1000, so the two have to move
    // together.
    GameObject* testDoor = a.AddButton(home, "BleTest", 0, -1000, 800, 200, kGrey);

    // Device data.
    GameObject* dataScreen = a.Add("DeviceData", canvas, 0, 0, kScreenW, kScreenH, false);
    // Full-width label, centred on its parent. The tests read the pressure and area labels back
    // through the same 1100 x 110 rectangle, so a new size here must also go into their "read"
    // arguments.
    auto text = [&](GameObject* parent, const char* name, float y, float size = 56) { return a.AddLabel(parent, name, 0, y, 1100, 110, size); };
    Label* dataTexts[9];
    const char* const dataNames[9] = {"Name", "Number", "Velocity", "Volume", "Temperature", "Humidity", "WetBulb", "DewPoint", "CO2"};
    // The last four readings sit in rows of their own, so that SeeDataManager, which is given the
    // rows as well as the texts, can hide a reading together with its row. The first five texts
    // lie directly on the screen.
    GameObject* dataRows[4];
    for (int i = 0; i < 5; ++i)
        dataTexts[i] = text(dataScreen, dataNames[i], 1000 - 120.0f * i);
    for (int i = 0; i < 4; ++i)
    {
        dataRows[i] = a.Add(dataNames[5 + i], dataScreen, 0, 400 - 120.0f * i, 1100, 110);
        dataTexts[5 + i] = text(dataRows[i], "Value", 0);
    }
    GameObject* icon1 = a.AddImage(dataScreen, "Hold", -500, 1130, 60, 60, {0, 0, 1, 1});
    GameObject* icon2 = a.AddImage(dataScreen, "Max", 500, 1130, 60, 60, {0, 1, 0, 1});
    GameObject* generalDoor = a.AddButton(dataScreen, "GeneralSettings", kGeneralX, kSettingsY, 500, 200, kGreen);
    GameObject* areaDoor = a.AddButton(dataScreen, "AreaSettings", kAreaX, kSettingsY, 500, 200, kBlue);
    GameObject* connectPanel = a.AddImage(dataScreen, "ConnectPanel", 0, kPanelY, 1000, 500, kPanel, false);
    Label* stateText = a.AddLabel(connectPanel, "State", 0, 120, 950, 120, 64);
    GameObject* retry = a.AddButton(connectPanel, "Retry", 0, kRetryY, 500, 180, kYellow);
    // The retry button is stored hidden in its own right, besides the hidden panel around it.
    // Showing the panel therefore brings up the state text alone, and the button has to be
    // switched on separately.
    a.hidden.push_back(retry);

    // General settings: main page, four edit pages, back.
    GameObject* generalScreen = a.Add("GeneralSettings", canvas, 0, 0, kScreenW, kScreenH, false);
    GameObject* mainPage = a.Add("MainPage", generalScreen, 0, 0, kScreenW, kScreenH);
    Label* numberTexts[4];
    Label* unitText = text(mainPage, "Unit", 960);
    GameObject* rhRow = a.Add("RhOffsetRow", mainPage, 0, 840, 1100, 110);
    Label* rhText = text(rhRow, "RhOffset", 0);
    Label* pressureText = text(mainPage, "Pressure", 720);
    Label* nameText = text(mainPage, "DeviceName", 600);
    GameObject* co2Row = a.AddImage(mainPage, "Co2Row", 0, 480, 600, 80, {0, 1, 1, 1});
    GameObject* pageButtons[4];
    // The centres are x = -420, -140, 140 and 420. The pressure test finds the fourth button with
    // the same sum, -420 + 280 * 3 = 420.
    for (int i = 0; i < 4; ++i)
        pageButtons[i] = a.AddButton(mainPage, "EditPage", -420 + 280.0f * i, kPageButtonY, 250, 200, kGreen);
    // The index is shared by pageButtons, pages, numberTexts and the manager's editPages: 0 is the
    // name, 1 the unit, 2 the humidity offset and 3 the pressure. Reordering one of them means
    // reordering all four.
    GameObject* pages[4];
    for (int i = 0; i < 4; ++i)
    {
        pages[i] = a.Add("EditPage", generalScreen, 0, 0, kScreenW, kScreenH, false);
        numberTexts[i] = text(pages[i], "Number", 1100, 48);
    }
    InputFieldScript* nameInput = a.AddField(pages[0], "Name", 0, kFieldY, 800, 160, kContentStandard);
    GameObject* setName = a.AddButton(pages[0], "Set", 0, kSetY, 600, 200, kBlue);
    // The metric mark starts shown and the imperial one hidden, so the page opens with exactly one
    // of the two choices marked.
    GameObject* unitA = a.AddImage(pages[1], "MetricMark", -200, kFieldY, 100, 100, {0, 1, 0, 1});
    GameObject* unitB = a.AddImage(pages[1], "ImperialMark", 200, kFieldY, 100, 100, {0, 1, 0, 1}, false);
    GameObject* setUnit = a.AddButton(pages[1], "Set", 0, kSetY, 600, 200, kBlue);
    InputFieldScript* rhInput = a.AddField(pages[2], "RhOffset", 0, kFieldY, 800, 160, kContentDecimalNumber);
    GameObject* setRh = a.AddButton(pages[2], "Set", 0, kSetY, 600, 200, kBlue);
    InputFieldScript* pressureInput = a.AddField(pages[3], "Pressure", 0, kFieldY, 800, 160, kContentIntegerNumber);
    GameObject* setPressure = a.AddButton(pages[3], "Set", 0, kSetY, 600, 200, kBlue);
    GameObject* generalBack = a.AddButton(generalScreen, "Back", 0, kBackY, 500, 180, kGrey);
    GameObject* generalWait = a.AddImage(generalScreen, "Wait", 0, -1150, 300, 80, {1, 0, 0, 1}, false);

    // Area settings.
    GameObject* areaScreen = a.Add("AreaSettings", canvas, 0, 0, kScreenW, kScreenH, false);
    Label* areaNumber = text(areaScreen, "Number", 1100, 48);
    Label* areaText = text(areaScreen, "Area", 960);
    Label* unitLabels[6];
    for (int i = 0; i < 6; ++i)
        unitLabels[i] = a.AddLabel(areaScreen, "Unit", -480 + 190.0f * i, 820, 180, 80, 36);
    InputFieldScript* areaInput = a.AddField(areaScreen, "AreaEntry", kAreaFieldX, 600, 600, 160, kContentIntegerNumber);
    GameObject* setArea = a.AddButton(areaScreen, "SetArea", kAreaSetX, 600, 300, 160, kBlue);
    InputFieldScript* diameterInput = a.AddField(areaScreen, "Diameter", kAreaFieldX, kDiameterY, 600, 160, kContentIntegerNumber);
    GameObject* setDiameter = a.AddButton(areaScreen, "SetDiameter", kAreaSetX, kDiameterY, 300, 160, kBlue);
    InputFieldScript* lengthInput = a.AddField(areaScreen, "Length", -350, 100, 350, 160, kContentIntegerNumber);
    InputFieldScript* widthInput = a.AddField(areaScreen, "Width", 50, 100, 350, 160, kContentIntegerNumber);
    GameObject* setLw = a.AddButton(areaScreen, "SetLW", 400, 100, 250, 160, kBlue);
    GameObject* areaBack = a.AddButton(areaScreen, "Back", 0, kBackY, 500, 180, kGrey);
    GameObject* areaWait = a.AddImage(areaScreen, "Wait", 0, -1150, 300, 80, {1, 0, 0, 1}, false);

    // BLE test screen.
    GameObject* testScreen = a.Add("BleTestScreen", canvas, 0, 0, kScreenW, kScreenH, false);
    auto* messageText = a.AddText(testScreen, "Message", 0, 1000, 1100, 110, 56);
    std::vector<GameObject*> deviceButtons;
    for (int i = 0; i < 5; ++i)
    {
        // Button i is centred at 700 - 160 i, which gives 700, 540, 380, 220 and 60. The last test
        // reads the first two and expects plain background at the third.
        GameObject* b = a.AddButton(testScreen, "Device", 0, 700 - 160.0f * i, 900, 140, kBlue);
        a.AddText(b, "Label", 0, 0, 880, 120, 56);
        deviceButtons.push_back(b);
    }
    GameObject* scanButton = a.AddButton(testScreen, "Scan", -300, -700, 250, 150, kGreen);
    GameObject* stopButton = a.AddButton(testScreen, "Stop", 0, -700, 250, 150, kGrey);
    GameObject* connectButton = a.AddButton(testScreen, "Connect", 300, -700, 250, 150, kYellow);
    GameObject* disconnectButton = a.AddButton(testScreen, "Disconnect", 0, -900, 250, 150, kGrey);
    GameObject* testBack = a.AddButton(testScreen, "Back", 0, kBackY - 100, 500, 150, kGrey);

    // Saved files: list, rename dialog and detail; the row templates.
    GameObject* filesScreen = a.Add(App::texts::kFileScreenObjectName, canvas, 0, 0, kScreenW, kScreenH, false);
    GameObject* listPanel = a.Add("List", filesScreen, 0, 0, kScreenW, kScreenH);
    InputFieldScript* searchField = a.AddField(listPanel, "Search", kSearchX, kSearchY, 700, 150, kContentStandard);
    GameObject* searchGo = a.AddButton(listPanel, "SearchGo", kSearchGoX, kSearchY, 250, 150, kGreen);
    // The height of 10 is just a starting value. RowY counts on the content being 150 n - 40 high
    // once the list has been filled during the run.
    GameObject* listContent = a.Add("Content", listPanel, 0, kListY, 1000, 10);
    GameObject* rowControls = a.Add("RowControls", listPanel, 0, kRowControlsY, 1000, 200);
    GameObject* renameButton = a.AddButton(rowControls, "Rename", kRenameX, 0, 300, 180, kGreen);
    GameObject* shareButton = a.AddButton(rowControls, "Share", 0, 0, 300, 180, kBlue);
    GameObject* deleteButton = a.AddButton(rowControls, "Delete", kDeleteX, 0, 300, 180, {0.6f, 0, 0, 1});
    ToggleScript* selectAll = a.AddToggle(listPanel, "SelectAll", 0, kSelectAllY, 150);
    GameObject* renamePanel = a.AddImage(filesScreen, "RenamePanel", 0, kRenamePanelY, 1000, 600, kPanel, false);
    InputFieldScript* newName = a.AddField(renamePanel, "NewName", 0, kNameFieldY, 800, 160, kContentStandard);
    GameObject* confirm = a.AddButton(renamePanel, "Confirm", 0, kConfirmY, 400, 180, kGreen);
    GameObject* detailPanel = a.Add("Detail", filesScreen, 0, 0, kScreenW, kScreenH, false);
    TextScript* detailTitle = a.AddText(detailPanel, "Title", 0, kDetailTitleY, 1100, 110, 48);
    TextScript* detailFirst = a.AddText(detailPanel, "First", 0, kDetailFirstY, 1100, 110, 48);
    Scrivo::TextScript* detailSecond = a.AddLabel(detailPanel, "Second", 0, kDetailSecondY, 1100, 110, 48);
    GameObject* detailContent = a.Add("Content", detailPanel, 0, kListY, 1000, 10);
    GameObject* filesBack = a.AddButton(filesScreen, "Back", 0, kFilesBackY, 400, 150, kGrey);
    // Only the parent of the two row templates is stored hidden. The templates themselves stay
    // active, so a copy placed under a visible content does not start out switched off.
    GameObject* templates = a.Add("Templates", filesScreen, 0, 0, 10, 10, false);
    GameObject* row = a.AddImage(templates, "Row", 0, 0, 1000, kRowH, {0.2f, 0.2f, 0.35f, 1});
    a.AddLabel(row, "Name", 60, 0, 860, 120, 48);
    // The toggle covers x from -480 to -380 and the name label starts at -370. The two don't
    // overlap, so a tap at kToggleX selects the row while one at x = 200 falls on the row's body
    // and opens it.
    ToggleScript* rowToggle = a.AddToggle(row, "Toggle", kToggleX, 0, 100);
    GameObject* detailRow = a.AddImage(templates, "DetailRow", 0, 0, 1000, kDetailRowH, {0.2f, 0.2f, 0.35f, 1});
    a.AddLabel(detailRow, "Field", 0, 0, 980, 160, 48);
    // The detail rows are 180 high with a gap of 187.8 - 180 = 7.8, so they repeat every 187.8
    // units.
    if (!AddStack(a, listContent, kRowSpacing) || !AddStack(a, detailContent, 187.8f - kDetailRowH) || rowToggle == nullptr)
        return 4;

    // The components after everything they refer to.
    auto* homeManager = a.AddScreen<App::HomeManagerScript>(*home, "HomeManager");
    auto* data = a.AddScreen<App::SeeDataManagerScript>(*dataScreen, "SeeDataManager");
    auto* general = a.AddScreen<App::GeneralSettingManagerScript>(*generalScreen, "GeneralSettingManager");
    auto* area = a.AddScreen<App::AreaSettingManagerScript>(*areaScreen, "AreaSettingManager");
    auto* test = a.AddScreen<App::PluginTestScript>(*testScreen, "PluginTest");
    auto* files = a.AddScreen<App::FileManagerScript>(*filesScreen, "FileManager");
    auto* item = a.AddScreen<App::FileItemScript>(*row, "FileItem");
    GameObject* appObject = scene.AddPlain("App");
    auto* app = a.AddScreen<App::AppManagerScript>(*appObject, "AppManager");
    // One check covers all the AddScreen calls above. It has to come before the assignments below,
    // which write through the returned pointers without testing them again.
    if (!a.ok)
        return 5;

    // Makes a managed array whose element class is looked up by type name. The items are passed as
    // bare object pointers, so the name must match what they really are; nothing here compares the
    // two.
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
    // The five card arrays and the titles run in parallel: entry 0 of each belongs to the scene's
    // single card, and its button passes the same 0 to Choose.
    homeManager->deviceCards = handles({card});
    homeManager->cardTitles = array(App::kLabelClassName, {reinterpret_cast<DravikObject*>(cardTitle)});
    homeManager->cardReadings = array(App::kLabelClassName, {reinterpret_cast<DravikObject*>(cardReadings)});
    homeManager->indicator1Icons = handles({cardHold});
    homeManager->indicator2Icons = handles({cardMax});
    homeManager->lostMarkers = handles({cardLost});

    // The manager receives both settings screens as well as the home screen. That is why the
    // settings doors below need no SetActive calls of their own.
    data->homeScreen = a.Handle(home);
    data->nameText = dataTexts[0];
    data->numberText = dataTexts[1];
    data->velocityText = dataTexts[2];
    data->volumeText = dataTexts[3];
    data->temperatureText = dataTexts[4];
    data->humidityText = dataTexts[5];
    data->wetBulbText = dataTexts[6];
    data->dewPointText = dataTexts[7];
    data->co2Text = dataTexts[8];
    data->humidityRow = a.Handle(dataRows[0]);
    data->wetBulbRow = a.Handle(dataRows[1]);
    data->dewPointRow = a.Handle(dataRows[2]);
    data->co2Row = a.Handle(dataRows[3]);
    data->indicator1Icon = a.Handle(icon1);
    data->indicator2Icon = a.Handle(icon2);
    data->connectPanel = a.Handle(connectPanel);
    data->retryButton = a.Handle(retry);
    data->generalSettingScreen = a.Handle(generalScreen);
    data->areaSettingScreen = a.Handle(areaScreen);
    data->stateText = stateText;

    general->waitPanel = a.Handle(generalWait);
    general->rhOffsetRow = a.Handle(rhRow);
    general->co2OnlyRow = a.Handle(co2Row);
    general->rhOffsetText = rhText;
    general->pressureText = pressureText;
    general->unitText = unitText;
    general->deviceNameText = nameText;
    general->previousScreen = a.Handle(dataScreen);
    general->mainPage = a.Handle(mainPage);
    for (int i = 0; i < 4; ++i)
    {
        general->editPages[i] = a.Handle(pages[i]);
        general->numberTexts[i] = numberTexts[i];
    }
    general->nameInput = nameInput;
    general->unitChoiceA = a.Handle(unitA);
    general->unitChoiceB = a.Handle(unitB);
    general->rhInput = rhInput;
    general->pressureInput = pressureInput;

    area->numberText = areaNumber;
    for (int i = 0; i < 6; ++i)
        area->unitLabels[i] = unitLabels[i];
    area->areaInput = areaInput;
    area->diameterInput = diameterInput;
    area->lengthInput = lengthInput;
    area->widthInput = widthInput;
    area->areaText = areaText;
    area->waitPanel = a.Handle(areaWait);

    test->messageText = messageText;
    test->deviceButtons = handles(deviceButtons);

    files->rowPrefab = a.Handle(row);
    files->listContent = a.Rect(listContent);
    files->detailContent = a.Rect(detailContent);
    files->listPanel = a.Handle(listPanel);
    files->detailPanel = a.Handle(detailPanel);
    files->renameButton = a.Handle(renameButton);
    files->shareButton = a.Handle(shareButton);
    files->deleteButton = a.Handle(deleteButton);
    files->searchField = searchField;
    files->detailRowPrefab = a.Handle(detailRow);
    files->detailTitle = detailTitle;
    files->detailFirstField = detailFirst;
    files->detailSecondField = detailSecond;
    files->homeScreen = a.Handle(home);
    files->renamePanel = a.Handle(renamePanel);
    files->newNameField = newName;
    files->renameConfirmButton = a.Handle(confirm);
    files->rowControls = a.Handle(rowControls);
    files->selectAllToggle = selectAll;

    // The three managers are of different classes but are stored under one field type. The cast
    // checks nothing, so each class must begin with the layout of DeviceScreenScript.
    app->seeDataManager = reinterpret_cast<App::DeviceScreenScript*>(data);
    app->areaSettingManager = reinterpret_cast<App::DeviceScreenScript*>(area);
    app->generalSettingManager = reinterpret_cast<App::DeviceScreenScript*>(general);

    // Wiring: stored calls last.
    auto on = [&](GameObject* go, bool active) { return StoredCall{a.Target(go), "SetActive", 6, active ? 1 : 0}; };
    auto call = [](auto* target, const char* method, int32_t mode = 1, int32_t value = 0) {
        return StoredCall{AppScene::Target(target), method, mode, value};
    };
    // Choose is listed ahead of the two screen switches, so the device is picked before the data
    // screen is turned on.
    bool wired = a.Wire(card, {call(app, "Choose", 3, 0), on(home, false), on(dataScreen, true)});
    // Wire stands to the left of && throughout, so it still runs after an earlier failure. With
    // the operands swapped, the first failure would short-circuit the rest and leave those buttons
    // without calls.
    wired = a.Wire(filesDoor, {on(home, false), on(filesScreen, true), call(files, "SearchFile")}) && wired;
    wired = a.Wire(testDoor, {on(home, false), on(testScreen, true)}) && wired;
    // The two settings doors ask the data screen for a connection instead of switching screens
    // directly. A refused connection thus leaves the user on the data screen with the retry
    // button, and the settings screen opens once the meter has been reached.
    wired = a.Wire(generalDoor, {call(data, "GeneralSetting"), call(general, "SetDeviceNameSN")}) && wired;
    wired = a.Wire(areaDoor, {call(data, "AreaSetting"), call(area, "SetSN")}) && wired;
    wired = a.Wire(retry, {call(data, "Retry")}) && wired;
    for (int i = 0; i < 4; ++i)
        wired = a.Wire(pageButtons[i], {on(mainPage, false), on(pages[i], true)}) && wired;
    wired = a.Wire(setName, {call(general, "SetDeviceName")}) && wired;
    wired = a.Wire(setUnit, {call(general, "SetUnit")}) && wired;
    wired = a.Wire(setRh, {call(general, "SetRH")}) && wired;
    wired = a.Wire(setPressure, {call(general, "AbsPressure")}) && wired;
    // Back hands the decision to the manager, since the same button serves the edit pages and the
    // main page. The pressure test uses it to get from an edit page to the main page. The area
    // screen has no such pages, so its Back switches the screens itself.
    wired = a.Wire(generalBack, {call(general, "ReturnButton")}) && wired;
    wired = a.Wire(setArea, {call(area, "Set_Area")}) && wired;
    wired = a.Wire(setDiameter, {call(area, "Set_Diameter")}) && wired;
    wired = a.Wire(setLw, {call(area, "Set_LW")}) && wired;
    wired = a.Wire(areaBack, {call(area, "DisConnect"), on(areaScreen, false), on(dataScreen, true)}) && wired;
    for (int i = 0; i < 5; ++i)
        wired = a.Wire(deviceButtons[size_t(i)], {call(test, "ChooseToConnect", 3, i)}) && wired;
    wired = a.Wire(scanButton, {call(test, "Scan")}) && wired;
    wired = a.Wire(stopButton, {call(test, "StopScan")}) && wired;
    wired = a.Wire(connectButton, {call(app, "DoConnect")}) && wired;
    wired = a.Wire(disconnectButton, {call(app, "DisConnect")}) && wired;
    wired = a.Wire(testBack, {on(testScreen, false), on(home, true)}) && wired;
    wired = a.Wire(searchGo, {call(files, "SearchFile")}) && wired;
    wired = a.Wire(renameButton, {call(files, "EditName")}) && wired;
    wired = a.Wire(shareButton, {call(files, "Output")}) && wired;
    wired = a.Wire(deleteButton, {call(files, "DeleteFile")}) && wired;
    // The order matters: DoEditName must take the typed name while the dialog is still in use,
    // before CancelEditName ends the edit.
    wired = a.Wire(confirm, {call(files, "DoEditName"), call(files, "CancelEditName")}) && wired;
    wired = a.Wire(filesBack, {call(files, "ReturnButton")}) && wired;
    wired = a.Wire(row, {call(item, "Choose")}) && wired;
    // These two calls hang on events other than a click, so they bypass Wire. Finishing the search
    // field runs SearchFile just as the SearchGo button does, and the files test relies on it: it
    // types a number, sends "done" and does not tap SearchGo.
    wired = StoreCalls(searchField->m_OnEndEdit, {call(files, "SearchFile")}) && wired;
    wired = StoreCalls(selectAll->onValueChanged, {call(files, "ChooseAll_Non")}) && wired;
    if (!wired)
        return 6;
    scene.ReferToBuiltinFont(builtin);
    hidden = a.hidden;
    return 0;
}

// An application controller that lives for a single refresh. Its first repaintDisplayLink lets the
// base class do its work, then builds the scene, writes it into the bundle and ends the process,
// so the scripts and the font are used inside a started engine.
class AppSceneWriter : public VorlaAppController
{
public:
    explicit AppSceneWriter(std::string bundle) : m_Bundle(std::move(bundle)) {}
    void repaintDisplayLink() override
    {
        VorlaAppController::repaintDisplayLink();
        Scene scene;
        std::vector<GameObject*> hidden;
        const int made = MakeAppScene(scene, hidden);
        // The scene is written only if it is complete. A build failure exits with MakeAppScene's
        // number, a failed write with 1 and success with 0.
        if (made != 0)
            exit(made);
        exit(WriteHidden(scene, hidden, m_Bundle) ? 0 : 1);
    }

private:
    std::string m_Bundle;
};

// Runs in the child process of the death test in WrittenBundle and doesn't return. If
// RunApplication comes back at all, the controller did not reach its exit, so both results, 3 and
// 4, are failures. The controller is left to the end of the process and not deleted.
[[noreturn]] void BootAndWriteAppScene(const std::string& bundle)
{
    shellprocesstest::PrepareProcess();
    exit(shellprocesstest::RunApplication(*new AppSceneWriter(bundle), 2) == 0 ? 3 : 4);
}

struct AppRun
{
    // Starts at -1, so a run that sets no status can't pass for a successful one.
    int status = -1;
    std::string output;
    std::string frames;
};

// Runs the built player on another bundle's scene and waits for it to end. The persistent folder
// comes from the caller, so a test can put reports there beforehand and inspect it afterwards; the
// home and capture folders are made here from name, which should therefore differ between tests.
// Captures exist for multiples of every, so a test may ask only for such frames.
AppRun RunApp(const std::string& name, const std::string& bundle, const std::string& meters, const std::string& persistent, int frameCount,
              int every, const std::string& touchLines)
{
    AppRun run;
    run.frames = MakeTestFolder((name + "-frames").c_str());
    const std::string touches = touchesfiletest::WriteTouchesFile(name + "-touches", touchLines);
    // The program comes from the built bundle and its data from the written one. Error output is
    // merged into the normal output, because the tests search one text for both exceptions and
    // plug-in messages.
    run.output = RunCommand("HOME='" + MakeTestFolder((name + "-home").c_str()) + "' '" + shellprocesstest::BuiltBundle() +
                                "/vorla-player' --bundle '" + bundle + "' --headless --meters '" + meters + "' --persistent '" + persistent +
                                "' --touches '" + touches + "' --frames " + std::to_string(frameCount) + " --screenshot '" + run.frames +
                                "' --screenshot-every " + std::to_string(every) + " 2>&1",
                            &run.status);
    unlink(touches.c_str());
    return run;
}

// Runs one command of the Python checker. The returned text includes its error output, so the
// tests can print it as the reason when status is not 0.
std::string Reference(const std::string& arguments, int* status)
{
    return RunCommand(std::string(VORLA_NUMPY_PYTHON) + " '" VORLA_SOURCE_DIR "/Tests/Classes/app_settings_reference.py' " + arguments + " 2>&1",
                      status);
}

// Single quotes keep spaces, as in "54321-Hall 2.txt", within one shell argument. The text must
// not contain a single quote itself, since that would end the argument early.
std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

// The search resumes one character after the last hit, so overlapping matches count too: "aa" is
// found twice in "aaa".
int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}
} // namespace

// Copies the built bundle and replaces the copy's scene. EXPECT_EXIT runs the writer in a child
// process, so the exit calls above end that child and not the test program. Both checks are
// non-fatal: the path is returned even after a failure, and the caller's own run then fails as
// well.
std::string WrittenBundle(const char* name)
{
    const std::string bundle = CopyOfBuiltBundle(name);
    EXPECT_FALSE(bundle.empty());
    EXPECT_EXIT(BootAndWriteAppScene(bundle), ::testing::ExitedWithCode(0), "");
    return bundle;
}

// Takes canvas units, with the origin at the centre and y upwards, so the layout constants can be
// used as they stand. Children need their parent's position added first.
std::string TapAt(int frame, float x, float y)
{
    return Tap(frame, PointX(x), PointY(y));
}

// Captures are costly (a 1125 x 2436 PNG each): every 100 frames only.
TEST(PlayerAppSettingsDeathTest, ARefusedConnectionIsRetriedThenPressure1013ReachesTheMeterWithItsOtherBytes)
{
    const std::string bundle = WrittenBundle("app-general");
    const std::string meters = MakeTestFolder("app-general-meters") + "/meters.txt";
    std::ofstream(meters) << "meter anemometer\n  number 0000D431\n  label AN-200\n  model 2\n  flags 00\n  connect-failures 1\n"
                             "  parameters 00 00 00 00 64 00 00 03 E8\n  reading 0 velocity 5.25 flow 120.5 temp 25 rh 50\n";
    // The frames between the taps are the time the app gets to act. The refusal has 70 frames to
    // show retry, the second attempt has 110 to open the settings, and the write has 280 before
    // Back. Shorter gaps could send a tap to a screen that isn't up yet.
    const std::string touches = TapAt(120, 0, kCardY) + TapAt(140, kGeneralX, kSettingsY) +   // the refused connection
                                TapAt(210, 0, kPanelY + kRetryY) +                            // retry
                                TapAt(320, -420 + 280 * 3, kPageButtonY) +                    // the pressure page
                                TapAt(340, 0, kFieldY) + "346 text 1013\n350 done\n" + TapAt(360, 0, kSetY) +
                                TapAt(640, 0, kBackY);                                        // to the main page
    const AppRun run = RunApp("app-general", bundle, meters, MakeTestFolder("app-general-persistent"), 700, 100, touches);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    // The refused connection showed retry; the retried one opened the screen.
    EXPECT_NE(run.output.find("on iOS Connect State:000|0"), std::string::npos) << run.output;
    // Frame 200 lies between the refused connection and the retry tap at 210, so the button must
    // be visible at -200 - 120 = -320.
    EXPECT_EQ(ColoursAt(Capture(run.frames, 200), {{0, kPanelY + kRetryY}}), "yellow") << run.output;
    // At the retry button's place the general screen has no control, so the background shows
    // through; a panel still open would give a different colour.
    EXPECT_EQ(ColoursAt(Capture(run.frames, 300), {{0, kPanelY + kRetryY}, {0, kBackY}}), "(64, 64, 64) (102, 102, 102)")
        << "the general screen, no panel";
    // 1013 replaces only the pressure bytes of the last answer; the meter
    // echoes what it stored, and the next read shows it.
    EXPECT_EQ(Count(run.output, "BleMeterPlugin DoSendData: B1,00,00,00,00,64,00,00,03,F5\n"), 1) << run.output;
    EXPECT_GE(Count(run.output, "BleMeterPlugin OnWriteDataOk: A2,00,00,00,00,64,00,00,03,F5"), 1);
    EXPECT_GE(Count(run.output, "BleMeterPlugin OnWriteDataOk: A1,00,00,00,00,64,00,00,03,F5"), 1);
    int status = -1;
    // The rectangle is that of the Pressure label on the main page, centred at 720, which is why
    // the run first goes back from the edit page.
    const std::string read = Reference("read " + Quoted(Capture(run.frames, 700)) + " 0 720 1100 110 '1013 hPa'", &status);
    EXPECT_EQ(status, 0) << read;
}

TEST(PlayerAppSettingsDeathTest, Diameter356SendsTheAreaBytes000184D2WithTheOtherBytesOfTheLastAnswer)
{
    const std::string bundle = WrittenBundle("app-area");
    const std::string meters = MakeTestFolder("app-area-meters") + "/meters.txt";
    std::ofstream(meters) << "meter anemometer\n  number 0000D431\n  label AN-200\n  model 2\n  flags 00\n"
                             "  parameters 00 00 00 00 64 FF FB 03 F5\n  reading 0 velocity 5.25 flow 120.5 temp 25 rh 50\n";
    // This meter refuses nothing, so the area screen has only the 40 frames from 140 to 180 to
    // connect and open before the diameter field is tapped.
    const std::string touches = TapAt(120, 0, kCardY) + TapAt(140, kAreaX, kSettingsY) + TapAt(180, kAreaFieldX, kDiameterY) +
                                "186 text 356\n190 done\n" + TapAt(200, kAreaSetX, kDiameterY);
    const AppRun run = RunApp("app-area", bundle, meters, MakeTestFolder("app-area-persistent"), 600, 100, touches);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    // A diameter of 356 has a radius of 178, and pi * 178 * 178 is about 99538.2. Cut to 99538,
    // this is 000184D2 in hex and replaces 00000064. The neighbouring bytes FF FB and 03 F5 are
    // not zero, so losing them in the rebuilt message would be noticed.
    EXPECT_EQ(Count(run.output, "BleMeterPlugin DoSendData: B1,00,00,01,84,D2,FF,FB,03,F5\n"), 1) << run.output;
    EXPECT_GE(Count(run.output, "BleMeterPlugin OnWriteDataOk: A2,00,00,01,84,D2,FF,FB,03,F5"), 1);
    int status = -1;
    const std::string read = Reference("read " + Quoted(Capture(run.frames, 600)) + " 0 960 1100 110 '99538 mm'", &status);
    EXPECT_EQ(status, 0) << read;
}

TEST(PlayerAppSettingsDeathTest, SavedFilesSearchOpenRenameShareAndDeletePythonWrittenReports)
{
    const std::string bundle = WrittenBundle("app-files");
    const std::string persistent = MakeTestFolder("app-files-persistent");
    int status = -1;
    const std::string listed = Reference("write-reports " + Quoted(persistent), &status);
    ASSERT_EQ(status, 0) << listed;
    std::vector<std::string> order;   // the 54321 reports in listing order
    std::istringstream lines(listed);
    // The checker prints the names in the order the list should show them. Matching at position 0
    // drops the other meter's reports. Names beginning with an underscore, which mark companion
    // files, would be dropped as well.
    for (std::string name; std::getline(lines, name);)
        if (name.rfind("54321-", 0) == 0)
            order.push_back(name);
    ASSERT_EQ(order.size(), 2u) << listed;
    const float rowY = RowY(2, 0);
    // The steps build on each other. The search leaves two rows, which RowY(2, ...) assumes; the
    // selection made at 120 is what Rename works on at 210; and Share must precede Delete, which
    // removes the selected files. The captures used, 120, 160 and 200, fall between the search and
    // the opening, the opening and Back, and Back and Rename.
    const std::string touches = TapAt(60, 0, kFilesDoorY) + TapAt(90, kSearchX, kSearchY) + "96 text 54321\n100 done\n" +
                                TapAt(120, kToggleX, rowY) + TapAt(140, 200, rowY) +   // select, then open row 0
                                TapAt(180, 0, kFilesBackY) +                            // back to the list
                                TapAt(210, kRenameX, kRowControlsY) + TapAt(230, 0, kRenamePanelY + kNameFieldY) +
                                "236 text Hall 2\n240 done\n" + TapAt(260, 0, kRenamePanelY + kConfirmY) +
                                TapAt(280, 0, kSelectAllY) + TapAt(300, 0, kRowControlsY) +   // all, share
                                TapAt(320, kDeleteX, kRowControlsY);
    const AppRun run = RunApp("app-files", bundle, VORLA_SOURCE_DIR "/Data/Meters/two-meters.txt", persistent, 360, 40, touches);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    // Row 0 names its report in its rich text.
    std::string read = Reference("read " + Quoted(Capture(run.frames, 120)) + " 60 " + std::to_string(rowY) + " 860 120 " + Quoted(order[0]),
                                 &status);
    EXPECT_EQ(status, 0) << read;
    // The detail of row 0: its companion's fields as rows, read off the screen.
    const bool first = order[0] == "54321-000-260307.txt";
    read = Reference("read " + Quoted(Capture(run.frames, 160)) + " 0 " + std::to_string(kDetailTitleY) + " 1100 110 " +
                                     Quoted("File: " + order[0]),
                                 &status);
    EXPECT_EQ(status, 0) << read;
    // The region is centred on kListY and 760 high, reaching from 680 down to -80, so it takes in
    // several detail rows at once.
    read = Reference("read " + Quoted(Capture(run.frames, 160)) + " 0 300 1000 760 'Date: 2026/3/7' " +
                         (first ? "'Points: 3' 'Velocity average: 5.25 m/s'" : "'Points: 7' 'Velocity average: 6.10 m/s'"),
                     &status);
    EXPECT_EQ(status, 0) << read;
    // Back from the detail kept the selection: row 0's mark is on, row 1's off.
    EXPECT_EQ(ColoursAt(Capture(run.frames, 200), {{kToggleX, rowY}, {kToggleX, RowY(2, 1)}}), "green (127, 127, 127)") << run.output;
    // The renamed report and the other were shared, then both deleted with their companions.
    EXPECT_NE(run.output.find("ShareSheet: shared 2 file(s)"), std::string::npos) << run.output;
    // Prints three lines: the text files left in the persistent folder, the contents of the first
    // share's folder, and the last line of the renamed report. That last line still carries the
    // old name, which proves that the report from row 0 is the one that was renamed.
    const std::string after = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " -c \"import os,sys\nd=sys.argv[1]\n"
                                                                            "print(sorted(n for n in os.listdir(d) if n.endswith('.txt')))\n"
                                                                            "o=os.path.join(d,'Outbox','1')\nprint(sorted(os.listdir(o)))\n"
                                                                            "print(open(os.path.join(o,'54321-Hall 2.txt')).read().splitlines()[-1])\" " +
                                             Quoted(persistent) + " 2>&1",
                                         &status);
    EXPECT_EQ(status, 0) << after;
    std::vector<std::string> outbox = {"54321-Hall 2.txt", order[1]};
    // Python lists the folder sorted, so the expected names are sorted too. A digit comes before
    // the H of "Hall", whichever report was renamed.
    std::sort(outbox.begin(), outbox.end());
    // Nothing of meter 54321 may remain, neither reports nor their companions with a leading
    // underscore. The other meter's pair and the notes file must survive, and the shared copies
    // must outlast the deletion of their originals.
    EXPECT_EQ(after, "['123456-000-260307.txt', '_123456-000-260307.txt', '_notes.txt']\n['" + outbox[0] + "', '" + outbox[1] +
                         "']\nWritten as " + order[0] + "\n")
        << run.output;
}

TEST(PlayerAppSettingsDeathTest, TheTestScreenNamesAButtonAfterEachMeter)
{
    const std::string bundle = WrittenBundle("app-bletest");
    const AppRun run = RunApp("app-bletest", bundle, VORLA_SOURCE_DIR "/Data/Meters/two-meters.txt", MakeTestFolder("app-bletest-persistent"),
                              120, 120, TapAt(60, 0, -1000));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    int status = -1;
    // The buttons show the meters' numbers as eight hex digits: 0000D431 is 54321 and 0001E240 is
    // 123456, the numbers the other screens give in decimal. The heights are those of device
    // buttons 0 and 1.
    for (const auto& [y, id] : {std::pair{700.0f, "0000D431"}, std::pair{540.0f, "0001E240"}})
    {
        const std::string read = Reference("read " + Quoted(Capture(run.frames, 120)) + " 0 " + std::to_string(y) + " 900 140 " + id, &status);
        EXPECT_EQ(status, 0) << read;
    }
    EXPECT_EQ(ColoursAt(Capture(run.frames, 120), {{0, 700 - 160 * 2}}), "(64, 64, 64)") << "no third meter: its button is hidden";
}

