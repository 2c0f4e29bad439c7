#pragma once
// The text inputs the system keyboard types into: a single-line field and a
// multi-line view, and the toolbar that carries Done and Cancel. They keep
// what the app sets on them (frame, traits, text, selection) and answer the
// first-responder calls through the system keyboard. Text is held as UTF-16
// units, as offsets and selections count them. Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace uikit
{
struct UIKeyboardRect
{
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
};

class UITextField;
class UITextView;
class UIToolbar;

// What a text input asks of the app; the defaults answer yes.
class UITextInputDelegate
{
public:
    virtual ~UITextInputDelegate() {}
    // The return key of a single-line field.
    virtual bool TextFieldShouldReturn(UITextField&) { return true; }
    virtual bool TextViewShouldBeginEditing(UITextView&) { return true; }
};

// The system's numbers for the input traits.
enum UIReturnKeyType : int64_t
{
    kUIReturnKeyDefault = 0,
    kUIReturnKeyDone = 9,
};

struct UITextInputTraits
{
    int64_t keyboardType = 0;
    int64_t autocorrectionType = 0;
    int64_t autocapitalizationType = 0;
    int64_t keyboardAppearance = 0;
    int64_t returnKeyType = kUIReturnKeyDefault;
    bool secureTextEntry = false;
};

// Start and length in UTF-16 units.
struct UITextRange
{
    int64_t location = 0;
    int64_t length = 0;
};

// A view that takes text: the part the field and the multi-line view share.
class UITextInputView
{
public:
    virtual ~UITextInputView();

    UIKeyboardRect frame;
    bool hidden = false;
    double fontSize = 0.0;
    UITextInputTraits traits;
    UITextInputDelegate* delegate = nullptr;

    // UTF-8 in and out.
    void SetText(const std::string& text);
    std::string GetText() const;
    const std::u16string& GetUnits() const { return m_Units; }
    // Clamped to the text.
    void SetSelectedRange(UITextRange range);
    UITextRange GetSelectedRange() const { return m_Selection; }
    // Replaces the selection and puts the caret after the new text.
    void InsertText(const std::string& text);
    // Removes the selection, or the unit before the caret.
    void DeleteBackward();

    // The view it was added to (opaque, the app's), or null.
    const void* GetSuperview() const { return m_Superview; }
    void AddToSuperview(const void* superview) { m_Superview = superview; }
    void RemoveFromSuperview() { m_Superview = nullptr; }

    // The system keyboard comes up for the new first responder; false when
    // the input refuses (a multi-line view whose delegate says no).
    bool BecomeFirstResponder();
    void ResignFirstResponder();
    bool IsFirstResponder() const;

    // The toolbar the keyboard shows on top of itself, or null.
    UIToolbar* inputAccessoryView = nullptr;

    virtual bool IsMultiline() const = 0;
    // The return key: a field asks its delegate, a view inserts a line break.
    virtual void PressReturn() = 0;

protected:
    virtual bool ShouldBeginEditing() { return true; }

private:
    std::u16string m_Units;
    UITextRange m_Selection;
    const void* m_Superview = nullptr;
};

// A width the layout keeps for a view while it is added to it.
struct UILayoutConstraint
{
    double constant = 0.0;
    double multiplier = 1.0;
};

class UITextField : public UITextInputView
{
public:
    std::string placeholder;
    // 3 rounded rectangle.
    int borderStyle = 0;
    // 1 while editing.
    int clearButtonMode = 0;
    // The toolbar that holds the field as one of its items, or null.
    UIToolbar* containingToolbar = nullptr;

    void AddConstraint(UILayoutConstraint* constraint);
    void RemoveConstraint(UILayoutConstraint* constraint);
    const std::vector<UILayoutConstraint*>& GetConstraints() const { return m_Constraints; }

    bool IsMultiline() const override { return false; }
    void PressReturn() override;

private:
    std::vector<UILayoutConstraint*> m_Constraints;
};

class UITextView : public UITextInputView
{
public:
    bool IsMultiline() const override { return true; }
    void PressReturn() override { InsertText("\n"); }

protected:
    bool ShouldBeginEditing() override;
};

// The system's bar items: a custom view, Done or Cancel.
struct UIBarButtonItem
{
    enum Kind
    {
        kCustomView,
        kDone,
        kCancel,
    };
    Kind kind = kCustomView;
    const void* customView = nullptr;
    std::function<void()> action;
};

class UIToolbar
{
public:
    UIKeyboardRect frame;
    bool hidden = false;
    std::vector<UIBarButtonItem> items;
    // The view it was added to (opaque, the app's), or null.
    const void* superview = nullptr;

    // Runs the action of the first item of that kind; false when there is none.
    bool Tap(UIBarButtonItem::Kind kind);
};
} // namespace uikit
