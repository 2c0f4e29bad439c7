/*
 * Implements custom analytics events for managed scripts on top of a set of internal calls. The
 * static entry points check the event name, fetch the shared handler and, when there is a
 * dictionary, copy it pair by pair into a new event data object, which is then sent through the
 * handler. Each value is sorted by its exact run-time class to an adder of matching width. The
 * tables near the end publish the same functions to managed code, and their signature text, flags
 * and offsets have to agree with the C++ functions and structs.
 */
#include "Scripts/Analytics/AnalyticsScripts.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDecimal.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/Analytics/AnalyticsScriptClasses.h"
#include "Scripts/Engine/FinalizeAfter.h"

#include <string>

namespace VorlaAnalyticsScripts
{
namespace
{
using VorlaEngineScripts::FinalizeAfter;
using VorlaEngineScripts::ScriptClassOf;

// Turns a script struct into the object pointer the internal calls take. This holds because the
// object header is the first member of both script structs.
DravikObject* Object(void* self)
{
    return static_cast<DravikObject*>(self);
}

DravikClass* CorlibClass(const char* name)
{
    return dravik_class_from_name(dravik_get_corlib(), "System", name);
}

// ---- internal calls ----

#define HANDLER_CALL(name) "VorlaEngine.Analytics.VorlaAnalyticsHandler::" name
// Adjacent string literals join at compile time, so DATA_CALL("InternalDestroy()") becomes
// "VorlaEngine.Analytics.CustomEventData::InternalDestroy()". The parameter types are part of that
// text and must change together with the arguments passed.
#define DATA_CALL(name) "VorlaEngine.Analytics.CustomEventData::" name

// Runs from the managed constructor, so a handler is bound before the first send that goes through
// it.
void HandlerInternalCreate(VorlaAnalyticsHandlerScript* self)
{
    VORLA_INTERNAL_CALL(void, HANDLER_CALL("InternalCreate()"), Object(self));
}

// Reached from both Dispose and the finalizer, so it can run twice for one handler.
void HandlerInternalDestroy(VorlaAnalyticsHandlerScript* self)
{
    VORLA_INTERNAL_CALL(void, HANDLER_CALL("InternalDestroy()"), Object(self));
}

AnalyticsResult HandlerSendCustomEventName(VorlaAnalyticsHandlerScript* self, DravikString* customEventName)
{
    // The native int32 is cast to the enum without a range check; the enum's values therefore have
    // to stay equal to the native ones.
    return AnalyticsResult(VORLA_INTERNAL_CALL(int32_t, HANDLER_CALL("SendCustomEventName(System.String)"), Object(self), customEventName));
}

AnalyticsResult HandlerSendCustomEvent(VorlaAnalyticsHandlerScript* self, CustomEventDataScript* eventData)
{
    return AnalyticsResult(
        VORLA_INTERNAL_CALL(int32_t, HANDLER_CALL("SendCustomEvent(VorlaEngine.Analytics.CustomEventData)"), Object(self), Object(eventData)));
}

// The name is given to the native side here, at construction; the adders that follow pass only
// keys and values.
void DataInternalCreate(CustomEventDataScript* self, DravikString* name)
{
    VORLA_INTERNAL_CALL(void, DATA_CALL("InternalCreate(System.String)"), Object(self), name);
}

// Like the handler's release, this is shared by Dispose and the finalizer and may be called a
// second time.
void DataInternalDestroy(CustomEventDataScript* self)
{
    VORLA_INTERNAL_CALL(void, DATA_CALL("InternalDestroy()"), Object(self));
}

// The adders from here on differ only in the value type. Each returns the native side's answer
// unchanged, and the method table publishes each of them twice: as a public Add overload and under
// its own private name.
bool AddString(CustomEventDataScript* self, DravikString* key, DravikString* value)
{
    return VORLA_INTERNAL_CALL(bool, DATA_CALL("AddString(System.String,System.String)"), Object(self), key, value);
}
bool AddBool(CustomEventDataScript* self, DravikString* key, bool value)
{
    return VORLA_INTERNAL_CALL(bool, DATA_CALL("AddBool(System.String,System.Boolean)"), Object(self), key, value);
}
// The value is one UTF-16 code unit, so a character outside the basic plane does not fit and has
// to be sent as a string.
bool AddChar(CustomEventDataScript* self, DravikString* key, char16_t value)
{
    return VORLA_INTERNAL_CALL(bool, DATA_CALL("AddChar(System.String,System.Char)"), Object(self), key, value);
}
bool AddByte(CustomEventDataScript* self, DravikString* key, uint8_t value)
{
    return VORLA_INTERNAL_CALL(bool, DATA_CALL("AddByte(System.String,System.Byte)"), Object(self), key, value);
}
bool AddSByte(CustomEventDataScript* self, DravikString* key, int8_t value)
{
    return VORLA_INTERNAL_CALL(bool, DATA_CALL("AddSByte(System.String,System.SByte)"), Object(self), key, value);
}
bool AddInt16(CustomEventDataScript* self, DravikString* key, int16_t value)
{
    return VORLA_INTERNAL_CALL(bool, DATA_CALL("AddInt16(System.String,System.Int16)"), Object(self), key, value);
}
bool AddUInt16(CustomEventDataScript* self, DravikString* key, uint16_t value)
{
    return VORLA_INTERNAL_CALL(bool, DATA_CALL("AddUInt16(System.String,System.UInt16)"), Object(self), key, value);
}
bool AddInt32(CustomEventDataScript* self, DravikString* key, int32_t value)
{
    return VORLA_INTERNAL_CALL(bool, DATA_CALL("AddInt32(System.String,System.Int32)"), Object(self), key, value);
}
bool AddUInt32(CustomEventDataScript* self, DravikString* key, uint32_t value)
{
    return VORLA_INTERNAL_CALL(bool, DATA_CALL("AddUInt32(System.String,System.UInt32)"), Object(self), key, value);
}
bool AddInt64(CustomEventDataScript* self, DravikString* key, int64_t value)
{
    return VORLA_INTERNAL_CALL(bool, DATA_CALL("AddInt64(System.String,System.Int64)"), Object(self), key, value);
}
bool AddUInt64(CustomEventDataScript* self, DravikString* key, uint64_t value)
{
    return VORLA_INTERNAL_CALL(bool, DATA_CALL("AddUInt64(System.String,System.UInt64)"), Object(self), key, value);
}
// The common end of three kinds: Double comes here directly, Single and Decimal after a
// conversion.
bool AddDouble(CustomEventDataScript* self, DravikString* key, double value)
{
    return VORLA_INTERNAL_CALL(bool, DATA_CALL("AddDouble(System.String,System.Double)"), Object(self), key, value);
}

#undef HANDLER_CALL
#undef DATA_CALL

// ---- the typed Add overloads ----

// A float goes through the decimal type, which keeps its seven significant
// digits, so that 0.1f arrives as 0.1 and not as 0.100000001490116.
bool AddSingle(CustomEventDataScript* self, DravikString* key, float value)
{
    // The 7 is the digit count kept. It also rounds large whole values: 16777216f has eight digits
    // and arrives as 16777220.
    CorlibDecimal exact;
    // A float reaches about 3.4e38 but a decimal ends near 7.9e28, so a value such as 1e30f raises
    // here and the pair is not added.
    if (!corlib_decimal_from_double(value, 7, &exact))
        dravik_raise_exception(
            dravik_exception_from_name_msg(dravik_get_corlib(), "System", "OverflowException", "Value was either too large or too small for a Decimal."));
    return AddDouble(self, key, corlib_decimal_to_double(exact));
}

bool AddDecimal(CustomEventDataScript* self, DravikString* key, CorlibDecimal value)
{
    // A decimal can hold 28 digits and a double about 15 to 17, so the digits beyond that are lost
    // on the way.
    return AddDouble(self, key, corlib_decimal_to_double(value));
}

// ---- Analytics ----

struct AnalyticsStatics
{
    // Lives in the static area of the managed Analytics class, not in a C++ global. The field
    // table gives its offset in this struct and the class table gives the struct's size, so a new
    // static needs a field entry as well.
    VorlaAnalyticsHandlerScript* s_VorlaAnalyticsHandler;
};

AnalyticsStatics& AnalyticsStaticData()
{
    // The class is looked up once and kept, so the module's image has to be registered before the
    // first call.
    static DravikClass* const klass =
        dravik_class_from_name(dravik_image_loaded(kVorlaAnalyticsModuleAssembly), "VorlaEngine.Analytics", "Analytics");
    return *static_cast<AnalyticsStatics*>(dravik_class_get_static_data(klass));
}

void CheckEventName(DravikString* customEventName)
{
    // The null test comes first so that the length is read only from a real string. Both cases
    // raise the same ArgumentException, which names the parameter.
    if (customEventName == nullptr || dravik_string_length(customEventName) == 0)
        dravik_raise_exception(dravik_get_exception_argument("customEventName", "Cannot send a custom event with a null or empty name"));
}

// The name-only overload. The check runs before the handler is fetched, so a bad name never
// creates the handler.
AnalyticsResult AnalyticsCustomEventName(DravikString* customEventName)
{
    CheckEventName(customEventName);
    return HandlerSendCustomEventName(AnalyticsGetVorlaAnalyticsHandler(), customEventName);
}

// ---- VorlaAnalyticsHandler ----

void HandlerConstruct(VorlaAnalyticsHandlerScript* self)
{
    // Shared by managed construction through the ".ctor" entry and by NewVorlaAnalyticsHandler, so
    // both routes bind the handler in the same way.
    HandlerInternalCreate(self);
}

// Takes the plain object type that FinalizeAfter passes on and casts it back. It runs on the
// finalizer thread, so main-thread-only work must not be added here.
void HandlerFinalize(DravikObject* self)
{
    HandlerInternalDestroy(reinterpret_cast<VorlaAnalyticsHandlerScript*>(self));
}

// ---- CustomEventData ----

void DataConstruct(CustomEventDataScript* self, DravikString* name)
{
    DataInternalCreate(self, name);
}

// Releases the native event of data nobody disposed, which is the normal end for data made by
// AnalyticsCustomEvent.
void DataFinalize(DravikObject* self)
{
    DataInternalDestroy(reinterpret_cast<CustomEventDataScript*>(self));
}

DravikClass* DictionaryDefinition()
{
    // This is the open definition, with no type arguments filled in; the `2 is the number of its
    // type parameters. Each closed dictionary type refers back to it, which is what the check in
    // CustomEventDataAddDictionary compares.
    static DravikClass* const definition = dravik_class_from_name(dravik_get_corlib(), "System.Collections.Generic", "Dictionary`2");
    return definition;
}

// The adder of one value, by its exact run-time type in the order the
// value kinds are tried.
void AddValue(CustomEventDataScript* self, DravikString* key, DravikObject* value)
{
    // Null has no class to look up, so it is settled before the type tests and sent as text.
    if (value == nullptr)
    {
        AddString(self, key, dravik_string_new(kNullValueText));
        return;
    }
    // The class pointers the value is compared with. Comparing pointers matches the exact class
    // only, so an enumeration stored as Int32 does not count as an Int32.
    struct Kinds
    {
        DravikClass *string, *character, *sbyte, *byte, *int16, *uint16, *int32, *uint32, *int64, *uint64, *boolean, *single,
            *real, *decimal;
    };
    // Filled on the first value that is not null and reused for all later events. The initializers
    // must follow the member order above, because a swapped pair would send values through the
    // wrong adder.
    static const Kinds kinds = {CorlibClass("String"), CorlibClass("Char"),    CorlibClass("SByte"),   CorlibClass("Byte"),
                                CorlibClass("Int16"),  CorlibClass("UInt16"),  CorlibClass("Int32"),   CorlibClass("UInt32"),
                                CorlibClass("Int64"),  CorlibClass("UInt64"),  CorlibClass("Boolean"), CorlibClass("Single"),
                                CorlibClass("Double"), CorlibClass("Decimal")};
    DravikClass* klass = dravik_object_get_class(value);
    // String is a reference type, so it has to be taken before the value-type test below, which
    // would refuse it.
    if (klass == kinds.string)
    {
        AddString(self, key, reinterpret_cast<DravikString*>(value));
        return;
    }
    // An array, a list or any other reference type ends up here. The exception leaves the
    // dictionary walk at this pair, so AnalyticsCustomEvent never gets as far as sending the
    // event.
    if (!dravik_class_is_valuetype(klass))
    {
        const std::string message = "Invalid type: " + dravik_class_get_full_name(klass) + " is not supported as a custom event parameter value";
        dravik_raise_exception(dravik_get_exception_argument(nullptr, message.c_str()));
    }
    // Points at the raw value inside the box. It may be read only as the type that the class test
    // has confirmed.
    const void* data = dravik_object_unbox(value);
    // Copies the bytes out instead of casting the pointer, which avoids alignment and aliasing
    // trouble. The sample argument only supplies the type: as(int16_t()) copies two bytes and
    // as(double()) copies eight.
    auto as = [data](auto sample) {
        decltype(sample) out;
        __builtin_memcpy(&out, data, sizeof(out));
        return out;
    };
    // The class decides, not the size: Char and UInt16 are both two bytes wide but go to different
    // adders. The classes are all distinct, so at most one test in the chain matches.
    if (klass == kinds.character)
        AddChar(self, key, as(char16_t()));
    else if (klass == kinds.sbyte)
        AddSByte(self, key, as(int8_t()));
    else if (klass == kinds.byte)
        AddByte(self, key, as(uint8_t()));
    else if (klass == kinds.int16)
        AddInt16(self, key, as(int16_t()));
    else if (klass == kinds.uint16)
        AddUInt16(self, key, as(uint16_t()));
    else if (klass == kinds.int32)
        AddInt32(self, key, as(int32_t()));
    else if (klass == kinds.uint32)
        AddUInt32(self, key, as(uint32_t()));
    else if (klass == kinds.int64)
        AddInt64(self, key, as(int64_t()));
    else if (klass == kinds.uint64)
        AddUInt64(self, key, as(uint64_t()));
    else if (klass == kinds.boolean)
        AddBool(self, key, as(bool()));
    else if (klass == kinds.single)
        AddSingle(self, key, as(float()));
    else if (klass == kinds.real)
        AddDouble(self, key, as(double()));
    else if (klass == kinds.decimal)
        AddDecimal(self, key, as(CorlibDecimal()));
    else
    {
        // Enumeration members and structures go as their text form.
        static DravikMethod* const toString = dravik_class_get_method_from_name(CorlibClass("Object"), "ToString", 0);
        // The virtual call starts from Object.ToString and runs the override of the value's own
        // class. A boxed AnalyticsResult of 1, for example, is sent as the text "NoService".
        AddString(self, key, reinterpret_cast<DravikString*>(dravik_runtime_invoke_virtual(toString, value, nullptr, nullptr)));
    }
}

// ---- tables ----

constexpr uint32_t kPublic = kDravikMethodPublic | kDravikMethodHideBySig;
// These flag sets describe the methods to managed reflection and binding as a C# compiler would
// mark them; they do not change how the C++ functions behave.
constexpr uint32_t kPublicStatic = kPublic | kDravikMethodStatic;
constexpr uint32_t kPrivate = kDravikMethodPrivate | kDravikMethodHideBySig;
constexpr uint32_t kCtor = kDravikMethodPublic | kDravikMethodSpecialName;
// Protected and virtual without a new slot, so the method overrides Object.Finalize and the
// collector can find it.
constexpr uint32_t kFinalizer = kDravikMethodFamily | kDravikMethodVirtual;
// Virtual, final and in a new slot is the usual marking of a method that implements an interface
// but cannot be overridden, here IDisposable.Dispose.
constexpr uint32_t kDispose = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;

// These are macros rather than constants because the tables paste them to neighbouring literals,
// as in "System.String," EVENT_DATA_TYPE.
#define HANDLER_TYPE "VorlaEngine.Analytics.VorlaAnalyticsHandler"
#define DATA_TYPE "VorlaEngine.Analytics.CustomEventData"
#define RESULT_TYPE "VorlaEngine.Analytics.AnalyticsResult"
#define EVENT_DATA_TYPE "System.Collections.Generic.IDictionary`2<System.String,System.Object>"

// The numbers repeat the C++ AnalyticsResult enum. Send results cross to managed code as plain
// integers, so a member has to be added or renumbered in both places.
const DravikFieldDefinition kResultFields[] = {
    VORLA_ENUM_MEMBER(RESULT_TYPE, "Ok", 0),
    VORLA_ENUM_MEMBER(RESULT_TYPE, "NoService", 1),
    VORLA_ENUM_MEMBER(RESULT_TYPE, "AnalyticsDisabled", 2),
    VORLA_ENUM_MEMBER(RESULT_TYPE, "TooManyParameters", 3),
    VORLA_ENUM_MEMBER(RESULT_TYPE, "SizeLimitReached", 4),
    VORLA_ENUM_MEMBER(RESULT_TYPE, "HourlyLimitReached", 5),
    VORLA_ENUM_MEMBER(RESULT_TYPE, "Reserved", 6),
};

// The offset counts from the start of AnalyticsStatics, not from an object, because the field is
// static.
const DravikFieldDefinition kAnalyticsFields[] = {
    {"s_VorlaAnalyticsHandler", HANDLER_TYPE, offsetof(AnalyticsStatics, s_VorlaAnalyticsHandler), kDravikFieldPrivate | kDravikFieldStatic},
};
// The two CustomEvent entries share a name and are told apart by their parameter text alone.
const DravikMethodDefinition kAnalyticsMethods[] = {
    {"GetVorlaAnalyticsHandler", HANDLER_TYPE, "", kPublicStatic, DravikThunkFor<&AnalyticsGetVorlaAnalyticsHandler>},
    {"CustomEvent", RESULT_TYPE, "System.String", kPublicStatic, DravikThunkFor<&AnalyticsCustomEventName>},
    {"CustomEvent", RESULT_TYPE, "System.String," EVENT_DATA_TYPE, kPublicStatic, DravikThunkFor<&AnalyticsCustomEvent>},
};

// Used for both the handler and the event data class, although the offset is taken from the
// handler struct only.
const DravikFieldDefinition kPtrFields[] = {
    {"m_Ptr", "System.IntPtr", offsetof(VorlaAnalyticsHandlerScript, m_Ptr), kDravikFieldFamily | kDravikFieldNotSerialized},
};
// The private entries are the bare internal calls and the public ones go through the exported
// functions. Finalize is wrapped in FinalizeAfter, while Dispose is bound directly.
const DravikMethodDefinition kHandlerMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&HandlerConstruct>},
    {"InternalCreate", "System.Void", "", kPrivate, DravikInstanceThunkFor<&HandlerInternalCreate>},
    {"InternalDestroy", "System.Void", "", kPrivate, DravikInstanceThunkFor<&HandlerInternalDestroy>},
    {"SendCustomEventName", RESULT_TYPE, "System.String", kPrivate, DravikInstanceThunkFor<&HandlerSendCustomEventName>},
    {"SendCustomEvent", RESULT_TYPE, DATA_TYPE, kPrivate, DravikInstanceThunkFor<&HandlerSendCustomEvent>},
    {"CustomEvent", RESULT_TYPE, "System.String", kPublic, DravikInstanceThunkFor<&VorlaAnalyticsHandlerCustomEventName>},
    {"CustomEvent", RESULT_TYPE, DATA_TYPE, kPublic, DravikInstanceThunkFor<&VorlaAnalyticsHandlerCustomEvent>},
    {"Dispose", "System.Void", "", kDispose, DravikInstanceThunkFor<&VorlaAnalyticsHandlerDispose>},
    {"Finalize", "System.Void", "", kFinalizer, DravikInstanceThunkFor<&FinalizeAfter<&HandlerFinalize>>},
};

