// The saved-file screen over reports a Python writer leaves in the persistent
// folder, and the BLE test screen over the plug-in's lists: rows in the
// folder's listing order, content heights, the controls the selection shows,
// the detail view, rename, delete and share, and the test screen's buttons.
#include "Scripts/App/FileManager.h"
#include "Scripts/App/PluginTest.h"

#include "Platform/CoreBluetooth/MeterProtocol.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Scripting/Scripting.h"
#include "Scripts/App/AppScriptClasses.h"
#include "Scripts/App/SettingScreens.h"
#include "Scripts/BleMeter/BleMeterPlugin.h"
#include "Scripts/RichText/Text/ScrivaneUGUI.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/UI/InputField.h"
#include "Scripts/UI/Text.h"
#include "Scripts/UI/Toggle.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Scripts/App/AppTestSupport.h"
#include "Tests/Scripts/UI/UITestSupport.h"
#include "Tests/Support/RunCommand.h"

#include <algorithm>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace App;
using namespace AppTests;
using namespace VorlaEngineScripts;
using UIScripts::ToggleScript;

namespace
{
GameObject& GameObjectFor(GameObjectScript* handle)
{
    return *static_cast<GameObject*>(reinterpret_cast<ObjectScript*>(handle)->m_CachedPtr);
}

std::string Python(const std::string& program)
{
    int status = -1;
    std::string out = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " -c \"" + program + "\" 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    return out;
}

struct FileScreenTest : AppScreenTest
{
    FileManagerScript* files = nullptr;
    GameObjectScript* home = nullptr;

    GameObject& Object(void* script) { return GameObjectOf(script); }
    UIScripts::InputFieldScript* NewField(const char* name)
    {
        GameObject& go = UITests::NewUIObject(name, canvasObject);
        return reinterpret_cast<UIScripts::InputFieldScript*>(UITests::AddScript(go, UIScripts::UIClass("InputField")));
    }
    ToggleScript* NewToggle(const char* name, GameObject* parent)
    {
        GameObject& go = UITests::NewUIObject(name, parent);
        return reinterpret_cast<ToggleScript*>(UITests::AddScript(go, UIScripts::UIClass("Toggle")));
    }

    void SetUp() override
    {
        AppScreenTest::SetUp();
        files = reinterpret_cast<FileManagerScript*>(NewScreen("FileManager", texts::kFileScreenObjectName));
        GameObject& screen = Object(files);
        // Templates stay active under a hidden parent: clones start active.
        GameObject& templates = UITests::NewUIObject("templates", &screen);
        GameObject& row = UITests::NewUIObject("row", &templates);
        GameObject& name = UITests::NewUIObject("name", &row);
        UITests::AddScript(name, Scrivo::ScrivaneUGUIClass());
        NewToggle("toggle", &row);
        UITests::AddScript(row, AppClass("FileItem"));
        GameObject& detailRow = UITests::NewUIObject("detail row", &templates);
        UITests::AddScript(UITests::NewUIObject("field", &detailRow), Scrivo::ScrivaneUGUIClass());
        files->rowPrefab = reinterpret_cast<GameObjectScript*>(Scripting::ScriptingWrapperFor(&row));
        files->detailRowPrefab = reinterpret_cast<GameObjectScript*>(Scripting::ScriptingWrapperFor(&detailRow));
        files->listPanel = NewObject("list", &screen);
        files->detailPanel = NewObject("detail", &screen);
        files->listContent = UITests::RectOf(UITests::NewUIObject("list content", &GameObjectFor(files->listPanel)));
        files->detailContent = UITests::RectOf(UITests::NewUIObject("detail content", &GameObjectFor(files->detailPanel)));
        for (GameObjectScript** object : {&files->renameButton, &files->shareButton, &files->deleteButton, &files->renamePanel,
                                          &files->renameConfirmButton, &files->rowControls})
            *object = NewObject("control", &screen);
        files->searchField = NewField("search");
        files->newNameField = NewField("new name");
        files->detailTitle = NewText("title");
        files->detailFirstField = NewText("first");
        files->detailSecondField = NewLabel("second");
        files->selectAllToggle = NewToggle("all", &screen);
        home = NewObject("home");
        Show(home, false);
        files->homeScreen = home;
        Show(files->detailPanel, false);
        Show(reinterpret_cast<GameObjectScript*>(Scripting::ScriptingWrapperFor(&templates)), false);
        // Reports and companions as the report writers name them, by Python.
        Python("import os\nd = '" + persistent + "'\n"
               "for n, v in [('54321-000-260307.txt', 'A,B,C'), ('54321-001-260307.txt', 'D,E,F,G,H,I'),\n"
               "             ('123456-000-260307.txt', 'a,b')]:\n"
               "    open(os.path.join(d, n), 'w').write('report ' + n)\n"
               "    open(os.path.join(d, '_' + n), 'w').write(v)\n"
               "open(os.path.join(d, '_stray.txt'), 'w').write('x')\n");
        Frame();   // FileItem.Start
    }
    std::vector<std::string> Rows()
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < dravik_list_count(files->fileNames); ++i)
            names.push_back(StringOf(*static_cast<DravikString**>(dravik_list_element_addr(files->fileNames, i))));
        return names;
    }
    ToggleScript* RowToggle(int32_t i) { return *static_cast<ToggleScript**>(dravik_list_element_addr(files->rowToggles, i)); }
    GameObjectScript* RowObject(int32_t i) { return *static_cast<GameObjectScript**>(dravik_list_element_addr(files->rows, i)); }
    void Select(std::initializer_list<int32_t> rows)
    {
        for (int32_t i : rows)
            UIScripts::ToggleSetIsOn(RowToggle(i), true);
    }
    float Height(RectTransformScript* content) { return RectTransformGetSizeDelta(content).y; }
    std::string Shown()
    {
        std::string s;
        for (GameObjectScript* control : {files->rowControls, files->renameButton, files->shareButton, files->deleteButton})
            s += Active(control) ? '1' : '0';
        return s;
    }
    void Search(const char* text)
    {
        files->searchField->m_Text = dravik_string_new(text);
        FileManagerSearchFile(files);
        Frame();   // destroyed rows go, new rows start
    }
};

