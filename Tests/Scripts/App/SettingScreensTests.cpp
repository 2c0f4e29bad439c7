// The device data screen and the two settings screens over the plug-in's
// lists and state: rows by model, the connecting panel, the commands each
// screen sends (read from the plug-in's send log) and what it shows of the
// meter's answers.
#include "Scripts/App/AreaSettingManager.h"
#include "Scripts/App/GeneralSettingManager.h"
#include "Scripts/App/SeeDataManager.h"
#include "Scripts/App/SettingScreens.h"

#include "Platform/CoreBluetooth/MeterProtocol.h"
#include "Runtime/Misc/TimeManager.h"
#include "Scripts/BleMeter/BleMeterPlugin.h"
#include "Scripts/UI/InputField.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Scripts/App/AppTestSupport.h"
#include "Tests/Scripts/UI/UITestSupport.h"

using namespace App;
using namespace AppTests;
using namespace VorlaEngineScripts;
using BleMeter::PluginStatics;

namespace
{
// The id that ties the heard meter to a screen: Hear files the broadcast line under it, and the
// screens get the same text as their deviceId.
const char* const kId = "0000D431";
// Unit metric, area 100, offset 0, pressure 1013.
const char* const kAnswer = "A1,00,00,00,00,64,00,00,03,F5";

// Plays the meter for the screen tests by writing the plug-in's statics directly: Hear supplies a
// broadcast line, Answer the parameter block, Message the connection state. Commands are read back
// from the log, so no radio is involved. The statics are shared by the tests, which is why both
// SetUp and TearDown reset them.
struct SettingsTest : AppScreenTest
{
    void SetUp() override
    {
        AppScreenTest::SetUp();
        PluginStatics().readParameters = nullptr;
        PluginStatics().connectCheck = false;
        // Starting from the disconnected message matters to the connecting panel, which offers its
        // retry button for this text from the first update on.
        PluginStatics().bleMessage = dravik_string_new(meterprotocol::kDisconnectedText);
        Hear(kId, Line("54321", "2", "C"));
    }
    void TearDown() override
    {
        PluginStatics().readParameters = nullptr;
        PluginStatics().connectCheck = false;
        AppScreenTest::TearDown();
    }
    // Null plays a meter that has not answered. The block and connectCheck change together, so a
    // screen does not see one without the other.
    static void Answer(const char* tokens)
    {
        PluginStatics().readParameters = tokens != nullptr ? dravik_string_new(tokens) : nullptr;
        PluginStatics().connectCheck = tokens != nullptr;
    }
    // Sets the message text and the connected flag as a pair. The data screen shows the text on
    // its panel and opens a pending settings screen once the connected pair is in place.
    static void Message(const char* text, bool connected)
    {
        PluginStatics().bleMessage = dravik_string_new(text);
        PluginStatics().deviceState = connected;
    }
    // The commands sent since the last call, in order.
    std::vector<std::string> Sent()
    {
        // A command is whatever follows the kSendLog marker in a log line, less its line end;
        // lines without the marker are skipped.
        std::vector<std::string> sent;
        for (const LogCapture::Line& line : log->Lines())
            if (size_t at = line.text.find(meterprotocol::kSendLog); at != std::string::npos)
            {
                std::string command = line.text.substr(at + std::string(meterprotocol::kSendLog).size());
                while (!command.empty() && (command.back() == '\n' || command.back() == '\r'))
                    command.pop_back();
                sent.push_back(command);
            }
        // Clearing the log is what makes the next call return new commands only. It also drops
        // unrelated lines, so a later log->Contains sees nothing logged before this point.
        log->Clear();
        return sent;
    }
    // The field is a real InputField script on its own object under the canvas; the cast gives
    // typed access to the script object that AddScript returns.
    UIScripts::InputFieldScript* NewField(const char* name)
    {
        GameObject& go = UITests::NewUIObject(name, canvasObject);
        return reinterpret_cast<UIScripts::InputFieldScript*>(UITests::AddScript(go, UIScripts::UIClass("InputField")));
    }
    // Stores the text straight in the field, with no key events and no editing steps in between.
    static void Type(UIScripts::InputFieldScript* field, const char* text) { field->m_Text = dravik_string_new(text); }
    // The settings screens count this time towards their next tick. At 0.5 seconds, five updates
    // contain exactly one tick.
    static void SetFrameTime(float seconds) { GetTimeManager().activeClock.deltaTime = seconds; }
};

// ---------------------------------------------------------------- data screen

struct DataScreenTest : SettingsTest
{
    SeeDataManagerScript* data = nullptr;
    GameObjectScript* home = nullptr;
    void SetUp() override
    {
        SettingsTest::SetUp();
        data = reinterpret_cast<SeeDataManagerScript*>(NewScreen("SeeDataManager", "data"));
        data->deviceId = dravik_string_new(kId);
        home = NewObject("home");
        // Home starts hidden, so finding it active later proves that the screen went back to it.
        Show(home, false);
        data->homeScreen = home;
        // The list holds the addresses of the script's label fields, so the loop fills the fields
        // themselves, giving each one its own label.
        for (LabelScript** text : {&data->nameText, &data->numberText, &data->velocityText, &data->volumeText, &data->temperatureText,
                                   &data->humidityText, &data->wetBulbText, &data->dewPointText, &data->co2Text, &data->stateText})
            *text = NewLabel("text");
        for (GameObjectScript** object : {&data->indicator1Icon, &data->indicator2Icon, &data->humidityRow, &data->wetBulbRow,
                                          &data->dewPointRow, &data->co2Row, &data->connectPanel, &data->retryButton,
                                          &data->generalSettingScreen, &data->areaSettingScreen})
            *object = NewObject("object");
        // Both settings screens start hidden, so an active one has been opened by the data screen.
        // The connecting panel is left as created: the tests look at it after an update has set
        // it.
        Show(data->generalSettingScreen, false);
        Show(data->areaSettingScreen, false);
    }
    // Climbs three base levels to the part that GetGameObject takes, then reads the object's own
    // active flag.
    bool ScreenShown() { return GetActiveSelf(GetGameObject(&data->base.base.base)); }
};

TEST_F(DataScreenTest, RowsAndTextsFollowTheModelAndUnits)
{
    struct Case
    {
        const char* model;
        const char* system;
        const char* volumeUnit;
        bool humid, co2;
        const char* velocity;
        const char* volume;
    };
    // Model 1 shows neither humidity nor CO2 rows, model 2 adds humidity, wet bulb and dew point,
    // and model 3 adds CO2 as well. With system "C" the volume marker picks the unit; with "F" the
    // volume is in CFM even though the last row's marker says CMH.
    const Case cases[] = {
        {"1", "C", "CMH", false, false, "5.25 m/s", "120.5 m3/h"},
        {"2", "C", "CFM", true, false, "5.25 m/s", "120.5 CFM"},
        {"3", "F", "CMH", true, true, "5.25 ft/min", "120.5 CFM"},
    };
    // One screen goes through the rows in turn, so rows shown for one model have to be set anew
    // for the next, and the checks after the loop see the state of the last row.
    for (const Case& c : cases)
    {
        Hear(kId, Line("54321", c.model, c.system, "5.25", "120.5", "25.0", "50.0", "400", c.volumeUnit));
        SeeDataUpdate(data);
        SCOPED_TRACE(c.model);
        EXPECT_EQ(Active(data->humidityRow), c.humid);
        EXPECT_EQ(Active(data->wetBulbRow), c.humid);
        EXPECT_EQ(Active(data->dewPointRow), c.humid);
        EXPECT_EQ(Active(data->co2Row), c.co2);
        EXPECT_EQ(LabelText(data->velocityText), c.velocity);
        EXPECT_EQ(LabelText(data->volumeText), c.volume);
    }
    EXPECT_EQ(LabelText(data->numberText), "No. 54321");
    EXPECT_EQ(LabelText(data->co2Text), "400 ppm");
    EXPECT_EQ(LabelText(data->temperatureText), "25.0 °F");
    // A metric line with an unknown volume marker keeps the volume text.
    Hear(kId, Line("54321", "3", "C", "1.00", "9.9", "20.0", "50.0", "400", "XYZ"));
    // The velocity moves on to 1.00 m/s, which shows that the line was taken; 9.9 has no known
    // unit, so the volume of the last table row stays.
    SeeDataUpdate(data);
    EXPECT_EQ(LabelText(data->volumeText), "120.5 CFM");
    EXPECT_EQ(LabelText(data->velocityText), "1.00 m/s");
    // A name with markup is shown as it came.
    Hear(kId, "54321,<b>ABC,1,HOLD,MAX,C,5.25,120.5,25.0,#---,0,#---,#---,CMH");
    SeeDataUpdate(data);
    EXPECT_EQ(LabelText(data->nameText), "<b>ABC");
    // HOLD in the fourth field lights indicator 1 and MAX in the fifth lights indicator 2.
    EXPECT_TRUE(Active(data->indicator1Icon) && Active(data->indicator2Icon));
    // A short line changes nothing.
    Hear(kId, "54321,X,1,LIVE");
    // This line has four fields where the full ones have fourteen. The name "X" in it is not
    // shown, so a line is not applied in part.
    SeeDataUpdate(data);
    EXPECT_EQ(LabelText(data->nameText), "<b>ABC");
}

TEST_F(DataScreenTest, AreaSettingsWithIndicatorOneOnDoesNothing)
{
    Hear(kId, "54321,AN-200,2,HOLD,CUR,C,5.25,120.5,25.0,50.0,0,17.85,13.86,CMH");
    // This update has to come before the press: it carries the HOLD of the line over to indicator
    // 1, which is the condition under test.
    SeeDataUpdate(data);
    ASSERT_TRUE(Active(data->indicator1Icon));
    SeeDataAreaSetting(data);
    SeeDataUpdate(data);
    // The press leaves no request behind, so the second update has nothing to raise the panel for
    // and a later connection would not open the area screen.
    EXPECT_FALSE(data->openAreaPending);
    EXPECT_FALSE(Active(data->connectPanel));
}

TEST_F(DataScreenTest, TheConnectingPanelShowsRetryAfterAFailureAndOpensTheScreenOnceConnected)
{
    // The press records a request in openGeneralPending; the panel is checked after the next
    // update, which follows the plug-in's message text.
    SeeDataGeneralSetting(data);
    SeeDataUpdate(data);
    EXPECT_TRUE(Active(data->connectPanel));
    EXPECT_TRUE(Active(data->retryButton)) << "the first message is the disconnected one";
    EXPECT_EQ(LabelText(data->stateText), meterprotocol::kDisconnectedText);
    Message(meterprotocol::kConnectingText, false);
    SeeDataUpdate(data);
    // Retry is offered for the disconnected and failed texts and withdrawn while a connection is
    // being made.
    EXPECT_FALSE(Active(data->retryButton));
    EXPECT_EQ(LabelText(data->stateText), meterprotocol::kConnectingText);
    Message(meterprotocol::kConnectFailedText, false);
    SeeDataUpdate(data);
    EXPECT_TRUE(Active(data->retryButton));
    SeeDataRetry(data);
    EXPECT_TRUE(data->openGeneralPending) << "retry keeps the request";
    // With the connected pair set, one update uses up the request, opens the general settings and
    // hides the data screen. Clearing the request keeps the screen from being opened again on a
    // later update.
    Message(meterprotocol::kConnectedText, true);
    SeeDataUpdate(data);
    EXPECT_FALSE(data->openGeneralPending);
    EXPECT_TRUE(Active(data->generalSettingScreen));
    EXPECT_FALSE(ScreenShown());
}

TEST_F(DataScreenTest, AnAlreadyConnectedMeterOpensTheAreaScreenOnTheNextFrame)
{
    // The area button depends on indicator 1, so a first update is needed to settle it before the
    // press.
    SeeDataUpdate(data);   // indicator 1 off
    Message(meterprotocol::kConnectedText, true);
    SeeDataAreaSetting(data);
    // The press itself does not switch screens even though the meter is connected; the switch
    // belongs to the update after it.
    EXPECT_TRUE(ScreenShown());
    SeeDataUpdate(data);
    EXPECT_TRUE(Active(data->areaSettingScreen));
    EXPECT_FALSE(ScreenShown());
}

TEST_F(DataScreenTest, ALostOrMissingMeterReturnsHomeEvenWithThePanelUp)
{
    Message(meterprotocol::kConnectingText, false);
    SeeDataGeneralSetting(data);
    SeeDataUpdate(data);
    ASSERT_TRUE(Active(data->connectPanel));
    // The meter is still known here but no longer present. That outweighs the connecting panel and
    // the pending request.
    SetPresent(kId, false);
    SeeDataUpdate(data);
    EXPECT_TRUE(Active(home));
    EXPECT_FALSE(ScreenShown());
    EXPECT_TRUE(data->openGeneralPending) << "a pending connection survives leaving";
    // Home is hidden again so that the second return can be seen. This time the id is not in the
    // list at all, a case the update has to handle apart from a meter that is merely absent.
    Show(home, false);
    ClearMeters();
    SeeDataUpdate(data);
    EXPECT_TRUE(Active(home));
}

// ------------------------------------------------------------- area settings

struct AreaTest : SettingsTest
{
    AreaSettingManagerScript* area = nullptr;
    void SetUp() override
    {
        SettingsTest::SetUp();
        area = reinterpret_cast<AreaSettingManagerScript*>(NewScreen("AreaSettingManager", "area"));
        area->deviceId = dravik_string_new(kId);
        area->areaInput = NewField("area");
        area->diameterInput = NewField("diameter");
        area->lengthInput = NewField("length");
        area->widthInput = NewField("width");
        area->areaText = NewLabel("areaText");
        area->numberText = NewLabel("number");
        for (LabelScript*& label : area->unitLabels)
            label = NewLabel("unit");
        area->waitPanel = NewObject("wait");
        // A write copies the bytes it does not change from the last answer, so an answer has to be
        // there before a change can be sent.
        Answer(kAnswer);
        SetFrameTime(0.5f);
    }
};

TEST_F(AreaTest, EntriesSendTheAreaWithinItsLimitsAndCopyTheOtherBytes)
{
    struct Case
    {
        // The button handler under test. It notes the change; the command goes out from the tick
        // in AreaSettingUpdate.
        void (*press)(AreaSettingManagerScript*);
        const char* entries[4];   // area, diameter, length, width
        const char* sent;         // nullptr: nothing but the tick's read request
    };
    // The area takes tokens three to six, high byte first: 99538 is 0x000184D2, sent as
    // 00,01,84,D2. The limit applies to the computed areas: 300 x 334 = 100200 is refused, while
    // the same 100200 typed as an area is sent as 00,01,87,68.
    const Case cases[] = {
        {&AreaSettingSetDiameter, {"", "356", "", ""}, "B1,00,00,01,84,D2,00,00,03,F5"},
        {&AreaSettingSetDiameter, {"", "357", "", ""}, nullptr},
        {&AreaSettingSetLW, {"", "", "300", "333"}, "B1,00,00,01,86,3C,00,00,03,F5"},
        {&AreaSettingSetLW, {"", "", "300", "334"}, nullptr},
        {&AreaSettingSetArea, {"100200", "", "", ""}, "B1,00,00,01,87,68,00,00,03,F5"},
        {&AreaSettingSetArea, {"12.5", "", "", ""}, nullptr},
        {&AreaSettingSetArea, {"", "", "", ""}, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.sent != nullptr ? c.sent : "nothing");
        Type(area->areaInput, c.entries[0]);
        Type(area->diameterInput, c.entries[1]);
        Type(area->lengthInput, c.entries[2]);
        Type(area->widthInput, c.entries[3]);
        // Puts the timer at its period, so the single update below is a tick.
        area->tickTimer = 2.0f;
        c.press(area);
        // Drops whatever the press itself logged; what remains to be compared comes from the
        // update.
        Sent();
        AreaSettingUpdate(area);
        const std::vector<std::string> sent = Sent();
        // A refused entry uses up its tick: the list has to be empty, without even an A1 read
        // request. The sent[0] in the message is evaluated only on failure, when the list has an
        // element.
        if (c.sent != nullptr)
            EXPECT_EQ(sent, std::vector<std::string>{c.sent});
        else
            EXPECT_TRUE(sent.empty()) << sent[0];
    }
}

TEST_F(AreaTest, DiameterThenAreaInOneTickSendsTheAreaFirstEachFromItsOwnTick)
{
    Type(area->diameterInput, "356");
    Type(area->areaInput, "500");
    // Both requests are now pending. The area is served first although the diameter was pressed
    // first, and a tick sends one command, so the diameter waits for the next one.
    AreaSettingSetDiameter(area);
    AreaSettingSetArea(area);
    Sent();
    for (int i = 0; i < 5; ++i)
        AreaSettingUpdate(area);   // 0, 0.5, 1.0, 1.5 -> 2.0: the tick
    EXPECT_EQ(Sent(), std::vector<std::string>{"B1,00,00,00,01,F4,00,00,03,F5"});
    // The entry is read when its command is formed, not when the button is pressed: 100 replaces
    // 356. Its area is 7853.98, cut to 7853, which is 0x1EAD.
    Type(area->diameterInput, "100");   // read at its own tick
    for (int i = 0; i < 5; ++i)
        AreaSettingUpdate(area);
    EXPECT_EQ(Sent(), std::vector<std::string>{"B1,00,00,00,1E,AD,00,00,03,F5"});
    // With no change left to send, the tick goes back to asking for the parameters.
    for (int i = 0; i < 5; ++i)
        AreaSettingUpdate(area);
    EXPECT_EQ(Sent(), std::vector<std::string>{"A1"});
}

TEST_F(AreaTest, TheShownAreaChangesOnlyWithTheNextAnswer)
{
    Answer(nullptr);
    AreaSettingUpdate(area);
    EXPECT_EQ(LabelText(area->areaText), "") << "no answer yet";
    Answer(kAnswer);
    AreaSettingUpdate(area);
    EXPECT_EQ(LabelText(area->areaText), "100 mm²");
    Type(area->areaInput, "500");
    AreaSettingSetArea(area);
    // This tick sends the write of 500, yet the text stays at 100, because the display is fed from
    // the answer block and not from the entry.
    area->tickTimer = 2.0f;
    AreaSettingUpdate(area);
    EXPECT_EQ(LabelText(area->areaText), "100 mm²");
    // The new block starts with A2 and is shown like the A1 one. Its second token, 01, makes the
    // unit in², and 01,F4 is 500.
    Answer("A2,01,00,00,01,F4,00,00,03,F5");
    AreaSettingUpdate(area);
    EXPECT_EQ(LabelText(area->areaText), "500 in²");
}

TEST_F(AreaTest, UnitLabelsAndDisconnect)
{
    Hear(kId, Line("54321", "2", "F"));
    // The serial number and the unit labels come from the broadcast line: its "F" gives inches,
    // although the answer block set up earlier says metric.
    AreaSettingSetSN(area);
    EXPECT_EQ(LabelText(area->numberText), "No. 54321");
    EXPECT_EQ(LabelText(area->unitLabels[0]), "in²");
    EXPECT_EQ(LabelText(area->unitLabels[4]), "in");
    Type(area->lengthInput, "300");
    // Leaving empties the entries, so an old length does not wait in the field for the next
    // connection.
    AreaSettingDisConnect(area);
    EXPECT_EQ(EntryText(area->lengthInput), "");
    EXPECT_TRUE(log->Contains(meterprotocol::kStartScanLog)) << "a disconnect restarts scanning";
}
// ---------------------------------------------------------- general settings

struct GeneralTest : SettingsTest
{
    GeneralSettingManagerScript* general = nullptr;
    GameObjectScript* previous = nullptr;
    void SetUp() override
    {
        SettingsTest::SetUp();
        general = reinterpret_cast<GeneralSettingManagerScript*>(NewScreen("GeneralSettingManager", "general"));
        general->deviceId = dravik_string_new(kId);
        for (LabelScript** text : {&general->rhOffsetText, &general->pressureText, &general->unitText, &general->deviceNameText})
            *text = NewLabel("text");
        for (LabelScript*& text : general->numberTexts)
            text = NewLabel("number");
        for (GameObjectScript** object : {&general->waitPanel, &general->rhOffsetRow, &general->co2OnlyRow, &general->mainPage,
                                          &general->unitChoiceA, &general->unitChoiceB})
            *object = NewObject("object");
        for (GameObjectScript*& page : general->editPages)
            page = NewObject("page");
        previous = NewObject("previous");
        // Hidden at the start, so the return button's effect on it can be seen.
        Show(previous, false);
        general->previousScreen = previous;
        general->nameInput = NewField("name");
        general->rhInput = NewField("rh");
        general->pressureInput = NewField("pressure");
        Answer(kAnswer);
        SetFrameTime(0.5f);
    }
    // What one tick sends after pressing the change.
    std::vector<std::string> SendNow(void (*press)(GeneralSettingManagerScript*))
    {
        // The order matters: the press sets the pending change, the timer makes the next update a
        // tick, and Sent() empties the log so that the result holds that tick's commands alone.
        press(general);
        general->tickTimer = 2.0f;
        Sent();
        GeneralSettingUpdate(general);
        return Sent();
    }
};

TEST_F(GeneralTest, OffsetAndPressureEntriesSendWithinTheirLimits)
{
    struct Case
    {
        const char* rh;
        const char* pressure;
        const char* sent;
    };
    // The offset fills tokens seven and eight and the pressure the last two: -12 is -120 tenths,
    // or FF,88, and 700 is 02,BC. An entry of -0.05 still sends a write, with a zero offset.
    // "1013.0" is refused because the pressure has to be a whole number.
    const Case cases[] = {
        {"-12", nullptr, "B1,00,00,00,00,64,FF,88,03,F5"},
        {"12", nullptr, "B1,00,00,00,00,64,00,78,03,F5"},
        {"+12", nullptr, "B1,00,00,00,00,64,00,78,03,F5"},
        {"-0.05", nullptr, "B1,00,00,00,00,64,00,00,03,F5"},
        {"-0.5", nullptr, "B1,00,00,00,00,64,FF,FB,03,F5"},
        {"0.5", nullptr, "B1,00,00,00,00,64,00,05,03,F5"},
        {"-12.1", nullptr, nullptr},
        {"12.1", nullptr, nullptr},
        {"1,5", nullptr, nullptr},   // the fixed culture: ',' is no decimal point
        {nullptr, "700", "B1,00,00,00,00,64,00,00,02,BC"},
        {nullptr, "1990", "B1,00,00,00,00,64,00,00,07,C6"},
        {nullptr, "699", nullptr},
        {nullptr, "1991", nullptr},
        {nullptr, "1013.0", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rh != nullptr ? c.rh : c.pressure);
        Type(general->rhInput, c.rh != nullptr ? c.rh : "");
        Type(general->pressureInput, c.pressure != nullptr ? c.pressure : "");
        // The column that is filled picks the button; the other field was emptied above, so a row
        // tests one entry.
        const std::vector<std::string> sent = SendNow(c.rh != nullptr ? &GeneralSettingSetRH : &GeneralSettingAbsPressure);
        if (c.sent != nullptr)
            EXPECT_EQ(sent, std::vector<std::string>{c.sent});
        else
            EXPECT_TRUE(sent.empty()) << sent[0];
    }
}

TEST_F(GeneralTest, NamesAreFilledToSixAsciiCharactersAndUnitsCopyTheBlock)
{
    const struct
    {
        const char16_t* typed;
        const char* sent;
    } names[] = {
        {u"ABCD", "B2,41,42,43,44,20,20"},
        {u"AB", "B2,41,42,20,20,20,20"},
        {u"Hallé 7", "B2,48,61,6C,6C,3F,20,37"},
    };
    for (const auto& name : names)
    {
        // The length is counted in UTF-16 units, so é is one unit and gives one replacement byte.
        general->nameInput->m_Text = dravik_string_new_utf16(name.typed, std::char_traits<char16_t>::length(name.typed));
        EXPECT_EQ(SendNow(&GeneralSettingSetDeviceName), std::vector<std::string>{name.sent});
    }
    Answer("A1,00,00,01,86,3C,FF,FB,02,BC");
    Show(general->unitChoiceA, false);
    // With choice A hidden and B still shown, the unit token becomes 01; area, offset and pressure
    // are copied from the answer unchanged.
    EXPECT_EQ(SendNow(&GeneralSettingSetUnit), std::vector<std::string>{"B1,01,00,01,86,3C,FF,FB,02,BC"});
    Show(general->unitChoiceB, false);
    EXPECT_TRUE(SendNow(&GeneralSettingSetUnit).empty()) << "no choice shown";
    // Choice A is shown again so that the short answer is the sole reason why nothing is sent.
    Show(general->unitChoiceA, true);
    Answer("A1,00,00,01,86,3C,FF,FB,02");   // nine tokens: no write can be formed
    EXPECT_TRUE(SendNow(&GeneralSettingSetUnit).empty());
    // The request is cleared although no write went out, so it is not tried again when a full
    // answer arrives.
    EXPECT_FALSE(general->setUnitPending) << "the change is dropped";
    Answer(nullptr);
    EXPECT_EQ(SendNow(&GeneralSettingSetUnit), std::vector<std::string>{"A1"}) << "a silent meter is only polled";
}

TEST_F(GeneralTest, DisplaysShowTheAnswerAndTheModelRows)
{
    PluginStatics().readDeviceName = dravik_string_new("<b>ABC");
    // Unit 01 reads as Imperial, FF,FB as -5 tenths and 07,C6 as 1990.
    Answer("A1,01,00,00,00,64,FF,FB,07,C6");
    GeneralSettingUpdate(general);
    EXPECT_EQ(LabelText(general->rhOffsetText), "-0.5 %RH");
    EXPECT_EQ(LabelText(general->pressureText), "1990 hPa");
    EXPECT_EQ(LabelText(general->unitText), "Imperial");
    EXPECT_EQ(LabelText(general->deviceNameText), "Name: <b>ABC");
    Answer("A1,00,00,00,00,64,00,05,03,F5");
    GeneralSettingUpdate(general);
    EXPECT_EQ(LabelText(general->rhOffsetText), "0.5 %RH");
    EXPECT_EQ(LabelText(general->unitText), "Metric");
    const struct
    {
        const char* model;
        bool rh, co2;
    } models[] = {{"1", false, false}, {"2", true, false}, {"3", true, true}};
    for (const auto& m : models)
    {
        // The rows follow the model in the broadcast line, while the texts above follow the answer
        // block; a new line is enough to change them.
        Hear(kId, Line("54321", m.model, "C"));
        GeneralSettingUpdate(general);
        EXPECT_EQ(Active(general->rhOffsetRow), m.rh) << m.model;
        EXPECT_EQ(Active(general->co2OnlyRow), m.co2) << m.model;
    }
    // A read request empties the name answer until the meter sends it again.
    general->tickTimer = 2.0f;
    // No change is pending, so this tick sends the read request, and the name text falls back to
    // its bare prefix.
    GeneralSettingUpdate(general);
    EXPECT_EQ(LabelText(general->deviceNameText), "Name: ");
}

TEST_F(GeneralTest, BackOnAnEditPageStaysConnectedAndOnTheMainPageDisconnectsResetsAndLeaves)
{
    // Puts the meter's number into the headings; the check at the end needs it there to see it
    // removed.
    GeneralSettingSetDeviceNameSN(general);
    EXPECT_EQ(LabelText(general->numberTexts[2]), "RH offset of No. 54321");
    Show(general->mainPage, false);
    Show(general->editPages[1], true);
    GeneralSettingReturnButton(general);
    EXPECT_TRUE(Active(general->mainPage));
    EXPECT_FALSE(Active(general->editPages[1]));
    // Disconnecting logs a scan start, so the lack of that line shows that the connection was
    // kept.
    EXPECT_FALSE(log->Contains(meterprotocol::kStartScanLog));
    Type(general->pressureInput, "1013");
    // The main page is showing now, so the same button takes its other path: it disconnects,
    // empties the entries and headings, and hands over to the previous screen.
    GeneralSettingReturnButton(general);
    EXPECT_TRUE(log->Contains(meterprotocol::kStartScanLog)) << "disconnected, scanning again";
    EXPECT_TRUE(Active(previous));
    EXPECT_FALSE(GetActiveSelf(GetGameObject(&general->base.base.base)));
    EXPECT_EQ(LabelText(general->numberTexts[2]), "RH offset of No. ");
    EXPECT_EQ(EntryText(general->pressureInput), "");
}
} // namespace

