/*
 * Supplies the C++ bodies for the engine's application-level script classes and the tables that
 * describe them to the managed runtime. Simple getters and setters pass straight to native code as
 * internal calls. Other methods are entered from native code and run script delegates held in each
 * class's static record, such as log, low-memory, before-render and display handlers. Work posted
 * to the synchronization context is queued under a monitor and runs when ExecuteTasks drains the
 * queue on a thread whose current context is that object. InitializeSynchronizationContext has to
 * run there first. GetApplicationScriptClasses returns the class table that ties all of this
 * together.
 */
#include "Scripts/Engine/ApplicationScripts.h"

#include "Scripts/Engine/CoroutineScripts.h"
#include "Scripts/Engine/MathScripts.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/Engine/FinalizeAfter.h"
#include "Platform/ManagedRuntime/DravikMonitor.h"

#include <atomic>

namespace VorlaEngineScripts
{
namespace
{
// Finds a class in the engine's core module by name. A nested class is written as outer/inner, as
// in BeforeRenderHelper/OrderBlock.
DravikClass* CoreClass(const char* nameSpace, const char* name)
{
    return dravik_class_from_name(dravik_image_loaded("VorlaEngine.CoreModule.dll"), nameSpace, name);
}

DravikClass* CorlibClass(const char* nameSpace, const char* name)
{
    return dravik_class_from_name(dravik_get_corlib(), nameSpace, name);
}

// Each statics record belongs to one class, found once: some are read every frame.
template<class Statics>
Statics& StaticsOf(const char* nameSpace, const char* name)
{
    // This static exists once per Statics type, so the names count only on the first call for that
    // type. Two script classes must therefore never share one Statics struct, or the second would
    // be given the record of the first.
    static DravikClass* const klass = CoreClass(nameSpace, name);
    // Only the class pointer is remembered; the address of the data is asked for each time. The
    // cast holds only while the struct matches the static field offsets and the static size given
    // in the tables below.
    return *static_cast<Statics*>(dravik_class_get_static_data(klass));
}

// Events without a subscriber are null delegates, so each event here goes through this check.
// params may stay null for a delegate that takes no arguments.
void InvokeIfSet(DravikObject* handler, void** params = nullptr)
{
    if (handler != nullptr)
        dravik_delegate_invoke(handler, params, nullptr);
}

// Holds a monitor for a scope; released also when a managed exception passes.
struct MonitorScope
{
    // Use it as a named local: an unnamed temporary would release the monitor at the end of its
    // own statement, and a copy would exit it twice.
    explicit MonitorScope(DravikObject* o) : object(o) { dravik_monitor_enter(object); }
    ~MonitorScope() { dravik_monitor_exit(object); }
    DravikObject* object;
};

// The body behind Invoke on the delegate classes below. The target of the call is the delegate
// object itself, so the method argument is not needed.
DravikObject* DelegateInvoke(const DravikMethod*, void* target, void** arguments)
{
    return dravik_delegate_invoke(static_cast<DravikObject*>(target), arguments, nullptr);
}

// ---- Application ----

struct ApplicationStatics
{
    DravikObject* lowMemory;
    DravikObject* s_LogCallbackHandler;
    // Receives messages from every thread, so its handlers must be able to run off the main
    // thread.
    DravikObject* s_LogCallbackHandlerThreaded;
};

ApplicationStatics& Application()
{
    return StaticsOf<ApplicationStatics>("VorlaEngine", "Application");
}

bool ApplicationIsPlaying()
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Application::get_isPlaying()");
}

bool ApplicationIsEditor()
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Application::get_isEditor()");
}

DravikString* ApplicationPersistentDataPath()
{
    return VORLA_INTERNAL_CALL(DravikString*, "VorlaEngine.Application::get_persistentDataPath()");
}

DravikString* ApplicationTemporaryCachePath()
{
    return VORLA_INTERNAL_CALL(DravikString*, "VorlaEngine.Application::get_temporaryCachePath()");
}

void CallLowMemory()
{
    InvokeIfSet(Application().lowMemory);
}

// A message from the main thread goes to both handlers, first the plain one and then the threaded
// one. A message from another thread reaches only the threaded one, so plain handlers are never
// run off the main thread from here.
void CallLogCallback(DravikString* text, DravikString* stack, int32_t logType, bool invokedOnMainThread)
{
    ApplicationStatics& statics = Application();
    // Strings are references and go in as they are, while logType is a value and goes in by
    // address. invokedOnMainThread only picks the handlers and is not passed on.
    void* params[] = {text, stack, &logType};
    if (invokedOnMainThread)
        InvokeIfSet(statics.s_LogCallbackHandler, params);
    InvokeIfSet(statics.s_LogCallbackHandlerThreaded, params);
}

// ---- BeforeRenderHelper ----

struct OrderBlockScript
{
    // Not read when the callbacks run: BeforeRenderHelperInvoke follows list order, so whoever
    // fills the list has to place each block by this number.
    int32_t order;
    DravikObject* callback;   // VorlaAction
};

struct BeforeRenderHelperStatics
{
    // The List of OrderBlock values. The object also serves as the monitor that guards its own
    // contents.
    DravikObject* s_OrderBlocks;
};

DravikClass* OrderBlockClass()
{
    return CoreClass("VorlaEngine", "BeforeRenderHelper/OrderBlock");
}

BeforeRenderHelperStatics& BeforeRenderHelper()
{
    return StaticsOf<BeforeRenderHelperStatics>("VorlaEngine", "BeforeRenderHelper");
}

void BeforeRenderHelperClassConstructor()
{
    // Creates the list empty, so that the invoke below has an object to lock even before any
    // callback is registered.
    BeforeRenderHelper().s_OrderBlocks = dravik_list_new(OrderBlockClass(), 0);
}

// Runs the callbacks from first to last with the list locked the whole time. Another thread that
// takes the same monitor waits until the last one has returned.
void BeforeRenderHelperInvoke()
{
    DravikObject* blocks = BeforeRenderHelper().s_OrderBlocks;
    MonitorScope lock(blocks);
    // The count is read again on every pass, so blocks that a callback adds at the end still run
    // in this round, and a shortened list is not read past its end.
    for (int32_t i = 0; i < dravik_list_count(blocks); ++i)
    {
        // Copied out of the list before the call, since a callback that adds a block can make the
        // list move its storage and leave the element address stale.
        const OrderBlockScript block = *static_cast<OrderBlockScript*>(dravik_list_element_addr(blocks, i));
        InvokeIfSet(block.callback);
    }
}

void InvokeOnBeforeRender()
{
    BeforeRenderHelperInvoke();
}

// ---- Time, Screen, SystemInfo, Cursor ----