TEST_F(FileScreenTest, SearchListsReportsInTheFoldersOrderWithoutCompanions)
{
    Search("");
    std::vector<std::string> expected;
    std::istringstream listing(Python("import os\nfor n in os.listdir('" + persistent + "'):\n    if n.endswith('.txt') and not n.startswith('_'): print(n)"));
    for (std::string name; std::getline(listing, name);)
        expected.push_back(name);
    EXPECT_EQ(Rows(), expected);
    ASSERT_EQ(dravik_list_count(files->rows), 3);
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(StringOf(GetName(reinterpret_cast<ObjectScript*>(RowObject(i)))), expected[size_t(i)]);
        LabelScript* name = GetComponentInChildren<LabelScript>(RowObject(i));
        ASSERT_FALSE(IsNull(name)) << "the row's rich text";
        EXPECT_EQ(LabelText(name), expected[size_t(i)]);
    }
    FileManagerUpdate(files);
    EXPECT_FLOAT_EQ(Height(files->listContent), 410.0f);
    Search("123");
    EXPECT_EQ(Rows(), std::vector<std::string>{"123456-000-260307.txt"});
    Search("a/b");
    EXPECT_TRUE(Rows().empty());
    FileManagerUpdate(files);
    EXPECT_FLOAT_EQ(Height(files->listContent), -40.0f);
}

// The scrolled contents' heights from their direct children: 150 a list
// row less 40 in integers, 187.8 a detail row in single precision, which
// numpy's float32 product gives independently.
TEST_F(FileScreenTest, ContentHeightsFollowTheContentsChildrenAsNumpyMultipliesThem)
{
    std::istringstream products(Python("import numpy as np\nfor n in range(9): print(repr(float(np.float32(187.8) * np.float32(n))))"));
    for (int n = 0; n <= 8; ++n)
    {
        SCOPED_TRACE(n);
        if (n > 0)
        {
            UITests::NewUIObject("row", &GameObjectOf(files->listContent));
            UITests::NewUIObject("detail row", &GameObjectOf(files->detailContent));
        }
        FileManagerUpdate(files);
        EXPECT_EQ(Height(files->listContent), static_cast<float>(150 * n - 40));
        double expected = 0;
        products >> expected;
        EXPECT_EQ(Height(files->detailContent), static_cast<float>(expected));
        EXPECT_EQ(RectTransformGetSizeDelta(files->listContent).x, 100.0f) << "the width stays";
    }
}

