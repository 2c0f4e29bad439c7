// The share and text-file test screens over a fresh persistent folder: the
// date stamp logged on waking, the test files the saved-file screen's search
// finds, reading them back in the folder's order (checked against Python's
// listing), sharing into a new outbox folder, the button list's height, and
// the resource dictionary over text assets listed in the resources.
#include "Scripts/App/ShareTest.h"
#include "Scripts/App/TxtFileTest.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibIO.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Scripts/App/AppTexts.h"
#include "Scripts/App/SavedFiles.h"
#include "Scripts/Engine/TransformScripts.h"
#include "Scripts/RichText/Text/ScrivaneUGUI.h"
#include "Tests/Scripts/App/AppTestSupport.h"
#include "Tests/Scripts/UI/UITestSupport.h"
#include "Tests/Support/RunCommand.h"

#include <fstream>
#include <sstream>
#include <sys/stat.h>

using namespace App;
using namespace AppTests;
using namespace VorlaEngineScripts;

namespace
{
// Runs a program as an argument in double quotes, so the program text has to keep to single quotes
// and avoid what the shell expands there. Error output is merged into the result, so a failing
// script shows its message in the check.
std::string Python(const std::string& program)
{
    // Starting at -1 makes the check fail if the command never reports a status.
    int status = -1;
    std::string out = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " -c \"" + program + "\" 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    return out;
}

struct TestScreenTest : AppScreenTest
{
    // The script log's lines since the last call, without their line ends.
    std::vector<std::string> Logged()
    {
        std::vector<std::string> lines;
        for (const LogCapture::Line& line : log->Lines())
        {
            std::string text = line.text;
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                text.pop_back();
            lines.push_back(text);
        }
        // Emptying the log here lets a test discard set-up lines by calling this once and ignoring
        // the result.
        log->Clear();
        return lines;
    }
};

struct ShareTestTest : TestScreenTest
{
    ShareTestScript* screen = nullptr;
    GameObject* content = nullptr;

