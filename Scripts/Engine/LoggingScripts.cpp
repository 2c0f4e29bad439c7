/*
 * Implements the script classes for logging, stack trace text, unhandled exceptions, the log
 * writer and the engine exception, and describes them to the script runtime in tables. A Debug
 * call goes through the ILogger interface to the logger held in s_Logger, which filters it and
 * passes it to its ILogHandler; the default handler formats the text and makes the internal call.
 * Debug's class constructor fills s_Logger, and a call that finds it null raises. The trace
 * functions share the projectFolder field, which SetProjectFolder stores with forward slashes, and
 * use it to shorten file paths. Class and method lookups are mostly kept in function-local
 * statics, so the first result stays for the life of the process.
 */
#include "Scripts/Engine/LoggingScripts.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibFormatting.h"
#include "Platform/ManagedRuntime/DravikGC.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/ScriptingBackend/ScriptingStackTrace.h"
#include "Runtime/Utilities/SplitAtEvery.h"

#include <string>
#include <string_view>
#include <vector>
#include <algorithm>
#include <atomic>

namespace VorlaEngineScripts
{
namespace
{
// Texts of the script side's own choosing.
constexpr const char* kNullMessage = "Null";
constexpr const char* kOnePlaceholder = "{0}";
constexpr std::string_view kNamespaceSeparator = ".";
// Stands in two places of a frame's line: between type and method, and between file and line
// number.
constexpr std::string_view kMemberSeparator = ":";
constexpr std::string_view kOpening = " (";
constexpr std::string_view kClosing = ")";
constexpr std::string_view kParameterSeparator = ",";
constexpr std::string_view kLocationOpening = " (at ";
constexpr std::string_view kLineEnd = "\n";
// This and its replacement are one character each, so replacing one by the other keeps a path's
// length. FormatFrames relies on that when it measures a prefix on the replaced copy and cuts the
// unreplaced one.
constexpr std::string_view kSeparatorFrom = "\\";
constexpr std::string_view kSeparatorTo = "/";
constexpr std::string_view kRethrowPrefix = "Rethrow as ";
constexpr std::string_view kMessageSeparator = ": ";
constexpr std::string_view kSkipPrefix = "in (native code)";
// When stripping, Postprocess ends at the first line that starts with this and drops that line and
// whatever follows it.
constexpr std::string_view kStopPrefix = "VorlaEngine.PlayerLoop:Run";
constexpr std::string_view kLocationCut = " (at";
// A line holding one of these anywhere, not just at its start, is dropped whether or not stripping
// is asked for.
constexpr std::string_view kWrapperMarkers[] = {"(wrapper native-call)", "(wrapper delegate-call)", "<unknown frame>"};
constexpr std::string_view kBracketOpening = "[[";
constexpr std::string_view kBracketClosing = "]]";
constexpr std::string_view kFramePrefix = "at ";
constexpr std::string_view kAddressOpener = "[0x";
constexpr std::string_view kMissingFile = " in <no file>:0";
// The two leading blanks are what remains once an address is cut out. "Foo () [0x00012] in a.cs:3"
// becomes "Foo ()  in a.cs:3", and the doubled blank tells the location's "in" from an ordinary
// one.
constexpr std::string_view kInMarker = "  in ";
// The first two entries match whole namespaces, while those ending in a colon match one type each.
// "VorlaEngine.Debug:" matches "VorlaEngine.Debug:Log" but not
// "VorlaEngine.DebugLogHandler:LogFormat", which is why that type has its own entry.
constexpr std::string_view kSystemPrefixes[] = {"System.",  "Dravik.", "VorlaEngine.Debug:", "VorlaEngine.Logger:", "VorlaEngine.DebugLogHandler:",
                                                "VorlaEngine.StackTraceUtility:"};
// Frames of the script layer's plumbing that never show a location.
struct FrameExclusion
{
    std::string_view method;   // empty: any method
    std::string_view type;
    std::string_view nameSpace;
};
// Names are compared whole, not as prefixes. The last row covers a single method, so other methods
// of StackTraceUtility keep their locations. An excluded frame still gets its line in the trace,
// only without the file part.
constexpr FrameExclusion kFrameExclusions[] = {
    {"", "Debug", "VorlaEngine"},
    {"", "Logger", "VorlaEngine"},
    {"", "DebugLogHandler", "VorlaEngine"},
    {"", "Monitor", "System.Threading"},
    {"ExtractStackTrace", "StackTraceUtility", "VorlaEngine"},
};
constexpr const char* kNullExceptionMessage = "ExtractStringFromExceptionInternal called with null exception";
constexpr const char* kNotAnExceptionMessage = "ExtractStringFromExceptionInternal called with an object that is not an exception";
constexpr const char* kDefaultVorlaExceptionMessage = "A Vorla engine error occurred.";

// Finds a class by name in the core module's image. Callers such as Debug() keep the answer in a
// static, so their first call has to come after the image and its classes are in place.
DravikClass* CoreClass(const char* nameSpace, const char* name)
{
    return dravik_class_from_name(dravik_image_loaded("VorlaEngine.CoreModule.dll"), nameSpace, name);
}

DravikClass* CorlibClass(const char* nameSpace, const char* name)
{
    return dravik_class_from_name(dravik_get_corlib(), nameSpace, name);
}

DravikMethod* MethodOf(DravikClass* klass, const char* name, int count)
{
    return dravik_class_get_method_from_name(klass, name, count);
}

// A null string gives empty text, so callers that must tell null from empty test the pointer
// themselves, as FormatStackTrace does for file names.
std::string Utf8(DravikString* s)
{
    return s != nullptr ? dravik_string_to_utf8(s) : std::string();
}

DravikString* NewString(const std::string& text)
{
    return dravik_string_new_len(text.data(), text.size());
}

// Replaces from left to right and resumes after the inserted text, so a replacement that contains
// the searched text is not searched again. An empty search text is refused because it would match
// at every position and the loop would not end.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to)
{
    if (from.empty())
        return;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// A text shorter than the prefix needs no length test, as substr stops at the end and the
// comparison fails. An empty prefix matches any text, so callers check for an empty project folder
// first.
bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// The length test has to come first: with a shorter text the subtraction would wrap round and
// substr would throw.
bool EndsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The result points into the caller's text and lasts only as long as that does. Text made only of
// blanks gives an empty view.
std::string_view TrimmedView(std::string_view text)
{
    const char* blanks = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return std::string_view();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string Trim(std::string_view text)
{
    return std::string(TrimmedView(text));
}

// ---- Debug, Logger, DebugLogHandler ----

struct DebugStatics
{
    LoggerScript* s_Logger;
};

// Gives a reference into the class's static data block, so writing through it changes the field
// that scripts see.
DebugStatics& Debug()
{
    static DravikClass* const klass = CoreClass("VorlaEngine", "Debug");
    return *static_cast<DebugStatics*>(dravik_class_get_static_data(klass));
}

DravikClass* ILogHandlerClass()
{
    static DravikClass* const klass = CoreClass("VorlaEngine", "ILogHandler");
    return klass;
}

// Starts with logging on and the filter at Log, the highest value below Exception, so no type is
// held back. The handler is stored as given, and a null one raises only when something is logged.
void LoggerConstruct(LoggerScript* self, DravikObject* handler)
{
    self->logHandler = handler;
    self->logEnabled = true;
    self->filterLogType = kScriptLogLog;
}

// Lower values are more severe, so a type passes when it is not above the filter. With the filter
// at Warning (2), Error (0), Assert (1) and Warning pass and Log (3) does not. Exception (4) is
// outside this order: as a type it passes every filter, and as a filter it lets nothing else
// through.
bool IsLogTypeAllowed(LoggerScript* self, int32_t logType)
{
    if (!self->logEnabled)
        return false;
    if (logType == kScriptLogException)
        return true;
    return self->filterLogType != kScriptLogException && logType <= self->filterLogType;
}

// Turns any message into text: null becomes a fixed word, a string is returned as it is without a
// copy, and anything else goes through its own ToString override, which is script code and may log
// in turn.
DravikString* GetString(DravikObject* message)
{
    if (message == nullptr)
        return dravik_string_new(kNullMessage);
    // A string is its own text, and the sealed class's ToString says so.
    static DravikClass* const stringClass = CorlibClass("System", "String");
    if (dravik_object_get_class(message) == stringClass)
        return reinterpret_cast<DravikString*>(message);
    static DravikMethod* const toString = MethodOf(CorlibClass("System", "Object"), "ToString", 0);
    return reinterpret_cast<DravikString*>(dravik_runtime_invoke_virtual(toString, message, nullptr, nullptr));
}

// The handler's ILogHandler.LogFormat, through its class's implementation.
void HandlerLogFormat(LoggerScript* self, int32_t logType, DravikObject* context, DravikString* format, DravikArray* args)
{
    dravik_raise_if_null(self->logHandler);
    static DravikMethod* const logFormat = MethodOf(ILogHandlerClass(), "LogFormat", 4);
    // Value arguments are passed by address and references as the pointer itself. The address of
    // logType is that of this function's own parameter, which lives until the call returns.
    void* params[] = {&logType, context, format, args};
    dravik_runtime_invoke_virtual(logFormat, self->logHandler, params, nullptr);
}

// Makes a fresh object[1], the argument array that a "{0}" format needs.
DravikArray* OneElement(DravikObject* element)
{
    static DravikClass* const object = CorlibClass("System", "Object");
    DravikArray* array = dravik_array_new(object, 1);
    dravik_array_set_ref(array, 0, element);
    return array;
}

// The logger's own format, one string for all its lines: strings never
// change, and the handle keeps this one from the collector.
DravikString* OnePlaceholder()
{
    static DravikString* const format = [] {
        DravikString* text = dravik_string_new(kOnePlaceholder);
        dravik_gchandle_new(reinterpret_cast<DravikObject*>(text), true);
        return text;
    }();
    return format;
}

// The default handler reads its arguments during the call and keeps none, so
// its lines share one array, emptied after each; a line logged while it is
// taken (from another thread, or from inside the call) gets one of its own.
// Any other handler is a script's and gets a new array every time.
class SharedElement
{
public:
    // The order of the tests matters: the flag is exchanged last, so it is set only when the
    // handler exists and is exactly the default class. Were it taken earlier, a logger with
    // another handler would set it and, with m_Shared still false, never give it back.
    explicit SharedElement(LoggerScript* self, DravikObject* element)
    {
        static DravikClass* const defaultHandler = ScriptClassOf<DebugLogHandlerScript>();
        if (self->logHandler != nullptr && dravik_object_get_class(self->logHandler) == defaultHandler && !Taken().exchange(true))
        {
            m_Array = Shared();
            m_Shared = true;
            dravik_array_set_ref(m_Array, 0, element);
        }
        else
            m_Array = OneElement(element);
    }
    // The slot is emptied before the flag is released. In the other order a second thread could
    // take the array and store its text, only to have it wiped here. Emptying also keeps the
    // shared array from holding the last message alive.
    ~SharedElement()
    {
        if (!m_Shared)
            return;
        dravik_array_set_ref(m_Array, 0, nullptr);
        Taken().store(false);
    }
    // A copy would run the destructor twice and release the flag while the other one still uses
    // the array.
    SharedElement(const SharedElement&) = delete;
    SharedElement& operator=(const SharedElement&) = delete;

    DravikArray* Array() const { return m_Array; }

private:
    // One flag for the whole process, not one per logger or thread, because there is one shared
    // array.
    static std::atomic<bool>& Taken()
    {
        static std::atomic<bool> taken{false};
        return taken;
    }
    // Made on first use and held by a handle for good, since the collector need not know of a
    // pointer in a C++ static.
    static DravikArray* Shared()
    {
        static DravikArray* const array = [] {
            DravikArray* made = OneElement(nullptr);
            dravik_gchandle_new(reinterpret_cast<DravikObject*>(made), true);
            return made;
        }();
        return array;
    }

    DravikArray* m_Array = nullptr;
    // Records which branch the constructor took, so that only the holder of the shared array
    // empties and releases it.
    bool m_Shared = false;
};

// Both Log overloads end here. The filter is asked before the message is turned into text, so a
// line that is filtered out never runs a script's ToString.
void LoggerLogContext(LoggerScript* self, int32_t logType, DravikObject* message, DravikObject* context)
{
    if (!IsLogTypeAllowed(self, logType))
        return;
    DravikObject* text = reinterpret_cast<DravikObject*>(GetString(message));
    SharedElement args(self, text);
    // The text travels as the argument of "{0}" and not as the format, so braces inside a message
    // are printed and not read as placeholders. The args object must outlive this call, as its
    // destructor empties the array.
    HandlerLogFormat(self, logType, context, OnePlaceholder(), args.Array());
}

void LoggerLog(LoggerScript* self, int32_t logType, DravikObject* message)
{
    LoggerLogContext(self, logType, message, nullptr);
}

// The format and array go to the handler untouched, without the shared array, since they already
// come from the caller.
void LoggerLogFormatContext(LoggerScript* self, int32_t logType, DravikObject* context, DravikString* format, DravikArray* args)
{
    if (IsLogTypeAllowed(self, logType))
        HandlerLogFormat(self, logType, context, format, args);
}

void LoggerLogFormat(LoggerScript* self, int32_t logType, DravikString* format, DravikArray* args)
{
    LoggerLogFormatContext(self, logType, nullptr, format, args);
}

// Asks only whether logging is enabled and leaves the filter aside, which agrees with
// IsLogTypeAllowed letting exceptions through every filter.
void LoggerLogException(LoggerScript* self, DravikObject* exception, DravikObject* context)
{
    if (!self->logEnabled)
        return;
    dravik_raise_if_null(self->logHandler);
    static DravikMethod* const logException = MethodOf(ILogHandlerClass(), "LogException", 2);
    void* params[] = {exception, context};
    dravik_runtime_invoke_virtual(logException, self->logHandler, params, nullptr);
}

DravikObject* LoggerGetHandler(LoggerScript* self) { return self->logHandler; }
void LoggerSetHandler(LoggerScript* self, DravikObject* handler) { self->logHandler = handler; }
bool LoggerGetEnabled(LoggerScript* self) { return self->logEnabled; }
void LoggerSetEnabled(LoggerScript* self, bool enabled) { self->logEnabled = enabled; }
int32_t LoggerGetFilter(LoggerScript* self) { return self->filterLogType; }
void LoggerSetFilter(LoggerScript* self, int32_t filter) { self->filterLogType = filter; }

void InternalLog(int32_t logType, DravikString* message, DravikObject* context)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.DebugLogHandler::Internal_Log(VorlaEngine.LogType,System.String,VorlaEngine.Object)", logType, message,
                        context);
}

void InternalLogException(DravikObject* exception, DravikObject* context)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.DebugLogHandler::Internal_LogException(System.Exception,VorlaEngine.Object)", exception, context);
}

// Compares length and characters, so a script's own "{0}" literal takes the short way too, not
// just the logger's shared string.
bool IsOnePlaceholder(DravikString* format)
{
    return format != nullptr && std::u16string_view(dravik_string_chars(format), (size_t)dravik_string_length(format)) == u"{0}";
}

// "{0}" of a string (or of null) is that string's text (or the empty one):
// the logger's own lines skip the composite format and its copy. Only the
// internal call reads the text, and a string is immutable.
DravikString* FormatMessage(DravikString* format, DravikObject* const* items, int32_t count)
{
    static DravikClass* const stringClass = CorlibClass("System", "String");
    // The count is tested before items is touched, because items is null when the handler got no
    // argument array. An argument that is neither null nor a string falls through to the full
    // formatter.
    if (count >= 1 && IsOnePlaceholder(format))
    {
        if (items[0] == nullptr)
            return dravik_string_empty();
        if (dravik_object_get_class(items[0]) == stringClass)
            return reinterpret_cast<DravikString*>(items[0]);
    }
    return dravik_string_format(format, items, count);
}

// A null argument array counts as no arguments. Otherwise items points straight at the array's
// elements, with no copy, and is used only until the text is formatted.
void DebugLogHandlerLogFormat(DebugLogHandlerScript*, int32_t logType, DravikObject* context, DravikString* format, DravikArray* args)
{
    const int32_t count = args != nullptr ? (int32_t)dravik_array_length(args) : 0;
    DravikObject* const* items = args != nullptr ? static_cast<DravikObject* const*>(dravik_array_addr(args, sizeof(DravikObject*), 0)) : nullptr;
    InternalLog(logType, FormatMessage(format, items, count), context);
}

void DebugLogHandlerLogException(DebugLogHandlerScript*, DravikObject* exception, DravikObject* context)
{
    InternalLogException(exception, context);
}

// Constructor body for classes with nothing to set up. This is also why DebugClassConstructor and
// LogWriterInit can use a newly made object without calling its constructor.
void EmptyConstruct(DravikObject*) {}

// Builds the default chain: a DebugLogHandler inside a Logger, stored in s_Logger. The field is
// published last, so whoever finds it set finds a logger with its handler and filter in place.
void DebugClassConstructor()
{
    auto* handler = dravik_object_new(ScriptClassOf<DebugLogHandlerScript>());
    auto* logger = reinterpret_cast<LoggerScript*>(dravik_object_new(ScriptClassOf<LoggerScript>()));
    LoggerConstruct(logger, handler);
    Debug().s_Logger = logger;
}

// Debug's operations call the logger through its ILogger interface.
DravikClass* ILoggerClass()
{
    static DravikClass* const klass = CoreClass("VorlaEngine", "ILogger");
    return klass;
}

// The interface's method of that name and parameter count. The interfaces'
// tables are filled once, with the core classes, so each caller looks once.
DravikMethod* LoggerMethod(const char* name, int count)
{
    // The LogFormat with four parameters is declared by ILogHandler, while the overloads with two
    // and three are ILogger's own. Asking for ("LogFormat", 4) therefore searches the first and
    // ("LogFormat", 3) the second. Name and count must stay unique within each interface, as the
    // first match wins.
    DravikClass* owner = count == 4 ? ILogHandlerClass() : ILoggerClass();
    for (DravikMethod* method : dravik_class_get_methods(owner))
        if (std::string_view(dravik_method_get_name(method)) == name && dravik_method_get_param_count(method) == count)
            return method;
    return nullptr;
}

// Common end of the Debug calls. The logger is read anew on every call, and a null one raises. The
// params array must match the method's parameters in number and order.
void CallLogger(DravikMethod* method, void** params)
{
    LoggerScript* logger = GetDebugLogger();
    dravik_raise_if_null(logger);
    if (method != nullptr)
        dravik_runtime_invoke_virtual(method, &logger->header, params, nullptr);
}

// The method is looked up by the first call and kept. LogAsWithContext and the two LogFormat forms
// do the same, each with its own static, because each needs another overload.
void LogAs(int32_t type, DravikObject* message)
{
    static DravikMethod* const log = LoggerMethod("Log", 2);
    void* params[] = {&type, message};
    CallLogger(log, params);
}

void LogAsWithContext(int32_t type, DravikObject* message, DravikObject* context)
{
    static DravikMethod* const log = LoggerMethod("Log", 3);
    void* params[] = {&type, message, context};
    CallLogger(log, params);
}

void LogFormatAs(int32_t type, DravikString* format, DravikArray* args)
{
    static DravikMethod* const logFormat = LoggerMethod("LogFormat", 3);
    void* params[] = {&type, format, args};
    CallLogger(logFormat, params);
}

void LogFormatAsWithContext(int32_t type, DravikObject* context, DravikString* format, DravikArray* args)
{
    static DravikMethod* const logFormat = LoggerMethod("LogFormat", 4);
    void* params[] = {&type, context, format, args};
    CallLogger(logFormat, params);
}

void DebugLogMessage(DravikObject* message) { LogAs(kScriptLogLog, message); }
void DebugLogFormat(DravikString* format, DravikArray* args) { LogFormatAs(kScriptLogLog, format, args); }
void DebugLogError(DravikObject* message) { LogAs(kScriptLogError, message); }
void DebugLogErrorContext(DravikObject* message, DravikObject* context) { LogAsWithContext(kScriptLogError, message, context); }
void DebugLogErrorFormat(DravikString* format, DravikArray* args) { LogFormatAs(kScriptLogError, format, args); }
void DebugLogErrorFormatContext(DravikObject* context, DravikString* format, DravikArray* args)
{
    LogFormatAsWithContext(kScriptLogError, context, format, args);
}
void DebugLogWarning(DravikObject* message) { LogAs(kScriptLogWarning, message); }
void DebugLogWarningContext(DravikObject* message, DravikObject* context) { LogAsWithContext(kScriptLogWarning, message, context); }
void DebugLogWarningFormat(DravikString* format, DravikArray* args) { LogFormatAs(kScriptLogWarning, format, args); }
void DebugLogWarningFormatContext(DravikObject* context, DravikString* format, DravikArray* args)
{
    LogFormatAsWithContext(kScriptLogWarning, context, format, args);
}

// LogException is looked up on ILogHandler but invoked on the logger, which implements that
// interface as well. The call thus passes LoggerLogException and its enabled test before it
// reaches the real handler.
void DebugLogExceptionContext(DravikObject* exception, DravikObject* context)
{
    LoggerScript* logger = GetDebugLogger();
    dravik_raise_if_null(logger);
    static DravikMethod* const logException = MethodOf(ILogHandlerClass(), "LogException", 2);
    void* params[] = {exception, context};
    dravik_runtime_invoke_virtual(logException, &logger->header, params, nullptr);
}

void DebugLogExceptionOnly(DravikObject* exception)
{
    DebugLogExceptionContext(exception, nullptr);
}

// ---- StackTraceUtility ----

struct StackTraceUtilityStatics
{
    DravikString* projectFolder;
};

StackTraceUtilityStatics& StackTraceStatics()
{
    static DravikClass* const klass = CoreClass("VorlaEngine", "StackTraceUtility");
    return *static_cast<StackTraceUtilityStatics*>(dravik_class_get_static_data(klass));
}

void StackTraceUtilityClassConstructor()
{
    StackTraceStatics().projectFolder = dravik_string_empty();
}

// A view into the string held by the field, without a copy; null and empty both give an empty
// view. The native trace utility gets this function too, so its signature is shared with
// SetNativeStackTraceUtility.
std::u16string_view ProjectFolderChars()
{
    DravikString* folder = StackTraceStatics().projectFolder;
    return folder != nullptr ? std::u16string_view(dravik_string_chars(folder), (size_t)dravik_string_length(folder)) : std::u16string_view();
}

// The folder's UTF-8 form, made again only when the field holds other text.
// Per thread, as any attached thread may log.
const std::string& ProjectFolder()
{
    thread_local std::u16string s_Chars;
    thread_local std::string s_Text;
    const std::u16string_view chars = ProjectFolderChars();
    // Both caches start empty, so with no folder set nothing is ever converted. Comparing
    // characters and not pointers means that setting an equal folder again costs no conversion.
    if (chars != s_Chars)
    {
        s_Chars.assign(chars);
        s_Text = Utf8(StackTraceStatics().projectFolder);
    }
    return s_Text;
}

// One frame of a trace: the method, and its source position when known.
struct TraceFrame
{
    const DravikMethod* method;
    const char* file;
    int line;
};

bool Excluded(const DravikMethod* method, DravikClass* type)
{
    const std::string_view methodName = dravik_method_get_name(method);
    const std::string_view typeName = dravik_class_get_name(type);
    const std::string_view nameSpace = dravik_class_get_namespace(type);
    for (const FrameExclusion& exclusion : kFrameExclusions)
        if ((exclusion.method.empty() || exclusion.method == methodName) && exclusion.type == typeName && exclusion.nameSpace == nameSpace)
            return true;
    return false;
}

// Writes one line per frame, such as "Game.Player:Hit (Int32,String) (at Assets/Player.cs:42)". A
// frame without a method or class is left out altogether, and one without a file ends after its
// parameters.
std::string FormatFrames(const TraceFrame* frames, size_t count)
{
    std::string text;
    text.reserve(255);
    const std::string& projectFolder = ProjectFolder();
    for (size_t i = 0; i < count; ++i)
    {
        const DravikMethod* method = frames[i].method;
        if (method == nullptr)
            continue;
        DravikClass* type = dravik_method_get_class(method);
        if (type == nullptr)
            continue;
        const char* nameSpace = dravik_class_get_namespace(type);
        if (nameSpace != nullptr && *nameSpace != '\0')
        {
            text += nameSpace;
            text += kNamespaceSeparator;
        }
        text += dravik_class_get_name(type);
        text += kMemberSeparator;
        text += dravik_method_get_name(method);
        text += kOpening;
        for (int p = 0; p < dravik_method_get_param_count(method); ++p)
        {
            if (p > 0)
                text += kParameterSeparator;
            DravikClass* parameter = dravik_class_from_type(dravik_method_get_param_type(method, p));
            // A parameter type with no class of its own is shown by its type name instead.
            text += parameter != nullptr ? dravik_class_get_name(parameter) : dravik_type_get_name(dravik_method_get_param_type(method, p));
        }
        text += kClosing;
        if (frames[i].file != nullptr && !Excluded(method, type))
        {
            text += kLocationOpening;
            std::string file = frames[i].file;
            std::string replaced = file;
            ReplaceAll(replaced, kSeparatorFrom, kSeparatorTo);
            // The prefix is tested on the copy with forward slashes, because the stored folder has
            // them, but cut from the path as it came. For the folder "C:/P/" and the file
            // "C:\P\A.cs", five characters match and five are removed, leaving "A.cs".
            if (!projectFolder.empty() && StartsWith(replaced, projectFolder))
                file = file.substr(std::min(projectFolder.size(), file.size()));
            text += file;
            text += kMemberSeparator;
            text += std::to_string(frames[i].line);
            text += kClosing;
        }
        text += kLineEnd;
    }
    return text;
}

DravikClass* StackTraceClass()
{
    static DravikClass* const klass = CorlibClass("System.Diagnostics", "StackTrace");
    return klass;
}

// Searches the class and then its parents, so the nearest declaration wins. The result is null
// when the whole chain has no method of that name and count.
DravikMethod* FindMethod(DravikClass* owner, const char* name, int count)
{
    DravikMethod* method = nullptr;
    for (DravikClass* k = owner; k != nullptr && method == nullptr; k = dravik_class_get_parent(k))
        method = MethodOf(k, name, count);
    return method;
}

// The parameter count is worked out from params: none when it is null, otherwise exactly one. A
// method with two or more parameters cannot be called this way.
DravikObject* Call(const char* name, DravikObject* target, void** params = nullptr)
{
    DravikMethod* method = FindMethod(dravik_object_get_class(target), name, params != nullptr ? 1 : 0);
    return dravik_runtime_invoke_virtual(method, target, params, nullptr);
}

// One call site of a trace: its method is looked up again only for a target
// of another class than the last one (classes live as long as the process).
struct CallSite
{
    const char* name;
    DravikClass* owner = nullptr;
    DravikMethod* method = nullptr;
};

// The cached method depends only on the target's class, so one site must stick to one name and
// always pass params or never. A lookup that found nothing is tried again next time.
DravikObject* Call(CallSite& site, DravikObject* target, void** params = nullptr)
{
    DravikClass* owner = dravik_object_get_class(target);
    if (owner != site.owner || site.method == nullptr)
    {
        site.method = FindMethod(owner, site.name, params != nullptr ? 1 : 0);
        site.owner = owner;
    }
    return dravik_runtime_invoke_virtual(site.method, target, params, nullptr);
}

// A null box gives a zero value, so a missing count reads as no frames. T must be the type that
// was boxed, because the contents are read without a check.
template<class T>
T Unboxed(DravikObject* box)
{
    return box != nullptr ? *static_cast<const T*>(dravik_object_unbox(box)) : T();
}

// The class library's trace of the calling thread, with file information,
// less its innermost skipFrames frames.
DravikObject* NewStackTrace(int32_t skipFrames)
{
    DravikObject* trace = dravik_object_new(StackTraceClass());
    bool fileInfo = true;
    void* params[] = {&skipFrames, &fileInfo};
    // The constructor is picked by its count of two parameters alone, and params fills them as a
    // frame count and a file flag. Another two-parameter constructor listed earlier in the class
    // library would be taken instead.
    static DravikMethod* const ctor = [] {
        for (DravikMethod* m : dravik_class_get_methods(StackTraceClass()))
            if (std::string_view(dravik_method_get_name(m)) == ".ctor" && dravik_method_get_param_count(m) == 2)
                return m;
        return static_cast<DravikMethod*>(nullptr);
    }();
    dravik_runtime_invoke(ctor, trace, params, nullptr);
    return trace;
}

// A trace object of the class library, innermost frame first.
std::string FormatStackTrace(DravikObject* trace)
{
    dravik_raise_if_null(trace);
    // Per thread, as any attached thread may log.
    thread_local CallSite frameCount{"get_FrameCount"}, getFrame{"GetFrame"}, getMethod{"GetMethod"}, getFileName{"GetFileName"},
        getLine{"GetFileLineNumber"};
    const int32_t count = Unboxed<int32_t>(Call(frameCount, trace));
    std::vector<TraceFrame> frames;
    std::vector<std::string> files;
    frames.reserve((size_t)std::max(count, 0));
    // The reserve is needed for more than speed. The frames keep c_str() pointers into these
    // strings, and a growing vector would move them and invalidate the pointers of short strings.
    // At most count strings are added, so it never grows.
    files.reserve((size_t)std::max(count, 0));
    for (int32_t i = 0; i < count; ++i)
    {
        void* index[] = {&i};
        DravikObject* frame = Call(getFrame, trace, index);
        if (frame == nullptr)
            continue;
        DravikObject* info = Call(getMethod, frame);
        auto* file = reinterpret_cast<DravikString*>(Call(getFileName, frame));
        files.push_back(Utf8(file));
        // A null method makes FormatFrames skip the frame. The file stays null when the library
        // gave none, since the empty text that Utf8 makes of null would read as a known position.
        frames.push_back({info != nullptr ? dravik_method_object_get_method(info) : nullptr, file != nullptr ? files.back().c_str() : nullptr,
                          Unboxed<int32_t>(Call(getLine, frame))});
    }
    return FormatFrames(frames.data(), frames.size());
}

// The calling thread's trace below the extractor that takes it.
std::string CurrentTrace()
{
    return FormatStackTrace(NewStackTrace(1));
}

DravikString* ExtractFormattedStackTrace(DravikObject* trace)
{
    return NewString(FormatStackTrace(trace));
}

// Takes any object because the script signature does. A null line matches no prefix and gives
// false, while an object that is not a string raises an invalid cast.
bool IsSystemStacktraceType(DravikObject* line)
{
    DravikClass* stringClass = CorlibClass("System", "String");
    if (line != nullptr && dravik_object_isinst(line, stringClass) == nullptr)
        dravik_raise_exception(dravik_get_exception_invalid_cast());
    const std::string text = Utf8(reinterpret_cast<DravikString*>(line));
    for (std::string_view prefix : kSystemPrefixes)
        if (StartsWith(text, prefix))
            return true;
    return false;
}

// Walks from the outer exception to the innermost and puts each inner trace in front. For A caused
// by B the trace reads B's frames, "Rethrow as A: text", A's frames, and then the current stack.
// Both results are written at the very end, so a raised argument exception leaves the caller's
// variables as they were.
void ExtractStringFromExceptionInternal(DravikObject* exception, DravikString*& message, DravikString*& stackTrace)
{
    if (exception == nullptr)
        dravik_raise_exception(dravik_get_exception_argument("exceptiono", kNullExceptionMessage));
    if (dravik_object_isinst(exception, CorlibClass("System", "Exception")) == nullptr)
        dravik_raise_exception(dravik_get_exception_argument("exceptiono", kNotAnExceptionMessage));

    DravikString* ownTrace = dravik_exception_get_stack_trace(exception);
    std::string builder;
    builder.reserve(ownTrace != nullptr ? 2 * (size_t)dravik_string_length(ownTrace) : 512);
    std::string messageText;
    std::string trace;
    for (DravikObject* e = exception; e != nullptr; e = dravik_exception_get_inner(e))
    {
        const std::string thisTrace = Utf8(dravik_exception_get_stack_trace(e));
        trace = trace.empty() ? thisTrace : thisTrace + std::string(kLineEnd) + trace;
        std::string line = dravik_class_get_name(dravik_object_get_class(e));
        const std::string own = Utf8(dravik_exception_get_message(e));
        // A message that is empty or all blanks adds nothing, and the line is then just the class
        // name without a dangling colon.
        if (!Trim(own).empty())
            line += std::string(kMessageSeparator) + own;
        // Overwritten on every pass, so after the loop the message is that of the innermost
        // exception, the one that started the chain.
        messageText = line;
        if (dravik_exception_get_inner(e) != nullptr)
            trace = std::string(kRethrowPrefix) + line + std::string(kLineEnd) + trace;
    }
    builder += trace;
    builder += kLineEnd;
    builder += CurrentTrace();
    message = NewString(messageText);
    stackTrace = NewString(builder);
}

// Cleans a trace line by line. Without strip it only drops blank lines, native-code lines and
// wrappers and rewrites the rest to the common form; with strip it also ends at the player loop
// and thins out system frames.
std::string Postprocess(const std::string& text, bool strip)
{
    const std::string& projectFolder = ProjectFolder();
    auto isSystem = [](std::string_view line) {
        for (std::string_view prefix : kSystemPrefixes)
            if (StartsWith(line, prefix))
                return true;
        return false;
    };
    std::string out;
    out.reserve(text.size());
    // The trimmed lines as views; one buffer for the line being edited.
    std::vector<std::string_view> lines = SplitAtEveryView(text, '\n');
    for (std::string_view& view : lines)
        view = TrimmedView(view);
    std::string line;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const std::string_view view = lines[i];
        if (view.empty() || StartsWith(view, kSkipPrefix))
            continue;
        if (strip && StartsWith(view, kStopPrefix))
            break;
        line.assign(view);
        // Of a run of system lines only the last is kept, without its location. Internal_Log,
        // Logger:Log and Debug:Log followed by "Game.Player:Update ()" leave
        // "VorlaEngine.Debug:Log (Object)" and the player's line. The very last line has no
        // successor to compare with and is kept whole.
        if (strip && i + 1 < lines.size() && isSystem(line))
        {
            if (isSystem(lines[i + 1]))
                continue;
            const size_t cut = line.find(kLocationCut);
            if (cut != std::string::npos)
                line.resize(cut);
        }
        bool wrapper = false;
        for (std::string_view marker : kWrapperMarkers)
            wrapper = wrapper || line.find(marker) != std::string::npos;
        if (wrapper || (strip && StartsWith(line, kBracketOpening) && EndsWith(line, kBracketClosing)))
            continue;
        // The three characters removed are the length of "at ", so the two have to change
        // together.
        if (StartsWith(line, kFramePrefix))
            line.erase(0, 3);
        // Cuts an address such as "[0x00012]", brackets included. Without a closing bracket the
        // line is left alone. This must run before the location is rewritten, because it leaves
        // the doubled blank which that step searches for.
        const size_t open = line.find(kAddressOpener);
        if (open != std::string::npos)
        {
            const size_t close = line.find(kBracketClosing.substr(0, 1), open + 1);
            if (close != std::string::npos && close > open)
                line.erase(open, close - open + 1);
        }
        // Removed before the location is rewritten, as otherwise a frame without a file would end
        // in " (at <no file>:0)".
        ReplaceAll(line, kMissingFile, "");
        // The slashes must be turned before the folder is removed, since the stored folder has
        // forward slashes and would not match a path with backslashes.
        ReplaceAll(line, kSeparatorFrom, kSeparatorTo);
        if (!projectFolder.empty())
            ReplaceAll(line, projectFolder, "");
        for (char& c : line)
            if (c == '\\')
                c = '/';
        // Five characters, the length of the marker, give way to the opening of a location: "Foo
        // ()  in a.cs:3" becomes "Foo () (at a.cs:3)". The search runs from the end because the
        // location comes last.
        const size_t in = line.rfind(kInMarker);
        if (in != std::string::npos)
        {
            line.erase(in, 5);
            line.insert(in, kLocationOpening);
            line += kClosing;
        }
        out += line;
        out += kLineEnd;
    }
    return out;
}

