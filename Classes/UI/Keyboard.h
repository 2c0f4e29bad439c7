#pragma once
// The on-screen keyboard scripts open: one delegate for the process owns a
// hidden single-line field and multi-line view, each with a toolbar carrying
// Done and Cancel, lays the visible input over the rendering view just above
// the system keyboard and records how the editing ended. Scripts poll it
// through the VorlaKeyboard_ entry points. Main thread only.

#include "Platform/UIKit/EventSource.h"
#include "Platform/UIKit/UIKeyboard.h"

#include <cstdint>
#include <string>

namespace foundation
{
struct Notification;
}

// One request as the entry point hands it over, in the system's numbers.
struct KeyboardParams
{
    const char* text;
    const char* placeholder;
    int64_t keyboardType;
    int64_t autocorrectionType;
    int64_t keyboardAppearance;
    bool multiline;
    bool secure;
};

enum KeyboardStatus : int32_t
{
    kKeyboardStatusEditing = 0,
    // Done button, return key, or the field stopped editing.
    kKeyboardStatusDone = 1,
    kKeyboardStatusCanceled = 2,
    // The engine closed the keyboard while editing.
    kKeyboardStatusLostFocus = 3,
};

// The rendering view the input is laid over, in points, and its left and
// right safe-area insets. The view's owner installs a source; until then a
// full-screen view of the fixed device (375 × 812, no side insets) answers.
struct KeyboardHostView
{
    const void* view;
    double width;
    double height;
    double safeAreaLeft;
    double safeAreaRight;
};
// Null restores the fixed device's view.
void SetKeyboardHostViewSource(KeyboardHostView (*source)());

class KeyboardDelegate : public uikit::UITextInputDelegate
{
public:
    // Creates the singleton at launch; a second call is an assertion failure
    // and keeps the first.
    static void Initialize();
    // The singleton, created on first use.
    static KeyboardDelegate* Instance();
    // Null until created.
    static KeyboardDelegate* Existing();
    // Around an interface rotation; at its end the system keyboard is laid
    // out again for the rendering view's new size.
    static void StartReorientation();
    static void FinishReorientation();
    // The process keeps the singleton; tests start each case without one.
    static void DestroyForTesting();

    void setKeyboardParams(const KeyboardParams& params);
    void show();
    void hide();
    void showUI();
    void hideUI();
    void systemHideKeyboard();
    void updateInputHidden();
    void shouldHideInput(bool hide);
    // Keyboard rectangle in the rendering view's coordinates, and where the
    // input's bottom edge goes.
    void positionInput(const uikit::UIKeyboardRect& keyboard, float x, float y);
    uikit::UIKeyboardRect queryArea() const;
    // UTF-16 offsets, as the input counts them.
    void querySelection(int& start, int& length) const;
    std::string getText() const;
    void setText(const std::string& text);
    // The text kept for the engine until the next call.
    const char* textForEngine();

    void textInputDone();
    void textInputCancel();
    void textInputLostFocus();

    bool TextFieldShouldReturn(uikit::UITextField& field) override;
    bool TextViewShouldBeginEditing(uikit::UITextView& view) override;

    void keyboardDidShow(const foundation::Notification& notification);
    void keyboardWillHide(const foundation::Notification& notification);
    void keyboardDidChangeFrame(const foundation::Notification& notification);

    bool active() const { return m_Active; }
    int32_t status() const { return m_Status; }

    // What the layout and the tests look at.
    uikit::UITextField& textField() { return m_TextField; }
    uikit::UITextView& textView() { return m_TextView; }
    uikit::UIToolbar& fieldToolbar() { return m_FieldToolbar; }
    uikit::UIToolbar& viewToolbar() { return m_ViewToolbar; }
    const uikit::UILayoutConstraint& widthConstraint() const { return m_WidthConstraint; }
    bool inputHidden() const { return m_InputHidden; }
    bool multiline() const { return m_Multiline; }
    // The shown view: the multi-line view, or the toolbar holding the field.
    uikit::UIKeyboardRect editViewFrame() const;
    bool editViewHidden() const;
    const void* editViewSuperview() const;

private:
    KeyboardDelegate();
    ~KeyboardDelegate();

    void createToolbarWithView(uikit::UIToolbar& toolbar, uikit::UITextField* field);
    void setTextInputTraits(uikit::UITextInputView& input, const KeyboardParams& params, int64_t capitalization);
    void setTextWorkaround(uikit::UITextInputView& input, const std::string& text);
    void setEditViewHidden(bool hidden);
    // The keyboard's end frame in the rendering view's coordinates; false
    // without user info.
    bool convertKeyboardFrame(const foundation::Notification& notification, uikit::UIKeyboardRect& frame) const;

    uikit::UITextView m_TextView;
    uikit::UITextField m_TextField;
    uikit::UIToolbar m_ViewToolbar;
    uikit::UIToolbar m_FieldToolbar;
    uikit::UILayoutConstraint m_WidthConstraint;
    uikit::UITextInputView* m_InputView = nullptr;
    bool m_EditViewIsTextView = false;
    bool m_HasEditView = false;
    std::string m_InitialText;
    int64_t m_KeyboardType = 0;
    bool m_Multiline = false;
    bool m_InputHidden = false;
    bool m_Active = false;
    bool m_Rotating = false;
    int32_t m_Status = kKeyboardStatusEditing;
    uikit::UIKeyboardRect m_Area;
    std::string m_TextForEngine;
};

// The entry calls it once before the application starts: the delegate is
// created at launch, the engine's keyboard object and platform-event
// delivery reach the entry points, the event source's keyboard records reach
// the system keyboard, and the input lies over the main rendering view.
void InstallKeyboard();
// Typed text (a line feed is the return key, U+0008 a backspace), a tap on
// Done or one on Cancel, handed to the system keyboard.
void KeyboardHandleRecord(const uikit::KeyboardRecord& record);

extern "C" {
void VorlaKeyboard_Create(unsigned keyboardType, int autocorrection, int multiline, int secure, int alert,
                          const char* text, const char* placeholder);
void VorlaKeyboard_Show();
void VorlaKeyboard_Hide();
void VorlaKeyboard_SetText(const char* utf8);
// UTF-8, valid until the next call.
const char* VorlaKeyboard_GetText();
int VorlaKeyboard_IsActive();
int VorlaKeyboard_IsDone();
int VorlaKeyboard_WasCanceled();
void VorlaKeyboard_SetInputHidden(int hidden);
int VorlaKeyboard_CanGetSelection();
void VorlaKeyboard_GetSelection(int* start, int* length);
}
