#pragma once
// The list of VR device definitions that plug-ins registered through
// IVorlaVR, in registration order. Created by the ordered runtime start-up
// and freed by its clean-up; the interface table stays registered for the
// rest of the process. Main thread only: the list takes no lock.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"
#include "Runtime/VR/PluginInterface/IVorlaVR.h"

typedef dynamic_array<VorlaVRDeviceDefinition, 16> VRDeviceDefinitionList;

void RegisterVRDevice(VorlaVRDeviceDefinition deviceDefinition);
void RequestRecreateEyeTexturesBeforeNextUpdate();

// The registered definitions; null before the start-up and after the clean-up.
const VRDeviceDefinitionList* GetRegisteredVRDevices();
// The first definition whose name matches (ASCII case ignored), else the list's end.
const VorlaVRDeviceDefinition* FindVRDeviceDefinition(const core::string& name);

// The start-up step that fills the IVorlaVR table and registers it.
void StaticInitializeIVorlaVR(void* userData);
