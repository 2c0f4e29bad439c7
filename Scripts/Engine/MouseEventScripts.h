#pragma once
// Script side of the mouse messages: once per frame SendMouseEvents finds
// what the mouse points at through every camera (the legacy GUI layer, the
// 3D and the 2D raycast) and sends press, drag, release, release-as-button,
// enter, over and exit to the game objects hit. The same file keeps the
// layout engine's measure bridge, which nothing feeds here. Main thread.

#include "Scripts/Engine/GameObjectScripts.h"

#include <cstdint>

namespace VorlaEngineScripts
{
struct CameraScript;

// The messages script components implement.
inline constexpr const char* kMouseDownMessage = "OnMouseDown";
inline constexpr const char* kMouseDragMessage = "OnMouseDrag";
inline constexpr const char* kMouseUpAsButtonMessage = "OnMouseUpAsButton";
inline constexpr const char* kMouseUpMessage = "OnMouseUp";
inline constexpr const char* kMouseOverMessage = "OnMouseOver";
inline constexpr const char* kMouseEnterMessage = "OnMouseEnter";
inline constexpr const char* kMouseExitMessage = "OnMouseExit";

struct HitInfoScript
{
    GameObjectScript* target;
    CameraScript* camera;
    static constexpr const char* kScriptClassName = "VorlaEngine.SendMouseEvents/HitInfo";
};

// Index 0 the legacy GUI hit, 1 the 3D raycast hit, 2 the 2D raycast hit.
struct SendMouseEventsStatics
{
    bool mouseUsed;
    DravikArray* lastHits;
    DravikArray* downHits;
    DravikArray* currentHits;
    DravikArray* cameraList;
};
SendMouseEventsStatics& MouseEvents();

void SendMouseEventsSetMouseMoved();
void SendMouseEventsDoSendMouseEvents(int32_t skipTextureCameras);

std::span<const DravikClassDefinition> GetMouseEventScriptClasses();
} // namespace VorlaEngineScripts
