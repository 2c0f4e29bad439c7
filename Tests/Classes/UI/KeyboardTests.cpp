/*
 * Drives the on-screen keyboard through the VorlaKeyboard functions: Create sets up a request,
 * Show gives its input the focus, keyboard records type into it or end it, and the getters read
 * back text, selection and state. The single KeyboardDelegate, the host view source and the system
 * keyboard's screen size are shared, so the fixture resets them around each test. Most tests pass
 * records straight to KeyboardHandleRecord(). The InstalledKeyboardTest group installs the real
 * hooks instead and gets its input from a touches file or from an engine KeyboardOnScreen object.
 */
#include "Classes/UI/Keyboard.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Runtime/Input/OnScreenKeyboard.h"
#include "Runtime/Input/PlatformEvents.h"
#include "Platform/Foundation/AssertionHandler.h"

#include "Classes/VorlaAppController.h"

#include "Tests/Platform/UIKit/TouchesFileTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include <string>
#include <vector>

namespace
{
using uikit::KeyboardRecord;
const KeyboardRecord::Kind kText = KeyboardRecord::kText;
const KeyboardRecord::Kind kDone = KeyboardRecord::kDone;
const KeyboardRecord::Kind kCancel = KeyboardRecord::kCancel;

// Hands the records over in order and at once, with no event source and no frame numbers involved.
void Play(const std::vector<KeyboardRecord>& records)
{
    for (const KeyboardRecord& r : records)
        KeyboardHandleRecord(r);
}

std::string Text()
{
    return VorlaKeyboard_GetText();
}

std::vector<std::string> s_Assertions;
void RecordAssertion(const char* text)
{
    s_Assertions.push_back(text);
}

// Just the address matters: it stands for the host view and is compared with the superview of the
// edit view.
int s_HostMarker;
KeyboardHostView s_Host;
// Returns the current s_Host on each call, so a test can change the size in the middle, as the
// rotation test does, and the next layout sees it.
KeyboardHostView Host()
{
    return s_Host;
}

class KeyboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Starts each test with no keyboard at all. A delegate from an earlier test would still
        // carry its text, status and hidden input line.
        KeyboardDelegate::DestroyForTesting();
        s_Host = KeyboardHostView{&s_HostMarker, 375.0, 812.0, 0.0, 0.0};
        SetKeyboardHostViewSource(&Host);
        uikit::SetKeyboardScreenSize(375.0, 812.0);
    }
    void TearDown() override
    {
        KeyboardDelegate::DestroyForTesting();
        SetKeyboardHostViewSource(nullptr);
        // Needed after tests that turn the screen to 812 x 375; the keyboard's frame depends on
        // this size.
        uikit::SetKeyboardScreenSize(375.0, 812.0);
    }

    // Engine type, autocorrection, multiline, secure, alert.
    static void Open(const char* text, unsigned type = 0, bool multiline = false)
    {
        // Autocorrection is on, and secure and alert are off. The placeholder is fixed, as the
        // tests that use Open() do not look at it.
        VorlaKeyboard_Create(type, 1, multiline, 0, 0, text, "placeholder");
        VorlaKeyboard_Show();
    }
};

TEST_F(KeyboardTest, NeverCreatedKeyboardAnswersNothing)
{
    EXPECT_EQ(VorlaKeyboard_IsActive(), 0);
    EXPECT_EQ(VorlaKeyboard_IsDone(), 0);
    EXPECT_EQ(VorlaKeyboard_WasCanceled(), 0);
    EXPECT_EQ(VorlaKeyboard_CanGetSelection(), 0);
    // Starting from 7 shows that both outputs are set to 0 even when there is no keyboard, and not
    // just left alone.
    int start = 7, length = 7;
    VorlaKeyboard_GetSelection(&start, &length);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(length, 0);
    // Showing and hiding do not create it either.
    VorlaKeyboard_Show();
    VorlaKeyboard_Hide();
    EXPECT_EQ(KeyboardDelegate::Existing(), nullptr);
}

