// The live readings screen over the plug-in's lists: cards per meter, titles,
// indicators, the readings chosen by switches and the meter's model, the
// lost marker that restarts scanning, and the freeze while connected.
#include "Scripts/App/HomeManager.h"

#include "Scripts/BleMeter/BleMeterPlugin.h"
#include "Scripts/RichText/Text/Text.h"
#include "Tests/Scripts/App/AppTestSupport.h"

using namespace App;
using namespace AppTests;
using namespace VorlaEngineScripts;

namespace
{
// The screen is driven by hand: a test puts meter lines into the plug-in's list with Hear, calls
// HomeManagerUpdate once per frame, then reads back which objects are active and what the labels
// say. The fixture wires parallel arrays into the script, so entry i of the cards, titles,
// readings, icons and lost markers all belong to card i. Between frames the state lives in the
// script, its labels and the plug-in's statics, so the order of hearing, switching and updating is
// what each screen test checks. The last test leaves the screen aside and only borrows two of its
// labels to compare two label setters.
constexpr int kCards = 3;

// Keeps every object twice: in the script's managed arrays, where the screen finds it, and in the
// vectors here, where a test can look at it by card index.
struct HomeTest : AppScreenTest
{
    HomeManagerScript* home = nullptr;
    // icons1 goes into indicator1Icons and icons2 into indicator2Icons; see SetUp for the pairing.
    std::vector<GameObjectScript*> cards, icons1, icons2, lost;
    std::vector<LabelScript*> titles, readings;

    // Makes kCards objects named name0 to name2 and stores each in both the vector and the
    // returned array, at the same index.
    DravikArray* Objects(std::vector<GameObjectScript*>& out, const char* name)
    {
        DravikArray* array = dravik_array_new(dravik_class_from_type(dravik_type_from_name("VorlaEngine.GameObject", nullptr)), kCards);
        for (int i = 0; i < kCards; ++i)
        {
            out.push_back(NewObject((std::string(name) + std::to_string(i)).c_str()));
            // Starts hidden, so an object found active later was switched on by the screen.
            Show(out.back(), false);
            dravik_array_set_ref(array, static_cast<uint32_t>(i), &out.back()->base.header);
        }
        return array;
    }
    // The label counterpart of Objects, with the label class as the array's element type.
    DravikArray* Texts(std::vector<LabelScript*>& out, const char* name)
    {
        DravikArray* array = dravik_array_new(dravik_class_from_type(dravik_type_from_name(kLabelClassName, nullptr)), kCards);
        for (int i = 0; i < kCards; ++i)
        {
            out.push_back(NewLabel((std::string(name) + std::to_string(i)).c_str()));
            dravik_array_set_ref(array, static_cast<uint32_t>(i), reinterpret_cast<DravikObject*>(out.back()));
        }
        return array;
    }
    void SetUp() override
    {
        AppScreenTest::SetUp();
        // The arrays are filled after the screen is made but before the first HomeManagerUpdate,
        // which is when the tests first need them.
        home = reinterpret_cast<HomeManagerScript*>(NewScreen("HomeManager", "home"));
        home->deviceCards = Objects(cards, "card");
        home->cardTitles = Texts(titles, "title");
        home->cardReadings = Texts(readings, "readings");
        home->indicator2Icons = Objects(icons2, "max");
        home->indicator1Icons = Objects(icons1, "hold");
        home->lostMarkers = Objects(lost, "lost");
    }
    // The whole readings text of one card; each row in it ends with a newline, the last one too.
    std::string Readings(int card) { return LabelText(readings[static_cast<size_t>(card)]); }
};
} // namespace

TEST_F(HomeTest, CardsFollowTheListWithTitlesAndHideWhenItEmpties)
{
    ASSERT_TRUE(home->showVelocity && home->showCO2) << "switches start on";
    // A frame with an empty list: no card may show.
    HomeManagerUpdate(home);
    for (GameObjectScript* card : cards)
        EXPECT_FALSE(Active(card));
    Hear("0000D431", Line("54321", "2", "C"));
    HomeManagerUpdate(home);
    EXPECT_TRUE(Active(cards[0]));
    EXPECT_FALSE(Active(cards[1]));
    EXPECT_EQ(LabelText(titles[0]), "No.54321 AN-200");
    // Written out in full to control the name and the fields: model 1, both indicator words,
    // imperial units. The rows come out as velocity, temperature, volume, although the line holds
    // 1.00, 2.0, 70.0 as velocity, volume, temperature. The # fields belong to readings that model
    // 1 doesn't show, so they never reach the text.
    Hear("00000001", "1,A?<b>B,1,HOLD,MAX,F,1.00,2.0,70.0,#99,#99,#---,#---,CFM");
    HomeManagerUpdate(home);
    EXPECT_TRUE(Active(cards[0]) && Active(cards[1]));
    EXPECT_EQ(LabelText(titles[1]), "No.1 A?<b>B") << "names are shown as they come";
    EXPECT_TRUE(Active(icons1[1]) && Active(icons2[1]));
    EXPECT_EQ(Readings(1), "1.00 ft/min\n70.0 °F\n2.0 CFM\n");
    ClearMeters();
    HomeManagerUpdate(home);
    for (GameObjectScript* card : cards)
        EXPECT_FALSE(Active(card));
}

