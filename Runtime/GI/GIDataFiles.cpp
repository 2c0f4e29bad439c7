/*
 * Turns a content hash into a file path, opens that file and reads its stream into an Enlighten
 * object. The extension depends on the solver type, either a requested one or the one recorded in
 * an object's header, so files for different solvers can lie side by side under the same hash. The
 * LoadStream specialisations do the reading; each hands its caller an object to own, or null.
 */
#include "Runtime/GI/GIDataFiles.h"

#include "Runtime/File/FileUtilities.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/FileSystemEntry.h"

#include <cstring>

namespace
{
const char* const kArchiveRoot = "archive:/";
} // namespace

core::string GetRelativeHashFilePath(const Hash128& hash, const core::string& extension)
{
    const core::string name = Hash128ToString(hash);
    return AppendPathName(name.substr(0, 2), AppendPathNameExtension(name, extension));
}

core::string GetAbsoluteHashFilePath(const core::string& folder, const core::string& relativePath)
{
    const core::string path = AppendPathName(folder, relativePath);
    return IsAbsoluteFilePath(folder) ? path : PathToAbsolutePath(path);
}

// The fallback is tried only after the given folder fails, so a file there wins. For
// "archive:/a/b/c" the second try looks in "archive:/a/Lightmaps". By then path holds that second
// location, so the error names the last place tried; quiet drops the message but not the false
// result.
bool OpenFileForReading(FileAccessor& accessor, const core::string& folder, const core::string& relativePath,
                        bool quiet)
{
    core::string path = GetAbsoluteHashFilePath(folder, relativePath);
    if (accessor.Open(path.c_str(), kFilePermissionRead))
        return true;
    // Scenes loaded from archives keep their GI data in the archive's "Lightmaps" folder.
    if (std::strncmp(folder.c_str(), kArchiveRoot, std::strlen(kArchiveRoot)) == 0)
    {
        const core::string lightmaps =
            AppendPathName(DeleteLastPathNameComponent(DeleteLastPathNameComponent(folder)), "Lightmaps");
        path = GetAbsoluteHashFilePath(lightmaps, relativePath);
        if (accessor.Open(path.c_str(), kFilePermissionRead))
            return true;
    }
    if (!quiet)
        ErrorString(Format("Failed opening GI file at relative path: '%s'. Absolute path: '%s'.\n",
                           relativePath.c_str(), path.c_str())
                        .c_str());
    return false;
}

// The default solver shares "neo" with eSolverNeo; a type without a case gets "nil" rather than an
// error.
const char* GetCurrentPlatformExtension(Enlighten::eSolverType solverType)
{
    switch (solverType)
    {
        case Enlighten::eSolverReference:
            return "ref";
        case Enlighten::eSolverSse:
            return "sse";
        case Enlighten::eSolverNeo:
        case Enlighten::eSolverDefault:
            return "neo";
        default:
            return "nil";
    }
}

namespace
{
// Tested before the cast, a negative recorded type cannot match one of the enumerators in the
// switch.
const char* ExtensionOfHeader(const Enlighten::DataBlockHeader* header)
{
    if (header == nullptr)
        return "ref";
    // Only the recorded types 0 to 5 have their own extension.
    if (header->m_SolverType < 0)
        return "nil";
    return GetCurrentPlatformExtension(Enlighten::eSolverType(header->m_SolverType));
}
} // namespace

// The three overloads pass null on instead of the address of a member of a null object, which
// ExtensionOfHeader then answers with "ref".
const char* GetPlatformSpecificExtension(const Enlighten::InputWorkspace* object)
{
    return ExtensionOfHeader(object ? &object->m_Header : nullptr);
}

const char* GetPlatformSpecificExtension(const Enlighten::RadSystemCore* object)
{
    return ExtensionOfHeader(object ? &object->m_Header : nullptr);
}

const char* GetPlatformSpecificExtension(const Enlighten::RadProbeSetCore* object)
{
    return ExtensionOfHeader(object ? &object->m_Header : nullptr);
}

// The layout is a 32-bit byte count, then that many bytes. The bytes left are counted after the
// prefix: a 100-byte file has 96, so a count of 97 is refused before anything is allocated. The
// block comes from Geo::AlignedMalloc and passes to the caller, so it has to go back through
// Geo::AlignedFree.
template<>
Enlighten::PrecomputedVisibilityData* LoadStream(Geo::IGeoStream& stream)
{
    uint32_t length = 0;
    if (stream.Read(&length, sizeof(length), 1) != 1)
        return nullptr;
    // The length is read before its bytes: a file claiming more than it holds
    // must not make us allocate that much.
    if (uint64_t(length) > stream.GetBytesLeft())
        return nullptr;
    void* block = Geo::AlignedMalloc(length, 16, "PrecomputedVisibilityData");
    if (block == nullptr)
        return nullptr;
    // The result is judged by the stream's ok flag, which VorlaGeoStream clears when a read fails.
    // The returned count would not do for a length of 0, where a read returns 0 without having
    // failed.
    stream.Read(block, 1, length);
    if (!stream.IsOk())
    {
        Geo::AlignedFree(block);
        return nullptr;
    }
    auto* data = static_cast<Enlighten::PrecomputedVisibilityData*>(block);
    // Converts the block in place, so the pointer returned below is the allocation itself; a
    // refused block must be freed here, as nobody else holds it.
    if (!Enlighten::ConvertEndianPrecomputedVisibilityData(data, length))
    {
        Geo::AlignedFree(block);
        return nullptr;
    }
    return data;
}

template<>
Enlighten::InputWorkspace* LoadStream(Geo::IGeoStream& stream)
{
    return Enlighten::ReadInputWorkspace(stream, Enlighten::kAllSections);
}

// Passes only kSectionDirectionality, where the workspace and probe set readers pass kAllSections.
template<>
Enlighten::RadSystemCore* LoadStream(Geo::IGeoStream& stream)
{
    return Enlighten::ReadRadSystemCore(stream, Enlighten::kSectionDirectionality);
}

template<>
Enlighten::RadProbeSetCore* LoadStream(Geo::IGeoStream& stream)
{
    return Enlighten::ReadRadProbeSetCore(stream, Enlighten::kAllSections);
}

template<>
Enlighten::ClusterAlbedoWorkspaceMaterialData* LoadStream(Geo::IGeoStream& stream)
{
    return Enlighten::ReadClusterAlbedoWorkspaceMaterialData(stream, 0);
}