// Destroyed rows go later in their frame: a search's update in the same
// frame still counts them beside the new rows.
TEST_F(FileScreenTest, RowsASearchDestroysCountUntilTheyGo)
{
    Search("");
    ASSERT_EQ(dravik_list_count(files->rows), 3);
    files->searchField->m_Text = dravik_string_new("123");
    FileManagerSearchFile(files);
    FileManagerUpdate(files);
    EXPECT_EQ(Height(files->listContent), 150.0f * 4 - 40);
    Frame();
    FileManagerUpdate(files);
    EXPECT_EQ(Height(files->listContent), 110.0f);
}

TEST_F(FileScreenTest, ControlsFollowTheSelectionAndSelectAll)
{
    Search("");
    FileManagerUpdate(files);
    EXPECT_EQ(Shown(), "1000");
    Select({1});
    FileManagerUpdate(files);
    EXPECT_EQ(Shown(), "1111");
    Select({2});
    FileManagerUpdate(files);
    EXPECT_EQ(Shown(), "1011");
    files->selectAllToggle->m_IsOn = true;
    FileManagerChooseAllNon(files);
    EXPECT_TRUE(RowToggle(0)->m_IsOn && RowToggle(1)->m_IsOn && RowToggle(2)->m_IsOn);
    files->selectAllToggle->m_IsOn = false;
    FileManagerChooseAllNon(files);
    FileManagerUpdate(files);
    EXPECT_EQ(Shown(), "1000");
    EXPECT_FALSE(Active(files->renameConfirmButton)) << "an empty name cannot be confirmed";
    files->newNameField->m_Text = dravik_string_new("Hall 2");
    FileManagerUpdate(files);
    EXPECT_TRUE(Active(files->renameConfirmButton));
}

TEST_F(FileScreenTest, ATapOpensTheDetailAndBackKeepsRowsAndSelection)
{
    Search("54321-001");
    Select({0});
    EXPECT_EQ(Call(RowObject(0) != nullptr ? GetComponent(RowObject(0), dravik_class_get_type_object(AppClass("FileItem"))) : nullptr,
                   "FileItem", "Choose"),
              "");
    EXPECT_FALSE(Active(files->listPanel));
    EXPECT_TRUE(Active(files->detailPanel));
    EXPECT_EQ(LabelText(files->detailTitle), "File: 54321-001-260307.txt");
    EXPECT_EQ(LabelText(files->detailFirstField), "D");
    EXPECT_EQ(LabelText(files->detailSecondField), "E");
    ASSERT_EQ(dravik_list_count(files->detailRows), 4);
    EXPECT_EQ(LabelText(GetComponentInChildren<LabelScript>(*static_cast<GameObjectScript**>(dravik_list_element_addr(files->detailRows, 3)))), "I");
    FileManagerUpdate(files);
    EXPECT_FLOAT_EQ(Height(files->detailContent), 751.2f);
    EXPECT_EQ(Shown().substr(0, 1), "0") << "no row controls over the detail";
    FileManagerReturnButton(files);
    Frame();
    EXPECT_TRUE(Active(files->listPanel));
    EXPECT_EQ(dravik_list_count(files->detailRows), 0);
    EXPECT_EQ(LabelText(files->detailTitle), "");
    EXPECT_EQ(Rows().size(), 1u);
    EXPECT_TRUE(RowToggle(0)->m_IsOn);
    // A report without its companion stops with the file error, views as they were.
    ASSERT_EQ(unlink((persistent + "/_54321-001-260307.txt").c_str()), 0);
    EXPECT_EQ(Call(files, "FileManager", "ItemChoose", {dravik_string_new("54321-001-260307.txt")}), "System.IO.IOException");
    EXPECT_TRUE(Active(files->listPanel));
    // Back on the list leaves the screen empty for the next visit.
    FileManagerReturnButton(files);
    Frame();
    EXPECT_TRUE(Active(home));
    EXPECT_TRUE(Rows().empty());
    EXPECT_FALSE(GetActiveSelf(GetGameObject(&files->base.base.base)));
}