TEST_F(KeyboardTest, CreateIsActiveButShowsNothingUntilShown)
{
    VorlaKeyboard_Create(0, 1, 0, 0, 0, "abc", "name");
    KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    ASSERT_NE(keyboard, nullptr);
    // The request counts as active from its creation, although nothing has focus yet and the
    // system keyboard is still down.
    EXPECT_EQ(VorlaKeyboard_IsActive(), 1);
    EXPECT_EQ(VorlaKeyboard_IsDone(), 0);
    EXPECT_EQ(uikit::GetFirstResponder(), nullptr);
    EXPECT_FALSE(uikit::IsKeyboardVisible());
    EXPECT_EQ(keyboard->textField().placeholder, "name");
    EXPECT_EQ(Text(), "abc");

    VorlaKeyboard_Show();
    EXPECT_EQ(uikit::GetFirstResponder(), &keyboard->textField());
    EXPECT_TRUE(uikit::IsKeyboardVisible());
    EXPECT_EQ(keyboard->editViewSuperview(), &s_HostMarker);
    EXPECT_FALSE(keyboard->editViewHidden());
}

TEST_F(KeyboardTest, SingleLineInputSitsOnTopOfTheKeyboard)
{
    Open("abc");
    KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    // The keyboard is 291 points high on the 812-point screen.
    const uikit::UIKeyboardRect toolbar = keyboard->fieldToolbar().frame;
    EXPECT_EQ(toolbar.x, 0.0);
    // The toolbar's lower edge meets the keyboard's upper edge: 812 - 291 - 40 = 481. The field is
    // 174 points narrower than the toolbar, 201 here. The area covers both parts, from 481 down to
    // the screen's end, 331 points high.
    EXPECT_EQ(toolbar.y, 812.0 - 291.0 - 40.0);
    EXPECT_EQ(toolbar.width, 375.0);
    EXPECT_EQ(toolbar.height, 40.0);
    EXPECT_EQ(keyboard->textField().frame.width, 375.0 - 174.0);
    EXPECT_EQ(keyboard->widthConstraint().constant, 375.0 - 174.0);
    // Showing the keyboard must adjust the one width constraint; adding a new one per layout would
    // leave several that contradict each other after a resize.
    EXPECT_EQ(keyboard->textField().GetConstraints().size(), 1u);
    const uikit::UIKeyboardRect area = keyboard->queryArea();
    EXPECT_EQ(area.y, 812.0 - 291.0 - 40.0);
    EXPECT_EQ(area.height, 291.0 + 40.0);
}

TEST_F(KeyboardTest, SafeAreaInsetsNarrowTheField)
{
    // A landscape host with 44 points of inset on both sides. The field gets 812 - 88 - 174 = 550
    // points, and the toolbar starts at 375 - 291 - 40 = 44.
    s_Host = KeyboardHostView{&s_HostMarker, 812.0, 375.0, 44.0, 44.0};
    uikit::SetKeyboardScreenSize(812.0, 375.0);
    Open("");
    KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    EXPECT_EQ(keyboard->textField().frame.width, 812.0 - 88.0 - 174.0);
    EXPECT_EQ(keyboard->fieldToolbar().frame.y, 375.0 - 291.0 - 40.0);
}

TEST_F(KeyboardTest, TypeEditAndDoneFromRecords)
{
    Open("abc");
    // "abc" grows to "abcde", the two backspaces take it back to "abc", and the X makes it "abcX".
    // The caret then stands behind the fourth character with nothing selected.
    Play({{kText, "de"}, {kText, "\b\bX"}});
    EXPECT_EQ(Text(), "abcX");
    int start = -1, length = -1;
    VorlaKeyboard_GetSelection(&start, &length);
    EXPECT_EQ(start, 4);
    EXPECT_EQ(length, 0);

    Play({{kDone, ""}});
    EXPECT_EQ(VorlaKeyboard_IsDone(), 1);
    EXPECT_EQ(VorlaKeyboard_WasCanceled(), 0);
    EXPECT_EQ(Text(), "abcX");
    // The system keyboard went away, and with it the active flag.
    EXPECT_EQ(VorlaKeyboard_IsActive(), 0);
    EXPECT_FALSE(uikit::IsKeyboardVisible());
    KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    EXPECT_EQ(keyboard->editViewSuperview(), nullptr);
    EXPECT_TRUE(keyboard->editViewHidden());
    EXPECT_EQ(keyboard->queryArea().height, 0.0);
}

TEST_F(KeyboardTest, ReturnKeyOfTheFieldIsDone)
{
    Open("");
    // In the single-line field a line break inside a text record acts as the return key and ends
    // the request. The multiline view takes the same character as text.
    Play({{kText, "line\nlost"}});
    EXPECT_EQ(VorlaKeyboard_IsDone(), 1);
    EXPECT_EQ(VorlaKeyboard_WasCanceled(), 0);
    // Keys after the return land nowhere: the field no longer has focus.
    EXPECT_EQ(Text(), "line");
}

