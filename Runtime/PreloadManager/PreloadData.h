#pragma once
// What a scene or a global managers file needs loaded before its own objects:
// the assets to preload and the names of the bundles it depends on.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/ConstantString.h"

#include <vector>

class PreloadData : public NamedObject
{
    VORLA_DECLARE_OBJECT(PreloadData, NamedObject)
    VORLA_DECLARE_SERIALIZE_OBJECT(PreloadData)
public:
    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }

    void GetInstanceIDArray(dynamic_array<int32_t>& out) const;

    dynamic_array<PPtr<Object>> m_Assets;
    std::vector<ConstantString> m_Dependencies;
};
void RegisterClass_PreloadData();