    void SetUp() override
    {
        TestScreenTest::SetUp();
        screen = reinterpret_cast<ShareTestScript*>(NewScreen("ShareTest"));
        screen->outputText = NewLabel("output");
        content = &UITests::NewUIObject("content", &GameObjectOf(screen));
        screen->buttonContent = UITests::RectOf(*content);
        // The button template keeps its own active flag and is switched off through its parent.
        // Copies placed under the content therefore come out active, which the button test checks.
        GameObject& templates = UITests::NewUIObject("templates", &GameObjectOf(screen));
        GameObject& button = UITests::NewUIObject("button", &templates);
        screen->buttonPrefab = reinterpret_cast<GameObjectScript*>(Scripting::ScriptingWrapperFor(&button));
        Show(reinterpret_cast<GameObjectScript*>(Scripting::ScriptingWrapperFor(&templates)), false);
        // Drops what building the screen logged, so the tests compare whole lists of lines.
        Logged();
    }
    void TearDown() override
    {
        // The date source is global and refers to data of the test body, so it is removed before
        // the next test can ask for a date.
        corlib_set_local_date_source(nullptr);
        TestScreenTest::TearDown();
    }
    std::string Output() { return LabelText(screen->outputText); }
};

TEST_F(ShareTestTest, AwakeLogsTheYearItsTwoDigitsAndTheReportDateStamp)
{
    struct Case
    {
        CorlibLocalDate date;
        std::vector<std::string> logged;
    };
    // The third line joins the two-digit year, month and day without leading zeros: 7 March 2026
    // gives "2637", not "260307".
    const Case cases[] = {
        {{2026, 12, 19}, {"2026", "26", "261219"}},
        {{2026, 3, 7}, {"2026", "26", "2637"}},
        {{1999, 1, 31}, {"1999", "99", "99131"}},
    };
    for (const Case& c : cases)
    {
        // Captures the row by reference; the rows outlive the loop, so the source stays valid
        // through the call below.
        corlib_set_local_date_source([&c] { return c.date; });
        // Call returns the name of the exception that stopped the method, or an empty text if it
        // ran through.
        EXPECT_EQ(Call(screen, "ShareTest", "Awake"), "");
        EXPECT_EQ(Logged(), c.logged) << c.date.month << "/" << c.date.day << "/" << c.date.year;
    }
}

TEST_F(ShareTestTest, CreateFileWritesTwentyFilesThatTheSavedFileSearchLists)
{
    // One of them is there already with other text: it is replaced.
    std::ofstream(persistent + "/ShareTestB3.txt") << "older and longer text";
    EXPECT_EQ(Call(screen, "ShareTest", "CreateFile"), "");
    const std::vector<std::string> files = Files();
    // Ten A files and ten B files. The one written beforehand is among them, so it is replaced and
    // not added to.
    ASSERT_EQ(files.size(), 20u);
    // Comparing the whole text also shows that no tail of the older, longer file is left behind.
    for (const std::string& name : files)
        EXPECT_EQ(Read(name), texts::kShareTestFileText) << name;
    // The saved-file screen's search finds them as any report, by the text they hold.
    EXPECT_EQ(SearchReports(persistent, "").size(), 20u);
    std::vector<std::string> a = SearchReports(persistent, "TestA");
    // The search result is sorted here because its order is not part of what this test checks.
    std::sort(a.begin(), a.end());
    EXPECT_EQ(a, (std::vector<std::string>{"ShareTestA0.txt", "ShareTestA1.txt", "ShareTestA2.txt", "ShareTestA3.txt", "ShareTestA4.txt",
                                           "ShareTestA5.txt", "ShareTestA6.txt", "ShareTestA7.txt", "ShareTestA8.txt", "ShareTestA9.txt"}));
    EXPECT_EQ(SearchReports(persistent, "B7"), (std::vector<std::string>{"ShareTestB7.txt"}));
    EXPECT_TRUE(SearchReports(persistent, "TestC").empty());
}

TEST_F(ShareTestTest, SearchReadsTheMatchingFilesInTheFoldersOrderAndLeavesTheLastText)
{
    // With nothing to read the text stays and the count is 0.
    SetLabel(screen->outputText, "before");
    // This name matches neither pattern, so the search still counts nothing.
    std::ofstream(persistent + "/Other.txt") << "not a test file";
    EXPECT_EQ(Call(screen, "ShareTest", "Search"), "");
    EXPECT_EQ(Output(), "before");
    EXPECT_EQ(Logged(), std::vector<std::string>{"0"});

    // UTF-8 texts, without and with a byte-order mark; Python names the
    // expected order from its own listing of the folder.
    const std::string listed = Python("import os, fnmatch\nd = '" + persistent + "'\n"
                                      "texts = {'ShareTestA2.txt': 'A2', 'ShareTestA10.txt': '\\u00e9t\\u00e9 20\\u00b0C',\n"
                                      "         'ShareTestB1.txt': 'B1 \\u2103', 'ShareTestB.txt': 'no counter'}\n"
                                      "for n, t in texts.items():\n"
                                      "    open(os.path.join(d, n), 'w', encoding='utf-8-sig' if n.startswith('ShareTestB1') else 'utf-8').write(t)\n"
                                      "names = os.listdir(d)\n"
                                      "order = [n for n in names if fnmatch.fnmatch(n, 'ShareTestA*.txt')] + "
                                      "[n for n in names if fnmatch.fnmatch(n, 'ShareTestB*.txt')]\n"
                                      "print('\\n'.join(order))\n"
                                      "print(texts[order[-1]])\n");
    std::vector<std::string> lines;
    std::istringstream in(listed);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // Four names and the last text. The lines are indexed below, so the test stops here on another
    // count.
    ASSERT_EQ(lines.size(), 5u) << listed;
    EXPECT_EQ(Call(screen, "ShareTest", "Search"), "");
    std::vector<std::string> expected;
    // The search logs a line for each file it reads: a prefix for its group, then the full path.
    for (size_t i = 0; i < 4; ++i)
        expected.push_back(std::string(lines[i].rfind("ShareTestA", 0) == 0 ? texts::kShareTestReadLogA : texts::kShareTestReadLogB) +
                           persistent + "/" + lines[i]);
    expected.push_back("4");
    EXPECT_EQ(Logged(), expected);
    // The label is left with the last file's text. Python's copy has no byte-order mark, so a mark
    // kept in the label would show up as a difference.
    EXPECT_EQ(Output(), lines[4]);
}

TEST_F(ShareTestTest, ShareSendsThreeFilesAndTheTextIntoANewOutboxFolderThenShowsTheFourth)
{
    ASSERT_EQ(Call(screen, "ShareTest", "CreateFile"), "");
    // The file that is read back gets its own text, so the label cannot be mistaken for one of the
    // shared files.
    std::ofstream(persistent + "/" + texts::kShareTestReadFile) << "fourth file";
    ASSERT_EQ(mkdir((persistent + "/Outbox").c_str(), 0755), 0);
    // With folder 1 taken, the share has to go to folder 2.
    ASSERT_EQ(mkdir((persistent + "/Outbox/1").c_str(), 0755), 0);
    Logged();
    EXPECT_EQ(Call(screen, "ShareTest", "Share"), "");
    // os.listdir also returns names that start with a dot, so the shared message in ".text" is
    // listed too, and sorts first.
    const std::string listing = Python("import os\nd = '" + persistent + "/Outbox'\n"
                                       "print(sorted(os.listdir(d)))\n"
                                       "for n in sorted(os.listdir(d + '/2')):\n"
                                       "    print(n, repr(open(d + '/2/' + n).read()))\n");
    EXPECT_EQ(listing, "['1', '2']\n"
                       ".text 'Shared from the share test'\n"
                       "ShareTestA0.txt 'Share test file'\n"
                       "ShareTestA1.txt 'Share test file'\n"
                       "ShareTestB0.txt 'Share test file'\n");
    EXPECT_EQ(Output(), "fourth file");
    const std::vector<std::string> logged = Logged();
    // back() needs at least one line, so the test stops here if the log is empty.
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.back(), "fourth file");
}