DravikString* ExtractStackTraceMethod()
{
    return NewString(CurrentTrace());
}

DravikString* PostprocessStacktraceMethod(DravikString* stackTrace, bool strip)
{
    return PostprocessStacktrace(stackTrace, strip);
}

void SetProjectFolderMethod(DravikString* folder)
{
    SetProjectFolder(folder);
}

// ---- UnhandledExceptionHandler ----

struct UnhandledExceptionHandlerStatics
{
    DravikObject* s_Handler;
};

UnhandledExceptionHandlerStatics& UnhandledStatics()
{
    return *static_cast<UnhandledExceptionHandlerStatics*>(dravik_class_get_static_data(CoreClass("VorlaEngine", "UnhandledExceptionHandler")));
}

void NativeUnhandledExceptionHandler(DravikString* typeName, DravikString* message, DravikString* stackTrace)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler(System.String,System.String,System.String)",
                        typeName, message, stackTrace);
}

// Logs the exception itself first and then each inner one down the chain, as separate lines.
void PrintException(DravikObject* exception)
{
    DebugLogExceptionOnly(exception);
    for (DravikObject* inner = dravik_exception_get_inner(exception); inner != nullptr; inner = dravik_exception_get_inner(inner))
        DebugLogExceptionOnly(inner);
}

