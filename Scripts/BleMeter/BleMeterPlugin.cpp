/*
 * Receives the text messages of the native Bluetooth bridge, keeps the latest reading of each
 * device, and gives the screens static operations and getters over that state. A scan report is
 * logged, split, decoded into a line of text and stored in four lists that share one index: ID,
 * data, timer and presence flag. The frame update then counts the timers down and clears the flags
 * of devices that went quiet. All state is in the managed class's static block, reached through
 * PluginStatics, which fills it on first use. The classes must be registered before that block is
 * first asked for.
 */
#include "Scripts/BleMeter/BleMeterPlugin.h"

#include "Libraries/Plugins/iOS/BleMeterPlugin.h"
#include "Platform/CoreBluetooth/MeterProtocol.h"
#include "Runtime/Utilities/SplitAtEvery.h"
#include "Scripts/BleMeter/TextTokens.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikGC.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Utilities/SystemInfo.h"
#include "Scripts/BleMeter/MeterAnswer.h"
#include "Scripts/BleMeter/ParseMethod.h"
#include "Scripts/BleMeter/ReportFiles.h"
#include "Scripts/Engine/ObjectScripts.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace BleMeter
{
// Used both to register the classes and to look BleMeterPlugin up again, so the two sides cannot
// drift apart.
const char* const kBleMeterAssembly = "Assembly-CSharp.dll";

namespace
{
using namespace meterprotocol;
using VorlaEngineScripts::ObjectScript;

// How long a device counts as present after its latest report; each accepted report starts the
// time again.
constexpr float kPresenceSeconds = 5.0f;
// How long the connect check flag stays up after an answer of the meter; AdvancePresence lowers it
// once the time has passed this.
constexpr float kConnectCheckSeconds = 6.0f;

DravikClass* CorlibClass(const char* name)
{
    return dravik_class_from_name(dravik_get_corlib(), "System", name);
}

// The lookup runs once and its result is kept, so RegisterBleMeterScriptClasses has to come before
// the first call.
DravikClass* PluginClass()
{
    static DravikClass* const klass = dravik_class_from_name(dravik_image_loaded(kBleMeterAssembly), "", "BleMeterPlugin");
    return klass;
}

// A null string comes out as an empty one. Callers therefore need no null test, but they can't
// tell the two apart either.
std::string Text(const DravikString* text)
{
    return text != nullptr ? dravik_string_to_utf8(text) : std::string();
}

DravikString* Managed(const std::string& text)
{
    return dravik_string_new_len(text.data(), text.size());
}

// A managed static method of an engine class, or null before that class exists.
DravikMethod* EngineMethod(const char* name, const char* method, int parameters)
{
    DravikImage* core = dravik_image_loaded("VorlaEngine.CoreModule.dll");
    DravikClass* klass = core != nullptr ? dravik_class_from_name(core, "VorlaEngine", name) : nullptr;
    return klass != nullptr ? dravik_class_get_method_from_name(klass, method, parameters) : nullptr;
}

// Through Debug.Log once the engine's class is there, else the log directly.
// message[length] is a NUL.
void Log(const char* message, size_t length)
{
    static DravikMethod* const debugLog = EngineMethod("Debug", "Log", 1);
    if (debugLog != nullptr)
    {
        void* arguments[] = {dravik_string_new_len(message, length)};
        // An exception thrown by the managed log is caught here and dropped, so that logging does
        // not break off the message being handled.
        DravikObject* exception = nullptr;
        dravik_runtime_invoke(debugLog, nullptr, arguments, &exception);
        return;
    }
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogMessageFlagScriptingLog);
}

void Log(const std::string& message)
{
    Log(message.c_str(), message.size());
}

// A log line's prefix and the text after it, written in one buffer: on the
// stack for a text of up to 1 KB, else on the heap.
class PrefixedText
{
public:
    // room is the most bytes the text may take, and one more is reserved for the closing NUL. With
    // a prefix of 10 bytes, a room of 1013 needs exactly 1024 and stays on the stack, while 1014
    // goes to the heap.
    PrefixedText(std::string_view prefix, size_t room)
    {
        if (prefix.size() + room + 1 > sizeof(m_Stack))
        {
            m_Heap.resize(prefix.size() + room + 1);
            m_Data = m_Heap.data();
        }
        std::memcpy(m_Data, prefix.data(), prefix.size());
        m_Prefix = prefix.size();
    }
    // m_Data may point into the object's own m_Stack, so a member-by-member copy would point into
    // the object it was copied from.
    PrefixedText(const PrefixedText&) = delete;
    PrefixedText& operator=(const PrefixedText&) = delete;

    // Where the text goes; End says how long it came out.
    char* Text() { return m_Data + m_Prefix; }
    // Must run before After or Log, since m_Length is 0 until then and After subtracts the prefix
    // from it. The length may not exceed the room given to the constructor, or the NUL lands
    // outside the reserved bytes.
    void End(size_t length)
    {
        m_Length = m_Prefix + length;
        m_Data[m_Length] = '\0';
    }
    std::string_view After() const { return std::string_view(m_Data + m_Prefix, m_Length - m_Prefix); }
    void Log() const { BleMeter::Log(m_Data, m_Length); }

private:
    char m_Stack[1024];
    std::string m_Heap;
    char* m_Data = m_Stack;
    size_t m_Prefix = 0;
    size_t m_Length = 0;
};

// Asks the managed Time class first and falls back to the native time manager when the getter is
// missing or the call fails. With neither, it gives 0, which leaves running timers where they are.
float DeltaTime()
{
    static DravikMethod* const getter = EngineMethod("Time", "get_deltaTime", 0);
    if (getter != nullptr)
    {
        // Every frame: the value comes without a box.
        DravikObject* exception = nullptr;
        float value = 0.0f;
        if (dravik_runtime_invoke_value(getter, nullptr, nullptr, &value, sizeof(value), &exception))
            return value;
    }
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

// An exception from the managed getter leads to the native path instead. A null path without an
// exception is returned as an empty string.
std::string PersistentDataPath()
{
    static DravikMethod* const getter = EngineMethod("Application", "get_persistentDataPath", 0);
    if (getter != nullptr)
    {
        DravikObject* exception = nullptr;
        DravikObject* path = dravik_runtime_invoke(getter, nullptr, nullptr, &exception);
        if (exception == nullptr)
            return Text(reinterpret_cast<DravikString*>(path));
    }
    return systeminfo::GetPersistentDataPath().c_str();
}

// The native calls take NUL-terminated 8-bit copies of their texts, freed
// after the call.
template<void (*Entry)(const char*)>
void CallNative(const std::string& text)
{
    // The size plus one takes the terminator along. The copy lives only until Entry returns, so an
    // entry point used here must not hold on to the pointer.
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    Entry(copy);
    std::free(copy);
}

// Four units at a time: a surrogate's top five bits are 11011, so its lane
// of the masked word is zero, and a word with a zero lane has the lane's
// borrow bit set.
bool HasSurrogate(const DravikString* text)
{
    // The text must not be null; callers test for that first.
    const char16_t* chars = text->chars;
    const size_t length = size_t(text->length);
    size_t i = 0;
    for (; i + 4 <= length; i += 4)
    {
        // Copied with memcpy because the characters need not be aligned for a 64-bit read.
        uint64_t word;
        std::memcpy(&word, chars + i, sizeof(word));
        // Keeps the top five bits of each unit and flips those of a surrogate to zero: 0xD83D
        // becomes 0xD800 and then 0, while 'A' (0x0041) becomes 0 and then 0xD800.
        const uint64_t lanes = (word & 0xF800F800F800F800ull) ^ 0xD800D800D800D800ull;
        // A zero lane turns into 0xFFFF when 1 is taken from it, and so shows its top bit. A
        // borrow can run into the next lane only from a lane that was zero, so the yes or no for
        // the whole word stays right even if a neighbour is marked as well.
        if (((lanes - 0x0001000100010001ull) & ~lanes & 0x8000800080008000ull) != 0)
            return true;
    }
    // The last units, at most three, that do not fill a word.
    for (; i < length; ++i)
        if (chars[i] >= 0xD800 && chars[i] <= 0xDFFF)
            return true;
    return false;
}

// The keys are compared as their UTF-8 texts, without making them. Equal
// code units are equal texts and unequal ones differ, unless a surrogate is
// among them (a lone one reads as U+FFFD): then the texts are made.
bool HoldsText(const DravikString* text, std::string_view utf8)
{
    // Null matches the empty text, in line with what Text makes of it.
    if (text == nullptr)
        return utf8.empty();
    return dravik_string_equal_utf8(text, utf8.data(), utf8.size()) || (HasSurrogate(text) && Text(text) == utf8);
}

// As SameText, with whether b holds a surrogate already known.
bool SameTextAs(const DravikString* a, const DravikString* b, bool bHasSurrogate)
{
    // The cheap comparison of code units settles nearly all ordinary strings; the conversion to
    // UTF-8 is kept for texts with a surrogate.
    if (dravik_string_equal(a, b))
        return true;
    // With one side null, the two are the same text just when the other is empty.
    if (a == nullptr || b == nullptr)
        return (a != nullptr ? a->length : b->length) == 0;
    return (HasSurrogate(a) || bHasSurrogate) && Text(a) == Text(b);
}

// For a single comparison. A caller that holds one string against many tests it for surrogates
// once and calls SameTextAs, as Remake does.
bool SameText(const DravikString* a, const DravikString* b)
{
    return SameTextAs(a, b, b != nullptr && HasSurrogate(b));
}

// The slot's address is read without a test, so i must lie within the list.
DravikString* Element(DravikObject* list, int32_t i)
{
    return *static_cast<DravikString**>(dravik_list_element_addr(list, i));
}

// The first index whose text is the key's (valid UTF-8), -1 when none.
int32_t IndexOf(DravikObject* list, std::string_view key)
{
    const int32_t count = dravik_list_count(list);
    for (int32_t i = 0; i < count; ++i)
        if (HoldsText(Element(list, i), key))
            return i;
    return -1;
}

// The same search for a managed key, which spares converting it to UTF-8 first. When several
// entries have the same text the first one wins, and a null key finds the first null or empty
// entry.
int32_t IndexOf(DravikObject* list, const DravikString* key)
{
    const int32_t count = dravik_list_count(list);
    for (int32_t i = 0; i < count; ++i)
        if (SameText(Element(list, i), key))
            return i;
    return -1;
}

BleMeterPluginStatics& S()
{
    return PluginStatics();
}

// Entry at of deviceCheckList. A script can leave that list shorter than the
// ID list: the entry missing is what the list's indexer reports, not a read
// of nothing.
bool CheckEntry(BleMeterPluginStatics& s, int32_t at)
{
    const bool* entry = static_cast<const bool*>(dravik_list_element_addr(s.deviceCheckList, at));
    // The read below relies on the raise not returning.
    if (entry == nullptr)
        dravik_raise_exception(dravik_get_exception_argument_out_of_range("index"));
    return *entry;
}

// Messages of the native bridge.
void BleScanResult(BleMeterPluginScript*, DravikString* report)
{
    // The report's UTF-8 (at most three bytes a unit) after the log's prefix.
    const size_t units = report != nullptr ? size_t(report->length) : 0;
    PrefixedText message(kScanResultLog, 3 * units);
    // Reports are ASCII: units below 0x80 are their own bytes, and the
    // conversion takes the rest from the first other one on.
    char* const out = message.Text();
    // For "AB" followed by U+00E9 the loop stops at 2, the conversion writes two more bytes from
    // out + 2, and End gets 4 of the 9 bytes reserved.
    size_t ascii = 0;
    for (; ascii < units && report->chars[ascii] < 0x80; ++ascii)
        out[ascii] = char(report->chars[ascii]);
    message.End(ascii == units ? units : ascii + dravik_utf16_to_utf8(report->chars + ascii, units - ascii, out + ascii));
    const std::string_view text = message.After();
    // Logged ahead of the checks, so reports that are dropped further down still show in the log.
    message.Log();
    // Views into text; the vectors keep their room from report to report.
    static std::vector<std::string_view> parts, head, tokens;
    SplitAtEveryView(text, '|', parts);
    if (parts.size() < 2)
        return;
    // The first part holds the device key and its name, parted by '-'; the second holds the
    // comma-separated values.
    SplitAtEveryView(parts[0], '-', head);
    SplitAtEveryView(parts[1], ',', tokens);
    uint32_t ignored;
    // At least 16 values are needed, because the one at index 15 has to read as hexadecimal. Its
    // number is thrown away here; only whether it parses counts.
    if (tokens.size() <= 15 || !ParseHexToken(tokens[15], 8, ignored) || head.size() < 2)
        return;
    if (head[1] != kAcceptedName)
        return;
    // A view into text: the log below may reach managed code, which could
    // bring another report through here and refill the vectors.
    const std::string_view key = head[0];
    // ParseTokens writes the line straight behind the prefix, so one buffer serves both the log
    // and the managed string made from it.
    PrefixedText reading(kReadingLineLog, kReadingLineBytes);
    size_t length = 0;
    switch (ParseTokens(tokens, reading.Text(), length))
    {
        // Both errors are raised before the lists are touched, so a report that can't be decoded
        // leaves the device's last reading and timer as they were. These cases have no break, as
        // the raise does not return.
        case ParseResult::kIndexError: dravik_raise_exception(dravik_get_exception_index_out_of_range());
        case ParseResult::kFormatError:
            dravik_raise_exception(dravik_exception_from_name_msg(dravik_get_corlib(), "System", "FormatException",
                                                                  "Could not find any recognizable digits."));
        case ParseResult::kOk: break;
    }
    reading.End(length);
    const std::string_view line = reading.After();
    reading.Log();
    BleMeterPluginStatics& s = S();
    DravikString* managedLine = dravik_string_new_len(line.data(), line.size());
    float timer = kPresenceSeconds;
    bool present = true;
    // Searched only after the log call, since managed code reached from there may have changed the
    // lists and made an earlier index stale.
    const int32_t at = IndexOf(s.deviceIDList, key);
    // A device already listed keeps its index; its reading is replaced, its timer set back to the
    // full time and its flag raised again.
    if (at >= 0)
    {
        *static_cast<DravikString**>(dravik_list_element_addr(s.deviceDataList, at)) = managedLine;
        *static_cast<float*>(dravik_list_element_addr(s.deviceTimerList, at)) = timer;
        *static_cast<bool*>(dravik_list_element_addr(s.deviceCheckList, at)) = present;
        return;
    }
    // A new device gets one entry in each of the four lists, so that the same index goes on
    // meaning the same device in all of them.
    dravik_list_add(s.deviceIDList, dravik_string_new_len(key.data(), key.size()));
    dravik_list_add(s.deviceDataList, managedLine);
    dravik_list_add(s.deviceTimerList, &timer);
    dravik_list_add(s.deviceCheckList, &present);
}

// Only the second '|' part is looked at. A message without one, or with a code not listed here,
// changes nothing.
void DeviceState(BleMeterPluginScript*, DravikString* message)
{
    const std::vector<std::string> parts = SplitAtEvery(Text(message), '|');
    if (parts.size() < 2)
        return;
    const std::string& code = parts[1];
    BleMeterPluginStatics& s = S();
    // Every state in this table counts as not connected; they differ only in the text the screens
    // show.
    struct
    {
        const char* code;
        const char* text;
    } const kFailures[] = {
        {kStateDisconnected, kDisconnectedText},
        {kStateConnectFailed, kConnectFailedText},
        {kStateConnecting, kConnectingText},
        {kStateLinkLost, kLinkLostText},
    };
    if (code == kStateConnected)
    {
        s.deviceState = true;
        s.bleMessage = dravik_string_new(kConnectedText);
        return;
    }
    for (const auto& failure : kFailures)
    {
        if (code == failure.code)
        {
            s.deviceState = false;
            s.bleMessage = dravik_string_new(failure.text);
            return;
        }
    }
}

// Sorts an answer of the meter by kind. A parameter answer is stored as its whole text, a name
// answer as the decoded name, and any other well-formed answer is only logged.
void OnWriteDataOk(BleMeterPluginScript*, DravikString* answer)
{
    const std::string text = Text(answer);
    Log(kAnswerLog + text);
    const MeterAnswer parsed = ParseMeterAnswer(text);
    BleMeterPluginStatics& s = S();
    switch (parsed.kind)
    {
        case MeterAnswer::kOther: return;
        case MeterAnswer::kMalformed:
            dravik_raise_exception(dravik_exception_from_name_msg(dravik_get_corlib(), "System", "FormatException",
                                                                  "Could not find any recognizable digits."));
        case MeterAnswer::kParameters: s.readParameters = Managed(text); break;
        case MeterAnswer::kName: s.readDeviceName = dravik_string_new_utf16(parsed.name.data(), parsed.name.size()); break;
    }
    // Starts the connect check time anew, so answers that keep coming hold the flag up. The early
    // return and the raise above skip this.
    s.connectCheckTime = 0.0f;
    s.connectCheck = true;
}

// The match is exact and case-sensitive; any other text leaves the flag as it is.
void DeviceBleState(BleMeterPluginScript*, DravikString* state)
{
    const std::string text = Text(state);
    if (text == "Yes")
        S().deviceBleState = true;
    else if (text == "No")
        S().deviceBleState = false;
}

void ScanTimer(BleMeterPluginScript*, DravikString* value)
{
    // A decimal integer as the class library reads one: white space may
    // stand before and after it.
    const std::string text = Text(value);
    const char* const begin = text.c_str();
    char* end = nullptr;
    const long parsed = std::strtol(begin, &end, 10);
    // strtol leaves end at the start when it finds no digits, as with an empty or blank text;
    // without this test such a text would pass as 0.
    const bool converted = end != begin;
    while (*end == ' ' || (*end >= '\t' && *end <= '\r'))
        ++end;
    // end has to reach the real end of the text, so "30s" fails at the 's' and a NUL in the middle
    // fails too, while " 30 " gives 30. Where long has 64 bits, a number too large for it comes
    // back as a limit of long and fails the range test.
    if (!converted || end != begin + text.size() || parsed < INT32_MIN || parsed > INT32_MAX)
        dravik_raise_exception(dravik_exception_from_name_msg(dravik_get_corlib(), "System", "FormatException",
                                                              "Input string was not in a correct format."));
    S().scanTimer = static_cast<int32_t>(parsed);
}

// Operations of the screens.
void OnVorlaStartScan()
{
    // Clearing the lists forgets every device, so each must be reported again before it can be
    // chosen or checked. All four are emptied together to keep their indexes in step.
    _onVorlaStartScan();
    BleMeterPluginStatics& s = S();
    dravik_list_clear(s.deviceIDList);
    dravik_list_clear(s.deviceDataList);
    dravik_list_clear(s.deviceTimerList);
    dravik_list_clear(s.deviceCheckList);
    Log(kStartScanLog);
}

// The lists stay, so the last readings can still be shown, but the frame update goes on counting
// their timers down.
void OnVorlaStopScan()
{
    _onVorlaStopScan();
    Log(kStopScanLog);
}

// A key that is not in the ID list is ignored without an error. The search and the native call use
// the same UTF-8 text.
void OnChooseToConnect(DravikString* key)
{
    const std::string text = Text(key);
    if (IndexOf(S().deviceIDList, text) >= 0)
        CallNative<&_onChooseToConnect>(text);
}

// Goes straight back to scanning, which also empties the device lists; an index taken before this
// call is no longer valid.
void Disconnect(DravikString* key)
{
    CallNative<&_DisConnect>(Text(key));
    OnVorlaStartScan();
}

// Key and data travel in one string parted by a comma: key "K1" with "0A" is sent as "K1,0A".
// Unlike OnChooseToConnect, it does not look the key up.
void DoSendData(DravikString* key, DravikString* hexText)
{
    const std::string hex = Text(hexText);
    Log(kSendLog + hex);
    CallNative<&_doSendData>(Text(key) + "," + hex);
}

// These getters go through PluginStatics, so they give the starting values even when called before
// any message has come in.
bool GetDeviceBleState() { return S().deviceBleState; }
bool GetDeviceState() { return S().deviceState; }
DravikString* GetBleMessage() { return S().bleMessage; }
bool GetConnectCheck() { return S().connectCheck; }
DravikString* GetReadParameters() { return S().readParameters; }
DravikString* GetReadDeviceName() { return S().readDeviceName; }
int32_t GetScanTimer() { return S().scanTimer; }

// An unknown key counts as not present. DeviceCheckAt gives the same answer for an entry known by
// its index.
bool GetDeviceCheck(DravikString* key)
{
    const int32_t at = IndexOf(S().deviceIDList, key);
    return at >= 0 && CheckEntry(S(), at);
}

// Common body of the two script methods below, which differ only in the companion flag. Only a
// failed write raises an exception; other results return quietly.
void Save(DravikString* text, DravikString* prefix, bool companion)
{
    if (SaveReport(PersistentDataPath(), Text(text), Text(prefix), companion) == ReportResult::kWriteFailed)
        dravik_raise_exception(dravik_exception_from_name_msg(dravik_get_corlib(), "System.IO", "IOException",
                                                              "The report file could not be written."));
}

void Create_Save_txtFile(DravikString* text, DravikString* prefix)
{
    Save(text, prefix, false);
}

void Create_Save_txtFileVorla(DravikString* text, DravikString* prefix)
{
    Save(text, prefix, true);
}

// Engine messages.
void Awake(BleMeterPluginScript* self)
{
    BleMeterPluginStatics& s = S();
    ObjectScript* me = reinterpret_cast<ObjectScript*>(self);
    ObjectScript* gameObject = reinterpret_cast<ObjectScript*>(
        VorlaEngineScripts::GetGameObject(reinterpret_cast<VorlaEngineScripts::ComponentScript*>(self)));
    // The first component to wake takes the instance slot and its game object is kept across scene
    // loads. A later, different one destroys its own game object, so a scene that brings the
    // plug-in again does not leave two. When the kept one is already in the slot, neither happens.
    if (VorlaEngineScripts::CompareBaseObjects(reinterpret_cast<ObjectScript*>(s.instance), nullptr))
    {
        s.instance = reinterpret_cast<DravikObject*>(self);
        VORLA_INTERNAL_CALL(void, "VorlaEngine.Object::DontDestroyOnLoad(VorlaEngine.Object)", gameObject);
    }
    else if (!VorlaEngineScripts::CompareBaseObjects(reinterpret_cast<ObjectScript*>(s.instance), me))
    {
        VorlaEngineScripts::Destroy(gameObject);
    }
    _InitBleService();
}

void Update(BleMeterPluginScript*)
{
    const float dt = DeltaTime();
    AdvancePresence(dt);
}

// Calling PluginStatics is enough, and it does no harm if native code has filled the block
// already, since the block is filled only while its ID list is null.
void StaticConstructor()
{
    PluginStatics();
}

constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic;
constexpr uint32_t kStaticField = kDravikFieldPublic | kDravikFieldStatic;

// All fields are static, so the offsets count from the start of the static block and not from the
// object. The block's size is given in the class table below.
const DravikFieldDefinition kPluginFields[] = {
    {"instance", "VorlaEngine.MonoBehaviour", offsetof(BleMeterPluginStatics, instance), kStaticField},
    {"deviceIDList", "System.Collections.Generic.List`1<System.String>", offsetof(BleMeterPluginStatics, deviceIDList), kStaticField},
    {"deviceDataList", "System.Collections.Generic.List`1<System.String>", offsetof(BleMeterPluginStatics, deviceDataList), kStaticField},
    {"deviceTimerList", "System.Collections.Generic.List`1<System.Single>", offsetof(BleMeterPluginStatics, deviceTimerList), kStaticField},
    {"deviceCheckList", "System.Collections.Generic.List`1<System.Boolean>", offsetof(BleMeterPluginStatics, deviceCheckList), kStaticField},
    {"readParameters", "System.String", offsetof(BleMeterPluginStatics, readParameters), kStaticField},
    {"readDeviceName", "System.String", offsetof(BleMeterPluginStatics, readDeviceName), kStaticField},
    {"deviceBleState", "System.Boolean", offsetof(BleMeterPluginStatics, deviceBleState), kDravikFieldPrivate | kDravikFieldStatic},
    {"deviceState", "System.Boolean", offsetof(BleMeterPluginStatics, deviceState), kDravikFieldPrivate | kDravikFieldStatic},
    {"scanTimer", "System.Int32", offsetof(BleMeterPluginStatics, scanTimer), kDravikFieldPrivate | kDravikFieldStatic},
    {"bleMessage", "System.String", offsetof(BleMeterPluginStatics, bleMessage), kDravikFieldPrivate | kDravikFieldStatic},
    {"connectCheck", "System.Boolean", offsetof(BleMeterPluginStatics, connectCheck), kDravikFieldPrivate | kDravikFieldStatic},
    {"connectCheckTime", "System.Single", offsetof(BleMeterPluginStatics, connectCheckTime), kDravikFieldPrivate | kDravikFieldStatic},
};

// Methods are found by name and parameter list, so a changed function needs its row changed with
// it. Functions with a self parameter use DravikInstanceThunkFor, the static ones DravikThunkFor.
const DravikMethodDefinition kPluginMethods[] = {
    {".cctor", "System.Void", "", kDravikMethodPrivate | kDravikMethodStatic, DravikThunkFor<&StaticConstructor>},
    {"Awake", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&Awake>},
    {"Update", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&Update>},
    {"BleScanResult", "System.Void", "System.String", kDravikMethodPublic, DravikInstanceThunkFor<&BleScanResult>},
    {"DeviceState", "System.Void", "System.String", kDravikMethodPublic, DravikInstanceThunkFor<&DeviceState>},
    {"OnWriteDataOk", "System.Void", "System.String", kDravikMethodPublic, DravikInstanceThunkFor<&OnWriteDataOk>},
    {"DeviceBleState", "System.Void", "System.String", kDravikMethodPublic, DravikInstanceThunkFor<&DeviceBleState>},
    {"ScanTimer", "System.Void", "System.String", kDravikMethodPublic, DravikInstanceThunkFor<&ScanTimer>},
    {"OnVorlaStartScan", "System.Void", "", kPublicStatic, DravikThunkFor<&OnVorlaStartScan>},
    {"OnVorlaStopScan", "System.Void", "", kPublicStatic, DravikThunkFor<&OnVorlaStopScan>},
    {"OnChooseToConnect", "System.Void", "System.String", kPublicStatic, DravikThunkFor<&OnChooseToConnect>},
    {"Disconnect", "System.Void", "System.String", kPublicStatic, DravikThunkFor<&Disconnect>},
    {"DoSendData", "System.Void", "System.String,System.String", kPublicStatic, DravikThunkFor<&DoSendData>},
    {"GetDeviceBleState", "System.Boolean", "", kPublicStatic, DravikThunkFor<&GetDeviceBleState>},
    {"GetDeviceState", "System.Boolean", "", kPublicStatic, DravikThunkFor<&GetDeviceState>},
    {"GetBleMessage", "System.String", "", kPublicStatic, DravikThunkFor<&GetBleMessage>},
    {"GetConnectCheck", "System.Boolean", "", kPublicStatic, DravikThunkFor<&GetConnectCheck>},
    {"GetReadParameters", "System.String", "", kPublicStatic, DravikThunkFor<&GetReadParameters>},
    {"GetReadDeviceName", "System.String", "", kPublicStatic, DravikThunkFor<&GetReadDeviceName>},
    {"GetScanTimer", "System.Int32", "", kPublicStatic, DravikThunkFor<&GetScanTimer>},
    {"GetDeviceCheck", "System.Boolean", "System.String", kPublicStatic, DravikThunkFor<&GetDeviceCheck>},
    {"Create_Save_txtFile", "System.Void", "System.String,System.String", kPublicStatic, DravikThunkFor<&Create_Save_txtFile>},
    {"Create_Save_txtFileVorla", "System.Void", "System.String,System.String", kPublicStatic,
     DravikThunkFor<&Create_Save_txtFileVorla>},
};

// ParseMethod: the decoding and the formulas, all static.
DravikString* ParseDataManaged(DravikString* packet)
{
    // Decodes one packet for a script, with the same exceptions and log prefix as BleScanResult,
    // but returns the line and leaves the device lists alone.
    std::string line;
    switch (ParseData(Text(packet), line))
    {
        case ParseResult::kIndexError: dravik_raise_exception(dravik_get_exception_index_out_of_range());
        case ParseResult::kFormatError:
            dravik_raise_exception(dravik_exception_from_name_msg(dravik_get_corlib(), "System", "FormatException",
                                                                  "Could not find any recognizable digits."));
        case ParseResult::kOk: break;
    }
    Log(kReadingLineLog + line);
    return Managed(line);
}

const DravikMethodDefinition kParseMethods[] = {
    {"ParseData", "System.String", "System.String", kPublicStatic, DravikThunkFor<&ParseDataManaged>},
    {"satPrCalcu", "System.Single", "System.Single", kPublicStatic, DravikThunkFor<&SatPrCalcu>},
    {"DPCalcu", "System.Single", "System.Single,System.Single", kPublicStatic, DravikThunkFor<&DPCalcu>},
    {"WBTCalcu", "System.Single", "System.Single,System.Single", kPublicStatic, DravikThunkFor<&WBTCalcu>},
};

// ParseMethod has no instance fields of its own and so borrows the size of BleMeterPluginScript.
// Only BleMeterPlugin has a static block.
const DravikClassDefinition kClasses[] = {
    {"", "BleMeterPlugin", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(BleMeterPluginScript), kPluginFields, kPluginMethods,
     {}, {}, nullptr, sizeof(BleMeterPluginStatics)},
    {"", "ParseMethod", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(BleMeterPluginScript), {}, kParseMethods},
};
} // namespace

BleMeterPluginStatics& PluginStatics()
{
    BleMeterPluginStatics& s = *static_cast<BleMeterPluginStatics*>(dravik_class_get_static_data(PluginClass()));
    // A null ID list stands for a block not yet filled, so it is the only field tested. The flags
    // and times are not set here; the message starts as the disconnected text.
    if (s.deviceIDList == nullptr)
    {
        s.deviceIDList = dravik_list_new(CorlibClass("String"), 0);
        s.deviceDataList = dravik_list_new(CorlibClass("String"), 0);
        s.deviceTimerList = dravik_list_new(CorlibClass("Single"), 0);
        s.deviceCheckList = dravik_list_new(CorlibClass("Boolean"), 0);
        s.readParameters = dravik_string_empty();
        s.readDeviceName = dravik_string_empty();
        s.bleMessage = dravik_string_new(kDisconnectedText);
    }
    return s;
}

// Runs once a frame from Update. Entries are never removed here: a quiet device keeps its ID and
// last reading and only loses its flag.
void AdvancePresence(float deltaTime)
{
    BleMeterPluginStatics& s = PluginStatics();
    const int32_t count = dravik_list_count(s.deviceTimerList);
    for (int32_t i = 0; i < count; ++i)
    {
        float& timer = *static_cast<float*>(dravik_list_element_addr(s.deviceTimerList, i));
        // The flag falls on the call after the timer has reached zero or less. With 5 seconds and
        // steps of 0.5, ten calls bring the timer to 0 and the eleventh clears the flag.
        if (timer > 0.0f)
            timer -= deltaTime;
        else
            *static_cast<bool*>(dravik_list_element_addr(s.deviceCheckList, i)) = false;
    }
    if (s.connectCheck)
    {
        // The limit itself still counts as running. With steps of 0.5 the time is 6.0 after twelve
        // calls, 6.5 after the thirteenth, and the fourteenth lowers the flag.
        if (s.connectCheckTime <= kConnectCheckSeconds)
        {
            s.connectCheckTime += deltaTime;
        }
        else
        {
            s.connectCheckTime = 0.0f;
            s.connectCheck = false;
        }
    }
}

namespace
{
// For each listed ID, the index GetDeviceCheck's search finds for it: the
// first whose text is the ID's, itself at the latest. Kept while the IDs up
// to it are the same strings: strings never change, and a strong handle on a
// copy of the list keeps these from being collected and their addresses
// given to new ones. Main thread.
struct FirstSpellings
{
    // Plain addresses, compared by identity and not by text. They mean something only while the
    // handle in keep holds the copied list; 0 there means no handle yet.
    std::vector<const DravikString*> ids;
    std::vector<int32_t> first;
    uint32_t keep = 0;
};

// Rebuilds the whole table from the list. Each ID may be compared with all those before it, so the
// cost grows with the square of the count, which is why the result is kept between calls.
void Remake(FirstSpellings& held, DravikObject* list)
{
    const int32_t count = dravik_list_count(list);
    DravikArray* copy = dravik_array_new(CorlibClass("String"), uint32_t(count));
    held.ids.resize(size_t(count));
    held.first.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i)
    {
        DravikString* id = Element(list, i);
        dravik_array_set_ref(copy, uint32_t(i), reinterpret_cast<DravikObject*>(id));
        held.ids[size_t(i)] = id;
        // Worked out once per ID, outside the loop that compares it with the earlier ones.
        const bool hasSurrogate = id != nullptr && HasSurrogate(id);
        // The search stops at i at the latest, so an ID with no earlier twin points to itself: the
        // texts A, B, A give 0, 1, 0.
        int32_t at = 0;
        while (at < i && !SameTextAs(held.ids[size_t(at)], id, hasSurrogate))
            ++at;
        held.first[size_t(i)] = at;
    }
    // The new handle is taken before the old one is freed, and the old one is freed only if there
    // was one, so repeated rebuilds hold a single copy.
    const uint32_t keep = dravik_gchandle_new(reinterpret_cast<DravikObject*>(copy), false);
    if (held.keep != 0)
        dravik_gchandle_free(held.keep);
    held.keep = keep;
}

// The index must lie within the list; DeviceCheckAt tests that.
int32_t FirstSpellingAt(DravikObject* list, int32_t index)
{
    static FirstSpellings held;
    bool same = size_t(index) < held.ids.size();
    // Only entries up to the index are compared, because a first match can't lie after it. With
    // three IDs held and a fourth added, index 1 is still answered from the table, while index 3
    // is past its end and causes a rebuild.
    for (int32_t i = 0; same && i <= index; ++i)
        same = Element(list, i) == held.ids[size_t(i)];
    if (!same)
        Remake(held, list);
    return held.first[size_t(index)];
}
} // namespace

// Gives what GetDeviceCheck would for the ID at this index, without searching by text on each
// call. For a repeated ID that is the flag of its first entry, not of the entry at the index. An
// index outside the list gives false.
bool DeviceCheckAt(int32_t index)
{
    BleMeterPluginStatics& s = PluginStatics();
    if (index < 0 || index >= dravik_list_count(s.deviceIDList))
        return false;
    return CheckEntry(s, FirstSpellingAt(s.deviceIDList, index));
}

void RegisterBleMeterScriptClasses()
{
    // The static makes the registration happen once, however often this is called.
    static const bool registered = dravik_image_add_classes(dravik_image_register(kBleMeterAssembly), kClasses);
    (void)registered;
}
} // namespace BleMeter
