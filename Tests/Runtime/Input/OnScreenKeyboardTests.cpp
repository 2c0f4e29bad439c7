/*
 * Tests the on-screen keyboard against a fake shell that records what it is asked to do. The
 * constructor calls the create hook at once, while showing waits for the next delivery of UI
 * events and goes through a separate set of platform hooks. Without hooks the keyboard is inert
 * and answers with empty values. The hooks are global, so the tests put them back when done.
 */
#include "Runtime/Input/OnScreenKeyboard.h"

#include "Runtime/Input/PlatformEvents.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// type starts at a number the tests do not pass, so finding 7 in it proves that Create ran. flags
// keeps autocorrection, multiline, secure and alert in that order.
struct FakeShell
{
    unsigned type = 99;
    int flags[4] = {};
    std::string text, placeholder;
    int shows = 0;
    int hides = 0;
};
FakeShell s_Shell;

void Create(unsigned type, int autocorrection, int multiline, int secure, int alert, const char* text,
            const char* placeholder)
{
    s_Shell.type = type;
    s_Shell.flags[0] = autocorrection;
    s_Shell.flags[1] = multiline;
    s_Shell.flags[2] = secure;
    s_Shell.flags[3] = alert;
    // Assigning to a std::string copies the characters, so the pointers need to hold only for the
    // length of the call.
    s_Shell.text = text;
    s_Shell.placeholder = placeholder;
}
void Show() { ++s_Shell.shows; }
void Hide() { ++s_Shell.hides; }

TEST(OnScreenKeyboard, WithoutAShellThereIsNoKeyboard)
{
    SetKeyboardOnScreenHooks(KeyboardOnScreenHooks{});
    KeyboardOnScreen keyboard(core::string("text"), 0, true, false, false, false, core::string(""));
    EXPECT_FALSE(keyboard.isActive());
    EXPECT_FALSE(keyboard.isDone());
    EXPECT_FALSE(keyboard.wasCanceled());
    EXPECT_FALSE(keyboard.CanGetSelection());
    EXPECT_EQ(keyboard.getText(), core::string(""));
    // Start values other than 0 show that GetSelection writes both results even without a shell.
    int start = 5, length = 5;
    keyboard.GetSelection(&start, &length);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(length, 0);
    // No check follows; delivery just has to come through with no shell to show.
    iphone::DeliverVorlaUIEvents();
}

TEST(OnScreenKeyboard, CreatesAtOnceAndShowsAtTheNextDeliveryOnly)
{
    s_Shell = FakeShell();
    KeyboardOnScreenHooks hooks = {};
    hooks.create = &Create;
    hooks.hide = &Hide;
    SetKeyboardOnScreenHooks(hooks);
    const PlatformEventHooks previous = GetPlatformEventHooks();
    PlatformEventHooks events = previous;
    events.keyboardShow = &Show;
    SetPlatformEventHooks(events);

    KeyboardOnScreen keyboard(core::string("abc"), 7, false, true, true, false, core::string("mail"));
    EXPECT_EQ(s_Shell.type, 7u);
    EXPECT_EQ(s_Shell.flags[0], 0);
    EXPECT_EQ(s_Shell.flags[1], 1);
    EXPECT_EQ(s_Shell.flags[2], 1);
    EXPECT_EQ(s_Shell.flags[3], 0);
    EXPECT_EQ(s_Shell.text, "abc");
    EXPECT_EQ(s_Shell.placeholder, "mail");
    EXPECT_EQ(s_Shell.shows, 0);
    iphone::DeliverVorlaUIEvents();
    EXPECT_EQ(s_Shell.shows, 1);
    // The request to show is used up by the first delivery, so a second one does not show the
    // keyboard again.
    iphone::DeliverVorlaUIEvents();
    EXPECT_EQ(s_Shell.shows, 1);

    // Deactivating and hiding each reach the hide hook, hence two calls.
    keyboard.setActive(false);
    keyboard.Hide();
    EXPECT_EQ(s_Shell.hides, 2);

    SetPlatformEventHooks(previous);
    SetKeyboardOnScreenHooks(KeyboardOnScreenHooks{});
}
} // namespace
