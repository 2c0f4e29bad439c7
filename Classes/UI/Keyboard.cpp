/*
 * Runs the on-screen keyboard for the engine: the extern "C" functions open, show, hide and query
 * one delegate, which edits either a multi-line text view or a single-line field inside a toolbar.
 * A request is first set up with setKeyboardParams, then shown with its edit view still hidden;
 * the keyboard's did-show or frame-change notification supplies the geometry that positionInput
 * uses to place and reveal it. Done, cancel and loss of focus each settle a status before hiding,
 * and the engine reads that status and the text afterwards. InstallKeyboard connects all this to
 * the engine's hooks.
 */
#include "Classes/UI/Keyboard.h"

#include "Classes/InputForwarding.h"
#include "Classes/UI/VorlaView.h"
#include "Classes/VorlaAppController.h"
#include "Platform/Foundation/AssertionHandler.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "Runtime/Input/OnScreenKeyboard.h"
#include "Runtime/Input/PlatformEvents.h"

#include <algorithm>

namespace
{
// Null until Initialize or Instance makes the delegate. Functions that test it directly do so
// without building a keyboard.
KeyboardDelegate* _keyboard = nullptr;
// The engine's wish lives outside the delegate, so it can be set before one exists and carries
// over from one request to the next.
bool _shouldHideInput = false;
bool _shouldHideInputChanged = false;

KeyboardHostView FixedDeviceView()
{
    return KeyboardHostView{nullptr, 375.0, 812.0, 0.0, 0.0};
}
KeyboardHostView (*s_HostViewSource)() = &FixedDeviceView;

// The main rendering view once it exists, else the fixed device's.
KeyboardHostView MainRenderingView()
{
    const VorlaView* view = VorlaView::mainView();
    if (view == nullptr)
        return FixedDeviceView();
    const uikit::CGRect bounds = view->bounds();
    const uikit::UIEdgeInsets insets = view->safeAreaInsets();
    return KeyboardHostView{view, bounds.size.width, bounds.size.height, insets.left, insets.right};
}

// The system's keyboard types by the engine's index; 8 has no counterpart.
const int64_t kSystemKeyboardTypes[] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 9, 10};
const unsigned kEngineKeyboardTypeCount = sizeof(kSystemKeyboardTypes) / sizeof(kSystemKeyboardTypes[0]);

// Smallest rectangle holding both. A keyboard at {0, 512, 375, 300} and a toolbar at {0, 472, 375,
// 40} give left 0, top 472, right 375 and bottom 812, hence {0, 472, 375, 340}.
uikit::UIKeyboardRect Union(const uikit::UIKeyboardRect& a, const uikit::UIKeyboardRect& b)
{
    const double left = std::min(a.x, b.x);
    const double top = std::min(a.y, b.y);
    const double right = std::max(a.x + a.width, b.x + b.width);
    const double bottom = std::max(a.y + a.height, b.y + b.height);
    return uikit::UIKeyboardRect{left, top, right - left, bottom - top};
}
} // namespace

void SetKeyboardHostViewSource(KeyboardHostView (*source)())
{
    s_HostViewSource = source != nullptr ? source : &FixedDeviceView;
}

KeyboardDelegate::KeyboardDelegate()
{
    // Initialize and Instance construct only while none exists; this guards
    // any later way in.
    if (_keyboard != nullptr)
        foundation::HandleAssertionFailure("You can have only one instance of KeyboardDelegate");
    m_TextView.frame = uikit::UIKeyboardRect{0.0, 480.0, 480.0, 30.0};
    m_TextView.delegate = this;
    m_TextView.fontSize = 18.0;
    m_TextView.hidden = true;

    m_TextField.frame = uikit::UIKeyboardRect{0.0, 0.0, 120.0, 30.0};
    m_TextField.delegate = this;
    m_TextField.borderStyle = 3;
    m_TextField.fontSize = 20.0;
    m_TextField.clearButtonMode = 1;
    m_WidthConstraint.constant = m_TextField.frame.width;
    m_WidthConstraint.multiplier = 1.0;
    m_TextField.AddConstraint(&m_WidthConstraint);

    createToolbarWithView(m_ViewToolbar, nullptr);
    createToolbarWithView(m_FieldToolbar, &m_TextField);

    foundation::NotificationCenter& center = foundation::NotificationCenter::Default();
    center.AddObserver(this, uikit::UIKeyboardDidShowNotification, nullptr,
                       [this](const foundation::Notification& n) { keyboardDidShow(n); });
    center.AddObserver(this, uikit::UIKeyboardWillHideNotification, nullptr,
                       [this](const foundation::Notification& n) { keyboardWillHide(n); });
    center.AddObserver(this, uikit::UIKeyboardDidChangeFrameNotification, nullptr,
                       [this](const foundation::Notification& n) { keyboardDidChangeFrame(n); });
    center.AddObserver(this, uikit::UITextFieldTextDidEndEditingNotification, nullptr,
                       [this](const foundation::Notification&) { textInputDone(); });
}

