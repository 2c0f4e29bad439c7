/*
 * Forwards the conversions of a managed string argument to the scripting backend; only the length
 * query tests for null itself and counts such a string as 0 units.
 */
#include "Runtime/Scripting/ICallString.h"

#include "Runtime/ScriptingBackend/ScriptingApi.h"

core::string scripting_icall_string_to_utf8(ScriptingStringPtr string)
{
    return scripting_cpp_string_for(string);
}

const char* ICallString::ToUTF8(Utf16ConversionBuffer& buffer) const
{
    return scripting_string_to_utf8(str, buffer);
}

size_t ICallString::Utf16CodeUnits() const
{
    return str != nullptr ? (size_t)scripting_string_length(str) : 0;
}

const char16_t* ICallString::GetRawCharBuffer() const
{
    return scripting_string_chars(str);
}