TEST_F(ShareTestTest, ShareWithoutTheFilesStillSharesTheTextThenStopsWithTheFileError)
{
    SetLabel(screen->outputText, "before");
    // The share itself gets through, logging a line for each of the three files it cannot find.
    // The exception comes from reading the fourth file afterwards, so the message is already in
    // the outbox and the label keeps its old text.
    EXPECT_EQ(Call(screen, "ShareTest", "Share"), "System.IO.IOException");
    EXPECT_EQ(log->Count("ShareSheet: no file to share at "), 3u);
    EXPECT_EQ(Read("Outbox/1/.text"), texts::kShareTestText);
    EXPECT_EQ(Output(), "before");
}

TEST_F(ShareTestTest, AddedButtonsSitUnderTheContentAtScaleOneAndUpdateSizesItByThem)
{
    UI::RectTransform& rect = *static_cast<UI::RectTransform*>(content->QueryComponent<Transform>());
    // The odd height of 7 has to be replaced, while the width of 320 has to survive both updates.
    rect.SetSizeDelta(Vector2f(320, 7));
    // A content scale of 2 tells the two cases apart: a button that kept its world scale would end
    // up with a local scale of 0.5.
    rect.SetLocalScale(Vector3f(2, 2, 2));
    ASSERT_EQ(Call(screen, "ShareTest", "Update"), "");
    // Without buttons the height is 0.
    EXPECT_EQ(rect.GetSizeDelta(), Vector2f(320, 0));
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(Call(screen, "ShareTest", "AddButton"), "");
    // The parent property warns for a rectangle transform, as it always does.
    EXPECT_EQ(log->Count("Parent of RectTransform is being set with parent property"), 3u);
    ASSERT_EQ(rect.GetChildrenCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(rect.GetChild(i).GetLocalScale(), Vector3f(1, 1, 1));
        EXPECT_TRUE(rect.GetChild(i).GetGameObject().IsActive());
    }
    ASSERT_EQ(Call(screen, "ShareTest", "Update"), "");
    // Three buttons at 100 units each make 300.
    EXPECT_EQ(rect.GetSizeDelta(), Vector2f(320, 300));
}

struct TxtFileTestTest : TestScreenTest
{
    ResourceManager* resources = nullptr;
    Object* previous = nullptr;
    TextAsset* asset = nullptr;

