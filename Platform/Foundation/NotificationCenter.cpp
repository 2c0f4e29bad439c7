/*
 * Keeps a flat list of registrations and delivers posts to the matching ones synchronously. The
 * mutex guards the list and the spare vector but is not held while callbacks run. A post works on
 * copies of the callbacks, so changes made during delivery take effect from the next post on.
 */
#include "Platform/Foundation/NotificationCenter.h"

#include <algorithm>
#include <utility>

namespace foundation
{
const char* const kApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
const char* const kApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
const char* const kApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
const char* const kApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
const char* const kApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
const char* const kApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";

NotificationCenter& NotificationCenter::Default()
{
    // Never destroyed: observers may post or leave during exit.
    static NotificationCenter* s_Center = new NotificationCenter();
    return *s_Center;
}

void NotificationCenter::AddObserver(const void* observer, const std::string& name, const void* sender,
    NotificationCallback callback)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Duplicates are kept: registering twice means being called twice per post, until a removal
    // drops both.
    m_Entries.push_back(Entry{observer, name, sender, std::move(callback)});
}

void NotificationCenter::RemoveObserver(const void* observer, const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // remove_if keeps the order of the remaining entries, on which delivery in registration order
    // depends.
    m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(),
                        [&](const Entry& e) { return e.observer == observer && e.name == name; }),
        m_Entries.end());
}

void NotificationCenter::RemoveObserver(const void* observer)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(),
                        [&](const Entry& e) { return e.observer == observer; }),
        m_Entries.end());
}

void NotificationCenter::Post(std::string name, const void* object, const void* userInfo)
{
    // Callbacks run unlocked so they may add or remove observers.
    std::vector<NotificationCallback> matching;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Takes over the spare's storage and leaves the member empty, so a nested post starts with
        // its own empty list and cannot disturb this one.
        matching.swap(m_SpareMatching);
        for (const Entry& e : m_Entries)
        {
            // A post with a null object reaches only the entries registered with a null sender.
            if (e.name == name && (e.sender == nullptr || e.sender == object))
                matching.push_back(e.callback);
        }
    }
    // The name is moved only now because the matching above still had to read it.
    Notification notification{std::move(name), object, userInfo};
    // An observer removed by an earlier callback in this loop is still called, so what its
    // callback uses must outlive the post.
    for (const NotificationCallback& callback : matching)
        callback(notification);
    // The callbacks' copies go outside the lock, as before.
    matching.clear();
    // Hands the emptied storage back. Declared after the vector, the lock is released first, so
    // storage left by a nested post is freed outside it.
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_SpareMatching.swap(matching);
}

size_t NotificationCenter::ObserverCountForName(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return size_t(std::count_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& e) { return e.name == name; }));
}

size_t NotificationCenter::ObserverCount(const void* observer) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return size_t(
        std::count_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& e) { return e.observer == observer; }));
}
} // namespace foundation
