// The recorder's body follows with avatar playback; until then it keeps
// nothing and answers as empty.
#include "Runtime/Animation/AvatarPlayback.h"

AvatarPlayback::AvatarPlayback(MemLabelId label)
    : m_Frames(label), m_FrameCapacity(-1), m_StartIndex(-1), m_StopIndex(-1), m_CursorIndex(-1), m_Allocator(label)
{
}

AvatarPlayback::~AvatarPlayback()
{
    Clear();
}

void AvatarPlayback::RecordFrame(float, const jorvel::animation::AvatarMemory*, const jorvel::animation::ControllerMemory*)
{
}

float AvatarPlayback::PlayFrame(float, jorvel::animation::AvatarMemory*&, jorvel::animation::ControllerMemory*&)
{
    return 0.0f;
}

float AvatarPlayback::CursorTime() const
{
    return -1.0f;
}

float AvatarPlayback::StopTime() const
{
    return -1.0f;
}

void AvatarPlayback::Clear()
{
    m_Frames.clear();
}