    void SetUp() override
    {
        TestScreenTest::SetUp();
        resources = static_cast<ResourceManager*>(Produce(TypeOf<ResourceManager>()));
        // The current manager is remembered before it is replaced, so TearDown can put it back.
        previous = GetManagerPtrFromContext(kResourceManager);
        SetManagerPtrInContext(kResourceManager, resources);
        asset = static_cast<TextAsset*>(Produce(TypeOf<TextAsset>()));
    }
    void TearDown() override
    {
        // The old manager goes back before the objects are destroyed, so the context is not left
        // pointing at a destroyed one.
        SetManagerPtrInContext(kResourceManager, previous);
        DestroySingleObject(asset);
        DestroySingleObject(resources);
        TestScreenTest::TearDown();
    }
    // Makes an engine object in code. Produce constructs it, Reset gives it its defaults and
    // AwakeFromLoad finishes it, in that order, before it is used.
    static Object* Produce(const Vorla::Type* type)
    {
        Object* object = Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault);
        object->Reset();
        object->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        return object;
    }
    void List(const char* text)
    {
        // Repeated calls change the text of the one asset. Whichever entry for the key is found,
        // it leads to the latest text.
        asset->SetText(core::string(text));
        // Container keys are stored lower-case.
        std::string key = texts::kTxtFileTestResourcePath;
        for (char& c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        resources->m_Container.insert({core::string(key.c_str()), PPtr<Object>(asset)});
    }
    static std::string Entry(TxtFileTestScript* screen, const char* key)
    {
        DravikString* value = nullptr;
        // A missing key gives "(none)", which keeps it apart from a key whose value is empty.
        return dravik_dictionary_try_get(screen->entries, dravik_string_new(key), &value) ? StringOf(value) : "(none)";
    }
};

TEST_F(TxtFileTestTest, StartLogsTheFourValuesOrStopsWithTheRuntimesErrorKeepingWhatWasAdded)
{
    struct Case
    {
        const char* text;
        const char* exception;
        std::vector<std::string> logged;
        int32_t entries;
        const char* name;   // the entry of key "name"
    };
    // Entries are added line by line, and logging starts after the last line has been read. A
    // second "name" therefore stops with two entries and no log, while a lacking "version" shows
    // up during logging, after "A" and "M" are out.
    const Case cases[] = {
        {"name,Anemometer\nmodel,AN-200\nversion,1.0\nunit,m/s", "", {"Anemometer", "AN-200", "1.0", "m/s"}, 4, "Anemometer"},
        // A third part is dropped; extra keys are kept unlogged; a value may be empty.
        {"unit,m/s\nname,A,B,C\nother,x\nversion,\nmodel,M", "", {"A", "M", "", "m/s"}, 5, "A"},
        // The empty last line holds no ",".
        {"name,A\nmodel,M\nversion,1\nunit,u\n", "System.IndexOutOfRangeException", {}, 4, "A"},
        {"name,A\nmodel only\nversion,1\nunit,u", "System.IndexOutOfRangeException", {}, 1, "A"},
        {"name,A\nmodel,M\nname,B\nunit,u", "System.ArgumentException", {}, 2, "A"},
        {"name,A\nmodel,M\nunit,u", "System.Collections.Generic.KeyNotFoundException", {"A", "M"}, 3, "A"},
        {"", "System.IndexOutOfRangeException", {}, 0, "(none)"},
    };
    for (const Case& c : cases)
    {
        List(c.text);
        // A new screen for each row, so its dictionary starts empty and the entry count belongs to
        // this text.
        auto* screen = reinterpret_cast<TxtFileTestScript*>(NewScreen("TxtFileTest"));
        Logged();
        EXPECT_EQ(Call(screen, "TxtFileTest", "Start"), c.exception) << c.text;
        // The text is stored before it is split, so it is there even when a line stops the method.
        EXPECT_EQ(StringOf(screen->resourceText), c.text);
        EXPECT_EQ(Logged(), c.logged) << c.text;
        EXPECT_EQ(dravik_dictionary_count(screen->entries), c.entries) << c.text;
        EXPECT_EQ(Entry(screen, "name"), c.name) << c.text;
    }
}

TEST_F(TxtFileTestTest, StartWithoutTheResourceStopsWithANullReference)
{
    // No resource was listed, so the lookup finds nothing and the method stops before adding an
    // entry.
    auto* screen = reinterpret_cast<TxtFileTestScript*>(NewScreen("TxtFileTest"));
    EXPECT_EQ(Call(screen, "TxtFileTest", "Start"), "System.NullReferenceException");
    EXPECT_EQ(dravik_dictionary_count(screen->entries), 0);
}
} // namespace