// The public Add overloads and the private typed names point at the same functions. Single and
// Decimal have no private entry because they convert and then use AddDouble. The dictionary
// overload is the one that picks an adder at run time.
const DravikMethodDefinition kDataMethods[] = {
    {".ctor", "System.Void", "System.String", kCtor, DravikInstanceThunkFor<&DataConstruct>},
    {"InternalCreate", "System.Void", "System.String", kPrivate, DravikInstanceThunkFor<&DataInternalCreate>},
    {"InternalDestroy", "System.Void", "", kPrivate, DravikInstanceThunkFor<&DataInternalDestroy>},
    {"Dispose", "System.Void", "", kDispose, DravikInstanceThunkFor<&CustomEventDataDispose>},
    {"Finalize", "System.Void", "", kFinalizer, DravikInstanceThunkFor<&FinalizeAfter<&DataFinalize>>},
    {"Add", "System.Boolean", "System.String,System.String", kPublic, DravikInstanceThunkFor<&AddString>},
    {"Add", "System.Boolean", "System.String,System.Boolean", kPublic, DravikInstanceThunkFor<&AddBool>},
    {"Add", "System.Boolean", "System.String,System.Char", kPublic, DravikInstanceThunkFor<&AddChar>},
    {"Add", "System.Boolean", "System.String,System.Byte", kPublic, DravikInstanceThunkFor<&AddByte>},
    {"Add", "System.Boolean", "System.String,System.SByte", kPublic, DravikInstanceThunkFor<&AddSByte>},
    {"Add", "System.Boolean", "System.String,System.Int16", kPublic, DravikInstanceThunkFor<&AddInt16>},
    {"Add", "System.Boolean", "System.String,System.UInt16", kPublic, DravikInstanceThunkFor<&AddUInt16>},
    {"Add", "System.Boolean", "System.String,System.Int32", kPublic, DravikInstanceThunkFor<&AddInt32>},
    {"Add", "System.Boolean", "System.String,System.UInt32", kPublic, DravikInstanceThunkFor<&AddUInt32>},
    {"Add", "System.Boolean", "System.String,System.Int64", kPublic, DravikInstanceThunkFor<&AddInt64>},
    {"Add", "System.Boolean", "System.String,System.UInt64", kPublic, DravikInstanceThunkFor<&AddUInt64>},
    {"Add", "System.Boolean", "System.String,System.Single", kPublic, DravikInstanceThunkFor<&AddSingle>},
    {"Add", "System.Boolean", "System.String,System.Double", kPublic, DravikInstanceThunkFor<&AddDouble>},
    {"Add", "System.Boolean", "System.String,System.Decimal", kPublic, DravikInstanceThunkFor<&AddDecimal>},
    {"Add", "System.Boolean", EVENT_DATA_TYPE, kPublic, DravikInstanceThunkFor<&CustomEventDataAddDictionary>},
    {"AddString", "System.Boolean", "System.String,System.String", kPrivate, DravikInstanceThunkFor<&AddString>},
    {"AddBool", "System.Boolean", "System.String,System.Boolean", kPrivate, DravikInstanceThunkFor<&AddBool>},
    {"AddChar", "System.Boolean", "System.String,System.Char", kPrivate, DravikInstanceThunkFor<&AddChar>},
    {"AddByte", "System.Boolean", "System.String,System.Byte", kPrivate, DravikInstanceThunkFor<&AddByte>},
    {"AddSByte", "System.Boolean", "System.String,System.SByte", kPrivate, DravikInstanceThunkFor<&AddSByte>},
    {"AddInt16", "System.Boolean", "System.String,System.Int16", kPrivate, DravikInstanceThunkFor<&AddInt16>},
    {"AddUInt16", "System.Boolean", "System.String,System.UInt16", kPrivate, DravikInstanceThunkFor<&AddUInt16>},
    {"AddInt32", "System.Boolean", "System.String,System.Int32", kPrivate, DravikInstanceThunkFor<&AddInt32>},
    {"AddUInt32", "System.Boolean", "System.String,System.UInt32", kPrivate, DravikInstanceThunkFor<&AddUInt32>},
    {"AddInt64", "System.Boolean", "System.String,System.Int64", kPrivate, DravikInstanceThunkFor<&AddInt64>},
    {"AddUInt64", "System.Boolean", "System.String,System.UInt64", kPrivate, DravikInstanceThunkFor<&AddUInt64>},
    {"AddDouble", "System.Boolean", "System.String,System.Double", kPrivate, DravikInstanceThunkFor<&AddDouble>},
};
// Both the handler and the event data list this interface, which is what lets managed code put
// them in a using block.
const char* const kDisposable[] = {"System.IDisposable"};

