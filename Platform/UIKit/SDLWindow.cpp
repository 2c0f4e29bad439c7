// The window back end: an SDL2 window the size of the fixed device's screen
// in points (smaller when the display is not tall enough). Its fingers and
// its left mouse button become touches; its keys and typed text go to the
// key and keyboard handlers.

#include "Platform/UIKit/EventSourceInternal.h"
#include "Platform/UIKit/UIScreen.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdlib>

namespace uikit
{
namespace detail
{
namespace
{
SDL_Window* s_Window = nullptr;
Uint32 s_OpenedAt = 0;
bool s_MouseDown = false;
// The mouse plays one finger, numbered apart from SDL's finger ids.
constexpr long long kMouseFinger = -1;

CGPoint WindowPixelsToPoints(int x, int y)
{
    int w = 0, h = 0;
    SDL_GetWindowSize(s_Window, &w, &h);
    const CGRect screen = UIScreen::mainScreen().bounds();
    if (w <= 0 || h <= 0)
        return CGPoint{static_cast<double>(x), static_cast<double>(y)};
    return CGPoint{x * screen.size.width / w, y * screen.size.height / h};
}

double EventSeconds(Uint32 timestamp)
{
    return (timestamp - s_OpenedAt) / 1000.0;
}

void HandleKey(const SDL_KeyboardEvent& key)
{
    const bool down = key.type == SDL_KEYDOWN;
    if (!key.repeat)
        DeliverKeyPress(static_cast<int>(key.keysym.scancode), down);
    if (!down)
        return;
    if (key.keysym.sym == SDLK_RETURN || key.keysym.sym == SDLK_KP_ENTER)
        DeliverKeyboardRecord(KeyboardRecord{KeyboardRecord::kDone, std::string()});
    else if (key.keysym.sym == SDLK_ESCAPE)
        DeliverKeyboardRecord(KeyboardRecord{KeyboardRecord::kCancel, std::string()});
}
} // namespace

bool HasDisplay()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

bool OpenWindow(std::string& error)
{
    if (!HasDisplay())
    {
        error = "--window needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
    // Mouse presses are turned into touches here; SDL must not add touches
    // of its own for them.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // The window is drawn through EGL on SDL's own X11 display: SDL itself
    // never loads GLX.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    {
        error = std::string("cannot open the window: ") + SDL_GetError();
        return false;
    }
    const CGRect screen = UIScreen::mainScreen().bounds();
    int width = static_cast<int>(screen.size.width);
    int height = static_cast<int>(screen.size.height);
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0 && usable.h < height)
    {
        width = width * usable.h / height;
        height = usable.h;
    }
    s_Window = SDL_CreateWindow("vorla-player", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_SHOWN);
    if (!s_Window)
    {
        error = std::string("cannot open the window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    SDL_StartTextInput();
    s_OpenedAt = SDL_GetTicks();
    s_MouseDown = false;
    return true;
}

bool PumpWindow()
{
    bool quit = false;
    SDL_Event event;
    while (SDL_PollEvent(&event))
    {
        switch (event.type)
        {
            case SDL_QUIT:
                quit = true;
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP:
            {
                const SDL_TouchFingerEvent& f = event.tfinger;
                // Touches SDL made from the mouse: the mouse is a touch of
                // its own below.
                if (f.touchId == SDL_MOUSE_TOUCHID)
                    break;
                const CGRect screen = UIScreen::mainScreen().bounds();
                const CGPoint at{f.x * screen.size.width, f.y * screen.size.height};
                const UITouchPhase phase = event.type == SDL_FINGERDOWN     ? UITouchPhaseBegan
                                           : event.type == SDL_FINGERMOTION ? UITouchPhaseMoved
                                                                            : UITouchPhaseEnded;
                // Finger ids are small numbers per touch device: keep the
                // devices apart, and all of them apart from the mouse's finger.
                const long long finger =
                    static_cast<long long>((static_cast<unsigned long long>(f.touchId) << 32) ^
                                           static_cast<unsigned long long>(f.fingerId)) &
                    0x7fffffffffffffffll;
                TouchEvent(finger, phase, at, EventSeconds(f.timestamp), 0);
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
            {
                const SDL_MouseButtonEvent& b = event.button;
                // Mouse events SDL made from a finger: the finger already
                // arrived as a touch.
                if (b.which == SDL_TOUCH_MOUSEID || b.button != SDL_BUTTON_LEFT)
                    break;
                const bool down = event.type == SDL_MOUSEBUTTONDOWN;
                if (down == s_MouseDown)
                    break;
                s_MouseDown = down;
                TouchEvent(kMouseFinger, down ? UITouchPhaseBegan : UITouchPhaseEnded, WindowPixelsToPoints(b.x, b.y),
                           EventSeconds(b.timestamp), 0);
                break;
            }
            case SDL_MOUSEMOTION:
            {
                const SDL_MouseMotionEvent& m = event.motion;
                if (m.which == SDL_TOUCH_MOUSEID || !s_MouseDown)
                    break;
                TouchEvent(kMouseFinger, UITouchPhaseMoved, WindowPixelsToPoints(m.x, m.y), EventSeconds(m.timestamp),
                           0);
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                HandleKey(event.key);
                break;
            case SDL_TEXTINPUT:
                DeliverKeyboardRecord(KeyboardRecord{KeyboardRecord::kText, event.text.text});
                break;
            case SDL_WINDOWEVENT:
                // A press whose release happens outside the window would
                // leave the mouse's finger down for good.
                if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST && s_MouseDown)
                {
                    s_MouseDown = false;
                    int x = 0, y = 0;
                    SDL_GetMouseState(&x, &y);
                    TouchEvent(kMouseFinger, UITouchPhaseCancelled, WindowPixelsToPoints(x, y),
                               EventSeconds(event.window.timestamp), 0);
                }
                break;
            default:
                break;
        }
    }
    return quit;
}

bool WindowX11Handles(void*& display, unsigned long& window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (s_Window == nullptr || !SDL_GetWindowWMInfo(s_Window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    display = info.info.x11.display;
    window = static_cast<unsigned long>(info.info.x11.window);
    return true;
}

double WindowSeconds()
{
    return (SDL_GetTicks() - s_OpenedAt) / 1000.0;
}

void CloseWindow()
{
    if (s_Window)
    {
        SDL_StopTextInput();
        SDL_DestroyWindow(s_Window);
        s_Window = nullptr;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    SDL_Quit();
}
} // namespace detail
} // namespace uikit