KeyboardDelegate::~KeyboardDelegate()
{
    // The observer blocks capture this, so the registrations must go before the object does. The
    // constraint is a member handed to the field by address and is detached for the same reason.
    foundation::NotificationCenter::Default().RemoveObserver(this);
    m_TextField.RemoveConstraint(&m_WidthConstraint);
}

void KeyboardDelegate::Initialize()
{
    if (_keyboard != nullptr)
    {
        foundation::HandleAssertionFailure("[KeyboardDelegate Initialize] called after creating keyboard");
        return;
    }
    _keyboard = new KeyboardDelegate();
}

KeyboardDelegate* KeyboardDelegate::Instance()
{
    if (_keyboard == nullptr)
        _keyboard = new KeyboardDelegate();
    return _keyboard;
}

KeyboardDelegate* KeyboardDelegate::Existing()
{
    return _keyboard;
}

void KeyboardDelegate::StartReorientation()
{
    // While the flag is set systemHideKeyboard returns at once, so the brief hide during a turn
    // keeps m_Active and m_Area as they were. With no active keyboard there is nothing to keep.
    if (_keyboard != nullptr && _keyboard->m_Active)
        _keyboard->m_Rotating = true;
}

void KeyboardDelegate::FinishReorientation()
{
    if (_keyboard == nullptr)
        return;
    // The system lays its keyboard out again for the turned screen, hiding it
    // for a moment, before the rotation ends.
    if (_keyboard->m_Rotating && uikit::IsKeyboardVisible())
    {
        const KeyboardHostView host = s_HostViewSource();
        uikit::KeyboardRotateScreen(host.width, host.height);
    }
    // Cleared last: a hide notification sent during KeyboardRotateScreen must still find the flag
    // set, or the request could be marked inactive.
    _keyboard->m_Rotating = false;
}

void KeyboardDelegate::DestroyForTesting()
{
    // Takes the inputs' focus away before they go.
    KeyboardDelegate* keyboard = _keyboard;
    // Cleared before the delete, so code reached from the destructor finds no delegate instead of
    // a half-destroyed one.
    _keyboard = nullptr;
    delete keyboard;
    _shouldHideInput = false;
    _shouldHideInputChanged = false;
}

// Builds the Done and Cancel bar. With a field, the field becomes the first item and the bar
// serves as the single-line edit view; without one, the bar becomes the text view's input
// accessory. The items are cleared first so that a repeated call does not duplicate buttons.
void KeyboardDelegate::createToolbarWithView(uikit::UIToolbar& toolbar, uikit::UITextField* field)
{
    toolbar.frame = uikit::UIKeyboardRect{0.0, 160.0, 320.0, 40.0};
    VorlaSetViewTouchProcessing(&toolbar, 0);
    toolbar.hidden = false;
    toolbar.items.clear();
    if (field != nullptr)
    {
        toolbar.items.push_back(uikit::UIBarButtonItem{uikit::UIBarButtonItem::kCustomView, field, nullptr});
        field->containingToolbar = &toolbar;
    }
    toolbar.items.push_back(uikit::UIBarButtonItem{uikit::UIBarButtonItem::kDone, nullptr, [this] { textInputDone(); }});
    toolbar.items.push_back(
        uikit::UIBarButtonItem{uikit::UIBarButtonItem::kCancel, nullptr, [this] { textInputCancel(); }});
}