TEST_F(KeyboardTest, CancelGivesBackTheInitialText)
{
    Open("start");
    // Five backspaces remove all of "start", so the later return of that text can come just from
    // the copy kept since the request was made.
    Play({{kText, "\b\b\b\b\bchanged"}});
    EXPECT_EQ(Text(), "changed");
    Play({{kCancel, ""}});
    EXPECT_EQ(VorlaKeyboard_IsDone(), 1);
    EXPECT_EQ(VorlaKeyboard_WasCanceled(), 1);
    EXPECT_EQ(Text(), "start");
    EXPECT_EQ(VorlaKeyboard_IsActive(), 0);
}

TEST_F(KeyboardTest, EngineHideCountsAsDoneButNotCanceled)
{
    Open("keep");
    Play({{kText, "!"}});
    VorlaKeyboard_Hide();
    // Done covers more than the Done button: a lost focus also ends the request. It is not a
    // cancel, so the typed text stays and is not replaced by the initial one.
    EXPECT_EQ(KeyboardDelegate::Existing()->status(), kKeyboardStatusLostFocus);
    EXPECT_EQ(VorlaKeyboard_IsDone(), 1);
    EXPECT_EQ(VorlaKeyboard_WasCanceled(), 0);
    EXPECT_EQ(Text(), "keep!");
    EXPECT_EQ(VorlaKeyboard_IsActive(), 0);
}

TEST_F(KeyboardTest, RequestWithoutTextStartsEmpty)
{
    // Null text and a null placeholder are both accepted and read back as empty strings.
    VorlaKeyboard_Create(0, 0, 0, 0, 0, nullptr, nullptr);
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(KeyboardDelegate::Existing()->textField().placeholder, "");
}

TEST_F(KeyboardTest, RequestMapsTypeAndFlagsToSystemTraits)
{
    struct Case
    {
        unsigned engineType;
        int autocorrection;
        int secure;
        int alert;
        int64_t keyboardType;
        int64_t autocorrectionType;
        int64_t appearance;
        int64_t capitalization;
    };
    // The engine type passes through as the system type, except that 8 and the out-of-range 42
    // fall back to 0, the default keyboard. Autocorrection 1 becomes 0 (system default) and 0
    // becomes 1 (off). Capitalization is 2 (sentences), but 0 (none) for types 3, 7 and 10, which
    // UIKit uses for URLs, email addresses and web search.
    const Case cases[] = {
        {0, 1, 0, 0, 0, 0, 0, 2},  {3, 0, 1, 1, 3, 1, 1, 0},  {7, 1, 0, 0, 7, 0, 0, 0},
        {8, 1, 0, 0, 0, 0, 0, 2},  {10, 1, 0, 0, 10, 0, 0, 0}, {4, 1, 0, 0, 4, 0, 0, 2},
        {42, 1, 0, 0, 0, 0, 0, 2}, {1, 1, 0, 0, 1, 0, 0, 2},  {2, 1, 0, 0, 2, 0, 0, 2},
        {5, 1, 0, 0, 5, 0, 0, 2},  {6, 1, 0, 0, 6, 0, 0, 2},  {9, 1, 0, 0, 9, 0, 0, 2},
    };
    for (const Case& c : cases)
    {
        // The same delegate serves all rows, so each request has to overwrite every trait. The
        // second row turns secure entry and the alert look on, and the third expects both off
        // again.
        VorlaKeyboard_Create(c.engineType, c.autocorrection, 0, c.secure, c.alert, "", "");
        const uikit::UITextInputTraits& traits = KeyboardDelegate::Existing()->textField().traits;
        EXPECT_EQ(traits.keyboardType, c.keyboardType) << c.engineType;
        EXPECT_EQ(traits.autocorrectionType, c.autocorrectionType) << c.engineType;
        EXPECT_EQ(traits.keyboardAppearance, c.appearance) << c.engineType;
        EXPECT_EQ(traits.secureTextEntry, c.secure != 0) << c.engineType;
        EXPECT_EQ(traits.autocapitalizationType, c.capitalization) << c.engineType;
    }
}