TEST_F(FileScreenTest, RenameKeepsThePrefixAndRefusesSlashNulAndTakenNames)
{
    struct Case
    {
        std::u16string typed;
        const char* from;
        const char* expectedReport;   // nullptr: nothing moves
    };
    const Case cases[] = {
        {u"Hall 2", "54321-000-260307.txt", "54321-Hall 2.txt"},
        {u"x/y", "54321-001-260307.txt", nullptr},
        {std::u16string(u"ab\0cd", 5), "54321-001-260307.txt", nullptr},
        {u"Hall 2", "54321-001-260307.txt", nullptr},   // taken: the first rename's name
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.from);
        files->searchField->m_Text = dravik_string_new(c.from);
        Search(c.from);
        ASSERT_EQ(Rows().size(), 1u);
        Select({0});
        const std::vector<std::string> before = Files();
        files->newNameField->m_Text = dravik_string_new_utf16(c.typed.data(), c.typed.size());
        FileManagerDoEditName(files);
        if (c.expectedReport == nullptr)
        {
            EXPECT_EQ(Files(), before);
            continue;
        }
        EXPECT_EQ(Read(c.expectedReport), std::string("report ") + c.from);
        EXPECT_EQ(Read(std::string("_") + c.expectedReport), "A,B,C");
        FileManagerCancelEditName(files);
        EXPECT_FALSE(Active(files->renamePanel));
        EXPECT_EQ(EntryText(files->newNameField), "");
    }
    EXPECT_EQ(Read("54321-Hall 2.txt"), "report 54321-000-260307.txt") << "the taken name's file is kept";
}

TEST_F(FileScreenTest, DeleteRemovesBothFilesAndShareSendsReportsOnly)
{
    Search("");
    Select({0, 1});
    const std::string first = Rows()[0], second = Rows()[1];
    FileManagerOutput(files);
    EXPECT_TRUE(log->Contains("ShareSheet: shared 2 file(s)"));
    std::istringstream outbox(Python("import os\nprint(' '.join(sorted(os.listdir('" + persistent + "/Outbox/1'))))"));
    std::string shared;
    std::getline(outbox, shared);
    EXPECT_EQ(shared, std::min(first, second) + " " + std::max(first, second));
    ASSERT_EQ(unlink((persistent + "/_" + second).c_str()), 0);   // a missing companion is ignored
    FileManagerDeleteFile(files);
    Frame();
    const std::vector<std::string> left = Files();
    for (const std::string& name : {first, "_" + first, second})
        EXPECT_EQ(std::count(left.begin(), left.end(), name), 0) << name;
    EXPECT_EQ(Rows().size(), 1u) << "the list is searched again";
}

// -------------------------------------------------------------- BLE test screen

TEST_F(AppScreenTest, TheTestScreenShowsOneNamedButtonPerMeter)
{
    BleMeter::PluginStatics().bleMessage = dravik_string_new(meterprotocol::kDisconnectedText);
    auto* test = reinterpret_cast<PluginTestScript*>(NewScreen("PluginTest", "test"));
    test->messageText = NewText("message");
    DravikArray* buttons = dravik_array_new(dravik_class_from_type(dravik_type_from_name("VorlaEngine.GameObject", nullptr)), 5);
    std::vector<GameObjectScript*> objects;
    for (uint32_t i = 0; i < 5; ++i)
    {
        GameObjectScript* button = NewObject("button");
        GameObject& label = UITests::NewUIObject("label", &GameObjectFor(button));
        UITests::AddScript(label, UIScripts::UIClass("Text"));
        objects.push_back(button);
        dravik_array_set_ref(buttons, i, &button->base.header);
    }
    test->deviceButtons = buttons;
    PluginTestUpdate(test);
    for (GameObjectScript* button : objects)
        EXPECT_FALSE(Active(button));
    Hear("0000D431", Line("54321", "2", "C"));
    Hear("0001E240", Line("123456", "3", "F"));
    PluginTestUpdate(test);
    const char* const ids[] = {"0000D431", "0001E240"};
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_TRUE(Active(objects[size_t(i)]));
        EXPECT_EQ(StringOf(GetName(reinterpret_cast<ObjectScript*>(objects[size_t(i)]))), ids[i]);
        EXPECT_EQ(LabelText(GetComponentInChildren<UIScripts::TextScript>(objects[size_t(i)])), ids[i]);
        EXPECT_TRUE(log->Contains(ids[i]));
    }
    EXPECT_FALSE(Active(objects[2]));
    EXPECT_EQ(LabelText(test->messageText), meterprotocol::kDisconnectedText);
    PluginTestChooseToConnect(test, 7);   // outside the list: nothing
    PluginTestScan(test);
    EXPECT_TRUE(log->Contains(meterprotocol::kStartScanLog));
    PluginTestUpdate(test);
    EXPECT_FALSE(Active(objects[0])) << "a scan start empties the list";
}
} // namespace
