#pragma once
// FastAction, FastAction<A>, <A, B> and <A, B, C>: listener lists with
// constant-time add and remove, called in the order listeners were added.
// Scrivo_EventManager holds one per kind of change and raises them; at run
// time the text components raise the text-changed one after each mesh
// generation. Main thread; the lists are not locked.

#include "Scripts/Engine/EngineScriptClasses.h"

#include <cstdint>

namespace Scrivo
{
using VorlaEngineScripts::ObjectScript;

// FastAction/ListenerNode: one listener; unlinked nodes keep no neighbours,
// so a walk standing on a removed node ends there.
struct ListenerNodeScript
{
    DravikObject header;
    DravikObject* listener;
    ListenerNodeScript* next;
    ListenerNodeScript* previous;
    DravikObject* list;   // the owning ListenerList, null once removed
};

// FastAction/ListenerList.
struct ListenerListScript
{
    DravikObject header;
    ListenerNodeScript* first;
    ListenerNodeScript* last;
    int32_t count;
};

// Every arity has this layout.
struct FastActionScript
{
    DravikObject header;
    ListenerListScript* delegates;
    DravikObject* lookup;   // Dictionary<listener, ListenerNode>
};

// The class by its full name ("Scrivo.FastAction`1<System.Boolean>"), made and constructed.
FastActionScript* NewFastAction(const char* typeName);
// A listener held already is ignored.
void FastActionAdd(FastActionScript* action, DravikObject* listener);
// A listener not held is ignored.
void FastActionRemove(FastActionScript* action, DravikObject* listener);
// Arguments as the invoker takes them: a reference as itself, a value by its
// address. A listener's exception leaves the call.
void FastActionCall(FastActionScript* action, void** arguments);

// Compute_DT_EventArgs.
struct ComputeDTEventArgsScript
{
    DravikObject header;
    int32_t eventType;
    float progressPercentage;
    DravikArray* colors;   // Color[]
};

// Scrivo_EventManager's events, in declaration order.
struct EventManagerStatics
{
    FastActionScript* computeDistanceTransformEvent;
    FastActionScript* materialPropertyEvent;
    FastActionScript* fontPropertyEvent;
    FastActionScript* spriteAssetPropertyEvent;
    FastActionScript* scrivanePropertyEvent;
    FastActionScript* dragAndDropMaterialEvent;
    FastActionScript* textStylePropertyEvent;
    FastActionScript* colorGradientPropertyEvent;
    FastActionScript* settingsPropertyEvent;
    FastActionScript* canvasTextPropertyEvent;
    FastActionScript* preRenderObjectEvent;
    FastActionScript* textChangedEvent;
};

struct Scrivo_EventManager
{
    // Made on first use.
    static EventManagerStatics& Events();

    static void ON_COMPUTE_DT_EVENT(DravikObject* sender, ComputeDTEventArgsScript* arguments);
    static void ON_MATERIAL_PROPERTY_CHANGED(bool isChanged, ObjectScript* material);
    static void ON_FONT_PROPERTY_CHANGED(bool isChanged, ObjectScript* fontAsset);
    static void ON_SPRITE_ASSET_PROPERTY_CHANGED(bool isChanged, ObjectScript* spriteAsset);
    static void ON_SCRIVANE_PROPERTY_CHANGED(bool isChanged, ObjectScript* text);
    static void ON_DRAG_AND_DROP_MATERIAL_CHANGED(ObjectScript* gameObject, ObjectScript* currentMaterial, ObjectScript* newMaterial);
    static void ON_TEXT_STYLE_PROPERTY_CHANGED(bool isChanged);
    static void ON_COLOR_GRAIDENT_PROPERTY_CHANGED(ObjectScript* gradient);
    static void ON_SCV_SETTINGS_CHANGED();
    static void ON_CANVAS_TEXT_PROPERTY_CHANGED(bool isChanged, ObjectScript* text);
    static void ON_PRE_RENDER_OBJECT_CHANGED();
    static void ON_TEXT_CHANGED(ObjectScript* text);
};
} // namespace Scrivo
