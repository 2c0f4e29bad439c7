#pragma once
// The two float arrays lent to scripts: one for clip PCM reader callbacks,
// one for filter callbacks. Made at the audio start-up and again after every
// script domain reload. The callers take the matching lock around a use
// (mixer or loading threads); Init takes both, the filter lock first.

#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"
#include "Runtime/Threads/Mutex.h"

#include <cstdint>

namespace FMOD
{
class System;
}

class AudioScriptBufferManager
{
public:
    static constexpr uint32_t kPCMReadArrayLength = 4096;

    // Reads the block length and channel counts of `system`; null means
    // audio is disabled and nothing is made.
    explicit AudioScriptBufferManager(FMOD::System* system);
    ~AudioScriptBufferManager();

    void Init();
    void DidReloadDomain() { Init(); }

    // The held array when it has exactly `length` elements; otherwise a new
    // one (not kept) starting with as many of the held array's elements as
    // both have.
    void GetPCMReadArray(uint32_t length, ScriptingArrayPtr& out);
    void GetDSPFilterArray(uint32_t length, ScriptingArrayPtr& out);

    uint32_t GetDSPFilterArrayLength() const { return m_DSPFilterArrayLength; }

    Mutex m_DSPFilterArrayLock;
    Mutex m_PCMReadArrayLock;

private:
    FMOD::System* m_System;
    ScriptingGCHandle m_PCMReadArray;
    uint32_t m_PCMReadArrayLength;
    ScriptingGCHandle m_DSPFilterArray;
    uint32_t m_DSPFilterArrayLength;
};

// The audio side's one script buffer manager, made with its arrays on first
// use (main thread) over the audio manager's kit system: the manager makes it
// as the kit starts and destroys it in its clean-up. The second answers null
// while there is none.
AudioScriptBufferManager& GetScriptBufferManager();
AudioScriptBufferManager* GetScriptBufferManagerPtr();
void DestroyScriptBufferManager();
