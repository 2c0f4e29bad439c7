/*
 * Feeds input and repaint events to the behaviours with a GUI. InitGUIManager hooks two steps into
 * the player loop, one sending the queued input events and one repainting a display, and both end
 * in DoGUIEvent. There, scripts without layout run first; the others get a layout pass that finds
 * their depths, then the event itself, front to back for input and back to front for repaint. The
 * display's keyboard state is loaded before the scripts run and saved after them, which carries
 * focus from one event to the next.
 */
#include "Runtime/IMGUI/GUIManager.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/IMGUI/GUIWindow.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

#include <algorithm>

namespace
{
// Null before InitGUIManager and after CleanupGUIManager; the static entry points test it and do
// nothing then.
GUIManager* s_GUIManager = nullptr;

// Values of InputEvent::type. Layout, repaint and used are also written into events here, not just
// compared.
constexpr int kEventKeyDown = 4;
constexpr int kEventRepaint = 7;
constexpr int kEventLayout = 8;
constexpr int kEventUsed = 12;
constexpr uint16_t kTabCharacter = 9;
constexpr uint16_t kBackTabCharacter = 25;

// The cast holds because WrapGUIScript stores this function only together with a MonoBehaviour.
bool BehaviourDoGUI(Object* object, int layoutType, int skinMode, int displayIndex)
{
    return static_cast<MonoBehaviour*>(object)->DoGUI(layoutType, skinMode, displayIndex);
}

ObjectGUIState& BehaviourGUIState(Object* object)
{
    return static_cast<MonoBehaviour*>(object)->GetObjectGUIState();
}

// The windows' pass over an event, inside the clip bracket they draw in.
void EndWindowsClipped(GUIState& state, bool ignoreModal)
{
    // Needs a current event, which DoGUIEvent sets before any window work.
    InputEvent& event = *state.currentEvent;
    state.clipState.BeginOnGUI(event);
    IMGUI::EndWindows(state, ignoreModal);
    state.clipState.EndOnGUI(event);
}

void SendMouseMoved()
{
    const CoreScriptingClasses* classes = GetCoreScriptingClassesPtr();
    if (classes == nullptr || classes->setMouseMoved == nullptr)
        return;
    ScriptingInvocation invocation(classes->setMouseMoved);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

void SendQueuedEventsStep()
{
    GUIManager::SendQueuedEvents();
}

void RepaintStep(int displayIndex)
{
    GUIManager::Repaint(displayIndex);
}
} // namespace

// Returns whether the event was used. The ID lookup comes first because a script may have
// destroyed the behaviour since it was wrapped, and the raw pointer must not be followed then; an
// ID of 0 skips the lookup.
bool GUIObjectWrapper::DoGUI(int layoutType, int skinMode, int displayIndex) const
{
    if (instanceID != 0 && Object::IDToPointer(instanceID) == nullptr)
        return false;
    return object != nullptr && doGUI != nullptr && doGUI(object, layoutType, skinMode, displayIndex);
}

// Ascending, so the smallest depth comes first: input walks the list forwards and repaint walks it
// backwards, which makes the script drawn last the first to be offered input.
bool OldSortScript(const SortedScript& a, const SortedScript& b)
{
    return a.depth < b.depth;
}

GUIObjectWrapper WrapGUIScript(MonoBehaviour& behaviour)
{
    GUIObjectWrapper wrapper;
    wrapper.object = &behaviour;
    wrapper.instanceID = behaviour.GetInstanceID();
    wrapper.doGUI = &BehaviourDoGUI;
    wrapper.getGUIState = &BehaviourGUIState;
    return wrapper;
}

GUIManager* GetGUIManagerPtr()
{
    return s_GUIManager;
}

void GUIManager::InitGUIManager()
{
    gPlayerLoopCallbacks.PreUpdate.IMGUISendQueuedEvents = &SendQueuedEventsStep;
    gPlayerLoopCallbacks.UIEvents.IMGUIRenderOverlays = &RepaintStep;
    // A second call keeps the manager with its list of scripts, but sets the hooks and states
    // again.
    if (s_GUIManager == nullptr)
        s_GUIManager = VORLA_NEW(GUIManager, kMemManager)();
    InitGlobalGUIState();
    for (int d = 0; d < kGUIDisplayCount; ++d)
        InitGUIState(d);
}

void GUIManager::CleanupGUIManager()
{
    // Undoes the set-up in reverse: the displays' states go before the global state.
    for (int d = 0; d < kGUIDisplayCount; ++d)
        CleanupGUIState(d);
    if (s_GUIManager != nullptr)
        VORLA_DELETE(s_GUIManager, kMemManager);
    s_GUIManager = nullptr;
    CleanupGlobalGUIState();
    // A hook is cleared only if it is still the one installed here, so another owner's callback
    // survives.
    if (gPlayerLoopCallbacks.PreUpdate.IMGUISendQueuedEvents == &SendQueuedEventsStep)
        gPlayerLoopCallbacks.PreUpdate.IMGUISendQueuedEvents = nullptr;
    if (gPlayerLoopCallbacks.UIEvents.IMGUIRenderOverlays == &RepaintStep)
        gPlayerLoopCallbacks.UIEvents.IMGUIRenderOverlays = nullptr;
}

void GUIManager::AddGUIScript(ListNode<MonoBehaviour>& node)
{
    if (s_GUIManager == nullptr)
        return;
    List<ListNode<MonoBehaviour>>& scripts = s_GUIManager->m_GUIScripts;
    // The list's own head is not a script node and must not be linked into itself.
    if (&node == reinterpret_cast<ListNode<MonoBehaviour>*>(&scripts))
        return;
    // Unlinking first means that a script added twice appears once, at the end.
    node.RemoveFromList();
    scripts.push_back(node);
}

void GUIManager::SendQueuedEvents()
{
    if (s_GUIManager == nullptr)
        return;
    GUIEventManager& queue = GetGUIEventManager();
    // Kept before dispatch, since used events leave the queue below, and Repaint needs the newest
    // one for its mouse position and modifiers.
    for (int d = 0; d < kGUIDisplayCount; ++d)
    {
        if (const InputEvent* newest = queue.GetLastEventForDisplay(d))
            s_GUIManager->m_LastEvent[d] = *newest;
    }
    // The used events are remembered by their place counted from the first
    // event ever queued: a script may pop events off the queue while it runs
    // (Event.PopEvent), which shifts every index behind them.
    dynamic_array<uint64_t> used(kMemTempAlloc);
    for (int i = 0; i < queue.GetEventCount(); ++i)
    {
        // A copy, because the queue may shift while scripts run.
        InputEvent event = queue.GetEventAtIndex(i);
        // Mouse moves are not dispatched, so they are not removed as used either.
        if (event.type == InputEvent::kMouseMove)
            continue;
        // An event of a display the GUI does not keep is not dispatched.
        if (!IsValidGUIDisplayIndex(event.displayIndex))
            continue;
        // With 5 events already removed and i at 2, the place is 7, and it stays 7 whatever is
        // popped later.
        const uint64_t place = queue.GetRemovedFromFrontCount() + i;
        s_GUIManager->DoGUIEvent(event, true);
        const uint64_t removed = queue.GetRemovedFromFrontCount();
        if (place < removed)
        {
            // Popped itself: the walk goes on with what is now first.
            i = -1;
            continue;
        }
        // If a script popped one event in front of place 7, removed is now 6 and i becomes 1; the
        // loop's increment then reaches the event that really follows.
        i = static_cast<int>(place - removed);
        if (event.type == kEventUsed)
            used.push_back(place);
    }
    // Highest index first, so that the lower ones stay where they are.
    const uint64_t removed = queue.GetRemovedFromFrontCount();
    // Places were collected in ascending order. With 6 removed, places 7 and 9 are taken out as
    // index 3, then index 1.
    for (size_t k = used.size(); k-- > 0;)
    {
        // A later script popped this one already.
        if (used[k] < removed)
            continue;
        const uint64_t index = used[k] - removed;
        if (index < static_cast<uint64_t>(queue.GetEventCount()))
            queue.RemoveEventAtIndex(static_cast<int>(index));
    }
}

void GUIManager::Repaint(int displayIndex)
{
    if (s_GUIManager == nullptr || !IsValidGUIDisplayIndex(displayIndex))
        return;
    // Cleared before the scripts run, so what remains afterwards is what they set during this
    // repaint.
    if (InputManager* input = GetInputManagerPtr())
        input->SetTextFieldInput(false);
    // Works on a copy, so the repaint type does not spoil the remembered input event.
    InputEvent event = s_GUIManager->m_LastEvent[displayIndex];
    event.type = kEventRepaint;
    event.displayIndex = displayIndex;
    s_GUIManager->DoGUIEvent(event, false);
}

void GUIManager::DoGUIEvent(InputEvent& callerEvent, bool isInputEvent)
{
    const int d = callerEvent.displayIndex;
    GUIState* statePtr = GetSpecificGUIStatePtr(d);
    if (statePtr == nullptr)
        return;
    GUIState& S = *statePtr;
    // Each way out after this push has to pop the display index again, including the early return
    // for an empty list.
    if (!GUIStatePushDisplayIndex(d))
        return;
    S.SetEvent(callerEvent);
    // Scripts work on the state's current event; only the resulting type is written back to the
    // caller's event at the end.
    InputEvent& E = *S.currentEvent;
    GUIKeyboardState& keyboard = m_KeyboardState[d];
    keyboard.LoadIntoGUIState(S);
    S.BeginFrame(1.0f);

    // Even with no scripts the keyboard frame is loaded, saved and ended, so its state keeps step
    // with the events.
    if (m_GUIScripts.empty())
    {
        keyboard.SaveFromGUIState(S);
        keyboard.EndFrame();
        m_LastMouseUsed = false;
        GUIStatePopDisplayIndex();
        return;
    }

    // A locked cursor has no meaningful position, so the mouse is moved far off screen, where
    // ordinary controls are not hit.
    if (ScreenManager* screen = GetScreenManagerPtr(); screen != nullptr && screen->GetLockCursor() == kCursorLocked)
        E.mousePosition = Vector2f(-10000.0f, -10000.0f);

    // Remembered because the layout pass overwrites the event's type.
    const int T = E.type;
    // 0: no tab action, 1: forward, -1: backward.
    int tabDirection = 0;
    // Bit 0 of the modifiers sets the direction: character 9 with modifiers 1 gives -1.
    if (T == kEventKeyDown && (E.character == kTabCharacter || E.character == kBackTabCharacter))
        tabDirection = (E.modifiers & 1) != 0 ? -1 : 1;

    bool used = false;
    dynamic_array<GUIObjectWrapper> layoutScripts(kMemTempAlloc);
    layoutScripts.reserve(m_GUIScripts.size());
    {
        // Scripts called in this loop may change the list, hence the safe iterator.
        SafeIterator<ListNode<MonoBehaviour>> it(m_GUIScripts);
        while (ListNode<MonoBehaviour>* node = it.Next())
        {
            MonoBehaviour* behaviour = node->GetData();
            // The target is a bit mask of displays: display 2 needs bit 4.
            if (behaviour == nullptr || (behaviour->GetGUIDisplayTarget() & (1 << d)) == 0)
                continue;
            if (behaviour->GetUseGUILayout())
                layoutScripts.push_back(WrapGUIScript(*behaviour));
            else if (!used)
                used = WrapGUIScript(*behaviour).DoGUI(kGUINoLayout, 0, d);
        }
    }

    // Taken once, before any layout script runs, so that all passes of this event treat modal
    // windows alike.
    const bool hasModal = IMGUI::HasModalWindow(S);

    // Cleared here because, with no layout scripts, the entries of the previous event would
    // otherwise be run again.
    m_SortedScripts.clear();
    if (!layoutScripts.empty())
    {
        m_SortedScripts.reserve(layoutScripts.size());
        E.type = kEventLayout;
        IMGUI::BeginWindows(S, true, !hasModal);
        for (const GUIObjectWrapper& wrapper : layoutScripts)
        {
            if (wrapper.object == nullptr)
                continue;
            wrapper.DoGUI(kGUIAutoLayout, 0, d);
            // The state holds the depth this script left behind, so it must be read before the
            // next script runs.
            m_SortedScripts.push_back(SortedScript{GetSpecificGUIState(d).depth, wrapper});
        }
        EndWindowsClipped(S, !hasModal);
        // Stable, so scripts of equal depth keep their order in the list.
        std::stable_sort(m_SortedScripts.begin(), m_SortedScripts.end(), &OldSortScript);
        E.type = T;
    }

    const int count = static_cast<int>(m_SortedScripts.size());
    if (isInputEvent)
    {
        S.mouseUsed = m_LastMouseUsed ? 1 : 0;
        if (!used && count > 0)
        {
            bool windowsDone = false;
            for (int i = 0; i < count && !used; ++i)
            {
                const SortedScript& script = m_SortedScripts[i];
                const int p = i + 1;
                // The windows take their turn once: at the first script when a modal window is
                // open, otherwise at the first with depth 1 or more, or at the last script. With
                // depths 0, 1 and 5, the script at 0 gets the event before them.
                const bool windowsHere = !windowsDone && (hasModal || p == count || script.depth >= 1);
                if (windowsHere)
                    IMGUI::BeginWindows(S, true, !hasModal);
                used = script.wrapper.DoGUI(kGUIAutoLayout, 0, d);
                if (windowsHere)
                {
                    IMGUI::EndWindows(S, !hasModal);
                    windowsDone = true;
                }
            }
        }
        // A press that nobody used takes keyboard focus away from the control that had it.
        if (T == InputEvent::kMouseDown && !used)
            GetSpecificGUIState(d).keyboardControl = 0;
        if (T == InputEvent::kMouseDown || T == InputEvent::kMouseUp)
            S.mouseUsed = (used || S.mouseUsed != 0) ? 1 : 0;
    }
    else
    {
        S.mouseUsed = 0;
        m_LastMouseUsed = false;
        IMGUI::BeginWindows(S, true, !hasModal);
        bool windowsDrawn = false;
        for (int i = count - 1; i >= 0; --i)
        {
            const int p = count - i;
            m_SortedScripts[i].wrapper.DoGUI(kGUIAutoLayout, 0, d);
            // Mirrors the input order: with depths 5, 1 and 0, the windows are finished after 1,
            // and the script at 0 then draws over them.
            if (!windowsDrawn && (p == count || m_SortedScripts[i - 1].depth < 1))
            {
                EndWindowsClipped(S, !hasModal);
                windowsDrawn = true;
            }
        }
        // Drawn last, so that it covers scripts of every depth.
        if (hasModal)
        {
            S.clipState.BeginOnGUI(E);
            IMGUI::RepaintModalWindow(S);
            S.clipState.EndOnGUI(E);
        }
    }

    if (tabDirection != 0 && !used && count > 0)
    {
        dynamic_array<IDList*> lists(kMemTempAlloc);
        // A focused window confines tabbing to its own controls; otherwise the scripts' lists are
        // joined in depth order.
        if (IMGUI::GUIWindow* focused = IMGUI::GetFocusedWindow(S))
            lists.push_back(&focused->idList);
        else
        {
            lists.reserve(count);
            for (const SortedScript& script : m_SortedScripts)
            {
                // A script may have been destroyed during the passes above, and GetGUIState would
                // follow its pointer.
                if (Object::IDToPointer(script.wrapper.instanceID) != nullptr)
                    lists.push_back(&script.wrapper.GetGUIState().idList);
            }
        }
        S.CycleKeyboardFocus(lists, tabDirection > 0);
    }

    // Saved only now, so that focus cleared by a press or moved by tab reaches the next event.
    keyboard.SaveFromGUIState(S);
    keyboard.EndFrame();
    // One flag for all displays; it seeds mouseUsed for the next input event until a repaint
    // resets it.
    m_LastMouseUsed = S.mouseUsed != 0;
    if (m_LastMouseUsed)
        SendMouseMoved();
    // The layout pass gives the event its arrival type back, which would
    // hide a use by a script without layout from the queue.
    callerEvent.type = isInputEvent && used ? kEventUsed : E.type;
    GUIStatePopDisplayIndex();
}