void KeyboardDelegate::setTextInputTraits(uikit::UITextInputView& input, const KeyboardParams& params,
                                          int64_t capitalization)
{
    input.traits.keyboardType = params.keyboardType;
    input.traits.autocorrectionType = params.autocorrectionType;
    input.traits.secureTextEntry = params.secure;
    input.traits.keyboardAppearance = params.keyboardAppearance;
    input.traits.autocapitalizationType = capitalization;
}

// Prepares a request without showing it; show must follow. An active request is hidden first,
// while m_InputView and m_EditViewIsTextView still describe the old view, because hideUI uses them
// to find what to detach.
void KeyboardDelegate::setKeyboardParams(const KeyboardParams& params)
{
    if (m_Active)
        hide();

    m_InitialText = params.text != nullptr ? params.text : "";
    m_Multiline = params.multiline;
    m_KeyboardType = params.keyboardType;

    // URL, e-mail address and web search: no capitals; else sentences.
    const bool noCapitals = m_KeyboardType == 3 || m_KeyboardType == 7 || m_KeyboardType == 10;
    const int64_t capitalization = noCapitals ? 0 : 2;

    uikit::UITextInputView& input = m_Multiline ? static_cast<uikit::UITextInputView&>(m_TextView) : m_TextField;
    input.SetText(m_InitialText);
    setTextInputTraits(input, params, capitalization);
    if (!m_Multiline)
        m_TextField.placeholder = params.placeholder != nullptr ? params.placeholder : "";
    const int64_t end = static_cast<int64_t>(input.GetUnits().size());
    input.SetSelectedRange(uikit::UITextRange{end, 0});

    m_InputView = &input;
    m_EditViewIsTextView = m_Multiline;
    m_HasEditView = true;
    shouldHideInput(_shouldHideInput);

    // Set after hide(), since an end-editing notification raised there calls textInputDone, which
    // would turn an editing status into done.
    m_Status = kKeyboardStatusEditing;
    m_Active = true;
}

uikit::UIKeyboardRect KeyboardDelegate::editViewFrame() const
{
    if (!m_HasEditView)
        return uikit::UIKeyboardRect{};
    return m_EditViewIsTextView ? m_TextView.frame : m_FieldToolbar.frame;
}

bool KeyboardDelegate::editViewHidden() const
{
    if (!m_HasEditView)
        return true;
    return m_EditViewIsTextView ? m_TextView.hidden : m_FieldToolbar.hidden;
}

const void* KeyboardDelegate::editViewSuperview() const
{
    if (!m_HasEditView)
        return nullptr;
    return m_EditViewIsTextView ? m_TextView.GetSuperview() : m_FieldToolbar.superview;
}

void KeyboardDelegate::setEditViewHidden(bool hidden)
{
    if (!m_HasEditView)
        return;
    if (m_EditViewIsTextView)
        m_TextView.hidden = hidden;
    else
        m_FieldToolbar.hidden = hidden;
}

void KeyboardDelegate::show()
{
    showUI();
}

void KeyboardDelegate::showUI()
{
    if (!m_HasEditView || m_InputView == nullptr)
        return;
    // Stays hidden until the keyboard's geometry is known; updateInputHidden, reached through
    // positionInput, decides whether to reveal it. The view is attached before it asks for focus
    // because UIKit expects a first responder to be in a window's view hierarchy.
    setEditViewHidden(true);
    const void* glView = s_HostViewSource().view;
    if (m_EditViewIsTextView)
        m_TextView.AddToSuperview(glView);
    else
        m_FieldToolbar.superview = glView;
    m_InputView->BecomeFirstResponder();
}

void KeyboardDelegate::hide()
{
    hideUI();
}

void KeyboardDelegate::hideUI()
{
    if (m_InputView != nullptr)
        m_InputView->ResignFirstResponder();
    if (!m_HasEditView)
        return;
    if (m_EditViewIsTextView)
        m_TextView.RemoveFromSuperview();
    else
        m_FieldToolbar.superview = nullptr;
    setEditViewHidden(true);
}

