#pragma once
// The animator's recorder: snapshots of its avatar memory and controller
// memory by time, kept as an unbounded list or a ring. Main thread.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/jorvel/memory/JorvelAllocator.h"

#include <cstdint>

namespace jorvel
{
namespace animation
{
struct AvatarMemory;
struct ControllerMemory;
} // namespace animation
} // namespace jorvel

struct AvatarFrame
{
    jorvel::animation::AvatarMemory* m_AvatarMemory = nullptr;
    // Null when the animator had no controller memory.
    jorvel::animation::ControllerMemory* m_ControllerMemory = nullptr;
    float m_Time = 0.0f;
};

class AvatarPlayback
{
public:
    explicit AvatarPlayback(MemLabelId label);
    ~AvatarPlayback();
    AvatarPlayback(const AvatarPlayback&) = delete;
    AvatarPlayback& operator=(const AvatarPlayback&) = delete;

    // -1 until set, 0 unbounded, positive a ring of that many frames; a ring
    // gets its frame list sized here (frames beyond a smaller ring are freed).
    void SetFrameCapacity(int32_t capacity);
    int32_t GetFrameCapacity() const { return m_FrameCapacity; }

    void RecordFrame(float deltaTime, const jorvel::animation::AvatarMemory* avatarMemory,
                     const jorvel::animation::ControllerMemory* controllerMemory);
    // The chosen frame's time, 0 with nothing recorded (outputs untouched).
    float PlayFrame(float time, jorvel::animation::AvatarMemory*& avatarMemory,
                    jorvel::animation::ControllerMemory*& controllerMemory);
    // -1 without a current frame.
    float CursorTime() const;
    float StopTime() const;
    // Frees every frame's blobs and forgets every frame: the indices go back
    // to -1 so nothing reads a freed or missing frame; a ring keeps its size.
    void Clear();

    int32_t GetStartIndex() const { return m_StartIndex; }
    int32_t GetStopIndex() const { return m_StopIndex; }
    int32_t GetCursorIndex() const { return m_CursorIndex; }
    const dynamic_array<AvatarFrame>& GetFrames() const { return m_Frames; }

private:
    int32_t NextIndex(int32_t index) const;
    void FreeFrame(AvatarFrame& frame);

    dynamic_array<AvatarFrame> m_Frames;
    int32_t m_FrameCapacity;
    int32_t m_StartIndex;
    int32_t m_StopIndex;
    int32_t m_CursorIndex;
    JorvelAllocator m_Allocator;
};
