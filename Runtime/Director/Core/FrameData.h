#pragma once
// The per-frame record handed down a playable tree, and the per-node visit
// record of the traversal.

#include "Runtime/Director/Core/DirectorTypes.h"

#include <cstdint>

class Playable;
struct ScriptingObject;

struct FrameData
{
    uint64_t frameID = 0;
    double deltaTime = 0.0;
    double rootTime = 0.0;
    float scale = 1.0f;
    uint64_t clock = 0;
    uint64_t sampleRate = 0;
    // Passed to a script playable's frame processing.
    ScriptingObject* outputData = nullptr;
    float effectiveWeight = 1.0f;
    float weight = 1.0f;
    double effectiveParentDelay = 0.0;
    float effectiveParentSpeed = 1.0f;
    PlayState parentPlayState = PlayState::Playing;
    float effectiveSpeed = 1.0f;
    PlayState effectivePlayState = PlayState::Playing;
    PrepareFrameType prepareType = PrepareFrameType::FrameUpdate;
    DirectorThreadContext threadContext = DirectorThreadContext::MainThread;
};

struct DirectorVisitorInfo
{
    // Shared by the whole traversal of one output.
    FrameData* frameData;
    Playable* playable;
    // Null for the output's source.
    Playable* parent;
    int32_t reserved32;
    int64_t reserved64;
    // The node's share of the frame delta.
    double deltaTime;
    float inputWeight;
    bool connectionsChanged;
};