// Reacts to the system taking the keyboard away, without detaching views or touching m_Status, so
// the text and outcome stay readable. Zeroing m_Area makes queryArea return an empty rectangle,
// since the edit view is hidden too.
void KeyboardDelegate::systemHideKeyboard()
{
    if (m_Rotating)
        return;
    // Only the multi-line view is both the shown view and the one with focus.
    m_Active = m_HasEditView && m_EditViewIsTextView && m_TextView.IsFirstResponder();
    setEditViewHidden(true);
    m_Area = uikit::UIKeyboardRect{};
}

// Decides m_InputHidden from the wish and the keyboard type; nothing on screen changes until
// updateInputHidden runs. With hide true, type 1 gives true, while type 4 takes the default branch
// and keeps its input visible.
void KeyboardDelegate::shouldHideInput(bool hide)
{
    // Keys with a usable return key; pads keep the line and its Done button.
    switch (m_KeyboardType)
    {
        case 0: case 1: case 2: case 3: case 7: case 9: case 10:
            m_InputHidden = hide;
            break;
        default:
            m_InputHidden = false;
            break;
    }
}

void KeyboardDelegate::updateInputHidden()
{
    if (_shouldHideInputChanged)
    {
        shouldHideInput(_shouldHideInput);
        _shouldHideInputChanged = false;
    }
    // With the toolbar hidden its Done button is out of reach, so the return key takes on that
    // role; TextFieldShouldReturn finishes the edit.
    m_TextField.traits.returnKeyType = m_InputHidden ? uikit::kUIReturnKeyDone : uikit::kUIReturnKeyDefault;
    setEditViewHidden(m_InputHidden);
    // The input itself needs the same flag: for a single line, setEditViewHidden covers just the
    // surrounding toolbar.
    if (m_InputView != nullptr)
        m_InputView->hidden = m_InputHidden;
}

// Places the edit view directly above the keyboard, whose top is y, with the side insets taken off
// the input's width. For a keyboard 375 wide with y 512 and no insets, the toolbar lands at {0,
// 472, 375, 40} and the field is 375 - 174 = 201 wide. A text view is 75 or 100 high, so its top
// is 437 or 412.
void KeyboardDelegate::positionInput(const uikit::UIKeyboardRect& keyboard, float x, float y)
{
    const KeyboardHostView host = s_HostViewSource();
    const float left = static_cast<float>(host.safeAreaLeft);
    const float right = static_cast<float>(host.safeAreaRight);
    if (m_Multiline)
    {
        const float height = VorlaDeviceDPI() > 300.0f ? 75.0f : 100.0f;
        m_TextView.frame = uikit::UIKeyboardRect{left, y - height, keyboard.width - left - right, height};
    }
    else
    {
        m_FieldToolbar.frame = uikit::UIKeyboardRect{0.0, y - 40.0, keyboard.width, 40.0};
        // The constraint would fight the new width; take it off while it changes.
        m_TextField.RemoveConstraint(&m_WidthConstraint);
        m_TextField.frame.width = keyboard.width - left - right - 174.0;
        m_WidthConstraint.constant = m_TextField.frame.width;
        m_TextField.AddConstraint(&m_WidthConstraint);
    }
    // Holds the keyboard alone; queryArea adds the edit view's frame while that view is visible.
    m_Area = uikit::UIKeyboardRect{x, y, keyboard.width, keyboard.height};
    updateInputHidden();
}

uikit::UIKeyboardRect KeyboardDelegate::queryArea() const
{
    if (editViewHidden())
        return m_Area;
    return Union(m_Area, editViewFrame());
}

void KeyboardDelegate::querySelection(int& start, int& length) const
{
    const uikit::UITextInputView& input = m_Multiline ? static_cast<const uikit::UITextInputView&>(m_TextView) : m_TextField;
    const uikit::UITextRange range = input.GetSelectedRange();
    start = static_cast<int>(range.location);
    length = static_cast<int>(range.length);
}

// After a cancel the caller gets the starting text back, although the input itself still holds
// what was typed.
std::string KeyboardDelegate::getText() const
{
    if (m_Status == kKeyboardStatusCanceled)
        return m_InitialText;
    return m_Multiline ? m_TextView.GetText() : m_TextField.GetText();
}