// The thrown object need not be an exception. If it is one, it is logged and its class name,
// message and trace go to the native side; if not, nothing is logged and the native side is told
// with three nulls. The sender is ignored.
void HandleUnhandledException(DravikObject*, DravikObject* args)
{
    dravik_raise_if_null(args);
    DravikObject* exceptionObject = Call("get_ExceptionObject", args);
    if (exceptionObject != nullptr && dravik_object_isinst(exceptionObject, CorlibClass("System", "Exception")) != nullptr)
    {
        PrintException(exceptionObject);
        NativeUnhandledExceptionHandler(dravik_string_new(dravik_class_get_name(dravik_object_get_class(exceptionObject))),
                                        dravik_exception_get_message(exceptionObject), dravik_exception_get_stack_trace(exceptionObject));
        return;
    }
    NativeUnhandledExceptionHandler(nullptr, nullptr, nullptr);
}

// One subscription however often start-up runs: the handler is taken out
// before it goes in.
void RegisterUECatcher()
{
    UnhandledExceptionHandlerStatics& statics = UnhandledStatics();
    // The delegate is made once and kept in the static field, so the removal below is handed the
    // same object that an earlier run added. Its target is null because HandleUnhandledException
    // is static.
    if (statics.s_Handler == nullptr)
    {
        DravikClass* owner = CoreClass("VorlaEngine", "UnhandledExceptionHandler");
        statics.s_Handler =
            dravik_delegate_new(CorlibClass("System", "UnhandledExceptionEventHandler"), nullptr, MethodOf(owner, "HandleUnhandledException", 2));
    }
    DravikClass* appDomain = CorlibClass("System", "AppDomain");
    DravikObject* domain = dravik_runtime_invoke(MethodOf(appDomain, "get_CurrentDomain", 0), nullptr, nullptr, nullptr);
    void* params[] = {statics.s_Handler};
    dravik_runtime_invoke(MethodOf(appDomain, "remove_UnhandledException", 1), domain, params, nullptr);
    dravik_runtime_invoke(MethodOf(appDomain, "add_UnhandledException", 1), domain, params, nullptr);
}

