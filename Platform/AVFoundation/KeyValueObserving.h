#pragma once
// Key-value observation of the media objects: an observer registers for a
// key path with options and a context; changes are delivered on the thread
// that made them (the main thread here), in registration order.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace avfoundation
{
enum : int
{
    NSKeyValueObservingOptionNew = 1,
    NSKeyValueObservingOptionOld = 2,
    NSKeyValueObservingOptionInitial = 4,
};

// The new value: an integer (statuses) or an object; isNull stands for NSNull.
struct KeyValueChange
{
    bool isNull = false;
    int64_t integerValue = 0;
    const void* objectValue = nullptr;
};

typedef std::function<void(const std::string& keyPath, const void* object, const KeyValueChange& change, void* context)> KeyValueObserver;

class KeyValueObservable
{
public:
    // With the initial option the observer hears the current value at once.
    void addObserver(const void* observer, const std::string& keyPath, int options, void* context, KeyValueObserver callback);
    void removeObserver(const void* observer, const std::string& keyPath);
    size_t observationCount(const std::string& keyPath) const;

protected:
    KeyValueObservable() = default;
    ~KeyValueObservable() = default;
    virtual KeyValueChange valueForKeyPath(const std::string& keyPath) const = 0;
    void didChangeValueForKey(const std::string& keyPath);

private:
    struct Observation
    {
        const void* observer;
        std::string keyPath;
        void* context;
        KeyValueObserver callback;
        uint64_t id;
    };
    std::vector<Observation> m_Observations;
    uint64_t m_NextId = 1;
};
} // namespace avfoundation
