#pragma once
// The system keyboard: it comes up along the bottom of the screen when a text
// input becomes first responder and goes away when none is, posting the
// keyboard notifications on the default notification centre as it does
// (synchronously, user info a UIKeyboardNotificationInfo). What the user
// types arrives as text, Done and Cancel from SDL text input or the touches
// file. Main thread only.

#include "Platform/UIKit/UITextInput.h"

#include <string>

namespace uikit
{
extern const char* const UIKeyboardDidShowNotification;
extern const char* const UIKeyboardWillHideNotification;
extern const char* const UIKeyboardDidChangeFrameNotification;
// Object: the field that stopped editing.
extern const char* const UITextFieldTextDidEndEditingNotification;

// Screen coordinates in points.
struct UIKeyboardNotificationInfo
{
    UIKeyboardRect frameBegin;
    UIKeyboardRect frameEnd;
};

// The fixed device's screen in points until the screen says otherwise.
void SetKeyboardScreenSize(double width, double height);
// Shown: the strip at the bottom; hidden: the same strip just below the screen.
UIKeyboardRect GetKeyboardFrame();
bool IsKeyboardVisible();
UITextInputView* GetFirstResponder();

// Typed text goes to the first responder: a line feed is the return key, a
// backspace (U+0008) deletes backward. Nothing happens without a first responder.
void KeyboardTypeText(const std::string& utf8);
// Taps Done (or Cancel) on the toolbar over the keyboard: the first
// responder's accessory, else the shown toolbar that holds it. Done without
// such a toolbar is the return key; false when nothing took the tap.
bool KeyboardTapDone();
bool KeyboardTapCancel();
// While the interface turns the system hides the keyboard and shows it again
// at the new screen size.
void KeyboardRotateScreen(double width, double height);

// The text inputs' own calls.
namespace keyboard_detail
{
bool Focus(UITextInputView* input);
void Unfocus(UITextInputView* input);
void Forget(UITextInputView* input);
} // namespace keyboard_detail
} // namespace uikit