constexpr uint32_t kSealed = kDravikClassPublic | kDravikClassSealed;
// The numbers differ by kind of class. The enumeration has size 0 and names System.Int32 as its
// storage. Analytics is sealed and abstract, the form of a static class, and its last value is the
// size of its static area. The other two give the full struct size, header included, so the
// collector allocates room for m_Ptr.
const DravikClassDefinition kClasses[] = {
    {"VorlaEngine.Analytics", "AnalyticsResult", "System.Enum", kSealed, 0, kResultFields, {}, {}, {}, nullptr, 0, "System.Int32"},
    {"VorlaEngine.Analytics", "Analytics", nullptr, kSealed | kDravikClassAbstract, sizeof(DravikObject), kAnalyticsFields, kAnalyticsMethods,
     {}, {}, nullptr, sizeof(AnalyticsStatics)},
    {"VorlaEngine.Analytics", "VorlaAnalyticsHandler", nullptr, kSealed | kDravikClassSequentialLayout, sizeof(VorlaAnalyticsHandlerScript),
     kPtrFields, kHandlerMethods, {}, kDisposable},
    {"VorlaEngine.Analytics", "CustomEventData", nullptr, kSealed | kDravikClassSequentialLayout, sizeof(CustomEventDataScript), kPtrFields,
     kDataMethods, {}, kDisposable},
};
// Guards the shared kPtrFields table: if the two structs ever place m_Ptr differently, the build
// stops here.
static_assert(offsetof(CustomEventDataScript, m_Ptr) == offsetof(VorlaAnalyticsHandlerScript, m_Ptr));
#undef HANDLER_TYPE
#undef DATA_TYPE
#undef RESULT_TYPE
#undef EVENT_DATA_TYPE
} // namespace