TEST_F(KeyboardTest, HideInputRuleKeepsPadsVisible)
{
    struct Case
    {
        unsigned engineType;
        bool hidden;
    };
    // Engine type 8 opens the default keyboard, so its line may hide.
    const Case cases[] = {{0, true}, {1, true}, {2, true}, {3, true}, {4, false}, {5, false},
                          {6, false}, {7, true}, {8, true}, {9, true}, {10, true}};
    for (const Case& c : cases)
    {
        KeyboardDelegate::DestroyForTesting();
        // Asked for while no delegate exists. The setting has to be remembered until Open()
        // creates one, and types 4, 5 and 6 then overrule it and keep their line visible.
        VorlaKeyboard_SetInputHidden(1);
        Open("", c.engineType);
        KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
        EXPECT_EQ(keyboard->inputHidden(), c.hidden) << c.engineType;
        EXPECT_EQ(keyboard->editViewHidden(), c.hidden) << c.engineType;
        EXPECT_EQ(keyboard->textField().hidden, c.hidden) << c.engineType;
        // With the line hidden there is no toolbar button to press, so the return key itself is
        // labelled Done.
        EXPECT_EQ(keyboard->textField().traits.returnKeyType,
                  c.hidden ? uikit::kUIReturnKeyDone : uikit::kUIReturnKeyDefault)
            << c.engineType;
    }
}

TEST_F(KeyboardTest, HiddenInputIsConfirmedByTheReturnKeyOnly)
{
    VorlaKeyboard_SetInputHidden(1);
    Open("x");
    // No Cancel button is reachable while the line is hidden.
    Play({{kText, "y"}, {kCancel, ""}});
    // The cancel record was dropped, not delayed: the request is still open, and the Done record
    // below ends it without a cancel and with the typed text.
    EXPECT_EQ(VorlaKeyboard_IsDone(), 0);
    Play({{kDone, ""}});
    EXPECT_EQ(VorlaKeyboard_IsDone(), 1);
    EXPECT_EQ(VorlaKeyboard_WasCanceled(), 0);
    EXPECT_EQ(Text(), "xy");
}

TEST_F(KeyboardTest, SetInputHiddenWhileActiveAppliesAtOnce)
{
    Open("");
    KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    EXPECT_FALSE(keyboard->editViewHidden());
    // With a request on screen the change takes effect in this call, without another Show, and it
    // can be taken back the same way.
    VorlaKeyboard_SetInputHidden(1);
    EXPECT_TRUE(keyboard->inputHidden());
    EXPECT_TRUE(keyboard->editViewHidden());
    VorlaKeyboard_SetInputHidden(0);
    EXPECT_FALSE(keyboard->editViewHidden());
}

TEST_F(KeyboardTest, MultilineViewTakesLineBreaksAndUsesItsToolbar)
{
    Open("one", 0, true);
    KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    EXPECT_EQ(uikit::GetFirstResponder(), &keyboard->textView());
    EXPECT_EQ(keyboard->textView().inputAccessoryView, &keyboard->viewToolbar());
    // The fixed device is above 300 DPI: a 75-point view over the keyboard.
    const uikit::UIKeyboardRect frame = keyboard->editViewFrame();
    // The view sits directly on the keyboard, at 812 - 291 - 75 = 446. Its toolbar is the text
    // view's accessory and adds nothing to this height.
    EXPECT_EQ(frame.y, 812.0 - 291.0 - 75.0);
    EXPECT_EQ(frame.height, 75.0);
    EXPECT_EQ(frame.width, 375.0);

    Play({{kText, "\ntwo"}});
    EXPECT_EQ(VorlaKeyboard_IsDone(), 0);
    EXPECT_EQ(Text(), "one\ntwo");
    Play({{kDone, ""}});
    EXPECT_EQ(VorlaKeyboard_IsDone(), 1);
    EXPECT_EQ(Text(), "one\ntwo");
    EXPECT_EQ(VorlaKeyboard_IsActive(), 0);
}

TEST_F(KeyboardTest, NewRequestWhileActiveStartsOver)
{
    Open("first");
    Play({{kCancel, ""}});
    Open("second");
    // The cancel of the first request must not leak into the second: Create resets both flags.
    EXPECT_EQ(VorlaKeyboard_IsDone(), 0);
    EXPECT_EQ(VorlaKeyboard_WasCanceled(), 0);
    Open("third", 0, true);
    EXPECT_EQ(KeyboardDelegate::Existing()->status(), kKeyboardStatusEditing);
    EXPECT_EQ(Text(), "third");
    EXPECT_EQ(uikit::GetFirstResponder(), &KeyboardDelegate::Existing()->textView());
    // The third request changes from the field to the text view while the second is still open.
    // The old field has to leave its superview, or both inputs would be on screen.
    EXPECT_EQ(KeyboardDelegate::Existing()->textField().GetSuperview(), nullptr);
}

