#pragma once
// Enumerations shared by the director, its graphs, playables and outputs.

#include <cstdint>

// The points of the frame at which graphs are prepared and output callbacks run.
enum class DirectorStage : uint32_t
{
    FixedUpdate = 0,
    FixedUpdatePostPhysics = 1,
    Update = 2,
    AnimationBegin = 3,
    AnimationEnd = 4,
    LateUpdate = 5,
    Render = 6,
};
enum { kDirectorStageCount = 7 };

// Which delta a graph advances by.
enum class DirectorUpdateMode : uint32_t
{
    DSPClock = 0,
    GameTime = 1,
    UnscaledGameTime = 2,
    Manual = 3,
};

enum class PlayState : int32_t
{
    Paused = 0,
    Playing = 1,
    Delayed = 2,
};

enum class DirectorWrapMode : int32_t
{
    Hold = 0,
    Loop = 1,
    None = 2,
};

enum class PrepareFrameType : int32_t
{
    FrameUpdate = 0,
    GraphStart = 1,
    GraphStop = 2,
    GraphEvaluate = 3,
    GraphDestroy = 4,
};

enum class DirectorThreadContext : int32_t
{
    MainThread = 0,
    JobThread = 1,
};

// Animation playables and outputs use 0; a playable of kDirectorPlayerTypeAny
// is accepted by every output.
typedef int32_t DirectorPlayerType;
enum { kDirectorPlayerTypeAny = 3 };