float TimeDeltaTime()
{
    // Read from native code on every access, as are the other getters of this group, so no value
    // here can go stale between frames.
    return VORLA_INTERNAL_CALL(float, "VorlaEngine.Time::get_deltaTime()");
}

float TimeUnscaledTime()
{
    return VORLA_INTERNAL_CALL(float, "VorlaEngine.Time::get_unscaledTime()");
}

float TimeUnscaledDeltaTime()
{
    return VORLA_INTERNAL_CALL(float, "VorlaEngine.Time::get_unscaledDeltaTime()");
}

int32_t ScreenWidth()
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Screen::get_width()");
}

int32_t ScreenHeight()
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Screen::get_height()");
}

float ScreenDpi()
{
    return VORLA_INTERNAL_CALL(float, "VorlaEngine.Screen::get_dpi()");
}

void ScreenSetFullScreen(bool value)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Screen::set_fullScreen(System.Boolean)", value);
}

void ScreenSetSleepTimeout(int32_t value)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Screen::set_sleepTimeout(System.Int32)", value);
}

int32_t SystemInfoOperatingSystemFamily()
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.SystemInfo::get_operatingSystemFamily()");
}

int32_t SystemInfoMaxTextureSize()
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.SystemInfo::get_maxTextureSize()");
}

int32_t CursorLockState()
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Cursor::get_lockState()");
}

// ---- Display ----

DisplayScript* NewDisplay(void* handle)
{
    // Creates the object and sets its handle directly, without running a script constructor. A
    // null handle is accepted and makes the placeholder used before native code has reported any
    // display.
    auto* display = reinterpret_cast<DisplayScript*>(dravik_object_new(ScriptClassOf<DisplayScript>()));
    display->nativeDisplay = handle;
    return display;
}

void DisplayConstruct(DisplayScript* self)
{
    self->nativeDisplay = nullptr;
}

void DisplayConstructWithHandle(DisplayScript* self, void* handle)
{
    self->nativeDisplay = handle;
}

// Fills the statics so that the display list and the main display are usable before the first
// RecreateDisplayList.
void DisplayClassConstructor()
{
    DisplayStatics& statics = GetDisplayStatics();
    statics.displays = dravik_array_new(ScriptClassOf<DisplayScript>(), 1);
    DisplayScript* placeholder = NewDisplay(nullptr);
    // The same object becomes element 0 and the main display, so both ways of reaching it agree.
    // RecreateDisplayList keeps that rule for a list that is not empty.
    dravik_array_set_ref(statics.displays, 0, &placeholder->header);
    statics._mainDisplay = placeholder;
    statics.onDisplaysUpdated = nullptr;
}

// The signature has by-reference integers, which the internal call takes as addresses; this
// wrapper turns the C++ references into them.
void GetRenderingExtImpl(void* handle, int32_t& width, int32_t& height)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Display::GetRenderingExtImpl(System.IntPtr,System.Int32&,System.Int32&)", handle, &width, &height);
}

void GetSystemExtImpl(void* handle, int32_t& width, int32_t& height)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Display::GetSystemExtImpl(System.IntPtr,System.Int32&,System.Int32&)", handle, &width, &height);
}

int32_t RelativeMouseAtImpl(int32_t x, int32_t y, int32_t& relativeX, int32_t& relativeY)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Display::RelativeMouseAtImpl(System.Int32,System.Int32,System.Int32&,System.Int32&)", x, y,
                               &relativeX, &relativeY);
}

// The point's x and y truncated toward zero; its z is not used. The result
// is the point relative to the display under it, with that display's index.
Vector3Script DisplayRelativeMouseAt(Vector3Script position)
{
    int32_t relativeX = 0, relativeY = 0;
    // The cast drops the fraction, so a point at (10.9, -0.5) is asked about as (10, 0).
    const int32_t display = RelativeMouseAtImpl(static_cast<int32_t>(position.x), static_cast<int32_t>(position.y), relativeX, relativeY);
    // The index travels in z as a float: display 1 at relative point (30, 40) comes back as (30,
    // 40, 1).
    return Vector3Script{static_cast<float>(relativeX), static_cast<float>(relativeY), static_cast<float>(display)};
}

int32_t DisplayRenderingWidth(DisplayScript* self)
{
    // The native call reports both sizes at once, so each of the four size getters fetches the
    // pair and returns one half. The zeros are what the getter returns if the call leaves its
    // outputs alone.
    int32_t w = 0, h = 0;
    GetRenderingExtImpl(self->nativeDisplay, w, h);
    return w;
}

int32_t DisplayRenderingHeight(DisplayScript* self)
{
    int32_t w = 0, h = 0;
    GetRenderingExtImpl(self->nativeDisplay, w, h);
    return h;
}

int32_t DisplaySystemWidth(DisplayScript* self)
{
    int32_t w = 0, h = 0;
    GetSystemExtImpl(self->nativeDisplay, w, h);
    return w;
}

int32_t DisplaySystemHeight(DisplayScript* self)
{
    int32_t w = 0, h = 0;
    GetSystemExtImpl(self->nativeDisplay, w, h);
    return h;
}

DisplayScript* DisplayMain()
{
    return GetDisplayStatics()._mainDisplay;
}

// Hands out the stored array itself, not a copy, so a write by script code to an element is seen
// by later readers. A rebuild installs a new array and leaves the old one as it was.
DravikArray* DisplayDisplays()
{
    return GetDisplayStatics().displays;
}

// An empty list stores the empty array, then fails reading element 0; the
// main display keeps its value.
void RecreateDisplayList(DravikArray* handles)
{
    // A null list raises before anything is stored, so the current displays stay in place.
    dravik_raise_if_null(handles);
    DisplayStatics& statics = GetDisplayStatics();
    const uint32_t count = dravik_array_length(handles);
    // Every rebuild makes new Display objects, even for handles seen before. Script code that kept
    // an old Display still holds the old object with its old handle.
    DravikArray* displays = dravik_array_new(ScriptClassOf<DisplayScript>(), count);
    statics.displays = displays;
    // The elements of handles are pointer-sized integers, so each is read with a step of
    // sizeof(void*) and becomes the native handle of one new Display at the same index.
    for (uint32_t i = 0; i < count; ++i)
        dravik_array_set_ref(displays, i, &NewDisplay(*static_cast<void**>(dravik_array_addr(handles, sizeof(void*), i)))->header);
    if (count == 0)
        dravik_raise_exception(dravik_get_exception_index_out_of_range());
    statics._mainDisplay = reinterpret_cast<DisplayScript*>(dravik_array_get_ref(displays, 0));
}

// Kept apart from the rebuild, which raises no event itself. Native code calls this after
// RecreateDisplayList if handlers are to see the new list.
void FireDisplaysUpdated()
{
    InvokeIfSet(GetDisplayStatics().onDisplaysUpdated);
}

// ---- ManagedStreamHelpers ----

