#include "Runtime/Utilities/ProfilerMarker.h"

namespace profiling
{
// Constant-initialised, so markers in any translation unit may link in during
// static initialisation.
constinit Marker* s_LastStaticMarker = nullptr;

Marker::Marker(const char* markerName, ProfilerGroup markerGroup, Flags markerFlags)
    : flags(markerFlags),
      group(markerGroup),
      name(core::string::create_from_external(markerName, MemLabelId{kMemProfilerId})),
      next(s_LastStaticMarker)
{
    s_LastStaticMarker = this;
}
}