// ---- VorlaLogWriter ----

void WriteStringToVorlaLog(DravikString* text)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.VorlaLogWriter::WriteStringToVorlaLog(System.String)", text);
}

// Each UTF-16 unit becomes a string of its own and a separate internal call, so writing whole
// strings costs far less.
void LogWriterWriteChar(DravikObject*, char16_t c)
{
    WriteStringToVorlaLog(dravik_string_new_utf16(&c, 1));
}

void LogWriterWriteString(DravikObject*, DravikString* text)
{
    WriteStringToVorlaLog(text);
}

struct LogWriterStatics
{
    DravikObject* s_Writer;
};

// The class library has no console to redirect: the writer becomes the one
// the script layer's console output uses.
void LogWriterInit()
{
    DravikClass* klass = CoreClass("VorlaEngine", "VorlaLogWriter");
    // Each call puts a new writer in the field and lets go of the one before.
    static_cast<LogWriterStatics*>(dravik_class_get_static_data(klass))->s_Writer = dravik_object_new(klass);
}

// ---- VorlaException ----

void VorlaExceptionConstruct(VorlaExceptionScript* self)
{
    self->base.message = dravik_string_new(kDefaultVorlaExceptionMessage);
    self->base.hresult = (int32_t)0x80004003u;
}

// Stores the message as it is, null included; the default text belongs to the constructor without
// parameters.
void VorlaExceptionConstructMessage(VorlaExceptionScript* self, DravikString* message)
{
    self->base.message = message;
    self->base.hresult = (int32_t)0x80004003u;
}

