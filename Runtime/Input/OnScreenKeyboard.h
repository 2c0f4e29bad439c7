#pragma once
// The engine side of the on-screen keyboard: one object per script request
// that forwards to the shell's keyboard entry points. The keyboard opens at
// the next platform-event delivery, between frames, not inside the script
// call. Main thread only.

#include "Runtime/Core/String.h"

// The shell's keyboard entry points, which it installs at start-up. Until
// then there is no keyboard: nothing opens, the queries answer false, the
// text is empty and the selection (0, 0).
struct KeyboardOnScreenHooks
{
    void (*create)(unsigned keyboardType, int autocorrection, int multiline, int secure, int alert, const char* text,
                   const char* placeholder);
    void (*show)();
    void (*hide)();
    void (*setText)(const char* utf8);
    // UTF-8 owned by the shell; copied at once.
    const char* (*getText)();
    int (*isActive)();
    int (*isDone)();
    int (*wasCanceled)();
    void (*setInputHidden)(int hidden);
    int (*canGetSelection)();
    void (*getSelection)(int* start, int* length);
};
// Null members fall back to the defaults above.
void SetKeyboardOnScreenHooks(const KeyboardOnScreenHooks& hooks);

class KeyboardOnScreen
{
public:
    // Engine keyboard types 0 .. 10 (default, ASCII, numbers and
    // punctuation, URL, number pad, phone pad, name phone pad, e-mail,
    // social, Twitter, web search).
    KeyboardOnScreen(const core::string& text, unsigned keyboardType, bool autocorrection, bool multiline, bool secure,
                     bool alert, const core::string& placeholder);
    ~KeyboardOnScreen();

    bool isActive() const;
    bool isDone() const;
    bool wasCanceled() const;
    static void setInputHidden(bool hidden);
    core::string getText() const;
    void setText(const core::string& text);
    // True opens the keyboard at once, false closes it as lost focus.
    void setActive(bool active);
    // Needs no keyboard object: the scene loading hides whatever keyboard is shown.
    static void Hide();
    // The shell's one keyboard: no keyboard object is needed.
    static bool CanGetSelection();
    static void GetSelection(int* start, int* length);

    unsigned GetKeyboardType() const { return m_KeyboardType; }
    const core::string& GetPlaceholder() const { return m_Placeholder; }

private:
    unsigned m_KeyboardType;
    core::string m_Placeholder;
    bool m_Autocorrection;
    bool m_Multiline;
    bool m_Secure;
    bool m_Alert;
};