DravikObject* CallStream(DravikObject* stream, const char* name, int count, void** params)
{
    DravikMethod* method = nullptr;
    // Climbs from the stream's own class towards its bases and stops at the first method with this
    // name and parameter count, so a method that a stream class inherits is found too.
    for (DravikClass* k = dravik_object_get_class(stream); k != nullptr && method == nullptr; k = dravik_class_get_parent(k))
        method = dravik_class_get_method_from_name(k, name, count);
    if (method == nullptr)
        dravik_raise_exception(dravik_get_exception_missing_method(name));
    // Virtual dispatch runs the override of the actual stream even when the method was found on a
    // base class. The result is a managed object, and the callers unbox it.
    return dravik_runtime_invoke_virtual(method, stream, params, nullptr);
}

// The getter must return a boolean, because its boxed result is read as a bool without a type
// check.
bool StreamFlag(DravikObject* stream, const char* getter)
{
    return *static_cast<bool*>(dravik_object_unbox(CallStream(stream, getter, 0, nullptr)));
}

// The checks run in order: null first, as the others call into the object, then readable, then
// seekable. Read, seek and length all go through here, so a stream that cannot seek is refused
// even for a plain read.
void ValidateLoadFromStream(DravikObject* stream)
{
    if (stream == nullptr)
        dravik_raise_exception(dravik_get_exception_argument_null("stream"));
    if (!StreamFlag(stream, "get_CanRead"))
        dravik_raise_exception(dravik_get_exception_argument("stream", "Stream cannot be read."));
    if (!StreamFlag(stream, "get_CanSeek"))
        dravik_raise_exception(dravik_get_exception_argument("stream", "Stream cannot be seeked."));
}

// Called before the stream is looked at, so a null address raises without running any stream code.
void RequireResultAddress(void* result)
{
    if (result == nullptr)
        dravik_raise_exception(dravik_get_exception_argument("returnValueAddress", "Return value address cannot be 0."));
}

// Stores the number of bytes the stream reports, which may be less than count. If any step raises,
// the result address is left unwritten.
void ManagedStreamRead(DravikArray* buffer, int32_t offset, int32_t count, DravikObject* stream, void* result)
{
    RequireResultAddress(result);
    ValidateLoadFromStream(stream);
    // The buffer is a reference and goes in directly; the two integers go in by address. They must
    // stay alive until the call returns, which holds because they are parameters of this function.
    void* params[] = {buffer, &offset, &count};
    const int32_t read = *static_cast<int32_t*>(dravik_object_unbox(CallStream(stream, "Read", 3, params)));
    *static_cast<int32_t*>(result) = read;
}

// Stores the new position that Seek returns as 64 bits, so the memory at result must hold eight
// bytes, against four for ManagedStreamRead.
void ManagedStreamSeek(int64_t offset, int32_t origin, DravikObject* stream, void* result)
{
    RequireResultAddress(result);
    ValidateLoadFromStream(stream);
    void* params[] = {&offset, &origin};
    *static_cast<int64_t*>(result) = *static_cast<int64_t*>(dravik_object_unbox(CallStream(stream, "Seek", 2, params)));
}

// The stored length is 64 bits wide, as in ManagedStreamSeek. Here the stream takes no arguments,
// so the parameter list is null.
void ManagedStreamLength(DravikObject* stream, void* result)
{
    RequireResultAddress(result);
    ValidateLoadFromStream(stream);
    *static_cast<int64_t*>(result) = *static_cast<int64_t*>(dravik_object_unbox(CallStream(stream, "get_Length", 0, nullptr)));
}

void ClassLibraryInitializerInit()
{
    // Found once and kept. Init is a static method without parameters, which is why both the
    // target and the argument list are null.
    static DravikMethod* const init = dravik_class_get_method_from_name(CoreClass("VorlaEngine", "VorlaLogWriter"), "Init", 0);
    dravik_runtime_invoke(init, nullptr, nullptr, nullptr);
}

// ---- Notifications ----

struct NotificationScript
{
    // The instance layout shared by local and remote notifications. They differ only in statics
    // and in which destroy call their finalizer uses.
    DravikObject header;
    // The native record belongs to this object, and its finalizer is what gives it back.
    void* notificationWrapper;
};

struct LocalNotificationStatics
{
    int64_t m_NSReferenceDateTicks;
};

void DestroyLocal(void* record)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.iOS.NotificationHelper::DestroyLocal(System.IntPtr)", record);
}

void DestroyRemote(void* record)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.iOS.NotificationHelper::DestroyRemote(System.IntPtr)", record);
}

// The destroy function is a template argument, so the two finalizers share this body and still get
// separate functions that fit a thunk. Passing the local function for a remote record would hand
// it to the wrong native call.
template<void (*Destroy)(void*)>
void DestroyNotificationRecord(NotificationScript* self)
{
    Destroy(self->notificationWrapper);
}

// 2001-01-01 00:00:00 UTC in 100 ns ticks since 0001-01-01.
void LocalNotificationClassConstructor()
{
    // 2000 years of 365 days are 730000 days, and the leap days of the Gregorian calendar in that
    // span add 500 - 20 + 5 = 485.
    constexpr int64_t kDaysBefore2001 = 730485;
    // One day has 864000000000 ticks, so the stored value is 631139040000000000. The suffix keeps
    // the product in 64 bits.
    StaticsOf<LocalNotificationStatics>("VorlaEngine.iOS", "LocalNotification").m_NSReferenceDateTicks = kDaysBefore2001 * 864000000000LL;
}

// ---- VorlaSynchronizationContext ----

constexpr int32_t kInitialQueueCapacity = 20;

// Kept in a static because the queue needs it again each time it grows.
DravikClass* WorkRequestClass()
{
    static DravikClass* const klass = CoreClass("VorlaEngine", "VorlaSynchronizationContext/WorkRequest");
    return klass;
}

// Maps a running index onto the ring. With 20 slots, a head of 18 and 4 requests, index 22 is slot
// 2. Callers may thus add the count to the head without wrapping it, but the array must not have
// length 0.
WorkRequestScript* QueueSlot(WorkRequestQueueScript* queue, int32_t index)
{
    const uint32_t capacity = dravik_array_length(queue->m_Items);
    return static_cast<WorkRequestScript*>(dravik_array_addr(queue->m_Items, sizeof(WorkRequestScript), (uint32_t)index % capacity));
}

