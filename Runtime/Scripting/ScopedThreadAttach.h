#pragma once
// Attaches a native thread (not the main thread) to the runtime before it
// calls managed code. The end of the scope does nothing: once attached, a
// thread stays attached for its life. Any thread.

#include "Runtime/ScriptingBackend/ScriptingTypes.h"

class ScopedThreadAttach
{
public:
    explicit ScopedThreadAttach(ScriptingDomainPtr domain);
    ~ScopedThreadAttach() = default;
    ScopedThreadAttach(const ScopedThreadAttach&) = delete;
    ScopedThreadAttach& operator=(const ScopedThreadAttach&) = delete;
};

// This thread's record of the script component being transferred (null for none).
void ThreadAndSerializationSafeCheckSetMonoBehaviourBeingTransferred(void* behaviour);
void* ThreadAndSerializationSafeCheckGetMonoBehaviourBeingTransferred();
void ThreadAndSerializationSafeCheckInitFromMainThread();
void ThreadAndSerializationSafeCheckSetMonoBehaviourConstructorBeingCalled(void* behaviour);
