#pragma once
// The script classes of the immediate-mode GUI module (assembly
// "VorlaEngine.IMGUIModule.dll"), which native code calls back into. The
// audio module's are its own (Scripts/Audio), the connect module's are the
// analytics scripts' (Scripts/Analytics).

#include "Scripts/Engine/EngineScriptClasses.h"

// Registers the classes once; the runtime must have started.
void RegisterModuleScriptClasses();

namespace VorlaEngineScripts
{
// [GUITarget]: the displays (one bit each) whose GUI events a script's
// OnGUI hears.
struct GUITargetAttributeScript
{
    DravikObject header;
    int32_t displayMask;
    static constexpr const char* kScriptClassName = "VorlaEngine.GUITargetAttribute";
};
static_assert(offsetof(GUITargetAttributeScript, displayMask) == 16);

// Use-site init: [GUITarget(1)] on OnGUI is {"VorlaEngine.GUITargetAttribute",
// &InitGUITarget<2>} (the mask of the listed displays).
template<int32_t Mask>
void InitGUITarget(DravikObject* attribute)
{
    reinterpret_cast<GUITargetAttributeScript*>(attribute)->displayMask = Mask;
}

// The display mask of the first GUITargetAttribute (exactly that class) on
// the class's instance method of that name (public or not, bases searched);
// -1 when the method or the attribute is missing.
int32_t GUITargetGetAttrValue(DravikObject* type, DravikString* methodName);
} // namespace VorlaEngineScripts