// The table shows three choices at work. Model 2 adds humidity, wet bulb and dew point to the
// basic three rows, model 3 adds CO2 as well, and the unlisted model 7 gets the basic three. In
// metric the volume row needs CMH or CFM and is dropped for XYZ, while in imperial it is CFM
// whatever the field says. A switch that is off removes its own row only.
TEST_F(HomeTest, SwitchesModelAndVolumeUnitChooseTheReadings)
{
    struct Case
    {
        const char* model;
        const char* system;
        const char* volumeUnit;
        const char* off;   // switch method turned off, or null
        const char* expected;
    };
    const Case cases[] = {
        {"1", "C", "CMH", nullptr, "5.25 m/s\n25.0 °C\n120.5 m3/h\n"},
        {"2", "C", "CFM", nullptr, "5.25 m/s\n25.0 °C\n120.5 CFM\n50.0 %RH\nWB 17.85 °C\nDP 13.86 °C\n"},
        {"3", "C", "CMH", nullptr, "5.25 m/s\n25.0 °C\n120.5 m3/h\n50.0 %RH\nWB 17.85 °C\nDP 13.86 °C\nCO2 400 ppm\n"},
        {"3", "C", "XYZ", nullptr, "5.25 m/s\n25.0 °C\n50.0 %RH\nWB 17.85 °C\nDP 13.86 °C\nCO2 400 ppm\n"},
        {"3", "F", "XYZ", nullptr, "5.25 ft/min\n25.0 °F\n120.5 CFM\n50.0 %RH\nWB 17.85 °F\nDP 13.86 °F\nCO2 400 ppm\n"},
        {"7", "C", "CMH", nullptr, "5.25 m/s\n25.0 °C\n120.5 m3/h\n"},
        {"3", "C", "CMH", "SetNoVel", "25.0 °C\n120.5 m3/h\n50.0 %RH\nWB 17.85 °C\nDP 13.86 °C\nCO2 400 ppm\n"},
        {"3", "C", "CMH", "SetNoCO2", "5.25 m/s\n25.0 °C\n120.5 m3/h\n50.0 %RH\nWB 17.85 °C\nDP 13.86 °C\n"},
        {"2", "C", "CMH", "SetNoRH", "5.25 m/s\n25.0 °C\n120.5 m3/h\nWB 17.85 °C\nDP 13.86 °C\n"},
    };
    for (const Case& c : cases)
    {
        if (c.off != nullptr)
        {
            // An empty result from Call means that the method threw nothing.
            EXPECT_EQ(Call(home, "HomeManager", c.off), "");
        }
        Hear("0000D431", Line("54321", c.model, c.system, "5.25", "120.5", "25.0", "50.0", "400", c.volumeUnit));
        HomeManagerUpdate(home);
        EXPECT_EQ(Readings(0), c.expected) << c.model << c.system << c.volumeUnit << (c.off ? c.off : "");
        // Every switch goes back on, so that each case starts from the same state and only its own
        // switch is off.
        for (const char* on : {"SetVel", "SetVol", "SetTemp", "SetRH", "SetWBT", "SetDP", "SetCO2"})
            Call(home, "HomeManager", on);
    }
    Hear("0000D431", Line("54321", "3", "K"));
    HomeManagerUpdate(home);
    // The last case left model 2 without humidity on the label. Its switches are on again and the
    // new line is model 3, so a text formed from this line would have differed; equality shows
    // that nothing was written.
    EXPECT_EQ(Readings(0), cases[8].expected) << "an unknown unit system leaves the text as it was";
}

TEST_F(HomeTest, ASilentMeterShowsItsLostMarkerAndRestartsScanning)
{
    Hear("0000D431", Line("54321", "2", "C"));
    Hear("00000001", Line("1", "2", "C"));
    HomeManagerUpdate(home);
    SetPresent("0000D431", false);
    // In this one frame the marker of card 0 comes on and the device list is emptied; the cards
    // themselves go only in the next frame, which finds the empty list.
    HomeManagerUpdate(home);
    EXPECT_TRUE(Active(lost[0]));
    EXPECT_TRUE(DeviceIds().empty()) << "the scan restarted";
    HomeManagerUpdate(home);
    EXPECT_FALSE(Active(cards[0]) || Active(cards[1])) << "every card hides within a frame";
    // Heard again in the opposite order, so meter 1 now takes card 0 and the lost marker there
    // must be cleared.
    Hear("00000001", Line("1", "2", "C"));
    Hear("0000D431", Line("54321", "2", "C"));
    HomeManagerUpdate(home);
    EXPECT_TRUE(Active(cards[0]) && Active(cards[1]));
    EXPECT_FALSE(Active(lost[0]));
    EXPECT_EQ(LabelText(titles[0]), "No.1 AN-200") << "cards follow the new order";
}