constexpr uint32_t kPublic = kDravikMethodPublic;
constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic;
constexpr uint32_t kPrivateStatic = kDravikMethodPrivate | kDravikMethodStatic;
constexpr uint32_t kCtor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kCctor = kDravikMethodPrivate | kDravikMethodStatic | kDravikMethodSpecialName;
constexpr uint32_t kAbstract = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodAbstract;
constexpr uint32_t kInterfaceMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;
constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
const DravikAttributeDefinition kRequiredByNativeCode[] = {{"VorlaEngine.RequiredByNativeCodeAttribute"}};

// The order of these values carries meaning: IsLogTypeAllowed compares them as numbers, so a new
// type must be placed by severity and not simply added at the end.
const DravikFieldDefinition kLogTypeFields[] = {
    VORLA_ENUM_MEMBER("VorlaEngine.LogType", "Error", 0),   VORLA_ENUM_MEMBER("VorlaEngine.LogType", "Assert", 1),
    VORLA_ENUM_MEMBER("VorlaEngine.LogType", "Warning", 2), VORLA_ENUM_MEMBER("VorlaEngine.LogType", "Log", 3),
    VORLA_ENUM_MEMBER("VorlaEngine.LogType", "Exception", 4),
};

const DravikMethodDefinition kILogHandlerMethods[] = {
    {"LogFormat", "System.Void", "VorlaEngine.LogType,VorlaEngine.Object,System.String,System.Object[]", kAbstract, nullptr},
    {"LogException", "System.Void", "System.Exception,VorlaEngine.Object", kAbstract, nullptr},
};
// Lists only what ILogger adds. The four-parameter LogFormat and LogException come from its parent
// interface, and LoggerMethod depends on this split.
const DravikMethodDefinition kILoggerMethods[] = {
    {"Log", "System.Void", "VorlaEngine.LogType,System.Object", kAbstract, nullptr},
    {"Log", "System.Void", "VorlaEngine.LogType,System.Object,VorlaEngine.Object", kAbstract, nullptr},
    {"LogFormat", "System.Void", "VorlaEngine.LogType,System.String,System.Object[]", kAbstract, nullptr},
};
const char* const kILoggerParents[] = {"VorlaEngine.ILogHandler"};
const char* const kLoggerInterfaces[] = {"VorlaEngine.ILogger", "VorlaEngine.ILogHandler"};
const char* const kLogHandlerInterfaces[] = {"VorlaEngine.ILogHandler"};