// Selects the entire content so that InsertText replaces it instead of adding at the caret: with
// "abc" selected as {0, 3}, inserting "x" leaves "x".
void KeyboardDelegate::setTextWorkaround(uikit::UITextInputView& input, const std::string& text)
{
    input.SetSelectedRange(uikit::UITextRange{0, static_cast<int64_t>(input.GetUnits().size())});
    input.InsertText(text);
}

void KeyboardDelegate::setText(const std::string& text)
{
    uikit::UITextInputView& input = m_Multiline ? static_cast<uikit::UITextInputView&>(m_TextView) : m_TextField;
    const int version = systeminfo::GetOperatingSystemNumeric();
    if (version >= 70000 && version < 80000)
        setTextWorkaround(input, text);
    input.SetText(text);
}

// The engine gets a raw pointer, so the string is kept in a member: the pointer stays valid until
// the next call assigns m_TextForEngine or the delegate is destroyed.
const char* KeyboardDelegate::textForEngine()
{
    m_TextForEngine = getText();
    return m_TextForEngine.c_str();
}

void KeyboardDelegate::textInputDone()
{
    // The test keeps a cancelled or lost-focus outcome intact when hiding makes the field end
    // editing and the notification leads back here.
    if (m_Status == kKeyboardStatusEditing)
        m_Status = kKeyboardStatusDone;
    hide();
}

void KeyboardDelegate::textInputCancel()
{
    m_Status = kKeyboardStatusCanceled;
    hide();
}

void KeyboardDelegate::textInputLostFocus()
{
    if (m_Status == kKeyboardStatusEditing)
        m_Status = kKeyboardStatusLostFocus;
    hide();
}

bool KeyboardDelegate::TextFieldShouldReturn(uikit::UITextField&)
{
    textInputDone();
    return true;
}

bool KeyboardDelegate::TextViewShouldBeginEditing(uikit::UITextView& view)
{
    view.inputAccessoryView = &m_ViewToolbar;
    return true;
}

bool KeyboardDelegate::convertKeyboardFrame(const foundation::Notification& notification,
                                            uikit::UIKeyboardRect& frame) const
{
    if (notification.userInfo == nullptr)
        return false;
    // The rendering view covers the screen from its origin.
    frame = static_cast<const uikit::UIKeyboardNotificationInfo*>(notification.userInfo)->frameEnd;
    return true;
}

void KeyboardDelegate::keyboardDidShow(const foundation::Notification& notification)
{
    uikit::UIKeyboardRect keyboard;
    if (m_InputView == nullptr || !convertKeyboardFrame(notification, keyboard))
        return;
    // Computed from the heights, not taken from the frame's y: a host 812 high and a keyboard 300
    // high give 512.
    const float y = static_cast<float>(s_HostViewSource().height - keyboard.height);
    positionInput(keyboard, static_cast<float>(keyboard.x), y);
    m_Active = true;
}

void KeyboardDelegate::keyboardWillHide(const foundation::Notification&)
{
    systemHideKeyboard();
}

void KeyboardDelegate::keyboardDidChangeFrame(const foundation::Notification& notification)
{
    m_Active = true;
    uikit::UIKeyboardRect keyboard;
    if (!convertKeyboardFrame(notification, keyboard))
        return;
    const double viewHeight = s_HostViewSource().height;
    // A top edge at or below the view's bottom means the keyboard is off screen, for example y 812
    // in a view 812 high, and counts as a system hide.
    if (keyboard.y >= viewHeight)
    {
        systemHideKeyboard();
        return;
    }
    // Nothing to place before the first request.
    if (!m_HasEditView)
        return;
    positionInput(keyboard, static_cast<float>(keyboard.x), static_cast<float>(viewHeight - keyboard.height));
}

void KeyboardHandleRecord(const uikit::KeyboardRecord& record)
{
    switch (record.kind)
    {
        case uikit::KeyboardRecord::kText:
            uikit::KeyboardTypeText(record.text);
            break;
        case uikit::KeyboardRecord::kDone:
            uikit::KeyboardTapDone();
            break;
        case uikit::KeyboardRecord::kCancel:
            uikit::KeyboardTapCancel();
            break;
    }
}

