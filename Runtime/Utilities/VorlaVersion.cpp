#include "Runtime/Utilities/VorlaVersion.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
void ReportUnexpected(const char* expected, char got)
{
    ErrorString(Format("Invalid version provided - %s or end of string expected, got %c", expected, got).c_str());
}

// A run of digits; 0 at the end of the text. False (logged) when the text
// goes on with something else.
bool ReadNumber(const char*& p, int32_t& out)
{
    if (*p == '\0')
        return true;
    if (*p < '0' || *p > '9')
    {
        ReportUnexpected("number digit(0 - 9)", *p);
        return false;
    }
    uint32_t value = 0; // wraps like the 32-bit accumulation it stands for
    for (; *p >= '0' && *p <= '9'; ++p)
        value = value * 10u + static_cast<uint32_t>(*p - '0');
    out = static_cast<int32_t>(value);
    return true;
}

bool ReadDotNumber(const char*& p, int32_t& out)
{
    if (*p == '\0')
        return true;
    if (*p != '.')
    {
        ReportUnexpected("separator (.)", *p);
        return false;
    }
    ++p;
    return ReadNumber(p, out);
}
}

const VorlaVersion VorlaVersion::kCurrentVersion(VORLA_VERSION_TEXT);

VorlaVersion::VorlaVersion(const char* text)
{
    const char* p = text;
    if (!ReadNumber(p, m_Major) || !ReadDotNumber(p, m_Minor) || !ReadDotNumber(p, m_Fix))
        return;

    char letter = *p;
    if (letter >= 'A' && letter <= 'Z')
        letter = static_cast<char>(letter - 'A' + 'a');
    switch (letter)
    {
        case '\0': m_ReleaseType = kFinal; return;
        case 'a': m_ReleaseType = kAlpha; break;
        case 'b': m_ReleaseType = kBeta; break;
        case 'f': m_ReleaseType = kFinal; break;
        case 'p': m_ReleaseType = kPatch; break;
        case 'x': m_ReleaseType = kExperimental; return;
        default:
            ReportUnexpected("release type(a|b|f|p|x)", *p);
            return;
    }
    ++p;
    ReadNumber(p, m_Revision);
}

bool VorlaVersion::operator<(const VorlaVersion& other) const
{
    if (m_Major != other.m_Major)
        return m_Major < other.m_Major;
    if (m_Minor != other.m_Minor)
        return m_Minor < other.m_Minor;
    if (m_Fix != other.m_Fix)
        return m_Fix < other.m_Fix;
    if (m_ReleaseType != other.m_ReleaseType)
        return m_ReleaseType < other.m_ReleaseType;
    return m_Revision < other.m_Revision;
}
