#pragma once
// A managed string argument of an internal call; null reads as "".

#include "Runtime/ScriptingBackend/InternalCallAbi.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"

#include <cstddef>

class Utf16ConversionBuffer;

core::string scripting_icall_string_to_utf8(ScriptingStringPtr string);

struct ICallString
{
    ScriptingStringPtr str;

    size_t Utf16CodeUnits() const;
    // Callers test for null first.
    const char16_t* GetRawCharBuffer() const;
    core::string ToUTF8() const { return scripting_icall_string_to_utf8(str); }
    // The same text in a buffer made for Utf16CodeUnits(), valid while it lives.
    const char* ToUTF8(Utf16ConversionBuffer& buffer) const;
    bool IsNull() const { return str == nullptr; }
};
static_assert(sizeof(ICallString) == sizeof(void*), "passed where the runtime passes the string reference");

// Crosses an internal call as the string reference it holds.
template<>
struct InternalCallArgument<ICallString>
{
    using Abi = void*;
    static ICallString FromAbi(void* value) { return ICallString{static_cast<ScriptingStringPtr>(value)}; }
};
