/*
 * Holds the one first responder and the one visible flag, and turns each change of focus into
 * keyboard notifications. The text inputs drive it through Focus, Unfocus and Forget, while typed
 * text and taps on Done or Cancel travel the other way, to whichever input or toolbar is current
 * at that moment. Observers run inside the post and may move focus themselves, so the state is
 * written before posting and read again afterwards.
 */
#include "Platform/UIKit/UIKeyboard.h"

#include "Platform/Foundation/NotificationCenter.h"

namespace uikit
{
const char* const UIKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
const char* const UIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
const char* const UIKeyboardDidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";
const char* const UITextFieldTextDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";

namespace
{
// The fixed device in portrait, and its keyboard's height there.
double s_ScreenWidth = 375.0;
double s_ScreenHeight = 812.0;
const double kKeyboardHeight = 291.0;

UITextInputView* s_FirstResponder = nullptr;
bool s_Visible = false;

UIKeyboardRect ShownFrame()
{
    // In portrait the top is 812 - 291 = 521, so the strip covers y 521 to 812. The height stays
    // 291 whatever the screen size.
    return UIKeyboardRect{0.0, s_ScreenHeight - kKeyboardHeight, s_ScreenWidth, kKeyboardHeight};
}

UIKeyboardRect HiddenFrame()
{
    return UIKeyboardRect{0.0, s_ScreenHeight, s_ScreenWidth, kKeyboardHeight};
}

void Post(const char* name, const UIKeyboardRect& from, const UIKeyboardRect& to)
{
    // The info lives on this stack frame, so an observer must copy what it wants to keep past the
    // call.
    const UIKeyboardNotificationInfo info{from, to};
    foundation::NotificationCenter::Default().Post(name, nullptr, &info);
}

void ShowKeyboard()
{
    // When focus moves between inputs the keyboard is already up, and nothing is posted.
    if (s_Visible)
        return;
    // Set before posting, so an observer that asks for the frame or the visibility gets the new
    // state.
    s_Visible = true;
    Post(UIKeyboardDidChangeFrameNotification, HiddenFrame(), ShownFrame());
    Post(UIKeyboardDidShowNotification, HiddenFrame(), ShownFrame());
}

void HideKeyboard()
{
    if (!s_Visible)
        return;
    s_Visible = false;
    Post(UIKeyboardWillHideNotification, ShownFrame(), HiddenFrame());
    Post(UIKeyboardDidChangeFrameNotification, ShownFrame(), HiddenFrame());
}

// The first responder loses focus; the keyboard stays up for the next one.
void EndEditing(UITextInputView* input)
{
    // Cleared before the post so that an observer sees no first responder, and so that an input it
    // focuses is not wiped afterwards.
    s_FirstResponder = nullptr;
    if (!input->IsMultiline())
        foundation::NotificationCenter::Default().Post(UITextFieldTextDidEndEditingNotification, input);
}

UIToolbar* ToolbarOverKeyboard()
{
    UITextInputView* input = s_FirstResponder;
    if (input == nullptr)
        return nullptr;
    if (input->inputAccessoryView != nullptr)
        return input->inputAccessoryView;
    if (!input->IsMultiline())
    {
        // The cast relies on UITextField being the input class that answers false to IsMultiline.
        UIToolbar* holder = static_cast<UITextField*>(input)->containingToolbar;
        if (holder != nullptr && !holder->hidden)
            return holder;
    }
    return nullptr;
}
} // namespace

namespace keyboard_detail
{
bool Focus(UITextInputView* input)
{
    if (s_FirstResponder != nullptr && s_FirstResponder != input)
        EndEditing(s_FirstResponder);
    s_FirstResponder = input;
    ShowKeyboard();
    return true;
}

void Unfocus(UITextInputView* input)
{
    if (s_FirstResponder != input)
        return;
    EndEditing(input);
    // An observer of the end of editing may have focused another input.
    if (s_FirstResponder == nullptr)
        HideKeyboard();
}

void Forget(UITextInputView* input)
{
    if (s_FirstResponder != input)
        return;
    // This runs from the input's destructor, where the derived part is already gone. EndEditing
    // would call the pure virtual IsMultiline and hand observers a dying object, so it is
    // bypassed.
    s_FirstResponder = nullptr;
    HideKeyboard();
}
} // namespace keyboard_detail

void SetKeyboardScreenSize(double width, double height)
{
    s_ScreenWidth = width;
    s_ScreenHeight = height;
}

UIKeyboardRect GetKeyboardFrame()
{
    return s_Visible ? ShownFrame() : HiddenFrame();
}

bool IsKeyboardVisible()
{
    return s_Visible;
}

UITextInputView* GetFirstResponder()
{
    return s_FirstResponder;
}

void KeyboardTypeText(const std::string& utf8)
{
    size_t start = 0;
    // The index runs one past the last byte so that the final run is flushed too. For "ab\ncd", i
    // = 2 inserts "ab" and presses return, and i = 5 inserts "cd".
    for (size_t i = 0; i <= utf8.size(); ++i)
    {
        const bool end = i == utf8.size();
        if (!end && utf8[i] != '\n' && utf8[i] != '\b')
            continue;
        // Each key lands in whatever has focus by then.
        if (i > start && s_FirstResponder != nullptr)
            s_FirstResponder->InsertText(utf8.substr(start, i - start));
        if (!end && s_FirstResponder != nullptr)
        {
            if (utf8[i] == '\n')
                s_FirstResponder->PressReturn();
            else
                s_FirstResponder->DeleteBackward();
        }
        start = i + 1;
    }
}

bool KeyboardTapDone()
{
    // Once a toolbar is found its answer is final: without a Done item the result is false, and
    // the return key is not tried.
    if (UIToolbar* toolbar = ToolbarOverKeyboard())
        return toolbar->Tap(UIBarButtonItem::kDone);
    if (s_FirstResponder == nullptr || s_FirstResponder->IsMultiline())
        return false;
    s_FirstResponder->PressReturn();
    return true;
}

bool KeyboardTapCancel()
{
    UIToolbar* toolbar = ToolbarOverKeyboard();
    return toolbar != nullptr && toolbar->Tap(UIBarButtonItem::kCancel);
}

void KeyboardRotateScreen(double width, double height)
{
    if (!s_Visible)
    {
        SetKeyboardScreenSize(width, height);
        return;
    }
    // Taken before the size changes, because it is the starting frame of the later posts. Turning
    // 375 x 812 into 812 x 375 moves the top from 521 to 84. The visible flag stays true
    // throughout.
    const UIKeyboardRect before = ShownFrame();
    Post(UIKeyboardWillHideNotification, before, HiddenFrame());
    SetKeyboardScreenSize(width, height);
    Post(UIKeyboardDidChangeFrameNotification, before, ShownFrame());
    Post(UIKeyboardDidShowNotification, before, ShownFrame());
}
} // namespace uikit
