/*
 * Collects touches and keys from a window or a scripted file and delivers them to gesture
 * recognizers and views. OpenEventSource picks the source; PumpEvents, once per frame, frees old
 * touches, takes window events, replays due records and lays out the root view. Scripted touches
 * go through detail::TouchEvent, which hit-tests a new finger, updates its touch object and passes
 * it to Deliver, where recognizers come before the view. All of it shares the single State()
 * object, which handlers may change during a delivery, so pointers are looked up again after
 * callbacks.
 */
#include "Platform/UIKit/EventSource.h"

#include "Platform/UIKit/EventSourceInternal.h"
#include "Platform/UIKit/TouchesFile.h"
#include "Platform/UIKit/UIEvent.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UIScreen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace uikit
{
namespace
{
// The headless clock: one display-link frame at the screen's top rate.
double HeadlessSeconds(uint64_t frame)
{
    // At a maximum of 60, frame 90 reads 1.5 seconds, so a replay's timing follows frame numbers
    // and not real time.
    return static_cast<double>(frame) / UIScreen::SystemMaximumFramesPerSecond(UIScreen::mainScreen());
}

// A further tap lands this close to where, and this soon after, the last
// touch lifted.
constexpr double kTapSeconds = 0.35;
constexpr double kTapPoints = 10.0;
// Touches stay allocated this many frames after they end, or after the
// first event that misses a lost touch, so their address is not reused
// while a touch list may still hold it.
constexpr uint64_t kRetireFrames = 2;
// Marks a lost touch that no event has missed yet. It must be tested for before kRetireFrames is
// added, as the sum would wrap round to 1.
constexpr uint64_t kAwaitingEvent = ~uint64_t(0);

// The touch is held by pointer so that its address stays the same when the live list grows or the
// touch moves to the retired list.
struct LiveTouch
{
    long long finger;
    std::unique_ptr<UITouch> touch;
};

struct EventSourceState
{
    EventSourceKind kind = EventSourceKind::Closed;
    bool quitRequested = false;
    UIView* rootView = nullptr;
    KeyboardRecordHandler keyboardHandler = nullptr;
    KeyPressHandler keyHandler = nullptr;
    std::vector<TouchesFileRecord> records;
    size_t nextRecord = 0;
    uint64_t frame = 0;
    std::vector<LiveTouch> live;
    // Each touch is paired with the frame its countdown started in, or with kAwaitingEvent.
    std::deque<std::pair<uint64_t, std::unique_ptr<UITouch>>> retired;
    // The recognizers hearing the touch being delivered; one deleted on the
    // way leaves a null.
    std::vector<UIGestureRecognizer*> recognizers;
    // False after a cancelled touch, so that a cancel breaks a run of taps.
    bool hasLastTap = false;
    double lastTapTime = 0.0;
    CGPoint lastTapLocation;
    int lastTapCount = 0;
};

EventSourceState& State()
{
    static EventSourceState state;
    return state;
}

// Moves ownership without freeing the touch, then erases its live entry, which invalidates
// iterators into the live list.
void Retire(std::vector<LiveTouch>::iterator it, bool lost)
{
    EventSourceState& s = State();
    s.retired.emplace_back(lost ? kAwaitingEvent : s.frame, std::move(it->touch));
    s.live.erase(it);
}

std::vector<LiveTouch>::iterator FindLive(long long finger)
{
    EventSourceState& s = State();
    for (auto it = s.live.begin(); it != s.live.end(); ++it)
        if (it->finger == finger)
            return it;
    return s.live.end();
}

// Touches that hit no view are left out. One that is just ending is still included, because
// TouchEvent retires it only after delivery.
UITouchSet AllTouches()
{
    UITouchSet all;
    for (const LiveTouch& t : State().live)
        if (t.touch->view())
            all.push_back(t.touch.get());
    return all;
}

// After a first tap at 1.0 s at (100, 100), a touch at 1.3 s at (106, 108) is 0.3 s and 10 points
// away and counts as tap 2. At 1.4 s it would count as 1 again.
int TapCountFor(const CGPoint& location, double timestamp)
{
    const EventSourceState& s = State();
    if (s.hasLastTap && timestamp - s.lastTapTime <= kTapSeconds &&
        std::hypot(location.x - s.lastTapLocation.x, location.y - s.lastTapLocation.y) <= kTapPoints)
        return s.lastTapCount + 1;
    return 1;
}

void DeliverToView(UIView* view, UITouch* touch, const UITouchSet& changed, const UIEvent& event)
{
    switch (touch->phase())
    {
        case UITouchPhaseBegan:
            view->touchesBegan(changed, event);
            break;
        case UITouchPhaseMoved:
        case UITouchPhaseStationary:
            view->touchesMoved(changed, event);
            break;
        case UITouchPhaseEnded:
            view->touchesEnded(changed, event);
            break;
        case UITouchPhaseCancelled:
            view->touchesCancelled(changed, event);
            break;
    }
}

// The recognizers of the touch's view and the views above it hear the touch
// first; then the due actions are sent. Either may delete recognizers and
// views.
void DeliverToRecognizers(UITouch* touch, const UITouchSet& changed, const UIEvent& event)
{
    // The list lives in the shared state, not in a local, so that RecognizerDestroyed can blank
    // entries while the loops below run.
    std::vector<UIGestureRecognizer*>& recognizers = State().recognizers;
    recognizers.clear();
    for (UIView* v = touch->view(); v != nullptr; v = v->superview())
        for (UIGestureRecognizer* recognizer : v->gestureRecognizers())
            if (recognizer->isEnabled())
                recognizers.push_back(recognizer);
    for (UIGestureRecognizer*& recognizer : recognizers)
    {
        if (recognizer == nullptr)
            continue;
        if (touch->phase() == UITouchPhaseBegan)
            recognizer->ResetIfFinished();
        UIGestureRecognizerDelegate* delegate = recognizer->delegate();
        // A refusal blanks the entry, which also keeps this recognizer out of the action pass and
        // out of the final reset in Deliver. The delegate is asked for every phase, not just the
        // first.
        if (delegate != nullptr && !delegate->gestureRecognizerShouldReceiveTouch(recognizer, touch))
        {
            recognizer = nullptr;
            continue;
        }
        switch (touch->phase())
        {
            case UITouchPhaseBegan:
                recognizer->touchesBegan(changed, event);
                break;
            case UITouchPhaseMoved:
            case UITouchPhaseStationary:
                recognizer->touchesMoved(changed, event);
                break;
            case UITouchPhaseEnded:
                recognizer->touchesEnded(changed, event);
                break;
            case UITouchPhaseCancelled:
                recognizer->touchesCancelled(changed, event);
                break;
        }
    }
    // Actions wait until every recognizer has heard the touch, so no action runs while others have
    // yet to see this phase.
    for (size_t i = 0; i < recognizers.size(); ++i)
    {
        UIGestureRecognizer* recognizer = recognizers[i];
        if (recognizer == nullptr || !recognizer->TakePendingActions())
            continue;
        // Works on a copy, so an action that deletes the recognizer or edits its actions does not
        // disturb the iteration.
        const std::vector<UIGestureRecognizerAction> actions = recognizer->actions();
        for (const UIGestureRecognizerAction& action : actions)
        {
            // The entry no longer matches once an earlier action has deleted the recognizer, so
            // its remaining actions are dropped.
            if (recognizers[i] != recognizer)
                break;
            action(recognizer);
        }
    }
}

// Sends one touch in its current phase to the recognizers and then to its view. A touch without a
// view produces no event at all.
void Deliver(UITouch* touch, double timestamp)
{
    if (!touch->view())
        return;
    const UITouchSet changed{touch};
    const UIEvent event(timestamp, AllTouches());
    // This event's touch list omits the lost touches, so their countdown starts now: a touch lost
    // in frame 10, with the next event in frame 14, is freed in frame 16.
    for (auto& retired : State().retired)
        if (retired.first == kAwaitingEvent)
            retired.first = State().frame;
    DeliverToRecognizers(touch, changed, event);
    // Read again because a recognizer or an action may have destroyed the view, in which case
    // ViewDestroyed has set it to null.
    UIView* view = touch->view();
    if (view != nullptr)
        DeliverToView(view, touch, changed, event);
    if (touch->phase() == UITouchPhaseEnded || touch->phase() == UITouchPhaseCancelled)
    {
        for (UIGestureRecognizer* recognizer : State().recognizers)
            if (recognizer != nullptr)
                recognizer->ResetIfFinished();
    }
    State().recognizers.clear();
}

double Now()
{
    const EventSourceState& s = State();
    return s.kind == EventSourceKind::Window ? detail::WindowSeconds() : HeadlessSeconds(s.frame);
}

void DeliverDueRecords()
{
    EventSourceState& s = State();
    // Stops at the first record not yet due, so file order decides. If the frame jumps from 3 to
    // 6, the records for 4 and 5 are delivered now too, stamped with the time of frame 6 when
    // headless.
    while (s.nextRecord < s.records.size() && s.records[s.nextRecord].frame <= s.frame)
    {
        // The record is copied and the position advanced before delivery, so a handler that closes
        // or reopens the source neither invalidates the record nor has its new position
        // overwritten.
        const TouchesFileRecord record = s.records[s.nextRecord++];
        switch (record.kind)
        {
            case TouchesFileRecord::kTouch:
                detail::TouchEvent(record.finger, static_cast<UITouchPhase>(record.phase), CGPoint{record.x, record.y},
                                   Now(), record.tapCount);
                break;
            case TouchesFileRecord::kLost:
                detail::LoseTouch(record.finger);
                break;
            case TouchesFileRecord::kText:
                detail::DeliverKeyboardRecord(KeyboardRecord{KeyboardRecord::kText, record.text});
                break;
            case TouchesFileRecord::kDone:
                detail::DeliverKeyboardRecord(KeyboardRecord{KeyboardRecord::kDone, std::string()});
                break;
            case TouchesFileRecord::kCancel:
                detail::DeliverKeyboardRecord(KeyboardRecord{KeyboardRecord::kCancel, std::string()});
                break;
        }
    }
}

// Frees live and retired touches at once, without a final event and without the usual delay.
void DropTouches()
{
    EventSourceState& s = State();
    s.live.clear();
    s.retired.clear();
    s.hasLastTap = false;
}
} // namespace

namespace detail
{
// Only a began phase creates a touch and chooses its view. Later phases update the same object and
// keep that view, wherever the finger moves.
void TouchEvent(long long finger, UITouchPhase phase, const CGPoint& location, double timestamp, int tapCount)
{
    EventSourceState& s = State();
    auto it = FindLive(finger);
    UITouch* touch = nullptr;
    if (phase == UITouchPhaseBegan)
    {
        // A second began for a finger means its end never arrived, so the old touch is retired as
        // lost before the new one takes its place.
        if (it != s.live.end())
            Retire(it, true);
        s.live.push_back(LiveTouch{finger, std::make_unique<UITouch>()});
        touch = s.live.back().touch.get();
        touch->StartAt(location);
        UIView* view = s.rootView ? s.rootView->hitTest(s.rootView->convertPointFromView(location, nullptr)) : nullptr;
        // A view without multiple touch hears only its first finger.
        if (view && !view->isMultipleTouchEnabled())
            for (const LiveTouch& other : s.live)
                if (other.touch.get() != touch && other.touch->view() == view)
                    view = nullptr;
        // With a null view the touch stays live but silent, so the finger's later moves are not
        // taken for a new touch.
        touch->SetView(view);
        // A recorded tap count above 0 wins; otherwise it is worked out from the last touch
        // lifted.
        touch->SetTapCount(tapCount > 0 ? tapCount : TapCountFor(location, timestamp));
    }
    else
    {
        // A move or end for a finger that never began, or was lost, is ignored.
        if (it == s.live.end())
            return;
        touch = it->touch.get();
        touch->MoveTo(location);
        if (tapCount > 0)
            touch->SetTapCount(tapCount);
    }
    // Phase and time must be set before Deliver, which chooses the handler to call by the touch's
    // phase.
    touch->SetPhase(phase);
    touch->SetTimestamp(timestamp);
    Deliver(touch, timestamp);

    if (phase == UITouchPhaseEnded || phase == UITouchPhaseCancelled)
    {
        s.hasLastTap = phase == UITouchPhaseEnded;
        s.lastTapTime = timestamp;
        s.lastTapLocation = location;
        s.lastTapCount = touch->tapCount();
        // Searched for again because handlers may have changed the live list. The pointer check
        // keeps a newer touch of the same finger from being retired by mistake.
        auto done = FindLive(finger);
        if (done != s.live.end() && done->touch.get() == touch)
            Retire(done, false);
    }
}

// Drops the finger without telling any view or recognizer; the touch itself stays allocated until
// a later event has gone out without it.
void LoseTouch(long long finger)
{
    auto it = FindLive(finger);
    if (it != State().live.end())
        Retire(it, true);
}

void DeliverKeyboardRecord(const KeyboardRecord& record)
{
    if (State().keyboardHandler)
        State().keyboardHandler(record);
}

void DeliverKeyPress(int hidUsage, bool down)
{
    if (State().keyHandler)
        State().keyHandler(hidUsage, down);
}

// Blanks the entry instead of erasing it, because DeliverToRecognizers may be partway through the
// list.
void RecognizerDestroyed(UIGestureRecognizer* recognizer)
{
    for (UIGestureRecognizer*& entry : State().recognizers)
        if (entry == recognizer)
            entry = nullptr;
}

// Touches on the destroyed view stay live with no view, so the rest of their phases go nowhere.
void ViewDestroyed(UIView* view)
{
    EventSourceState& s = State();
    if (s.rootView == view)
        s.rootView = nullptr;
    for (LiveTouch& t : s.live)
        if (t.touch->view() == view)
            t.touch->SetView(nullptr);
}
} // namespace detail

// Starts at 1 to skip the program name. Unknown arguments are ignored, as is a --touches with
// nothing after it; if it is repeated, the last file wins.
EventSourceOptions EventSourceOptionsFromArguments(int argc, const char* const* argv)
{
    EventSourceOptions options;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--window") == 0)
            options.window = true;
        else if (std::strcmp(argv[i], "--headless") == 0)
            options.headless = true;
        else if (std::strcmp(argv[i], "--touches") == 0 && i + 1 < argc)
            options.touchesFile = argv[++i];
    }
    return options;
}

