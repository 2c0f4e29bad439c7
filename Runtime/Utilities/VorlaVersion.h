#pragma once
// The engine version record: major.minor.fix, a release letter and a revision,
// as in "5.0.0a1". Versions order field by field.

#include <cstdint>

// The engine's own release text; a build may override it.
#ifndef VORLA_VERSION_TEXT
#define VORLA_VERSION_TEXT "5.0.0a1"
#endif

struct VorlaVersion
{
    enum ReleaseType : int32_t
    {
        kAlpha = 0,
        kBeta = 1,
        kFinal = 2,
        kPatch = 3,
        kExperimental = 4,
    };

    int32_t m_Major = 0;
    int32_t m_Minor = 0;
    int32_t m_Fix = 0;
    int32_t m_ReleaseType = 0;
    int32_t m_Revision = 0;

    VorlaVersion() = default;
    VorlaVersion(int32_t majorVersion, int32_t minorVersion, int32_t fixVersion, int32_t releaseType, int32_t revision)
        : m_Major(majorVersion), m_Minor(minorVersion), m_Fix(fixVersion), m_ReleaseType(releaseType), m_Revision(revision) {}
    // Parsing stops at an unexpected character: the error is logged, the fields
    // read so far are kept and the later ones stay 0. Text after the revision
    // is ignored.
    explicit VorlaVersion(const char* text);

    bool operator<(const VorlaVersion& other) const;
    bool operator==(const VorlaVersion& other) const = default;

    static const VorlaVersion kCurrentVersion;
};
