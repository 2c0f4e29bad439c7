// System.Exception and the exceptions the runtime and the class library raise.

#include "Platform/ManagedRuntime/ClassLibrary/CorlibRegistration.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibTypes.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"

namespace
{
constexpr uint32_t kPublic = kDravikMethodPublic | kDravikMethodHideBySig;
constexpr uint32_t kCtor = kPublic | kDravikMethodSpecialName;
constexpr uint32_t kGetter = kPublic | kDravikMethodSpecialName;
constexpr uint32_t kVirtualGetter = kGetter | kDravikMethodVirtual;
constexpr uint32_t kClass = kDravikClassPublic | kDravikClassSerializable;

void ExceptionCtor(CorlibException*) {}
void ExceptionCtorMessage(CorlibException* self, DravikString* message)
{
    self->message = message;
}
void ExceptionCtorInner(CorlibException* self, DravikString* message, DravikObject* inner)
{
    self->message = message;
    self->innerException = inner;
}
DravikString* ExceptionMessage(CorlibException* self)
{
    if (self->message)
        return self->message;
    std::string text = "Exception of type '" + corlib_reflection_name(self->header.klass) + "' was thrown.";
    return dravik_string_new(text.c_str());
}
DravikString* ExceptionStackTrace(CorlibException* self)
{
    return self->stackTrace;
}
DravikObject* ExceptionInner(CorlibException* self)
{
    return self->innerException;
}
DravikString* ExceptionToString(CorlibException* self)
{
    static DravikMethod* getMessage =
        dravik_class_get_method_from_name(dravik_class_from_name(dravik_get_corlib(), "System", "Exception"),
                                          "get_Message", 0);
    auto* message = reinterpret_cast<DravikString*>(
        dravik_runtime_invoke_virtual(getMessage, &self->header, nullptr, nullptr));
    std::string text = corlib_reflection_name(self->header.klass);
    if (message && message->length)
        text += ": " + dravik_string_to_utf8(message);
    if (self->stackTrace && self->stackTrace->length)
        text += "\n" + dravik_string_to_utf8(self->stackTrace);
    return dravik_string_new(text.c_str());
}

const DravikFieldDefinition kExceptionFields[] = {
    {"_message", "System.String", offsetof(CorlibException, message), kDravikFieldPrivate},
    {"_innerException", "System.Exception", offsetof(CorlibException, innerException), kDravikFieldPrivate},
    {"_stackTraceString", "System.String", offsetof(CorlibException, stackTrace), kDravikFieldPrivate},
    {"_source", "System.String", offsetof(CorlibException, source), kDravikFieldPrivate},
    {"_HResult", "System.Int32", offsetof(CorlibException, hresult), kDravikFieldPrivate},
};
const DravikMethodDefinition kExceptionCtors[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&ExceptionCtor>},
    {".ctor", "System.Void", "System.String", kCtor, DravikInstanceThunkFor<&ExceptionCtorMessage>},
    {".ctor", "System.Void", "System.String,System.Exception", kCtor, DravikInstanceThunkFor<&ExceptionCtorInner>},
};
const DravikMethodDefinition kExceptionMethods[] = {
    kExceptionCtors[0],
    kExceptionCtors[1],
    kExceptionCtors[2],
    {"get_Message", "System.String", "", kVirtualGetter | kDravikMethodNewSlot,
     DravikInstanceThunkFor<&ExceptionMessage>},
    {"get_StackTrace", "System.String", "", kVirtualGetter | kDravikMethodNewSlot,
     DravikInstanceThunkFor<&ExceptionStackTrace>},
    {"get_InnerException", "System.Exception", "", kGetter, DravikInstanceThunkFor<&ExceptionInner>},
    {"ToString", "System.String", "", kPublic | kDravikMethodVirtual, DravikInstanceThunkFor<&ExceptionToString>},
};

void ArgumentCtorMessageParam(CorlibArgumentException* self, DravikString* message, DravikString* paramName)
{
    self->base.message = message;
    self->paramName = paramName;
}
DravikString* ArgumentParamName(CorlibArgumentException* self)
{
    return self->paramName;
}
DravikString* ArgumentMessage(CorlibArgumentException* self)
{
    DravikString* message = ExceptionMessage(&self->base);
    if (!self->paramName || self->paramName->length == 0)
        return message;
    std::string text = dravik_string_to_utf8(message) + "\nParameter name: " + dravik_string_to_utf8(self->paramName);
    return dravik_string_new(text.c_str());
}
const DravikFieldDefinition kArgumentFields[] = {
    {"_paramName", "System.String", offsetof(CorlibArgumentException, paramName), kDravikFieldPrivate},
};
const DravikMethodDefinition kArgumentMethods[] = {
    kExceptionCtors[0],
    kExceptionCtors[1],
    kExceptionCtors[2],
    {".ctor", "System.Void", "System.String,System.String", kCtor, DravikInstanceThunkFor<&ArgumentCtorMessageParam>},
    {"get_ParamName", "System.String", "", kVirtualGetter | kDravikMethodNewSlot,
     DravikInstanceThunkFor<&ArgumentParamName>},
    {"get_Message", "System.String", "", kVirtualGetter, DravikInstanceThunkFor<&ArgumentMessage>},
};