// The order matters. The name is checked before any object is made, a null dictionary then takes
// the name-only call, and only a real dictionary costs an event data object.
AnalyticsResult AnalyticsCustomEvent(DravikString* customEventName, DravikObject* eventData)
{
    CheckEventName(customEventName);
    VorlaAnalyticsHandlerScript* handler = AnalyticsGetVorlaAnalyticsHandler();
    if (eventData == nullptr)
        return HandlerSendCustomEventName(handler, customEventName);
    // Not disposed here: the collector's finalizer releases the native event.
    CustomEventDataScript* data = NewCustomEventData(customEventName);
    // Has to finish before the send. If a value is refused, the exception leaves from here and
    // nothing is sent. An empty dictionary is still sent as an event with data, unlike null.
    CustomEventDataAddDictionary(data, eventData);
    return HandlerSendCustomEvent(handler, data);
}

VorlaAnalyticsHandlerScript* AnalyticsGetVorlaAnalyticsHandler()
{
    AnalyticsStatics& statics = AnalyticsStaticData();
    // The test and the store take no lock, which is enough because sends belong to the main
    // thread. The handler is constructed completely before it is stored, so an exception during
    // construction leaves the field null and the next call tries again.
    if (statics.s_VorlaAnalyticsHandler == nullptr)
        statics.s_VorlaAnalyticsHandler = NewVorlaAnalyticsHandler();
    return statics.s_VorlaAnalyticsHandler;
}

