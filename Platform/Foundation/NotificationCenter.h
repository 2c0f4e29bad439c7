#pragma once
// A synchronous notification centre: observers register a callback for a
// name (and optionally one sender); posting calls every matching callback on
// the posting thread, in registration order, before it returns.

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace foundation
{
struct Notification
{
    std::string name;
    const void* object = nullptr;
    const void* userInfo = nullptr;
};

typedef std::function<void(const Notification&)> NotificationCallback;

// Names the application posts over its life cycle.
extern const char* const kApplicationDidFinishLaunchingNotification;
extern const char* const kApplicationDidBecomeActiveNotification;
extern const char* const kApplicationWillResignActiveNotification;
extern const char* const kApplicationDidEnterBackgroundNotification;
extern const char* const kApplicationWillEnterForegroundNotification;
extern const char* const kApplicationWillTerminateNotification;

class NotificationCenter
{
public:
    static NotificationCenter& Default();

    // A null sender observes every sender.
    void AddObserver(const void* observer, const std::string& name, const void* sender, NotificationCallback callback);
    // Every registration of the observer for the name (any sender).
    void RemoveObserver(const void* observer, const std::string& name);
    void RemoveObserver(const void* observer);
    // The name is taken by value: it moves into the notification.
    void Post(std::string name, const void* object = nullptr, const void* userInfo = nullptr);

    size_t ObserverCountForName(const std::string& name) const;
    size_t ObserverCount(const void* observer) const;

private:
    struct Entry
    {
        const void* observer;
        std::string name;
        const void* sender;
        NotificationCallback callback;
    };
    mutable std::mutex m_Mutex;
    std::vector<Entry> m_Entries;
    // The emptied callback list of an earlier post, so the next one
    // allocates none; a post inside a callback makes its own.
    std::vector<NotificationCallback> m_SpareMatching;
};
} // namespace foundation
