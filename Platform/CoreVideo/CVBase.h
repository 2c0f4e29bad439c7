#pragma once
// What every CoreVideo and CoreMedia object shares: a reference count (a
// `Create` call gives one reference to the caller, released with CFRelease)
// and the status codes. Any thread; an object itself is not locked.

#include <atomic>
#include <cstdint>

namespace corevideo
{
typedef int32_t CVReturn;
enum : CVReturn
{
    kCVReturnSuccess = 0,
    kCVReturnError = -6660,
    kCVReturnInvalidArgument = -6661,
    kCVReturnAllocationFailed = -6662,
    kCVReturnInvalidPixelFormat = -6680,
    kCVReturnInvalidSize = -6681,
    kCVReturnInvalidPixelBufferAttributes = -6682,
    kCVReturnPixelBufferNotOpenGLCompatible = -6683,
    kCVReturnPixelBufferNotMetalCompatible = -6684,
};

class CFObject
{
public:
    CFObject(const CFObject&) = delete;
    CFObject& operator=(const CFObject&) = delete;

protected:
    CFObject();
    virtual ~CFObject();

private:
    friend const void* CFRetain(const void* object);
    friend void CFRelease(const void* object);
    friend int64_t CFGetRetainCount(const void* object);
    mutable std::atomic<int64_t> m_RetainCount{1};
};

// Null passes through CFRetain; CFRelease of null is refused with a message
// (the real call crashes), never a crash here.
const void* CFRetain(const void* object);
void CFRelease(const void* object);
int64_t CFGetRetainCount(const void* object);

// Objects of this stand-in alive now (leak checks).
int64_t CFLiveObjectCount();
} // namespace corevideo
