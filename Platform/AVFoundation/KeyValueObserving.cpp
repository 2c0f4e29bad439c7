/*
 * Keeps a list of observations and calls them back when a subclass reports a change through
 * didChangeValueForKey. The subclass supplies values through valueForKeyPath, and unique ids let
 * delivery survive changes to the list made by the callbacks.
 */
#include "Platform/AVFoundation/KeyValueObserving.h"

#include <algorithm>

namespace avfoundation
{
void KeyValueObservable::addObserver(const void* observer, const std::string& keyPath, int options, void* context, KeyValueObserver callback)
{
    // Stored before the initial call, so an observer that removes itself in that callback is
    // found.
    m_Observations.push_back(Observation{observer, keyPath, context, callback, m_NextId++});
    if (options & NSKeyValueObservingOptionInitial)
        callback(keyPath, this, valueForKeyPath(keyPath), context);
}

void KeyValueObservable::removeObserver(const void* observer, const std::string& keyPath)
{
    // Removes every registration of this observer for the key path, whatever its context; no match
    // is harmless.
    m_Observations.erase(std::remove_if(m_Observations.begin(), m_Observations.end(),
                                        [&](const Observation& o) { return o.observer == observer && o.keyPath == keyPath; }),
                         m_Observations.end());
}

size_t KeyValueObservable::observationCount(const std::string& keyPath) const
{
    return static_cast<size_t>(std::count_if(m_Observations.begin(), m_Observations.end(),
                                             [&](const Observation& o) { return o.keyPath == keyPath; }));
}

void KeyValueObservable::didChangeValueForKey(const std::string& keyPath)
{
    // Read once, so all observers of this change get the same value even if a callback alters it.
    const KeyValueChange change = valueForKeyPath(keyPath);
    // An observer may remove itself or others while it is told.
    std::vector<uint64_t> ids;
    for (const Observation& o : m_Observations)
        if (o.keyPath == keyPath)
            ids.push_back(o.id);
    for (uint64_t id : ids)
    {
        // Looked up afresh because an earlier callback may have shifted or removed entries.
        // Observers added during delivery are not in the id list and wait for the next change.
        auto it = std::find_if(m_Observations.begin(), m_Observations.end(), [id](const Observation& o) { return o.id == id; });
        if (it == m_Observations.end())
            continue;
        // Copied out, since the callback may erase its own entry while it is running.
        KeyValueObserver callback = it->callback;
        void* context = it->context;
        callback(keyPath, this, change, context);
    }
}
} // namespace avfoundation