// ArgumentNullException(paramName) and (paramName, message).
void ArgumentNullCtor(CorlibArgumentException* self)
{
    self->base.message = dravik_string_new("Value cannot be null.");
}
void ArgumentNullCtorParam(CorlibArgumentException* self, DravikString* paramName)
{
    ArgumentNullCtor(self);
    self->paramName = paramName;
}
void ArgumentNullCtorParamMessage(CorlibArgumentException* self, DravikString* paramName, DravikString* message)
{
    self->base.message = message;
    self->paramName = paramName;
}
const DravikMethodDefinition kArgumentNullMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&ArgumentNullCtor>},
    {".ctor", "System.Void", "System.String", kCtor, DravikInstanceThunkFor<&ArgumentNullCtorParam>},
    {".ctor", "System.Void", "System.String,System.String", kCtor,
     DravikInstanceThunkFor<&ArgumentNullCtorParamMessage>},
};

void OutOfRangeCtor(CorlibArgumentException* self)
{
    self->base.message = dravik_string_new("Specified argument was out of the range of valid values.");
}
void OutOfRangeCtorParam(CorlibArgumentException* self, DravikString* paramName)
{
    OutOfRangeCtor(self);
    self->paramName = paramName;
}
const DravikMethodDefinition kOutOfRangeMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&OutOfRangeCtor>},
    {".ctor", "System.Void", "System.String", kCtor, DravikInstanceThunkFor<&OutOfRangeCtorParam>},
    {".ctor", "System.Void", "System.String,System.String", kCtor,
     DravikInstanceThunkFor<&ArgumentNullCtorParamMessage>},
};

constexpr uint32_t kPlainSize = sizeof(CorlibException);
constexpr uint32_t kArgumentSize = sizeof(CorlibArgumentException);

#define DRAVIK_EXCEPTION(ns, name, parent) {ns, name, parent, kClass, kPlainSize, {}, kExceptionCtors}

const DravikClassDefinition kExceptionClasses[] = {
    {"System", "Exception", nullptr, kClass, kPlainSize, kExceptionFields, kExceptionMethods},
    DRAVIK_EXCEPTION("System", "SystemException", "System.Exception"),
    {"System", "ArgumentException", "System.SystemException", kClass, kArgumentSize, kArgumentFields,
     kArgumentMethods},
    {"System", "ArgumentNullException", "System.ArgumentException", kClass, kArgumentSize, {}, kArgumentNullMethods},
    {"System", "ArgumentOutOfRangeException", "System.ArgumentException", kClass, kArgumentSize, {},
     kOutOfRangeMethods},
    DRAVIK_EXCEPTION("System", "ArithmeticException", "System.SystemException"),
    DRAVIK_EXCEPTION("System", "DivideByZeroException", "System.ArithmeticException"),
    DRAVIK_EXCEPTION("System", "OverflowException", "System.ArithmeticException"),
    DRAVIK_EXCEPTION("System", "FormatException", "System.SystemException"),
    DRAVIK_EXCEPTION("System", "UriFormatException", "System.FormatException"),
    DRAVIK_EXCEPTION("System", "IndexOutOfRangeException", "System.SystemException"),
    DRAVIK_EXCEPTION("System", "InvalidCastException", "System.SystemException"),
    DRAVIK_EXCEPTION("System", "InvalidOperationException", "System.SystemException"),
    DRAVIK_EXCEPTION("System", "ObjectDisposedException", "System.InvalidOperationException"),
    DRAVIK_EXCEPTION("System", "NotSupportedException", "System.SystemException"),
    DRAVIK_EXCEPTION("System", "NotImplementedException", "System.SystemException"),
    DRAVIK_EXCEPTION("System", "NullReferenceException", "System.SystemException"),
    DRAVIK_EXCEPTION("System", "MemberAccessException", "System.SystemException"),
    DRAVIK_EXCEPTION("System", "MissingMemberException", "System.MemberAccessException"),
    DRAVIK_EXCEPTION("System", "MissingMethodException", "System.MissingMemberException"),
    DRAVIK_EXCEPTION("System", "MissingFieldException", "System.MissingMemberException"),
    DRAVIK_EXCEPTION("System", "OutOfMemoryException", "System.SystemException"),
    DRAVIK_EXCEPTION("System", "ArrayTypeMismatchException", "System.SystemException"),
    DRAVIK_EXCEPTION("System", "TypeLoadException", "System.SystemException"),
    DRAVIK_EXCEPTION("System", "TypeInitializationException", "System.SystemException"),
    DRAVIK_EXCEPTION("System.Collections.Generic", "KeyNotFoundException", "System.SystemException"),
    DRAVIK_EXCEPTION("System.IO", "IOException", "System.SystemException"),
    DRAVIK_EXCEPTION("System.Threading", "SynchronizationLockException", "System.SystemException"),
    DRAVIK_EXCEPTION("System.Reflection", "TargetInvocationException", "System.Exception"),
    DRAVIK_EXCEPTION("System.Reflection", "TargetException", "System.Exception"),
    DRAVIK_EXCEPTION("System.Reflection", "TargetParameterCountException", "System.Exception"),
    DRAVIK_EXCEPTION("System.Runtime.InteropServices", "MarshalDirectiveException", "System.SystemException"),
};
#undef DRAVIK_EXCEPTION
} // namespace

void corlib_register_exceptions(DravikImage* corlib)
{
    dravik_image_add_classes(corlib, kExceptionClasses);
}