TEST_F(KeyboardTest, FrameChangeBelowTheViewDeactivates)
{
    Open("a");
    ASSERT_EQ(VorlaKeyboard_IsActive(), 1);
    // The new frame starts at 812, the lower edge of the host view, so no part of the keyboard
    // covers the view any more. That is taken as a hide even though no hide notification was sent.
    const uikit::UIKeyboardNotificationInfo info{uikit::GetKeyboardFrame(),
                                                 uikit::UIKeyboardRect{0.0, 812.0, 375.0, 291.0}};
    foundation::NotificationCenter::Default().Post(uikit::UIKeyboardDidChangeFrameNotification, nullptr, &info);
    EXPECT_EQ(VorlaKeyboard_IsActive(), 0);
    EXPECT_TRUE(KeyboardDelegate::Existing()->editViewHidden());
    // Still editing: nobody ended the request.
    EXPECT_EQ(VorlaKeyboard_IsDone(), 0);
}

TEST_F(KeyboardTest, StaysActiveWhileTheInterfaceRotates)
{
    Open("a");
    // The new host size is set between the two calls because FinishReorientation() lays the input
    // out again and asks the source for it. Until then the keyboard must not count as hidden, or
    // the request would be inactive after each rotation.
    KeyboardDelegate::StartReorientation();
    s_Host = KeyboardHostView{&s_HostMarker, 812.0, 375.0, 0.0, 0.0};
    KeyboardDelegate::FinishReorientation();
    EXPECT_EQ(VorlaKeyboard_IsActive(), 1);
    KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    EXPECT_FALSE(keyboard->editViewHidden());
    EXPECT_EQ(keyboard->fieldToolbar().frame.width, 812.0);
    EXPECT_EQ(keyboard->fieldToolbar().frame.y, 375.0 - 291.0 - 40.0);

    // The test did not set the screen size itself, so the new width comes from the reorientation.
    EXPECT_EQ(uikit::GetKeyboardFrame().width, 812.0);
    // Outside the bracket the system's hide deactivates.
    foundation::NotificationCenter::Default().Post(uikit::UIKeyboardWillHideNotification);
    EXPECT_EQ(VorlaKeyboard_IsActive(), 0);
}

TEST_F(KeyboardTest, SelectionCountsUtf16Units)
{
    // Six bytes of UTF-8 holding two characters. The first is one UTF-16 unit and the second a
    // surrogate pair of two, so the caret stands at 3. One backspace must remove the whole pair,
    // not half of it.
    Open("\xC3\xA9\xF0\x9F\x98\x80");
    int start = -1, length = -1;
    VorlaKeyboard_GetSelection(&start, &length);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(length, 0);
    Play({{kText, "\b"}});
    EXPECT_EQ(Text(), "\xC3\xA9");
}

TEST_F(KeyboardTest, SetTextReplacesTheInputsText)
{
    Open("old");
    VorlaKeyboard_SetText("new");
    // Setting the text leaves the caret at its end, so further typing is appended.
    Play({{kText, "er"}});
    EXPECT_EQ(Text(), "newer");
}

TEST_F(KeyboardTest, SecondInitializeKeepsTheFirstKeyboard)
{
    KeyboardDelegate::Initialize();
    KeyboardDelegate* first = KeyboardDelegate::Existing();
    s_Assertions.clear();
    const foundation::AssertionFailureHandler previous = foundation::SetAssertionFailureHandler(&RecordAssertion);
    KeyboardDelegate::Initialize();
    foundation::SetAssertionFailureHandler(previous);
    EXPECT_EQ(s_Assertions, (std::vector<std::string>{"[KeyboardDelegate Initialize] called after creating keyboard"}));
    EXPECT_EQ(KeyboardDelegate::Existing(), first);
}