// The caller holds the queue's lock.
void Enqueue(WorkRequestQueueScript* queue, const WorkRequestScript& request)
{
    const int32_t capacity = (int32_t)dravik_array_length(queue->m_Items);
    // A full ring has its next free slot on top of the head, so it must grow before the write or
    // the oldest request would be lost.
    if (queue->m_Count == capacity)
    {
        // Doubling takes the queue from 20 to 40 to 80 and so on, and it never shrinks. This
        // relies on a starting capacity above zero, as twice zero would still leave no room.
        DravikArray* grown = dravik_array_new(WorkRequestClass(), (uint32_t)capacity * 2);
        // Copies in queue order and so straightens the ring. With 20 slots and a head of 5, old
        // slots 5 to 19 go to 0 to 14 and old slots 0 to 4 go to 15 to 19.
        for (int32_t i = 0; i < queue->m_Count; ++i)
            *static_cast<WorkRequestScript*>(dravik_array_addr(grown, sizeof(WorkRequestScript), (uint32_t)i)) = *QueueSlot(queue, queue->m_Head + i);
        // Replaced only after the copy, because QueueSlot reads through m_Items. The head goes
        // back to 0 in the same step, as the oldest request now lies there.
        queue->m_Items = grown;
        queue->m_Head = 0;
    }
    *QueueSlot(queue, queue->m_Head + queue->m_Count) = request;
    // Raised after the write, since the free slot is found from the old count.
    ++queue->m_Count;
}

// Takes the oldest request. The caller holds the queue's lock and has checked that the count is
// above zero; an empty queue is not detected here.
WorkRequestScript Dequeue(WorkRequestQueueScript* queue)
{
    WorkRequestScript* slot = QueueSlot(queue, queue->m_Head);
    // Copied before the slot is cleared. The clearing drops the references, so the array does not
    // keep a finished callback and its state alive.
    const WorkRequestScript request = *slot;
    *slot = WorkRequestScript{};
    // Wraps at the end of the array: with 20 slots, a head of 19 moves to 0.
    queue->m_Head = (queue->m_Head + 1) % (int32_t)dravik_array_length(queue->m_Items);
    --queue->m_Count;
    return request;
}

// Identity of managed threads, numbered from 1 in the order they ask.
int32_t ManagedThreadId()
{
    static std::atomic<int32_t> next{1};
    // Each thread draws its number on its first call and keeps it for life. The atomic counter
    // makes sure that two threads asking at the same moment get different numbers.
    thread_local const int32_t id = next.fetch_add(1);
    return id;
}

// Runs one request on the calling thread, then wakes whoever waits for it.
void WorkRequestInvoke(WorkRequestScript* self)
{
    void* params[] = {self->m_DelagateState};
    // A null callback is accepted when it is posted and raises only here, when its turn comes.
    dravik_raise_if_null(self->m_DelagateCallback);
    dravik_delegate_invoke(self->m_DelagateCallback, params, nullptr);
    // Signalled only after the callback has returned, so a waiting thread can rely on the work
    // being finished. Requests made by Post have no handle and skip this.
    if (self->m_WaitHandle != nullptr)
    {
        static DravikMethod* const set = dravik_class_get_method_from_name(CorlibClass("System.Threading", "EventWaitHandle"), "Set", 0);
        dravik_runtime_invoke(set, self->m_WaitHandle, nullptr, nullptr);
    }
}

// Does by hand what the script constructor would do. The queue starts with its head and count as
// the new object has them, and only the array is set here.
void SynchronizationContextConstruct(SynchronizationContextScript* self, int32_t mainThreadID)
{
    auto* queue = reinterpret_cast<WorkRequestQueueScript*>(dravik_object_new(ScriptClassOf<WorkRequestQueueScript>()));
    queue->m_Items = dravik_array_new(WorkRequestClass(), kInitialQueueCapacity);
    self->m_AsyncWorkQueue = queue;
    self->m_MainThreadID = mainThreadID;
}

// Drains the queue on the calling thread in the order of posting. The monitor is held while the
// callbacks run, so other threads that post wait until the queue is empty and the scope ends.
void Exec(SynchronizationContextScript* self)
{
    WorkRequestQueueScript* queue = self->m_AsyncWorkQueue;
    MonitorScope lock(&queue->header);
    // The count is read again after each request, so work posted by a callback runs in the same
    // drain. Such a post enters the monitor this thread already holds and so relies on it being
    // re-entrant.
    while (queue->m_Count > 0)
    {
        // Removed from the queue before it runs. If the callback raises, the queue is already
        // consistent, and the next drain goes on with the request after it.
        WorkRequestScript request = Dequeue(queue);
        WorkRequestInvoke(&request);
    }
}

// Returns as soon as the request is queued. The null handle means that nobody is told when it has
// run.
void ContextPost(SynchronizationContextScript* self, DravikObject* callback, DravikObject* state)
{
    PostWork(self, callback, state, nullptr);
}

// The class library keeps the current context per thread, so the answer depends on which thread
// asks.
DravikObject* CurrentContext()
{
    static DravikMethod* const current =
        dravik_class_get_method_from_name(CorlibClass("System.Threading", "SynchronizationContext"), "get_Current", 0);
    return dravik_runtime_invoke(current, nullptr, nullptr, nullptr);
}

// Gives the calling thread a context whose stored thread number is its own. It has to be called on
// the thread that will later run ExecuteTasks.
void InitializeSynchronizationContext()
{
    // A context that is already set stays in place, so calling this twice is harmless and does not
    // discard queued work.
    if (CurrentContext() != nullptr)
        return;
    auto* context = reinterpret_cast<SynchronizationContextScript*>(dravik_object_new(ScriptClassOf<SynchronizationContextScript>()));
    SynchronizationContextConstruct(context, ManagedThreadId());
    static DravikMethod* const set =
        dravik_class_get_method_from_name(CorlibClass("System.Threading", "SynchronizationContext"), "SetSynchronizationContext", 1);
    void* params[] = {context};
    dravik_runtime_invoke(set, nullptr, params, nullptr);
}

void ExecuteTasks()
{
    DravikObject* context = CurrentContext();
    // The class must match exactly, because the cast reads the fields of that layout. If script
    // code has set a different context, nothing is run here.
    if (context != nullptr && dravik_object_get_class(context) == ScriptClassOf<SynchronizationContextScript>())
        Exec(reinterpret_cast<SynchronizationContextScript*>(context));
}

// ---- WaitForSecondsRealtime ----

void WaitForSecondsRealtimeConstruct(WaitForSecondsRealtimeScript* self, float seconds)
{
    // The wait is kept as an end time and starts at construction, not when the object is first
    // yielded. Created at 12.0 with 2.5 seconds, it ends at 14.5.
    self->m_WaitUntilTime = RealtimeSinceStartup() + seconds;
}

bool WaitForSecondsRealtimeKeepWaiting(WaitForSecondsRealtimeScript* self)
{
    // With an end time of 14.5 this is true at 14.4 and false at 14.5. A wait of zero or less is
    // already over at the first check.
    return RealtimeSinceStartup() < self->m_WaitUntilTime;
}

constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic;
constexpr uint32_t kPrivateStatic = kDravikMethodPrivate | kDravikMethodStatic;
constexpr uint32_t kInternalStatic = kDravikMethodFamily | kDravikMethodStatic;
// Serves static setters as well, such as set_fullScreen below, since both kinds of property
// accessor carry the special name.
constexpr uint32_t kStaticGetter = kPublicStatic | kDravikMethodSpecialName;
constexpr uint32_t kGetter = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kCtor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kCctor = kPrivateStatic | kDravikMethodSpecialName;
// Virtual without a new slot, so the method overrides the Finalize it inherits.
constexpr uint32_t kFinalizer = kDravikMethodFamily | kDravikMethodVirtual;
constexpr uint32_t kOverride = kDravikMethodPublic | kDravikMethodVirtual;
// The new slot starts a virtual method of its own in place of overriding an inherited one, in
// contrast to kOverride.
constexpr uint32_t kInvoke = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot;
constexpr uint32_t kPrivateStaticField = kDravikFieldPrivate | kDravikFieldStatic;
// Attached in the tables below to the entry points meant for calls from native code.
const DravikAttributeDefinition kRequiredByNativeCode[] = {{"VorlaEngine.RequiredByNativeCodeAttribute"}};

// These are static fields, so the offsets count from the start of ApplicationStatics and not from
// an object. Their order and types must follow that struct.
const DravikFieldDefinition kApplicationFields[] = {
    {"lowMemory", "VorlaEngine.Application/LowMemoryCallback", offsetof(ApplicationStatics, lowMemory), kPrivateStaticField},
    {"s_LogCallbackHandler", "VorlaEngine.Application/LogCallback", offsetof(ApplicationStatics, s_LogCallbackHandler), kPrivateStaticField},
    {"s_LogCallbackHandlerThreaded", "VorlaEngine.Application/LogCallback", offsetof(ApplicationStatics, s_LogCallbackHandlerThreaded),
     kPrivateStaticField},
};
// Thunks without Instance in their name serve static methods, which get no self argument.
// Parameter type lists must match the C++ parameters in number and order.
const DravikMethodDefinition kApplicationMethods[] = {
    {"get_isPlaying", "System.Boolean", "", kStaticGetter, DravikThunkFor<&ApplicationIsPlaying>},
    {"get_isEditor", "System.Boolean", "", kStaticGetter, DravikThunkFor<&ApplicationIsEditor>},
    {"get_platform", "VorlaEngine.RuntimePlatform", "", kStaticGetter, DravikThunkFor<&ApplicationPlatform>},
    {"get_persistentDataPath", "System.String", "", kStaticGetter, DravikThunkFor<&ApplicationPersistentDataPath>},
    {"get_temporaryCachePath", "System.String", "", kStaticGetter, DravikThunkFor<&ApplicationTemporaryCachePath>},
    {"CallLowMemory", "System.Void", "", kPrivateStatic, DravikThunkFor<&CallLowMemory>, kRequiredByNativeCode},
    {"CallLogCallback", "System.Void", "System.String,System.String,VorlaEngine.LogType,System.Boolean", kPrivateStatic,
     DravikThunkFor<&CallLogCallback>, kRequiredByNativeCode},
    {"InvokeOnBeforeRender", "System.Void", "", kPrivateStatic, DravikThunkFor<&InvokeOnBeforeRender>, kRequiredByNativeCode},
};
// The asynchronous pair of each queues the call on the class library's thread pool.
const DravikMethodDefinition kLowMemoryCallbackMethods[] = {
    {"Invoke", "System.Void", "", kInvoke, &DelegateInvoke},
    {"BeginInvoke", "System.IAsyncResult", "System.AsyncCallback,System.Object", kInvoke, &dravik_delegate_begin_invoke},
    {"EndInvoke", "System.Void", "System.IAsyncResult", kInvoke, &dravik_delegate_end_invoke},
};
// BeginInvoke takes the parameters of Invoke followed by the callback and state pair, so the two
// rows have to change together.
const DravikMethodDefinition kLogCallbackMethods[] = {
    {"Invoke", "System.Void", "System.String,System.String,VorlaEngine.LogType", kInvoke, &DelegateInvoke},
    {"BeginInvoke", "System.IAsyncResult", "System.String,System.String,VorlaEngine.LogType,System.AsyncCallback,System.Object", kInvoke,
     &dravik_delegate_begin_invoke},
    {"EndInvoke", "System.Void", "System.IAsyncResult", kInvoke, &dravik_delegate_end_invoke},
};
const DravikMethodDefinition kDisplaysUpdatedMethods[] = {
    {"Invoke", "System.Void", "", kInvoke, &DelegateInvoke},
    {"BeginInvoke", "System.IAsyncResult", "System.AsyncCallback,System.Object", kInvoke, &dravik_delegate_begin_invoke},
    {"EndInvoke", "System.Void", "System.IAsyncResult", kInvoke, &dravik_delegate_end_invoke},
};

// order takes 4 bytes and callback is a pointer, so callback lies at offset 8 on a 64-bit build.
// Taking the offsets from the struct keeps that padding right.
const DravikFieldDefinition kOrderBlockFields[] = {
    {"order", "System.Int32", offsetof(OrderBlockScript, order), kDravikFieldFamily},
    {"callback", "VorlaEngine.Events.VorlaAction", offsetof(OrderBlockScript, callback), kDravikFieldFamily},
};
const DravikFieldDefinition kBeforeRenderHelperFields[] = {
    {"s_OrderBlocks", "System.Collections.Generic.List`1<VorlaEngine.BeforeRenderHelper/OrderBlock>",
     offsetof(BeforeRenderHelperStatics, s_OrderBlocks), kPrivateStaticField},
};
const DravikMethodDefinition kBeforeRenderHelperMethods[] = {
    {".cctor", "System.Void", "", kCctor, DravikThunkFor<&BeforeRenderHelperClassConstructor>},
    {"Invoke", "System.Void", "", kPublicStatic, DravikThunkFor<&BeforeRenderHelperInvoke>},
};