// Offsets come from offsetof, so LoggerScript's fields may be reordered freely, but their C++
// types have to keep the size and kind of the script types named here.
const DravikFieldDefinition kLoggerFields[] = {
    {"<logHandler>k__BackingField", "VorlaEngine.ILogHandler", offsetof(LoggerScript, logHandler), kDravikFieldPrivate},
    {"<logEnabled>k__BackingField", "System.Boolean", offsetof(LoggerScript, logEnabled), kDravikFieldPrivate},
    {"<filterLogType>k__BackingField", "VorlaEngine.LogType", offsetof(LoggerScript, filterLogType), kDravikFieldPrivate},
};
// Each row ties a script signature to a C++ function. The type lists are plain text that the
// compiler cannot compare with the function, so a changed parameter has to be changed in both.
// Methods with a self parameter use the instance thunk, while static ones such as GetString use
// the plain one.
const DravikMethodDefinition kLoggerMethods[] = {
    {".ctor", "System.Void", "VorlaEngine.ILogHandler", kCtor, DravikInstanceThunkFor<&LoggerConstruct>},
    {"get_logHandler", "VorlaEngine.ILogHandler", "", kAccessor, DravikInstanceThunkFor<&LoggerGetHandler>},
    {"set_logHandler", "System.Void", "VorlaEngine.ILogHandler", kAccessor, DravikInstanceThunkFor<&LoggerSetHandler>},
    {"get_logEnabled", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&LoggerGetEnabled>},
    {"set_logEnabled", "System.Void", "System.Boolean", kAccessor, DravikInstanceThunkFor<&LoggerSetEnabled>},
    {"get_filterLogType", "VorlaEngine.LogType", "", kAccessor, DravikInstanceThunkFor<&LoggerGetFilter>},
    {"set_filterLogType", "System.Void", "VorlaEngine.LogType", kAccessor, DravikInstanceThunkFor<&LoggerSetFilter>},
    {"IsLogTypeAllowed", "System.Boolean", "VorlaEngine.LogType", kPublic, DravikInstanceThunkFor<&IsLogTypeAllowed>},
    {"GetString", "System.String", "System.Object", kPrivateStatic, DravikThunkFor<&GetString>},
    {"Log", "System.Void", "VorlaEngine.LogType,System.Object", kInterfaceMember, DravikInstanceThunkFor<&LoggerLog>},
    {"Log", "System.Void", "VorlaEngine.LogType,System.Object,VorlaEngine.Object", kInterfaceMember, DravikInstanceThunkFor<&LoggerLogContext>},
    {"LogFormat", "System.Void", "VorlaEngine.LogType,System.String,System.Object[]", kInterfaceMember, DravikInstanceThunkFor<&LoggerLogFormat>},
    {"LogFormat", "System.Void", "VorlaEngine.LogType,VorlaEngine.Object,System.String,System.Object[]", kInterfaceMember,
     DravikInstanceThunkFor<&LoggerLogFormatContext>},
    {"LogException", "System.Void", "System.Exception,VorlaEngine.Object", kInterfaceMember, DravikInstanceThunkFor<&LoggerLogException>},
};

