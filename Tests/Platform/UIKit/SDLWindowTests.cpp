// The window under a virtual X display: a click sent through XTest arrives
// as exactly one touch. Skips itself when Xvfb or xdotool is missing or the
// display does not start.

#include "Platform/UIKit/EventSource.h"
#include "Platform/UIKit/UIEvent.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UITouch.h"
#include "Tests/Support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace uikit;
using vorlatest::OnPath;
using vorlatest::VirtualDisplay;

namespace
{
struct Seen
{
    UITouch* touch;
    UITouchPhase phase;
    CGPoint location;
    size_t allCount;
};

struct ClickView : UIView
{
    using UIView::UIView;
    void Note(const UITouchSet& touches, const UIEvent& event)
    {
        for (UITouch* t : touches)
            seen.push_back(Seen{t, t->phase(), t->locationInView(this), event.allTouches().size()});
    }
    void touchesBegan(const UITouchSet& t, const UIEvent& e) override { Note(t, e); }
    void touchesMoved(const UITouchSet& t, const UIEvent& e) override { Note(t, e); }
    void touchesEnded(const UITouchSet& t, const UIEvent& e) override { Note(t, e); }
    void touchesCancelled(const UITouchSet& t, const UIEvent& e) override { Note(t, e); }
    std::vector<Seen> seen;
};

// Each test runs with its own display as DISPLAY, or skips.
class SDLWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!OnPath("Xvfb") || !OnPath("xdotool"))
            GTEST_SKIP() << "Xvfb or xdotool is not installed";
        if (!m_Display.Start())
            GTEST_SKIP() << "Xvfb did not start";
        setenv("DISPLAY", m_Display.Name().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
    }

    VirtualDisplay m_Display;
};

// Pumps the window for up to the given time or until done() holds.
template <typename Done>
void PumpUntil(uint64_t& frame, int milliseconds, Done done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done() && std::chrono::steady_clock::now() < end)
    {
        PumpEvents(++frame);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
} // namespace

TEST_F(SDLWindow, ClickThroughXTestArrivesAsOneTouch)
{
    ClickView root(UIScreen::mainScreen().bounds());
    SetEventRootView(&root);
    EventSourceOptions options;
    options.window = true;
    std::string error;
    ASSERT_TRUE(OpenEventSource(options, error)) << error;
    EXPECT_EQ(GetEventSourceKind(), EventSourceKind::Window);
    uint64_t frame = 0;
    PumpUntil(frame, 300, [] { return false; });

    // Warp the pointer into the window, then press and release through XTest.
    const int rc = std::system("xdotool search --sync --name '^vorla-player$' mousemove --sync --window %1 100 200 "
                               "click 1 >/dev/null 2>&1");
    ASSERT_EQ(rc, 0) << "xdotool could not click the window";
    PumpUntil(frame, 5000, [&] { return root.seen.size() >= 2; });
    // Anything SDL might add late would show up now.
    PumpUntil(frame, 200, [] { return false; });

    ASSERT_EQ(root.seen.size(), 2u);
    EXPECT_EQ(root.seen[0].phase, UITouchPhaseBegan);
    EXPECT_EQ(root.seen[1].phase, UITouchPhaseEnded);
    EXPECT_EQ(root.seen[0].touch, root.seen[1].touch);
    EXPECT_EQ(root.seen[0].allCount, 1u);
    // The window shows the screen's points one to one on this display.
    EXPECT_NEAR(root.seen[0].location.x, 100, 1);
    EXPECT_NEAR(root.seen[0].location.y, 200, 1);

    // A drag with the button held moves the same touch.
    root.seen.clear();
    ASSERT_EQ(std::system("xdotool mousedown 1 sleep 0.05 mousemove_relative --sync 30 0 sleep 0.05 mouseup 1 "
                          ">/dev/null 2>&1"),
              0);
    PumpUntil(frame, 5000, [&] { return !root.seen.empty() && root.seen.back().phase == UITouchPhaseEnded; });
    ASSERT_GE(root.seen.size(), 3u);
    EXPECT_EQ(root.seen.front().phase, UITouchPhaseBegan);
    for (const Seen& s : root.seen)
        EXPECT_EQ(s.touch, root.seen.front().touch);
    EXPECT_EQ(root.seen[1].phase, UITouchPhaseMoved);
    EXPECT_NEAR(root.seen.back().location.x, 130, 1);
    CloseEventSource();
    SetEventRootView(nullptr);
    EXPECT_FALSE(IsQuitRequested());
}

namespace
{
std::vector<KeyboardRecord> s_Records;
std::vector<std::pair<int, bool>> s_Keys;
} // namespace

TEST_F(SDLWindow, TypedKeysReachTheKeyAndKeyboardHandlers)
{
    SetKeyboardRecordHandler([](const KeyboardRecord& r) { s_Records.push_back(r); });
    SetKeyPressHandler([](int usage, bool down) { s_Keys.emplace_back(usage, down); });
    EventSourceOptions options;
    options.window = true;
    std::string error;
    ASSERT_TRUE(OpenEventSource(options, error)) << error;
    uint64_t frame = 0;
    PumpUntil(frame, 300, [] { return false; });
    const int rc = std::system("xdotool search --sync --name '^vorla-player$' windowfocus --sync %1 "
                               "type --delay 20 ab && xdotool key Return >/dev/null 2>&1");
    ASSERT_EQ(rc, 0) << "xdotool could not type into the window";
    PumpUntil(frame, 5000, [] { return s_Records.size() >= 3; });
    CloseEventSource();
    SetKeyboardRecordHandler(nullptr);
    SetKeyPressHandler(nullptr);

    ASSERT_EQ(s_Records.size(), 3u);
    EXPECT_EQ(s_Records[0].kind, KeyboardRecord::kText);
    EXPECT_EQ(s_Records[0].text + s_Records[1].text, "ab");
    EXPECT_EQ(s_Records[2].kind, KeyboardRecord::kDone);
    // "a" (usage 4) went down and up before anything else.
    ASSERT_GE(s_Keys.size(), 2u);
    EXPECT_EQ(s_Keys[0], std::make_pair(4, true));
    EXPECT_EQ(s_Keys[1], std::make_pair(4, false));
}
