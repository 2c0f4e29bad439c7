#pragma once
// The analytics test folders' tracker (--analytics-tracker): a root object
// whose event tracker sends "tracker_tick" on the trigger's default timer
// (5 s after its start, then every 5 s) with one fixed parameter. Needs the
// managed runtime with the analytics classes and a script manager listing
// their images; single-threaded.

#include <vector>

class Object;

namespace trackerobject
{
constexpr const char* kEventName = "tracker_tick";
constexpr const char* kParameterName = "source";
constexpr const char* kParameterValue = "headless";

// Appends the tracker's script record to scripts and its objects to objects; false when a class is missing.
bool AddTimedTracker(std::vector<Object*>& scripts, std::vector<Object*>& objects);
} // namespace trackerobject
