#include "Runtime/GI/GIDataFiles.h"

core::string GetRelativeHashFilePath(const Hash128&, const core::string&) { return core::string(); }
core::string GetAbsoluteHashFilePath(const core::string&, const core::string&) { return core::string(); }
bool OpenFileForReading(FileAccessor&, const core::string&, const core::string&, bool) { return false; }
const char* GetCurrentPlatformExtension(Enlighten::eSolverType) { return "nil"; }
const char* GetPlatformSpecificExtension(const Enlighten::InputWorkspace*) { return "ref"; }
const char* GetPlatformSpecificExtension(const Enlighten::RadSystemCore*) { return "ref"; }
const char* GetPlatformSpecificExtension(const Enlighten::RadProbeSetCore*) { return "ref"; }
template<>
Enlighten::PrecomputedVisibilityData* LoadStream(Geo::IGeoStream&) { return nullptr; }
template<>
Enlighten::InputWorkspace* LoadStream(Geo::IGeoStream&) { return nullptr; }
template<>
Enlighten::RadSystemCore* LoadStream(Geo::IGeoStream&) { return nullptr; }
template<>
Enlighten::RadProbeSetCore* LoadStream(Geo::IGeoStream&) { return nullptr; }
template<>
Enlighten::ClusterAlbedoWorkspaceMaterialData* LoadStream(Geo::IGeoStream&) { return nullptr; }
