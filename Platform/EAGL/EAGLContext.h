#pragma once
// Rendering contexts of the OpenGL ES APIs. Which APIs the driver supports
// is a setting, so callers can be run against a device that refuses one.
// Main thread, except where noted.

#include <cstdint>

namespace eagl
{
enum EAGLRenderingAPI
{
    kEAGLRenderingAPIOpenGLES1 = 1,
    kEAGLRenderingAPIOpenGLES2 = 2,
    kEAGLRenderingAPIOpenGLES3 = 3,
};

class EAGLContext
{
public:
    // Null when the driver does not support the API.
    static EAGLContext* InitWithAPI(EAGLRenderingAPI api);
    ~EAGLContext();
    EAGLContext(const EAGLContext&) = delete;
    EAGLContext& operator=(const EAGLContext&) = delete;

    EAGLRenderingAPI GetAPI() const { return m_API; }

    // The calling thread's current context; null for none.
    static bool SetCurrentContext(EAGLContext* context);
    static EAGLContext* GetCurrentContext();

private:
    explicit EAGLContext(EAGLRenderingAPI api);
    EAGLRenderingAPI m_API;
};

// Whether InitWithAPI succeeds for the API; OpenGL ES 2 and 3 by default.
void SetAPISupported(EAGLRenderingAPI api, bool supported);
bool IsAPISupported(EAGLRenderingAPI api);
// Back to the default support (tests).
void ResetAPISupport();
// Contexts made so far, refused requests included (tests).
int GetContextRequestCount();
} // namespace eagl
