// The animator's recorder. Each frame holds its own relocatable copies of the
// avatar memory and the controller memory, allocated from the recorder's
// allocator and freed whole; playback hands out the stored copies, which the
// animator copies again before it evaluates from them.
#include "Runtime/Animation/AvatarPlayback.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/jorvel/Controller.h"
#include "Runtime/jorvel/animation/Avatar.h"
#include "Runtime/jorvel/memory/MemoryBlob.h"
#include "Runtime/jorvel/statemachine/StateMachineMemory.h"

AvatarPlayback::AvatarPlayback(MemLabelId label)
    : m_Frames(label), m_FrameCapacity(-1), m_StartIndex(-1), m_StopIndex(-1), m_CursorIndex(-1), m_Allocator(label)
{
}

AvatarPlayback::~AvatarPlayback()
{
    Clear();
}

void AvatarPlayback::SetFrameCapacity(int32_t capacity)
{
    if (capacity > 0)
    {
        // A smaller ring loses the frames past its end: start over rather
        // than keep indices into frames that are gone.
        if (static_cast<size_t>(capacity) < m_Frames.size())
            Clear();
        m_Frames.resize_initialized(static_cast<size_t>(capacity), AvatarFrame());
    }
    m_FrameCapacity = capacity;
}

int32_t AvatarPlayback::NextIndex(int32_t index) const
{
    return m_FrameCapacity > 0 ? (index + 1) % m_FrameCapacity : index + 1;
}

void AvatarPlayback::FreeFrame(AvatarFrame& frame)
{
    if (frame.m_AvatarMemory != nullptr)
        m_Allocator.Deallocate(frame.m_AvatarMemory);
    if (frame.m_ControllerMemory != nullptr)
        m_Allocator.Deallocate(frame.m_ControllerMemory);
    frame = AvatarFrame();
}

void AvatarPlayback::RecordFrame(float deltaTime, const jorvel::animation::AvatarMemory* avatarMemory,
                                 const jorvel::animation::ControllerMemory* controllerMemory)
{
    if (m_FrameCapacity == -1)
    {
        DebugStringToFile("Could not record Animator. Frame allocation has failed.", 0, __FILE__, __LINE__, kLogMessageFlagScriptingWarning);
        return;
    }

    AvatarFrame frame;
    frame.m_Time = m_StartIndex != -1 && m_CursorIndex != -1 ? m_Frames[m_CursorIndex].m_Time + deltaTime : 0.0f;
    size_t size = 0;
    if (avatarMemory != nullptr)
        frame.m_AvatarMemory = jorvel::animation::CopyBlob(*avatarMemory, m_Allocator, size);
    if (controllerMemory != nullptr)
        frame.m_ControllerMemory = jorvel::animation::CopyBlob(*controllerMemory, m_Allocator, size);

    const int32_t index = NextIndex(m_CursorIndex);
    m_CursorIndex = index;
    if (m_StartIndex == index || m_StartIndex == -1)
        m_StartIndex = NextIndex(m_StartIndex);
    m_StopIndex = index;

    if (m_FrameCapacity <= 0)
    {
        // Recording on from a played-back frame: the frames after it are past
        // the new stop and out of reach; drop them so the frame lands at its index.
        while (m_Frames.size() > static_cast<size_t>(index))
        {
            FreeFrame(m_Frames.back());
            m_Frames.pop_back();
        }
        m_Frames.push_back(frame);
        return;
    }
    // The ring was sized with its capacity; grow it should the list be short.
    if (static_cast<size_t>(index) >= m_Frames.size())
        m_Frames.resize_initialized(static_cast<size_t>(index) + 1, AvatarFrame());
    FreeFrame(m_Frames[index]);
    m_Frames[index] = frame;
}

float AvatarPlayback::PlayFrame(float time, jorvel::animation::AvatarMemory*& avatarMemory, jorvel::animation::ControllerMemory*& controllerMemory)
{
    if (m_StartIndex == -1 || m_StopIndex == -1 || m_Frames.empty())
        return 0.0f;

    int32_t chosen = m_StartIndex;
    for (int32_t i = m_StartIndex, walked = 0; walked < static_cast<int32_t>(m_Frames.size()); i = NextIndex(i), ++walked)
    {
        if (m_Frames[i].m_Time > time)
            break;
        chosen = i;
        if (i == m_StopIndex)
            break;
    }

    m_CursorIndex = chosen;
    AvatarFrame& frame = m_Frames[chosen];
    avatarMemory = frame.m_AvatarMemory;
    controllerMemory = frame.m_ControllerMemory;
    if (jorvel::animation::ControllerMemory* memory = frame.m_ControllerMemory)
        for (uint32_t s = 0; s < memory->m_StateMachineCount; ++s)
            if (jorvel::statemachine::StateMachineMemory* stateMachine = memory->m_StateMachineMemory[s].Get())
                stateMachine->m_ResetPlayableGraph = 1;
    return frame.m_Time;
}

float AvatarPlayback::CursorTime() const
{
    return m_CursorIndex != -1 && static_cast<size_t>(m_CursorIndex) < m_Frames.size() ? m_Frames[m_CursorIndex].m_Time : -1.0f;
}

float AvatarPlayback::StopTime() const
{
    return m_CursorIndex != -1 && m_StopIndex != -1 && static_cast<size_t>(m_StopIndex) < m_Frames.size() ? m_Frames[m_StopIndex].m_Time
                                                                                                         : -1.0f;
}

void AvatarPlayback::Clear()
{
    for (AvatarFrame& frame : m_Frames)
        FreeFrame(frame);
    if (m_FrameCapacity > 0)
        m_Frames.resize_initialized(static_cast<size_t>(m_FrameCapacity), AvatarFrame());
    else
        m_Frames.clear();
    m_StartIndex = m_StopIndex = m_CursorIndex = -1;
}
