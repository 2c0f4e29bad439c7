#include "Runtime/VR/PluginInterface/VRDeviceRegistry.h"

#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/PluginInterface/PluginInterface.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VR/IVRDevice.h"

#include <cstring>

namespace
{
// The list exists from its start-up step (order 0) to the matching clean-up.
RuntimeStatic<VRDeviceDefinitionList> s_RegisteredDevices("RegisteredVRDevices", "VR", kMemVR, 16,
                                                          kRuntimeStaticCreateOnInitialize, 0);
IVorlaVR s_VorlaVR = {};

// The name is the record's leading text; a plug-in that left out the
// terminator gets its name cut at the record's end, never read past it.
core::string DeviceName(const VorlaVRDeviceDefinition& definition)
{
    const char* text = reinterpret_cast<const char*>(&definition);
    core::string name;
    name.assign(text, strnlen(text, sizeof(VorlaVRDeviceDefinition)));
    return name;
}

bool NamesMatch(const core::string& a, const core::string& b)
{
    return a.size() == b.size() && StrNICmp(a.c_str(), b.c_str(), a.size()) == 0;
}

bool IsEnabledInBuild(const core::string& name)
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    if (settings == nullptr)
        return false;
    for (const core::string& enabled : settings->enabledVRDevices)
        if (NamesMatch(enabled, name))
            return true;
    return false;
}

} // namespace

void StaticInitializeIVorlaVR(void*)
{
    s_VorlaVR.RegisterVRDevice = RegisterVRDevice;
    s_VorlaVR.RequestRecreateEyeTexturesBeforeNextUpdate = RequestRecreateEyeTexturesBeforeNextUpdate;
    GetVorlaInterfaces()->RegisterInterfaceSplit(kIVorlaVRGUID.high, kIVorlaVRGUID.low, &s_VorlaVR);
}

namespace
{
// After the interface registry (order -1); no clean-up: the table stays registered.
RegisterRuntimeInitializeAndCleanup s_IVorlaVRRegistration(StaticInitializeIVorlaVR, nullptr, 0);
} // namespace

const VRDeviceDefinitionList* GetRegisteredVRDevices()
{
    return s_RegisteredDevices.GetPtr();
}

const VorlaVRDeviceDefinition* FindVRDeviceDefinition(const core::string& name)
{
    const VRDeviceDefinitionList* list = s_RegisteredDevices.GetPtr();
    if (list == nullptr)
        return nullptr;
    for (const VorlaVRDeviceDefinition& definition : *list)
        if (NamesMatch(DeviceName(definition), name))
            return &definition;
    return list->end();
}

void RegisterVRDevice(VorlaVRDeviceDefinition deviceDefinition)
{
    const core::string name = DeviceName(deviceDefinition);
    if (!IsEnabledInBuild(name))
        return;
    VRDeviceDefinitionList& list = *s_RegisteredDevices;
    const VorlaVRDeviceDefinition* found = FindVRDeviceDefinition(name);
    if (found != list.end())
        list.erase(found);
    list.push_back(deviceDefinition);
}

void RequestRecreateEyeTexturesBeforeNextUpdate()
{
    if (IVRDevice* device = GetIVRDevice())
        device->RequestRecreateEyeTexturesBeforeNextUpdate();
}