const DravikMethodDefinition kDebugLogHandlerMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&EmptyConstruct>},
    {"Internal_Log", "System.Void", "VorlaEngine.LogType,System.String,VorlaEngine.Object", kPrivateStatic, DravikThunkFor<&InternalLog>},
    {"Internal_LogException", "System.Void", "System.Exception,VorlaEngine.Object", kPrivateStatic, DravikThunkFor<&InternalLogException>},
    {"LogFormat", "System.Void", "VorlaEngine.LogType,VorlaEngine.Object,System.String,System.Object[]", kInterfaceMember,
     DravikInstanceThunkFor<&DebugLogHandlerLogFormat>},
    {"LogException", "System.Void", "System.Exception,VorlaEngine.Object", kInterfaceMember, DravikInstanceThunkFor<&DebugLogHandlerLogException>},
};

// The field is declared as ILogger although the C++ struct holds a LoggerScript pointer. That
// holds because it is init-only and the class constructor stores a Logger there.
const DravikFieldDefinition kDebugFields[] = {
    {"s_Logger", "VorlaEngine.ILogger", offsetof(DebugStatics, s_Logger), kDravikFieldPrivate | kDravikFieldStatic | kDravikFieldInitOnly},
};
const DravikMethodDefinition kDebugMethods[] = {
    {".cctor", "System.Void", "", kCctor, DravikThunkFor<&DebugClassConstructor>},
    {"get_vorlaLogger", "VorlaEngine.ILogger", "", kPublicStatic | kDravikMethodSpecialName, DravikThunkFor<&GetDebugLogger>},
    {"Log", "System.Void", "System.Object", kPublicStatic, DravikThunkFor<&DebugLogMessage>},
    {"LogFormat", "System.Void", "System.String,System.Object[]", kPublicStatic, DravikThunkFor<&DebugLogFormat>},
    {"LogError", "System.Void", "System.Object", kPublicStatic, DravikThunkFor<&DebugLogError>},
    {"LogError", "System.Void", "System.Object,VorlaEngine.Object", kPublicStatic, DravikThunkFor<&DebugLogErrorContext>},
    {"LogErrorFormat", "System.Void", "System.String,System.Object[]", kPublicStatic, DravikThunkFor<&DebugLogErrorFormat>},
    {"LogErrorFormat", "System.Void", "VorlaEngine.Object,System.String,System.Object[]", kPublicStatic, DravikThunkFor<&DebugLogErrorFormatContext>},
    {"LogWarning", "System.Void", "System.Object", kPublicStatic, DravikThunkFor<&DebugLogWarning>},
    {"LogWarning", "System.Void", "System.Object,VorlaEngine.Object", kPublicStatic, DravikThunkFor<&DebugLogWarningContext>},
    {"LogWarningFormat", "System.Void", "System.String,System.Object[]", kPublicStatic, DravikThunkFor<&DebugLogWarningFormat>},
    {"LogWarningFormat", "System.Void", "VorlaEngine.Object,System.String,System.Object[]", kPublicStatic,
     DravikThunkFor<&DebugLogWarningFormatContext>},
    {"LogException", "System.Void", "System.Exception", kPublicStatic, DravikThunkFor<&DebugLogExceptionOnly>},
    {"LogException", "System.Void", "System.Exception,VorlaEngine.Object", kPublicStatic, DravikThunkFor<&DebugLogExceptionContext>},
};

const DravikFieldDefinition kStackTraceUtilityFields[] = {
    {"projectFolder", "System.String", offsetof(StackTraceUtilityStatics, projectFolder), kDravikFieldPrivate | kDravikFieldStatic},
};
// An out parameter is written with a trailing "&" in the type list and is a reference to a pointer
// in the C++ function, as in ExtractStringFromExceptionInternal.
const DravikMethodDefinition kStackTraceUtilityMethods[] = {
    {".cctor", "System.Void", "", kCctor, DravikThunkFor<&StackTraceUtilityClassConstructor>},
    {"SetProjectFolder", "System.Void", "System.String", kDravikMethodFamily | kDravikMethodStatic, DravikThunkFor<&SetProjectFolderMethod>,
     kRequiredByNativeCode},
    {"ExtractStackTrace", "System.String", "", kPublicStatic, DravikThunkFor<&ExtractStackTraceMethod>, kRequiredByNativeCode},
    {"ExtractFormattedStackTrace", "System.String", "System.Diagnostics.StackTrace", kDravikMethodFamily | kDravikMethodStatic,
     DravikThunkFor<&ExtractFormattedStackTrace>},
    {"IsSystemStacktraceType", "System.Boolean", "System.Object", kPrivateStatic, DravikThunkFor<&IsSystemStacktraceType>},
    {"ExtractStringFromExceptionInternal", "System.Void", "System.Object,System.String&,System.String&", kDravikMethodFamily | kDravikMethodStatic,
     DravikThunkFor<&ExtractStringFromExceptionInternal>, kRequiredByNativeCode},
    {"PostprocessStacktrace", "System.String", "System.String,System.Boolean", kDravikMethodFamily | kDravikMethodStatic,
     DravikThunkFor<&PostprocessStacktraceMethod>, kRequiredByNativeCode},
};