const DravikMethodDefinition kTimeMethods[] = {
    {"get_deltaTime", "System.Single", "", kStaticGetter, DravikThunkFor<&TimeDeltaTime>},
    {"get_unscaledTime", "System.Single", "", kStaticGetter, DravikThunkFor<&TimeUnscaledTime>},
    {"get_unscaledDeltaTime", "System.Single", "", kStaticGetter, DravikThunkFor<&TimeUnscaledDeltaTime>},
    {"get_realtimeSinceStartup", "System.Single", "", kStaticGetter, DravikThunkFor<&RealtimeSinceStartup>},
};
const DravikMethodDefinition kScreenMethods[] = {
    {"get_width", "System.Int32", "", kStaticGetter, DravikThunkFor<&ScreenWidth>},
    {"get_height", "System.Int32", "", kStaticGetter, DravikThunkFor<&ScreenHeight>},
    {"get_dpi", "System.Single", "", kStaticGetter, DravikThunkFor<&ScreenDpi>},
    {"set_fullScreen", "System.Void", "System.Boolean", kStaticGetter, DravikThunkFor<&ScreenSetFullScreen>},
    {"set_sleepTimeout", "System.Void", "System.Int32", kStaticGetter, DravikThunkFor<&ScreenSetSleepTimeout>},
};
const DravikMethodDefinition kSystemInfoMethods[] = {
    {"get_operatingSystemFamily", "VorlaEngine.OperatingSystemFamily", "", kStaticGetter, DravikThunkFor<&SystemInfoOperatingSystemFamily>},
    {"get_maxTextureSize", "System.Int32", "", kStaticGetter, DravikThunkFor<&SystemInfoMaxTextureSize>},
};
const DravikMethodDefinition kCursorMethods[] = {
    {"get_lockState", "VorlaEngine.CursorLockMode", "", kStaticGetter, DravikThunkFor<&CursorLockState>},
};

// Mixes two bases: nativeDisplay is an offset into the object, and the other three are offsets
// into DisplayStatics. The static flag tells them apart.
const DravikFieldDefinition kDisplayFields[] = {
    {"nativeDisplay", "System.IntPtr", offsetof(DisplayScript, nativeDisplay), kDravikFieldFamily},
    {"displays", "VorlaEngine.Display[]", offsetof(DisplayStatics, displays), kDravikFieldPublic | kDravikFieldStatic},
    {"_mainDisplay", "VorlaEngine.Display", offsetof(DisplayStatics, _mainDisplay), kPrivateStaticField},
    {"onDisplaysUpdated", "VorlaEngine.Display/DisplaysUpdatedDelegate", offsetof(DisplayStatics, onDisplaysUpdated), kPrivateStaticField},
};
// The two constructors share a name and are told apart by their parameter lists alone.
const DravikMethodDefinition kDisplayMethods[] = {
    {".cctor", "System.Void", "", kCctor, DravikThunkFor<&DisplayClassConstructor>},
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&DisplayConstruct>},
    {".ctor", "System.Void", "System.IntPtr", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&DisplayConstructWithHandle>},
    {"get_renderingWidth", "System.Int32", "", kGetter, DravikInstanceThunkFor<&DisplayRenderingWidth>},
    {"get_renderingHeight", "System.Int32", "", kGetter, DravikInstanceThunkFor<&DisplayRenderingHeight>},
    {"get_systemWidth", "System.Int32", "", kGetter, DravikInstanceThunkFor<&DisplaySystemWidth>},
    {"get_systemHeight", "System.Int32", "", kGetter, DravikInstanceThunkFor<&DisplaySystemHeight>},
    {"get_main", "VorlaEngine.Display", "", kStaticGetter, DravikThunkFor<&DisplayMain>},
    {"get_displays", "VorlaEngine.Display[]", "", kStaticGetter, DravikThunkFor<&DisplayDisplays>},
    {"RecreateDisplayList", "System.Void", "System.IntPtr[]", kPrivateStatic, DravikThunkFor<&RecreateDisplayList>, kRequiredByNativeCode},
    {"FireDisplaysUpdated", "System.Void", "", kPrivateStatic, DravikThunkFor<&FireDisplaysUpdated>, kRequiredByNativeCode},
    {"GetSystemExtImpl", "System.Void", "System.IntPtr,System.Int32&,System.Int32&", kPrivateStatic, DravikThunkFor<&GetSystemExtImpl>},
    {"GetRenderingExtImpl", "System.Void", "System.IntPtr,System.Int32&,System.Int32&", kPrivateStatic, DravikThunkFor<&GetRenderingExtImpl>},
    {"RelativeMouseAtImpl", "System.Int32", "System.Int32,System.Int32,System.Int32&,System.Int32&", kPrivateStatic,
     DravikThunkFor<&RelativeMouseAtImpl>},
    {"RelativeMouseAt", "VorlaEngine.Vector3", "VorlaEngine.Vector3", kPublicStatic, DravikThunkFor<&DisplayRelativeMouseAt>},
};

const DravikMethodDefinition kManagedStreamHelpersMethods[] = {
    {"ValidateLoadFromStream", "System.Void", "System.Object", kInternalStatic, DravikThunkFor<&ValidateLoadFromStream>},
    {"ManagedStreamRead", "System.Void", "System.Byte[],System.Int32,System.Int32,System.Object,System.IntPtr", kInternalStatic,
     DravikThunkFor<&ManagedStreamRead>, kRequiredByNativeCode},
    {"ManagedStreamSeek", "System.Void", "System.Int64,System.UInt32,System.Object,System.IntPtr", kInternalStatic,
     DravikThunkFor<&ManagedStreamSeek>, kRequiredByNativeCode},
    {"ManagedStreamLength", "System.Void", "System.Object,System.IntPtr", kInternalStatic, DravikThunkFor<&ManagedStreamLength>,
     kRequiredByNativeCode},
};
const DravikMethodDefinition kClassLibraryInitializerMethods[] = {
    {"Init", "System.Void", "", kPrivateStatic, DravikThunkFor<&ClassLibraryInitializerInit>, kRequiredByNativeCode},
};

const DravikFieldDefinition kNotificationFields[] = {
    {"notificationWrapper", "System.IntPtr", offsetof(NotificationScript, notificationWrapper), kDravikFieldPrivate},
};
// Repeats the instance field of the remote notification table and adds the static tick value,
// whose offset counts from LocalNotificationStatics.
const DravikFieldDefinition kLocalNotificationFields[] = {
    {"notificationWrapper", "System.IntPtr", offsetof(NotificationScript, notificationWrapper), kDravikFieldPrivate},
    {"m_NSReferenceDateTicks", "System.Int64", offsetof(LocalNotificationStatics, m_NSReferenceDateTicks), kPrivateStaticField},
};
// The finalizer wraps the destroy function in FinalizeAfter. Remote notifications use the same
// nesting with their own destroy function.
const DravikMethodDefinition kLocalNotificationMethods[] = {
    {".cctor", "System.Void", "", kCctor, DravikThunkFor<&LocalNotificationClassConstructor>},
    {"Finalize", "System.Void", "", kFinalizer, DravikInstanceThunkFor<&FinalizeAfter<&DestroyNotificationRecord<&DestroyLocal>>>},
};
const DravikMethodDefinition kRemoteNotificationMethods[] = {
    {"Finalize", "System.Void", "", kFinalizer, DravikInstanceThunkFor<&FinalizeAfter<&DestroyNotificationRecord<&DestroyRemote>>>},
};
const DravikMethodDefinition kNotificationHelperMethods[] = {
    {"DestroyLocal", "System.Void", "System.IntPtr", kInternalStatic, DravikThunkFor<&DestroyLocal>},
    {"DestroyRemote", "System.Void", "System.IntPtr", kInternalStatic, DravikThunkFor<&DestroyRemote>},
};