TEST_F(HomeTest, NothingChangesWhileAMeterIsConnected)
{
    Hear("0000D431", Line("54321", "2", "C"));
    HomeManagerUpdate(home);
    // The flag is set before the meter goes silent and the second one is heard, so neither change
    // may reach the cards.
    BleMeter::PluginStatics().deviceState = true;
    SetPresent("0000D431", false);
    Hear("00000001", Line("1", "2", "C"));
    HomeManagerUpdate(home);
    EXPECT_FALSE(Active(cards[1]));
    EXPECT_FALSE(Active(lost[0]));
    EXPECT_EQ(DeviceIds().size(), 2u) << "no scan restarted";
    // A plug-in static outlives the test, so it is put back by hand.
    BleMeter::PluginStatics().deviceState = false;
}

// Frames that bring the line of the frame before still follow the switches
// and put back a text something else changed.
TEST_F(HomeTest, AnUnchangedLineStillFollowsTheSwitchesAndTheLabels)
{
    Hear("0000D431", Line("54321", "1", "C"));
    HomeManagerUpdate(home);
    ASSERT_EQ(Readings(0), "5.25 m/s\n25.0 °C\n120.5 m3/h\n");
    EXPECT_EQ(Call(home, "HomeManager", "SetNoVel"), "");
    HomeManagerUpdate(home);
    EXPECT_EQ(Readings(0), "25.0 °C\n120.5 m3/h\n") << "a switch alone changes the readings";
    // The labels are changed behind the screen's back while the line stays the same; comparing
    // only lines would leave "other" in place.
    SetLabel(titles[0], std::string("other"));
    SetLabel(readings[0], std::string("other"));
    HomeManagerUpdate(home);
    EXPECT_EQ(LabelText(titles[0]), "No.54321 AN-200");
    EXPECT_EQ(Readings(0), "25.0 °C\n120.5 m3/h\n");
    // The new velocity arrives while its row is off, so the text stays equal. Switching the row on
    // afterwards must show 6.50 and not the earlier 5.25.
    Hear("0000D431", Line("54321", "1", "C", "6.50"));
    HomeManagerUpdate(home);
    EXPECT_EQ(Readings(0), "25.0 °C\n120.5 m3/h\n") << "velocity still off";
    EXPECT_EQ(Call(home, "HomeManager", "SetVel"), "");
    HomeManagerUpdate(home);
    EXPECT_EQ(Readings(0), "6.50 m/s\n25.0 °C\n120.5 m3/h\n");
}

// The per-frame setter against the plain one over the same label texts: the
// same text results and a new string is made exactly when the plain setter
// makes one, before the held units are known (first round) and after.
TEST_F(HomeTest, TheHeldLabelSetterComparesAsThePlainOne)
{
    struct Case
    {
        bool null;
        // UTF-16, because a lone surrogate can't be written in the UTF-8 of the text field.
        std::u16string start;
        std::string text;
    } const cases[] = {
        {false, u"25.0 \u00b0C", "25.0 \u00b0C"},
        {false, u"25.0 \u00b0F", "25.0 \u00b0C"},   // one unit differs, same length
        {false, u"25.0 \u00b0", "25.0 \u00b0C"},
        {false, u"25.0 \u00b0CC", "25.0 \u00b0C"},
        {false, u"No.54321 AN-200", "No.54321 AN-200"},
        {false, u"", ""},
        {true, u"", ""},                              // null is not ""
        {false, u"\xd800", "\xef\xbf\xbd"},           // a lone surrogate is not U+FFFD
        {false, u"\U0001f600", "\xf0\x9f\x98\x80"},
    };
    LabelScript* plain = titles[0];
    LabelScript* held = titles[1];
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Fresh for each case and kept over both rounds: round 0 starts with nothing held, round 1
        // with the units that round 0 left behind.
        HeldLabelText units;
        for (int round = 0; round < 2; ++round)
        {
            // Both labels get their own string with the same content, and the held one is changed
            // without telling units.
            for (LabelScript* label : {plain, held})
                label->m_text = c.null ? nullptr : dravik_string_new_utf16(c.start.data(), c.start.size());
            // The pointers tell whether a setter made a new string. From "25.0 °F" to "25.0 °C"
            // both must change; from equal text neither may.
            DravikString* const plainBefore = plain->m_text;
            DravikString* const heldBefore = held->m_text;
            SetLabel(plain, c.text);
            SetLabel(held, c.text, units);
            EXPECT_EQ(LabelText(held), c.text);
            EXPECT_EQ(LabelText(plain), c.text);
            EXPECT_EQ(held->m_text != heldBefore, plain->m_text != plainBefore) << "round " << round;
            EXPECT_TRUE(units.known);
            DravikString* const set = held->m_text;
            // A repeat with the same text must keep the very same string object.
            SetLabel(held, c.text, units);
            EXPECT_EQ(held->m_text, set) << "an unchanged label is left alone";
        }
    }
}