VorlaAnalyticsHandlerScript* NewVorlaAnalyticsHandler()
{
    // Allocation does not run the constructor, so HandlerConstruct has to follow before the
    // handler is used.
    auto* handler = reinterpret_cast<VorlaAnalyticsHandlerScript*>(dravik_object_new(ScriptClassOf<VorlaAnalyticsHandlerScript>()));
    dravik_raise_if_null(handler);
    HandlerConstruct(handler);
    return handler;
}

// Passes the name on as it is. The null and empty check belongs to the static Analytics methods,
// so a direct call on the handler skips it.
AnalyticsResult VorlaAnalyticsHandlerCustomEventName(VorlaAnalyticsHandlerScript* self, DravikString* customEventName)
{
    return HandlerSendCustomEventName(self, customEventName);
}

// The data is neither checked nor released here; it remains the caller's to dispose.
AnalyticsResult VorlaAnalyticsHandlerCustomEvent(VorlaAnalyticsHandlerScript* self, CustomEventDataScript* eventData)
{
    return HandlerSendCustomEvent(self, eventData);
}

// Finalisation cannot be withdrawn in this runtime; the finalizer's release
// of an already released binding does nothing.
void VorlaAnalyticsHandlerDispose(VorlaAnalyticsHandlerScript* self)
{
    HandlerInternalDestroy(self);
}

