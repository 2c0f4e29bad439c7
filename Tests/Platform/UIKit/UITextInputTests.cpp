/*
 * Checks text inputs and the simulated keyboard that follows them. The first tests set and edit
 * text directly, looking at its UTF-16 units and the selection. The keyboard tests observe
 * notifications through the default center and compare their names and frames as inputs gain, pass
 * on and lose first responder status. The first responder and the keyboard are shared state, which
 * inputs give up when they resign or are destroyed.
 */
#include "Platform/UIKit/UIKeyboard.h"
#include "Platform/UIKit/UITextInput.h"

#include "Platform/Foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace uikit;

namespace
{
TEST(UITextInputTest, TextIsKeptAsUtf16Units)
{
    struct Case
    {
        const char* utf8;
        size_t units;
        const char* back;
    };
    // The four-byte sequence needs a surrogate pair, hence 2 units. Malformed input is replaced
    // byte by byte: E2 82 at the end gives two replacement characters, so with the leading "a"
    // there are 3 units, and ED A0 80 gives three.
    const Case cases[] = {
        {"abc", 3, "abc"},
        {"\xC3\xA9", 1, "\xC3\xA9"},
        {"\xE2\x82\xAC", 1, "\xE2\x82\xAC"},
        {"\xF0\x9F\x98\x80", 2, "\xF0\x9F\x98\x80"},
        // A stray continuation byte, a cut-off sequence, an overlong NUL and
        // an encoded surrogate each become one replacement character.
        {"a\x80z", 3, "a\xEF\xBF\xBDz"},
        {"a\xE2\x82", 3, "a\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xC0\x80", 2, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xED\xA0\x80", 3, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases)
    {
        UITextField field;
        field.SetText(c.utf8);
        EXPECT_EQ(field.GetUnits().size(), c.units) << c.utf8;
        EXPECT_EQ(field.GetText(), c.back) << c.utf8;
        // SetText leaves the caret behind the last unit, so the location equals the unit count and
        // not the byte count.
        EXPECT_EQ(field.GetSelectedRange().location, static_cast<int64_t>(c.units));
    }
}

TEST(UITextInputTest, EditingAtTheSelection)
{
    UITextView view;
    view.SetText("hello world");
    // Units 6 to 10 are "world". The insertion replaces them and leaves the caret behind the new
    // text, at 6 + 5 = 11.
    view.SetSelectedRange(UITextRange{6, 5});
    view.InsertText("there");
    EXPECT_EQ(view.GetText(), "hello there");
    EXPECT_EQ(view.GetSelectedRange().location, 11);
    // A range that reaches past both ends is cut to the text, here to all 11 units, and so the
    // next delete empties it.
    view.SetSelectedRange(UITextRange{-3, 100});
    EXPECT_EQ(view.GetSelectedRange().location, 0);
    EXPECT_EQ(view.GetSelectedRange().length, 11);
    view.DeleteBackward();
    EXPECT_EQ(view.GetText(), "");
    // Deleting in an empty text is allowed and changes nothing.
    view.DeleteBackward();
    EXPECT_EQ(view.GetText(), "");
    view.SetText("a\xF0\x9F\x98\x80");
    // One delete removes both units of the surrogate pair; taking only one would leave half a
    // character behind.
    view.DeleteBackward();
    EXPECT_EQ(view.GetText(), "a");
}

class UIKeyboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : {UIKeyboardDidShowNotification, UIKeyboardWillHideNotification,
                                 UIKeyboardDidChangeFrameNotification, UITextFieldTextDidEndEditingNotification})
            foundation::NotificationCenter::Default().AddObserver(this, name, nullptr,
                                                                  [this](const foundation::Notification& n) {
                                                                      names.push_back(n.name);
                                                                      // The cast holds only while every observed
                                                                      // notification with a userInfo carries a
                                                                      // UIKeyboardNotificationInfo. Those without one add
                                                                      // a name but no frame, so the two lists can differ
                                                                      // in length.
                                                                      if (n.userInfo != nullptr)
                                                                          ends.push_back(static_cast<const UIKeyboardNotificationInfo*>(n.userInfo)->frameEnd);
                                                                  });
    }
    // The blocks captured the fixture, which is destroyed after each test, while the center lives
    // on.
    void TearDown() override { foundation::NotificationCenter::Default().RemoveObserver(this); }
    std::vector<std::string> names;
    std::vector<UIKeyboardRect> ends;
};

TEST_F(UIKeyboardTest, ComesUpWithTheFirstResponderAndGoesWithTheLast)
{
    UITextField field;
    UITextView view;
    EXPECT_TRUE(field.BecomeFirstResponder());
    EXPECT_TRUE(IsKeyboardVisible());
    EXPECT_EQ(names, (std::vector<std::string>{"UIKeyboardDidChangeFrameNotification", "UIKeyboardDidShowNotification"}));
    ASSERT_EQ(ends.size(), 2u);
    // The keyboard is 291 high at the bottom of a screen 812 high, so it starts at y 521.
    EXPECT_EQ(ends[1].y, 812.0 - 291.0);
    EXPECT_EQ(ends[1].width, 375.0);

    // Focus moves: the field ends editing, the keyboard stays.
    names.clear();
    EXPECT_TRUE(view.BecomeFirstResponder());
    EXPECT_EQ(names, (std::vector<std::string>{"UITextFieldTextDidEndEditingNotification"}));
    EXPECT_EQ(GetFirstResponder(), &view);

    names.clear();
    ends.clear();
    view.ResignFirstResponder();
    EXPECT_FALSE(IsKeyboardVisible());
    EXPECT_EQ(names, (std::vector<std::string>{"UIKeyboardWillHideNotification", "UIKeyboardDidChangeFrameNotification"}));
    // Hidden means moved to just below the screen: its top is at the screen's full height.
    EXPECT_EQ(ends[1].y, 812.0);
}

TEST_F(UIKeyboardTest, AnInputThatGoesAwayTakesTheKeyboardWithIt)
{
    {
        UITextField field;
        field.BecomeFirstResponder();
    }
    // The field was destroyed without resigning, so its destruction has to clear the first
    // responder; otherwise the pointer would dangle.
    EXPECT_EQ(GetFirstResponder(), nullptr);
    EXPECT_FALSE(IsKeyboardVisible());
}

TEST_F(UIKeyboardTest, TypingWithoutAFirstResponderDoesNothing)
{
    // Covers plain characters as well as return and backspace; with no input to receive them, none
    // may crash or post a notification.
    KeyboardTypeText("lost\n\b");
    EXPECT_FALSE(KeyboardTapDone());
    EXPECT_FALSE(KeyboardTapCancel());
    EXPECT_TRUE(names.empty());
}
} // namespace
