#pragma once
// Where the player's touches and keys come from: an SDL2 window when a
// display exists (or when asked for), or a headless view of the fixed
// device's screen fed by a touches file. Both deliver touches to the view
// under the finger, hit-tested from the event root view. Main thread only.

#include "Platform/UIKit/UIView.h"

#include <cstdint>
#include <string>

namespace uikit
{
enum class EventSourceKind
{
    Closed,
    Window,
    Headless,
};

struct EventSourceOptions
{
    // Open the window; fails when there is no display.
    bool window = false;
    // No window even when a display exists; wins over window.
    bool headless = false;
    // Scripted touches and keyboard records; empty for none.
    std::string touchesFile;
};

// Reads --window, --headless and --touches FILE.
EventSourceOptions EventSourceOptionsFromArguments(int argc, const char* const* argv);

// False with a one-line reason in error when the window was asked for
// without a display or could not open, or when the touches file cannot be
// read or has a bad line. Closes a source already open first.
bool OpenEventSource(const EventSourceOptions& options, std::string& error);
// The player's one call: the options from its command line, then open.
bool OpenEventSource(int argc, const char* const* argv, std::string& error);
// Once per frame, before the frame is drawn: delivers the window's events
// and every touches-file record due at or before this frame, then lays out
// the event root view. Frames are the display link's, counted from 1.
void PumpEvents(uint64_t frameIndex);
void CloseEventSource();
EventSourceKind GetEventSourceKind();
// The window was closed by its user.
bool IsQuitRequested();
// The open window's X11 display and window: null and 0 headless, or when
// the window runs on another windowing system.
void* GetWindowX11Display();
unsigned long GetWindowX11Window();

// Touches are hit-tested from this view (the key window); null drops them.
void SetEventRootView(UIView* view);
UIView* GetEventRootView();

// What the on-screen keyboard hears: typed text, the return key (done) and
// the escape key (cancel), from the window or the touches file.
struct KeyboardRecord
{
    enum Kind
    {
        kText,
        kDone,
        kCancel,
    };
    Kind kind = kText;
    // UTF-8; empty for done and cancel.
    std::string text;
};
typedef void (*KeyboardRecordHandler)(const KeyboardRecord& record);
// Null drops the records.
void SetKeyboardRecordHandler(KeyboardRecordHandler handler);

// A hardware key went down or up, named by its USB HID usage (keyboard page:
// 4 is "a", 40 return, 41 escape, 44 space, 79..82 the arrows).
typedef void (*KeyPressHandler)(int hidUsage, bool down);
// Null drops the keys.
void SetKeyPressHandler(KeyPressHandler handler);
} // namespace uikit