// Follows the same two steps as the handler: allocate, then construct, which creates the native
// event under the given name. The caller may dispose the result early or leave it to the
// finalizer.
CustomEventDataScript* NewCustomEventData(DravikString* name)
{
    auto* data = reinterpret_cast<CustomEventDataScript*>(dravik_object_new(ScriptClassOf<CustomEventDataScript>()));
    dravik_raise_if_null(data);
    DataConstruct(data, name);
    return data;
}

bool CustomEventDataAddDictionary(CustomEventDataScript* self, DravikObject* eventData)
{
    dravik_raise_if_null(eventData);
    // Dictionary`2 is the class library's one implementation of the interface.
    DravikClass* klass = dravik_object_get_class(eventData);
    // The inflated test comes first because only a closed generic class has a definition and
    // arguments to read. The arguments must match exactly: a Dictionary<string, int> passes the
    // definition test but fails on its second argument and raises.
    if (!dravik_class_is_inflated(klass) || dravik_class_get_generic_definition(klass) != DictionaryDefinition() ||
        dravik_class_get_generic_arguments(klass)[0] != CorlibClass("String") ||
        dravik_class_get_generic_arguments(klass)[1] != CorlibClass("Object"))
        dravik_raise_exception(dravik_get_exception_argument("eventData", "Custom event data must be a Dictionary<string, object>"));
    // The walk sets these to point at the key and value slots, not at the objects themselves,
    // hence the extra dereference in the loop body.
    void* key = nullptr;
    void* value = nullptr;
    // The cursor starts at 0, each step returns the position to continue from, and a negative
    // result ends the walk. An empty dictionary returns a negative cursor at once and the body
    // never runs.
    for (int32_t cursor = dravik_dictionary_next(eventData, 0, &key, &value); cursor >= 0;
         cursor = dravik_dictionary_next(eventData, cursor, &key, &value))
        AddValue(self, *static_cast<DravikString**>(key), *static_cast<DravikObject**>(value));
    // Means that every pair was visited. The answers of the single adders are not gathered, so
    // this does not say that each pair was accepted.
    return true;
}

// Frees the native event now instead of at collection. The object itself lives on, and its
// finalizer will call the same release again.
void CustomEventDataDispose(CustomEventDataScript* self)
{
    DataInternalDestroy(self);
}

std::span<const DravikClassDefinition> GetAnalyticsScriptClasses()
{
    // The span refers to a constant table that lives as long as the program, so callers may keep
    // it.
    return kClasses;
}
} // namespace VorlaAnalyticsScripts