const DravikFieldDefinition kUnhandledFields[] = {
    {"s_Handler", "System.UnhandledExceptionEventHandler", offsetof(UnhandledExceptionHandlerStatics, s_Handler),
     kDravikFieldPrivate | kDravikFieldStatic},
};
const DravikMethodDefinition kUnhandledMethods[] = {
    {"RegisterUECatcher", "System.Void", "", kPrivateStatic, DravikThunkFor<&RegisterUECatcher>, kRequiredByNativeCode},
    {"HandleUnhandledException", "System.Void", "System.Object,System.UnhandledExceptionEventArgs", kPrivateStatic,
     DravikThunkFor<&HandleUnhandledException>},
    {"PrintException", "System.Void", "System.Exception", kPrivateStatic, DravikThunkFor<&PrintException>},
    {"NativeUnhandledExceptionHandler", "System.Void", "System.String,System.String,System.String", kPrivateStatic,
     DravikThunkFor<&NativeUnhandledExceptionHandler>},
};

const DravikFieldDefinition kLogWriterFields[] = {
    {"s_Writer", "VorlaEngine.VorlaLogWriter", offsetof(LogWriterStatics, s_Writer), kDravikFieldPrivate | kDravikFieldStatic},
};
const DravikMethodDefinition kLogWriterMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&EmptyConstruct>},
    {"Init", "System.Void", "", kPublicStatic, DravikThunkFor<&LogWriterInit>},
    {"Write", "System.Void", "System.Char", kPublic | kDravikMethodVirtual, DravikInstanceThunkFor<&LogWriterWriteChar>},
    {"Write", "System.Void", "System.String", kPublic | kDravikMethodVirtual, DravikInstanceThunkFor<&LogWriterWriteString>},
    {"WriteStringToVorlaLog", "System.Void", "System.String", kPrivateStatic, DravikThunkFor<&WriteStringToVorlaLog>},
};

const DravikMethodDefinition kVorlaExceptionMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&VorlaExceptionConstruct>},
    {".ctor", "System.Void", "System.String", kCtor, DravikInstanceThunkFor<&VorlaExceptionConstructMessage>},
};

constexpr uint32_t kStaticClass = kDravikClassPublic | kDravikClassSealed | kDravikClassAbstract;
constexpr uint32_t kInterface = kDravikClassPublic | kDravikClassInterface | kDravikClassAbstract;
// Everything the tables above describe comes together here. A class with static fields must give
// the size of its statics struct as the last value, because functions such as Debug() cast the
// runtime's block to that struct. Classes without instance fields give just the size of the object
// header.
const DravikClassDefinition kLoggingClasses[] = {
    {"VorlaEngine", "LogType", "System.Enum", kDravikClassPublic | kDravikClassSealed, 0, kLogTypeFields, {}, {}, {}, nullptr, 0, "System.Int32"},
    {"VorlaEngine", "ILogHandler", nullptr, kInterface, sizeof(DravikObject), {}, kILogHandlerMethods},
    {"VorlaEngine", "ILogger", nullptr, kInterface, sizeof(DravikObject), {}, kILoggerMethods, {}, kILoggerParents},
    {"VorlaEngine", "Logger", nullptr, kDravikClassPublic, sizeof(LoggerScript), kLoggerFields, kLoggerMethods, {}, kLoggerInterfaces},
    {"VorlaEngine", "DebugLogHandler", nullptr, kDravikClassSealed, sizeof(DebugLogHandlerScript), {}, kDebugLogHandlerMethods, {},
     kLogHandlerInterfaces},
    {"VorlaEngine", "Debug", nullptr, kDravikClassPublic | kDravikClassSealed, sizeof(DravikObject), kDebugFields, kDebugMethods, {}, {}, nullptr,
     sizeof(DebugStatics)},
    {"VorlaEngine", "StackTraceUtility", nullptr, kStaticClass, sizeof(DravikObject), kStackTraceUtilityFields, kStackTraceUtilityMethods, {}, {},
     nullptr, sizeof(StackTraceUtilityStatics)},
    {"VorlaEngine", "UnhandledExceptionHandler", nullptr, kStaticClass, sizeof(DravikObject), kUnhandledFields, kUnhandledMethods, {}, {}, nullptr,
     sizeof(UnhandledExceptionHandlerStatics)},
    {"VorlaEngine", "VorlaLogWriter", nullptr, kDravikClassPublic, sizeof(DravikObject), kLogWriterFields, kLogWriterMethods, {}, {}, nullptr,
     sizeof(LogWriterStatics)},
    {"VorlaEngine", "VorlaException", "System.Exception", kDravikClassPublic | kDravikClassSerializable, sizeof(VorlaExceptionScript), {},
     kVorlaExceptionMethods},
};
} // namespace

LoggerScript* GetDebugLogger()
{
    return Debug().s_Logger;
}

// Entry for native code. It takes the same way through the logger as a script's call, so the
// filter and a replaced handler apply here too.
void DebugLog(int32_t logType, DravikObject* message, ObjectScript* context)
{
    LogAsWithContext(logType, message, reinterpret_cast<DravikObject*>(context));
}

void DebugLogException(DravikObject* exception, ObjectScript* context)
{
    DebugLogExceptionContext(exception, reinterpret_cast<DravikObject*>(context));
}

// Makes a new script string for each call, even for a line that the filter then drops.
void DebugLogText(int32_t logType, const char* message, ObjectScript* context)
{
    DebugLog(logType, reinterpret_cast<DravikObject*>(dravik_string_new(message)), context);
}

// A null trace gives an empty string and not null, so callers can use the result without a test.
DravikString* PostprocessStacktrace(DravikString* stackTrace, bool strip)
{
    if (stackTrace == nullptr)
        return dravik_string_empty();
    return NewString(Postprocess(Utf8(stackTrace), strip));
}

// ExtractStackTrace's text is the frames' methods (their frames carry no
// file) and PostprocessStacktrace's a function of its text; both read the
// project folder and nothing else a script could change or see.
void InstallNativeStackTraceUtility()
{
    SetNativeStackTraceUtility({DravikThunkFor<&ExtractStackTraceMethod>, DravikThunkFor<&PostprocessStacktraceMethod>, &ProjectFolderChars});
}

// Stores the folder with forward slashes, the form in which FormatFrames and Postprocess compare
// paths. Null is kept as null and reads as no folder. The per-thread copies notice the change at
// their next use, so nothing has to be told.
void SetProjectFolder(DravikString* folder)
{
    std::string text = Utf8(folder);
    if (!text.empty())
        ReplaceAll(text, kSeparatorFrom, kSeparatorTo);
    StackTraceStatics().projectFolder = folder != nullptr ? NewString(text) : nullptr;
}

std::span<const DravikClassDefinition> GetLoggingScriptClasses()
{
    return kLoggingClasses;
}
} // namespace VorlaEngineScripts