// Everything InstallKeyboard touches, put back afterwards.
class InstalledKeyboardTest : public KeyboardTest
{
protected:
    void SetUp() override
    {
        KeyboardTest::SetUp();
        // Both sets of hooks are saved before InstallKeyboard() replaces them.
        m_Events = GetPlatformEventHooks();
        m_Controller = GetVorlaAppControllerHooks();
        InstallKeyboard();
    }
    void TearDown() override
    {
        // The event source closes first and the record handler goes next, so no record can arrive
        // while the hooks are being put back and the delegate is destroyed. The base TearDown()
        // comes last for the same reason.
        uikit::CloseEventSource();
        uikit::SetKeyboardRecordHandler(nullptr);
        SetKeyboardOnScreenHooks(KeyboardOnScreenHooks{});
        SetPlatformEventHooks(m_Events);
        SetVorlaAppControllerHooks(m_Controller);
        KeyboardTest::TearDown();
    }
    void OpenTouchesFile(const std::string& lines)
    {
        std::string error;
        ASSERT_TRUE(touchesfiletest::OpenHeadlessOnTouchesFile(
            touchesfiletest::WriteTouchesFile("keyboard-touches", lines), error))
            << error;
    }
    PlatformEventHooks m_Events;
    VorlaAppControllerHooks m_Controller;
};

TEST_F(InstalledKeyboardTest, TheDelegateIsMadeAtLaunch)
{
    EXPECT_EQ(KeyboardDelegate::Existing(), nullptr);
    ASSERT_NE(GetVorlaAppControllerHooks().initializeKeyboard, nullptr);
    // Installing does not create the keyboard; the app controller's hook does, when it is called.
    GetVorlaAppControllerHooks().initializeKeyboard();
    EXPECT_NE(KeyboardDelegate::Existing(), nullptr);
}

TEST_F(InstalledKeyboardTest, TouchesFileTypesEditsAndEndsRequests)
{
    // A backspace is the U+0008 byte in a text record.
    OpenTouchesFile("1 text  world\n"
                    "2 text \b\bLD!\n"
                    "3 done\n"
                    "5 text ignored\n"
                    "6 text \b\b\bnew\n"
                    "7 cancel\n");
    VorlaKeyboard_Create(0, 1, 0, 0, 0, "hello", "");
    VorlaKeyboard_Show();
    // The number that starts a line of the file is the frame in which it is delivered. One space
    // ends the word "text" and the second belongs to the typed text, hence "hello world".
    uikit::PumpEvents(1);
    EXPECT_EQ(Text(), "hello world");
    uikit::PumpEvents(2);
    EXPECT_EQ(Text(), "hello worLD!");
    EXPECT_EQ(VorlaKeyboard_IsDone(), 0);
    uikit::PumpEvents(3);
    EXPECT_EQ(VorlaKeyboard_IsDone(), 1);
    EXPECT_EQ(VorlaKeyboard_WasCanceled(), 0);
    EXPECT_EQ(VorlaKeyboard_IsActive(), 0);
    EXPECT_EQ(Text(), "hello worLD!");

    VorlaKeyboard_Create(0, 1, 0, 0, 0, "abc", "");
    // The record of frame 5 is used up while no input has focus and is not kept for later. In
    // frame 6 the three backspaces therefore remove "abc", not part of "ignored".
    uikit::PumpEvents(5);
    // Not shown yet: typing reaches nothing.
    EXPECT_EQ(Text(), "abc");
    VorlaKeyboard_Show();
    uikit::PumpEvents(6);
    EXPECT_EQ(Text(), "new");
    uikit::PumpEvents(7);
    EXPECT_EQ(VorlaKeyboard_WasCanceled(), 1);
    EXPECT_EQ(Text(), "abc");
}

TEST_F(InstalledKeyboardTest, EngineObjectOpensTheKeyboardAtTheNextDelivery)
{
    {
        KeyboardOnScreen request(core::string("hello"), 0, true, false, false, false, core::string("who"));
        EXPECT_TRUE(request.isActive());
        EXPECT_EQ(uikit::GetFirstResponder(), nullptr);
        // Constructing the request makes it active at once, but the input gets the focus only when
        // the queued UI events are delivered.
        iphone::DeliverVorlaUIEvents();
        EXPECT_EQ(uikit::GetFirstResponder(), &KeyboardDelegate::Existing()->textField());
        Play({{kText, " world"}, {kDone, ""}});
        EXPECT_TRUE(request.isDone());
        EXPECT_FALSE(request.wasCanceled());
        EXPECT_EQ(request.getText(), core::string("hello world"));
        EXPECT_TRUE(request.CanGetSelection());
        int start = 0, length = 0;
        request.GetSelection(&start, &length);
        // The caret stands after the 11 characters of "hello world".
        EXPECT_EQ(start, 11);
    }
}
} // namespace
