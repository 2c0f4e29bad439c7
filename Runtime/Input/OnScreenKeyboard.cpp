/*
 * Forwards on-screen keyboard requests and queries to a table of shell functions. The hooks take
 * no object, so every KeyboardOnScreen speaks to the same keyboard, and an object itself keeps
 * just its creation settings. No entry in the table is ever null, which is why the calls need no
 * test.
 */
#include "Runtime/Input/OnScreenKeyboard.h"

#include "Runtime/Input/PlatformEvents.h"

namespace
{
void NoCreate(unsigned, int, int, int, int, const char*, const char*) {}
void NoAction() {}
void NoText(const char*) {}
const char* EmptyText() { return ""; }
int No() { return 0; }
void NoHidden(int) {}
void NoSelection(int* start, int* length)
{
    *start = 0;
    *length = 0;
}

// Filled by position, in the member order of KeyboardOnScreenHooks.
KeyboardOnScreenHooks s_Hooks = {&NoCreate, &NoAction, &NoAction, &NoText, &EmptyText, &No,
                                 &No,       &No,       &NoHidden, &No,     &NoSelection};

template<class T>
T Or(T hook, T fallback)
{
    return hook != nullptr ? hook : fallback;
}
} // namespace

void SetKeyboardOnScreenHooks(const KeyboardOnScreenHooks& hooks)
{
    // Each member is replaced separately, so a shell may supply only some hooks. A null member
    // restores the default instead of keeping the hook set earlier.
    s_Hooks.create = Or(hooks.create, &NoCreate);
    s_Hooks.show = Or(hooks.show, &NoAction);
    s_Hooks.hide = Or(hooks.hide, &NoAction);
    s_Hooks.setText = Or(hooks.setText, &NoText);
    s_Hooks.getText = Or(hooks.getText, &EmptyText);
    s_Hooks.isActive = Or(hooks.isActive, &No);
    s_Hooks.isDone = Or(hooks.isDone, &No);
    s_Hooks.wasCanceled = Or(hooks.wasCanceled, &No);
    s_Hooks.setInputHidden = Or(hooks.setInputHidden, &NoHidden);
    s_Hooks.canGetSelection = Or(hooks.canGetSelection, &No);
    s_Hooks.getSelection = Or(hooks.getSelection, &NoSelection);
}

KeyboardOnScreen::KeyboardOnScreen(const core::string& text, unsigned keyboardType, bool autocorrection,
                                   bool multiline, bool secure, bool alert, const core::string& placeholder)
    : m_KeyboardType(keyboardType)
    , m_Placeholder(placeholder)
    , m_Autocorrection(autocorrection)
    , m_Multiline(multiline)
    , m_Secure(secure)
    , m_Alert(alert)
{
    // The text pointer belongs to the caller's string, so the hook can rely on it only during this
    // call.
    s_Hooks.create(m_KeyboardType, m_Autocorrection, m_Multiline, m_Secure, m_Alert, text.c_str(),
                   m_Placeholder.c_str());
    // Comes after create, so the shell has the settings before the keyboard is asked for.
    iphone::ShouldShowKeyboard();
}

// Destroying the object does not hide the keyboard; that takes setActive(false) or Hide.
KeyboardOnScreen::~KeyboardOnScreen() {}

// The hooks answer with an int, and any nonzero value counts as true.
bool KeyboardOnScreen::isActive() const { return s_Hooks.isActive() != 0; }
bool KeyboardOnScreen::isDone() const { return s_Hooks.isDone() != 0; }
bool KeyboardOnScreen::wasCanceled() const { return s_Hooks.wasCanceled() != 0; }
void KeyboardOnScreen::setInputHidden(bool hidden) { s_Hooks.setInputHidden(hidden); }

core::string KeyboardOnScreen::getText() const
{
    const char* text = s_Hooks.getText();
    // A null answer becomes an empty string, as core::string would otherwise be built from a null
    // pointer.
    return core::string(text != nullptr ? text : "");
}

void KeyboardOnScreen::setText(const core::string& text) { s_Hooks.setText(text.c_str()); }

void KeyboardOnScreen::setActive(bool active)
{
    if (active)
        s_Hooks.show();
    else
        s_Hooks.hide();
}

void KeyboardOnScreen::Hide() { s_Hooks.hide(); }
bool KeyboardOnScreen::CanGetSelection() { return s_Hooks.canGetSelection() != 0; }

void KeyboardOnScreen::GetSelection(int* start, int* length)
{
    // Starting from zero gives (0, 0) if the hook writes nothing. The locals also spare the hook
    // null pointers, since the caller may pass null for a value it does not need.
    int s = 0, l = 0;
    s_Hooks.getSelection(&s, &l);
    if (start != nullptr)
        *start = s;
    if (length != nullptr)
        *length = l;
}