bool OpenEventSource(const EventSourceOptions& options, std::string& error)
{
    CloseEventSource();
    EventSourceState& s = State();
    // Loaded into a local before any window opens, so a bad file returns early with the source
    // left closed.
    std::vector<TouchesFileRecord> records;
    if (!options.touchesFile.empty() && !LoadTouchesFile(options.touchesFile, records, error))
        return false;

    bool window = !options.headless && (options.window || detail::HasDisplay());
    if (window && !detail::OpenWindow(error))
    {
        // Without --window a display that cannot be reached means headless.
        if (options.window)
            return false;
        window = false;
    }
    // A failed attempt to open the window may have left a reason behind, although falling back to
    // headless counts as success.
    error.clear();
    s.records = std::move(records);
    s.nextRecord = 0;
    s.frame = 0;
    s.quitRequested = false;
    s.kind = window ? EventSourceKind::Window : EventSourceKind::Headless;
    return true;
}

bool OpenEventSource(int argc, const char* const* argv, std::string& error)
{
    return OpenEventSource(EventSourceOptionsFromArguments(argc, argv), error);
}

void PumpEvents(uint64_t frameIndex)
{
    EventSourceState& s = State();
    if (s.kind == EventSourceKind::Closed)
        return;
    // Set before anything is delivered, since Retire stamps touches with this frame and the
    // headless clock reads it.
    s.frame = frameIndex;
    // A touch that ended in frame 10 is freed here in frame 12.
    s.retired.erase(std::remove_if(s.retired.begin(), s.retired.end(),
                                   [frameIndex](const auto& r)
                                   { return r.first != kAwaitingEvent && r.first + kRetireFrames <= frameIndex; }),
                    s.retired.end());
    if (s.kind == EventSourceKind::Window && detail::PumpWindow())
        s.quitRequested = true;
    DeliverDueRecords();
    // Layout comes last so that changes made by this frame's handlers are laid out before drawing.
    // The root view is checked only now because a handler may have destroyed it.
    if (s.rootView)
        s.rootView->layoutIfNeeded();
}