const DravikFieldDefinition kWorkRequestFields[] = {
    {"m_DelagateCallback", "System.Threading.SendOrPostCallback", offsetof(WorkRequestScript, m_DelagateCallback), kDravikFieldPrivate},
    {"m_DelagateState", "System.Object", offsetof(WorkRequestScript, m_DelagateState), kDravikFieldPrivate},
    {"m_WaitHandle", "System.Threading.EventWaitHandle", offsetof(WorkRequestScript, m_WaitHandle), kDravikFieldPrivate},
};
const DravikMethodDefinition kWorkRequestMethods[] = {
    {"Invoke", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&WorkRequestInvoke>},
};
// The three fields only make sense together under the queue's monitor: m_Head is the slot of the
// oldest request, and m_Count says how many follow it around the ring.
const DravikFieldDefinition kWorkRequestQueueFields[] = {
    {"m_Items", "VorlaEngine.VorlaSynchronizationContext/WorkRequest[]", offsetof(WorkRequestQueueScript, m_Items), kDravikFieldPrivate},
    {"m_Head", "System.Int32", offsetof(WorkRequestQueueScript, m_Head), kDravikFieldPrivate},
    {"m_Count", "System.Int32", offsetof(WorkRequestQueueScript, m_Count), kDravikFieldPrivate},
};
// Both fields are init-only on the script side: a context keeps its queue object and its thread
// number for life, though the array inside the queue may be replaced.
const DravikFieldDefinition kSynchronizationContextFields[] = {
    {"m_AsyncWorkQueue", "VorlaEngine.VorlaSynchronizationContext/WorkRequestQueue", offsetof(SynchronizationContextScript, m_AsyncWorkQueue),
     kDravikFieldPrivate | kDravikFieldInitOnly},
    {"m_MainThreadID", "System.Int32", offsetof(SynchronizationContextScript, m_MainThreadID), kDravikFieldPrivate | kDravikFieldInitOnly},
};
// The constructor is private, so script code cannot use it directly; the context comes from
// InitializeSynchronizationContext. Post is the one public way in and overrides the base class
// method.
const DravikMethodDefinition kSynchronizationContextMethods[] = {
    {".ctor", "System.Void", "System.Int32", kDravikMethodPrivate | kDravikMethodSpecialName, DravikInstanceThunkFor<&SynchronizationContextConstruct>},
    {"Exec", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&Exec>},
    {"Post", "System.Void", "System.Threading.SendOrPostCallback,System.Object", kOverride, DravikInstanceThunkFor<&ContextPost>},
    {"InitializeSynchronizationContext", "System.Void", "", kPrivateStatic, DravikThunkFor<&InitializeSynchronizationContext>,
     kRequiredByNativeCode},
    {"ExecuteTasks", "System.Void", "", kPrivateStatic, DravikThunkFor<&ExecuteTasks>, kRequiredByNativeCode},
};

const DravikFieldDefinition kWaitForSecondsRealtimeFields[] = {
    {"m_WaitUntilTime", "System.Single", offsetof(WaitForSecondsRealtimeScript, m_WaitUntilTime), kDravikFieldPrivate},
};
const DravikMethodDefinition kWaitForSecondsRealtimeMethods[] = {
    {".ctor", "System.Void", "System.Single", kCtor, DravikInstanceThunkFor<&WaitForSecondsRealtimeConstruct>},
    {"get_keepWaiting", "System.Boolean", "", kOverride | kDravikMethodSpecialName, DravikInstanceThunkFor<&WaitForSecondsRealtimeKeepWaiting>},
};

// Puts the namespace in front by joining string literals, so the type argument has to be a literal
// itself.
#define ENUM_MEMBER(type, name, value) VORLA_ENUM_MEMBER("VorlaEngine." type, name, value)
// The numbers have gaps and are given outright, not counted. get_platform returns the native
// number unchanged, so they must agree with the native values.
const DravikFieldDefinition kRuntimePlatformFields[] = {
    ENUM_MEMBER("RuntimePlatform", "OSXEditor", 0),      ENUM_MEMBER("RuntimePlatform", "OSXPlayer", 1),
    ENUM_MEMBER("RuntimePlatform", "WindowsPlayer", 2),  ENUM_MEMBER("RuntimePlatform", "WindowsEditor", 7),
    ENUM_MEMBER("RuntimePlatform", "IPhonePlayer", 8),   ENUM_MEMBER("RuntimePlatform", "Android", 11),
    ENUM_MEMBER("RuntimePlatform", "LinuxPlayer", 13),   ENUM_MEMBER("RuntimePlatform", "LinuxEditor", 16),
    ENUM_MEMBER("RuntimePlatform", "WebGLPlayer", 17),   ENUM_MEMBER("RuntimePlatform", "WSAPlayerX86", 18),
    ENUM_MEMBER("RuntimePlatform", "WSAPlayerX64", 19),  ENUM_MEMBER("RuntimePlatform", "WSAPlayerARM", 20),
    ENUM_MEMBER("RuntimePlatform", "TizenPlayer", 23),   ENUM_MEMBER("RuntimePlatform", "PS4", 25),
    ENUM_MEMBER("RuntimePlatform", "PSP2", 26),          ENUM_MEMBER("RuntimePlatform", "XboxOne", 27),
    ENUM_MEMBER("RuntimePlatform", "tvOS", 31),          ENUM_MEMBER("RuntimePlatform", "Switch", 32),
};
const DravikFieldDefinition kOperatingSystemFamilyFields[] = {
    ENUM_MEMBER("OperatingSystemFamily", "Other", 0), ENUM_MEMBER("OperatingSystemFamily", "MacOSX", 1),
    ENUM_MEMBER("OperatingSystemFamily", "Windows", 2), ENUM_MEMBER("OperatingSystemFamily", "Linux", 3),
};
const DravikFieldDefinition kCursorLockModeFields[] = {
    ENUM_MEMBER("CursorLockMode", "None", 0), ENUM_MEMBER("CursorLockMode", "Locked", 1), ENUM_MEMBER("CursorLockMode", "Confined", 2),
};
#undef ENUM_MEMBER