extern "C" {
void VorlaKeyboard_Create(unsigned keyboardType, int autocorrection, int multiline, int secure, int alert,
                          const char* text, const char* placeholder)
{
    KeyboardParams params;
    params.text = text;
    params.placeholder = placeholder;
    // Types past the table open the default keyboard.
    params.keyboardType = keyboardType < kEngineKeyboardTypeCount ? kSystemKeyboardTypes[keyboardType] : 0;
    // UIKit's 0 is its default behaviour and 1 turns correction off, so the engine's flag is
    // inverted.
    params.autocorrectionType = autocorrection ? 0 : 1;
    params.keyboardAppearance = alert ? 1 : 0;
    params.multiline = multiline != 0;
    params.secure = secure != 0;
    KeyboardDelegate::Instance()->setKeyboardParams(params);
}

void VorlaKeyboard_Show()
{
    if (_keyboard != nullptr)
        _keyboard->show();
}

void VorlaKeyboard_Hide()
{
    // Goes through textInputLostFocus and not hide, so an edit in progress gets an outcome and
    // VorlaKeyboard_IsDone turns true; a done or cancelled status is kept.
    if (_keyboard != nullptr)
        _keyboard->textInputLostFocus();
}

void VorlaKeyboard_SetText(const char* utf8)
{
    KeyboardDelegate::Instance()->setText(utf8 != nullptr ? utf8 : "");
}

const char* VorlaKeyboard_GetText()
{
    return KeyboardDelegate::Instance()->textForEngine();
}

int VorlaKeyboard_IsActive()
{
    return _keyboard != nullptr && _keyboard->active();
}

int VorlaKeyboard_IsDone()
{
    // Cancel and lost focus count as done too, so a caller needs VorlaKeyboard_WasCanceled to tell
    // a cancel apart.
    return _keyboard != nullptr && _keyboard->status() != kKeyboardStatusEditing;
}

int VorlaKeyboard_WasCanceled()
{
    return _keyboard != nullptr && _keyboard->status() == kKeyboardStatusCanceled;
}

void VorlaKeyboard_SetInputHidden(int hidden)
{
    // Recorded even with no delegate. An active keyboard changes at once; otherwise the next
    // request's setup or the next positionInput picks it up.
    _shouldHideInput = hidden != 0;
    _shouldHideInputChanged = true;
    if (_keyboard != nullptr && _keyboard->active())
        _keyboard->updateInputHidden();
}

int VorlaKeyboard_CanGetSelection()
{
    return _keyboard != nullptr;
}

void VorlaKeyboard_GetSelection(int* start, int* length)
{
    int s = 0, l = 0;
    if (_keyboard != nullptr)
        _keyboard->querySelection(s, l);
    if (start != nullptr)
        *start = s;
    if (length != nullptr)
        *length = l;
}
}

void InstallKeyboard()
{
    // Read, change one member, write back: the controller's other hooks stay as they were. The
    // platform events below are handled the same way, while the on-screen hooks start from an
    // empty set.
    VorlaAppControllerHooks controller = GetVorlaAppControllerHooks();
    controller.initializeKeyboard = &KeyboardDelegate::Initialize;
    SetVorlaAppControllerHooks(controller);
    SetKeyboardHostViewSource(&MainRenderingView);
    uikit::SetKeyboardRecordHandler(&KeyboardHandleRecord);

    KeyboardOnScreenHooks hooks = {};
    hooks.create = &VorlaKeyboard_Create;
    hooks.show = &VorlaKeyboard_Show;
    hooks.hide = &VorlaKeyboard_Hide;
    hooks.setText = &VorlaKeyboard_SetText;
    hooks.getText = &VorlaKeyboard_GetText;
    hooks.isActive = &VorlaKeyboard_IsActive;
    hooks.isDone = &VorlaKeyboard_IsDone;
    hooks.wasCanceled = &VorlaKeyboard_WasCanceled;
    hooks.setInputHidden = &VorlaKeyboard_SetInputHidden;
    hooks.canGetSelection = &VorlaKeyboard_CanGetSelection;
    hooks.getSelection = &VorlaKeyboard_GetSelection;
    SetKeyboardOnScreenHooks(hooks);

    PlatformEventHooks events = GetPlatformEventHooks();
    events.keyboardShow = &VorlaKeyboard_Show;
    SetPlatformEventHooks(events);
}
