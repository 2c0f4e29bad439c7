#pragma once
// The precomputed realtime-GI data of a scene: one small file per data kind
// and system or probe set, named by the 128-bit hash of its content and
// sorted into sub-folders by the hash's first two hexadecimal digits.
// Main thread.

#include "Platform/Enlighten/Enlighten.h"
#include "Runtime/Core/String.h"
#include "Runtime/Utilities/Hash128.h"

class FileAccessor;

// "ab/ab01…00.iws.neo" for the hash 0xAB, 0x01, … and the extension "iws.neo".
core::string GetRelativeHashFilePath(const Hash128& hash, const core::string& extension);
// The folder and relative path joined, made absolute unless the folder is.
core::string GetAbsoluteHashFilePath(const core::string& folder, const core::string& relativePath);
// Opens the file for reading; for a folder inside a loaded archive it also
// tries the "Lightmaps" folder two levels up. Logs unless quiet.
bool OpenFileForReading(FileAccessor& accessor, const core::string& folder, const core::string& relativePath,
                        bool quiet);

const char* GetCurrentPlatformExtension(Enlighten::eSolverType solverType);
// "ref" for a null object, else the extension of the solver type it was written for.
const char* GetPlatformSpecificExtension(const Enlighten::InputWorkspace* object);
const char* GetPlatformSpecificExtension(const Enlighten::RadSystemCore* object);
const char* GetPlatformSpecificExtension(const Enlighten::RadProbeSetCore* object);

// The kit's readers over an open stream; null for a stream they cannot read.
// Free the results as the data store does.
template<class T>
T* LoadStream(Geo::IGeoStream& stream);
template<>
Enlighten::PrecomputedVisibilityData* LoadStream(Geo::IGeoStream& stream);
template<>
Enlighten::InputWorkspace* LoadStream(Geo::IGeoStream& stream);
template<>
Enlighten::RadSystemCore* LoadStream(Geo::IGeoStream& stream);
template<>
Enlighten::RadProbeSetCore* LoadStream(Geo::IGeoStream& stream);
template<>
Enlighten::ClusterAlbedoWorkspaceMaterialData* LoadStream(Geo::IGeoStream& stream);
