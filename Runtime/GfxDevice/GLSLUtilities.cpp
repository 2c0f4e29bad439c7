/*
 * Works on shader names and source as plain text, without a real preprocessor or parser. Array
 * uniforms are recognised by suffix or size, guarded blocks are cut out by counting "#if" against
 * "#endif", and array-of-structure names are split at their brackets. Nothing is kept between
 * calls, so the functions can be used in any order.
 */
#include "Runtime/GfxDevice/GLSLUtilities.h"

#include "Runtime/Utilities/Word.h"

#include <cstdlib>
#include <cstring>

namespace glsl
{
bool IsShaderParameterArray(const char* name, size_t nameLength, int arraySize, bool* hasArraySuffix)
{
    // At least four characters, so a bare "[0]" with no name before it does not count.
    const bool suffix = nameLength >= 4 && strncmp(name + nameLength - 3, "[0]", 3) == 0;
    if (hasArraySuffix != nullptr)
        *hasArraySuffix = suffix;
    return suffix || arraySize > 1;
}

namespace
{
bool IsSpaceCharacter(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
} // namespace

core::string ExtractDefineBlock(const core::string& name, const core::string& source, core::string* rest)
{
    typedef core::string::size_type size_type;
    const size_type npos = core::string::npos;
    core::string result(source.get_memory_label());
    core::string marker("#ifdef ");
    marker.append(name);

    size_type searchFrom = 0;
    size_type restFrom = 0;
    bool foundBlock = false;
    for (;;)
    {
        const size_type at = source.find(marker, searchFrom);
        if (at == npos)
            break;
        const size_type blockStart = at + marker.size();
        // The guard name has to end here, or a search for FOO would also take FOO_BAR. A longer
        // name is stepped over and its text stays in the rest.
        if (blockStart >= source.size() || !IsSpaceCharacter(source[blockStart]))
        {
            searchFrom = blockStart;
            continue;
        }
        int depth = 1;
        size_type cursor = blockStart;
        size_type blockEnd = npos;
        while (depth > 0)
        {
            const size_type endif = source.find("#endif", cursor);
            if (endif == npos)
                break;
            // "#if" also matches the start of "#ifdef" and "#ifndef", so those nest too, while
            // "#else" and "#elif" do not match and are copied as block text.
            const size_type nestedIf = source.find("#if", cursor);
            if (nestedIf != npos && nestedIf < endif)
            {
                ++depth;
                cursor = nestedIf + 3;
                continue;
            }
            --depth;
            cursor = endif + 6;
            if (depth == 0)
                blockEnd = endif;
        }
        // An unfinished block is dropped and extraction stops.
        if (blockEnd == npos)
            break;
        foundBlock = true;
        result.append(source, blockStart, blockEnd - blockStart);
        if (rest != nullptr && at > restFrom)
            rest->append(source, restFrom, at - restFrom);
        // Skips "#endif" and the one character after it, usually the newline. With name X,
        // "A#ifdef X B#endif", a newline and "C" give the result " B" and the rest "AC".
        restFrom = blockEnd + 6 + 1;
        searchFrom = blockEnd + 6;
    }
    if (rest != nullptr)
    {
        if (!foundBlock)
            rest->append(source);
        else if (restFrom < source.size())
            rest->append(source, restFrom, npos);
    }
    return result;
}

bool IsStructArrayUniform(const char* name, core::string& structName, core::string& memberName, int& index,
                          core::string& error)
{
    const char* member = strstr(name, "].");
    if (member == nullptr)
        return false;
    if (strstr(member + 2, "].") != nullptr)
    {
        error = Format("struct parameter '%s' has nested arrays", name);
        return true;
    }
    const char* open = strchr(name, '[');
    if (open == nullptr || open > member)
    {
        error = Format("array index of struct parameter '%s' cannot be recognized", name);
        return true;
    }
    const core::string indexText(open + 1, static_cast<size_t>(member - open - 1));
    index = atoi(indexText.c_str());
    // atoi also returns 0 for text that is no number, so index zero is accepted only when written
    // exactly "0". "lights[2].color" gives lights, color and 2.
    if (indexText == "0" || index != 0)
    {
        structName = core::string(name, static_cast<size_t>(open - name));
        memberName = core::string(member + 2);
        return true;
    }
    error = Format("array index of struct parameter '%s' cannot be recognized", name);
    return true;
}
} // namespace glsl
