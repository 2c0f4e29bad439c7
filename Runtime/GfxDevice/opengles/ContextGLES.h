#pragma once
// What the GL device asks of the shell's contexts: to fetch them and make
// the main one current at creation, to make it current on another thread
// and to let it go again, and to drop them at the end. The shell installs
// the record at start-up.

struct ContextGLESHooks
{
    // Makes the shell's rendering context (API 2 or 3) current; false when
    // the shell has no data context. Null: the context current now serves,
    // false when there is none.
    bool (*create)(int api);
    // The rendering context becomes current on the calling thread. Null: nothing.
    void (*acquire)();
    // No context is current afterwards. Null: nothing.
    void (*release)();
    // Null: nothing.
    void (*destroy)();
};
void SetContextGLESHooks(const ContextGLESHooks& hooks);
const ContextGLESHooks& GetContextGLESHooks();
