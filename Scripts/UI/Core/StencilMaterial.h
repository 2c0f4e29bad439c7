#pragma once
// StencilMaterial: the process-wide, reference-counted cache of stencil
// copies of materials shared by maskable graphics and masks. Equal requests
// share one copy; the Remove that brings a copy's count to zero destroys it.
// Every copy a caller obtained from Add goes back to Remove once. Main thread.

#include "Scripts/Engine/ObjectScripts.h"

#include <cstdint>

namespace UIScripts
{
// The engine's enum values the copies are made with.
enum StencilOpValue : int32_t
{
    kStencilOpKeep = 0,
    kStencilOpZero = 1,
    kStencilOpReplace = 2,
};
enum CompareFunctionValue : int32_t
{
    kCompareEqual = 3,
    kCompareAlways = 8,
};
enum ColorWriteMaskValue : int32_t
{
    kColorWriteNone = 0,
    kColorWriteAll = 15,
};

// StencilMaterial/MatEntry, one per distinct copy.
struct MatEntryScript
{
    DravikObject header;
    VorlaEngineScripts::ObjectScript* baseMaterial;
    VorlaEngineScripts::ObjectScript* customMaterial;
    int32_t referenceCount;
    int32_t stencilId;
    int32_t operation;
    int32_t compareFunction;
    int32_t readMask;
    int32_t writeMask;
    bool useAlphaClip;
    int32_t colorMask;
};

// The base material itself when there is nothing to change (stencil ID 0 or
// less with all colour channels), when it is null, or, with a warning naming
// it and the property, when it lacks one of the stencil properties.
VorlaEngineScripts::ObjectScript* StencilMaterialAdd(VorlaEngineScripts::ObjectScript* baseMaterial, int32_t stencilId, int32_t operation,
                                                     int32_t compareFunction, int32_t colorWriteMask, int32_t readMask = 255,
                                                     int32_t writeMask = 255);
// Null and materials not cached are ignored.
void StencilMaterialRemove(VorlaEngineScripts::ObjectScript* customMaterial);
void StencilMaterialClearAll();
// The cache's List<MatEntry>, read only.
DravikObject* StencilMaterialEntries();
} // namespace UIScripts
