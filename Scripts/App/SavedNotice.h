#pragma once
// The saved notice of both averaging screens: a two-step coroutine that
// shows the notice, waits 2 s of engine time and hides it. Main thread.

#include "Scripts/Engine/GameObjectScripts.h"

#include <span>

struct DravikClassDefinition;

namespace App
{
struct SavedNoticeScript
{
    DravikObject header;
    VorlaEngineScripts::MonoBehaviourScript* owner;
    VorlaEngineScripts::GameObjectScript* notice;
    DravikObject* current;   // the wait of the first step
    int32_t state;   // 0 before the first step, 1 waiting, 2 done
};

// A new notice iterator of the owner's class; "DataSaved" returns it.
DravikObject* NewSavedNotice(VorlaEngineScripts::MonoBehaviourScript* owner, const char* ownerClass,
                             VorlaEngineScripts::GameObjectScript* notice);
// Starts it on the owner: its first step runs at once.
void ShowSavedNotice(VorlaEngineScripts::MonoBehaviourScript* owner, const char* ownerClass, VorlaEngineScripts::GameObjectScript* notice);

std::span<const DravikClassDefinition> GetSavedNoticeScriptClasses();
} // namespace App