void* GetWindowX11Display()
{
    void* display = nullptr;
    unsigned long window = 0;
    // The kind is tested first, so the window is asked for its handles only while it is open.
    return State().kind == EventSourceKind::Window && detail::WindowX11Handles(display, window) ? display : nullptr;
}

unsigned long GetWindowX11Window()
{
    void* display = nullptr;
    unsigned long window = 0;
    return State().kind == EventSourceKind::Window && detail::WindowX11Handles(display, window) ? window : 0;
}

// Also works when nothing is open, as on the first OpenEventSource. The root view and both
// handlers are kept, so they carry over to the next source.
void CloseEventSource()
{
    EventSourceState& s = State();
    if (s.kind == EventSourceKind::Window)
        detail::CloseWindow();
    s.kind = EventSourceKind::Closed;
    s.records.clear();
    s.nextRecord = 0;
    s.quitRequested = false;
    DropTouches();
}

EventSourceKind GetEventSourceKind()
{
    return State().kind;
}

bool IsQuitRequested()
{
    return State().quitRequested;
}

void SetEventRootView(UIView* view)
{
    State().rootView = view;
}

UIView* GetEventRootView()
{
    return State().rootView;
}

void SetKeyboardRecordHandler(KeyboardRecordHandler handler)
{
    State().keyboardHandler = handler;
}

void SetKeyPressHandler(KeyPressHandler handler)
{
    State().keyHandler = handler;
}
} // namespace uikit