constexpr uint32_t kClass = kDravikClassPublic;
constexpr uint32_t kSealed = kDravikClassPublic | kDravikClassSealed;
constexpr uint32_t kStaticClass = kDravikClassPublic | kDravikClassSealed | kDravikClassAbstract;
constexpr uint32_t kNestedDelegate = kDravikClassNestedPublic | kDravikClassSealed;
// The delegate classes add no fields of their own, so all of them have the size of the base
// delegate.
constexpr uint32_t kDelegateSize = sizeof(CorlibDelegate);
// A nested class names its outer class and is listed after it. Classes with static fields also
// give the size of their statics record, which StaticsOf depends on. The enums have instance size
// 0 and name System.Int32 as the type that stores them.
const DravikClassDefinition kApplicationClasses[] = {
    {"VorlaEngine", "RuntimePlatform", "System.Enum", kSealed, 0, kRuntimePlatformFields, {}, {}, {}, nullptr, 0, "System.Int32"},
    {"VorlaEngine", "OperatingSystemFamily", "System.Enum", kSealed, 0, kOperatingSystemFamilyFields, {}, {}, {}, nullptr, 0, "System.Int32"},
    {"VorlaEngine", "CursorLockMode", "System.Enum", kSealed, 0, kCursorLockModeFields, {}, {}, {}, nullptr, 0, "System.Int32"},
    {"VorlaEngine", "Application", nullptr, kSealed, sizeof(DravikObject), kApplicationFields, kApplicationMethods, {}, {}, nullptr,
     sizeof(ApplicationStatics)},
    {"VorlaEngine", "LowMemoryCallback", "System.MulticastDelegate", kNestedDelegate, kDelegateSize, {}, kLowMemoryCallbackMethods, {}, {},
     "VorlaEngine.Application"},
    {"VorlaEngine", "LogCallback", "System.MulticastDelegate", kNestedDelegate, kDelegateSize, {}, kLogCallbackMethods, {}, {},
     "VorlaEngine.Application"},
    {"VorlaEngine", "BeforeRenderHelper", nullptr, kDravikClassSealed | kDravikClassAbstract, sizeof(DravikObject), kBeforeRenderHelperFields,
     kBeforeRenderHelperMethods, {}, {}, nullptr, sizeof(BeforeRenderHelperStatics)},
    {"VorlaEngine", "OrderBlock", "System.ValueType", kDravikClassNestedPrivate | kDravikClassSealed, sizeof(OrderBlockScript), kOrderBlockFields,
     {}, {}, {}, "VorlaEngine.BeforeRenderHelper"},
    {"VorlaEngine", "Time", nullptr, kSealed, sizeof(DravikObject), {}, kTimeMethods},
    {"VorlaEngine", "Screen", nullptr, kSealed, sizeof(DravikObject), {}, kScreenMethods},
    {"VorlaEngine", "SystemInfo", nullptr, kSealed, sizeof(DravikObject), {}, kSystemInfoMethods},
    {"VorlaEngine", "Cursor", nullptr, kSealed, sizeof(DravikObject), {}, kCursorMethods},
    {"VorlaEngine", "Display", nullptr, kClass, sizeof(DisplayScript), kDisplayFields, kDisplayMethods, {}, {}, nullptr, sizeof(DisplayStatics)},
    {"VorlaEngine", "DisplaysUpdatedDelegate", "System.MulticastDelegate", kNestedDelegate, kDelegateSize, {}, kDisplaysUpdatedMethods, {}, {},
     "VorlaEngine.Display"},
    {"VorlaEngine", "ManagedStreamHelpers", nullptr, kStaticClass, sizeof(DravikObject), {}, kManagedStreamHelpersMethods},
    {"VorlaEngine", "ClassLibraryInitializer", nullptr, kStaticClass, sizeof(DravikObject), {}, kClassLibraryInitializerMethods},
    {"VorlaEngine.iOS", "LocalNotification", nullptr, kSealed, sizeof(NotificationScript), kLocalNotificationFields, kLocalNotificationMethods, {},
     {}, nullptr, sizeof(LocalNotificationStatics)},
    {"VorlaEngine.iOS", "RemoteNotification", nullptr, kSealed, sizeof(NotificationScript), kNotificationFields, kRemoteNotificationMethods},
    {"VorlaEngine.iOS", "NotificationHelper", nullptr, kStaticClass, sizeof(DravikObject), {}, kNotificationHelperMethods},
    {"VorlaEngine", "VorlaSynchronizationContext", "System.Threading.SynchronizationContext", kSealed, sizeof(SynchronizationContextScript),
     kSynchronizationContextFields, kSynchronizationContextMethods},
    {"VorlaEngine", "WorkRequest", "System.ValueType", kDravikClassNestedPrivate | kDravikClassSealed, sizeof(WorkRequestScript),
     kWorkRequestFields, kWorkRequestMethods, {}, {}, "VorlaEngine.VorlaSynchronizationContext"},
    {"VorlaEngine", "WorkRequestQueue", nullptr, kDravikClassNestedPrivate | kDravikClassSealed, sizeof(WorkRequestQueueScript),
     kWorkRequestQueueFields, {}, {}, {}, "VorlaEngine.VorlaSynchronizationContext"},
    {"VorlaEngine", "WaitForSecondsRealtime", "VorlaEngine.CustomYieldInstruction", kSealed, sizeof(WaitForSecondsRealtimeScript),
     kWaitForSecondsRealtimeFields, kWaitForSecondsRealtimeMethods},
};
} // namespace

DisplayStatics& GetDisplayStatics()
{
    return StaticsOf<DisplayStatics>("VorlaEngine", "Display");
}

// Queues a request from any thread and returns without waiting. A caller that needs the result
// passes a wait handle, which is set once the callback has run, and waits on it after this call
// has released the monitor.
void PostWork(SynchronizationContextScript* context, DravikObject* callback, DravikObject* state, DravikObject* waitHandle)
{
    WorkRequestQueueScript* queue = context->m_AsyncWorkQueue;
    MonitorScope lock(&queue->header);
    // Added under the lock because Enqueue may replace the array and move the head, which no other
    // thread may see half done.
    Enqueue(queue, WorkRequestScript{callback, state, waitHandle});
}

// Declared in the header, so other code can read the same clock that WaitForSecondsRealtime
// measures against.
float RealtimeSinceStartup()
{
    return VORLA_INTERNAL_CALL(float, "VorlaEngine.Time::get_realtimeSinceStartup()");
}

int32_t ApplicationPlatform()
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Application::get_platform()");
}

// Lets C++ code create the wait. The construct call is needed, because creating the object does
// not set its end time.
WaitForSecondsRealtimeScript* NewWaitForSecondsRealtime(float seconds)
{
    auto* wait = reinterpret_cast<WaitForSecondsRealtimeScript*>(dravik_object_new(ScriptClassOf<WaitForSecondsRealtimeScript>()));
    WaitForSecondsRealtimeConstruct(wait, seconds);
    return wait;
}

std::span<const DravikClassDefinition> GetApplicationScriptClasses()
{
    // The array is constant and lives as long as the program, so the returned span stays valid and
    // owns nothing.
    return kApplicationClasses;
}
} // namespace VorlaEngineScripts
