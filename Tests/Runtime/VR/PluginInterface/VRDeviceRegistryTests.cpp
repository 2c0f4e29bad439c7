/*
 * Registers VR devices through the function table found in the interface registry and reads the
 * process-wide list back. Registration depends on the build settings in the manager context: a
 * record whose name they don't enable is dropped, and without them nothing is kept. The fixture
 * therefore installs a settings object with three names before it looks up the table, and after
 * each test empties the list and takes the object out of the context again. Records are told apart
 * by a fill byte, which Definition() writes and Listed() prints.
 */
#include "Runtime/VR/PluginInterface/VRDeviceRegistry.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/PluginInterface/PluginInterface.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/VR/IVRDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
void EnsureEngineClasses()
{
    // SetUp calls this for each test, but the steps run once per process. The classes are
    // registered before the type manager initialises them.
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterAllClasses();
    TypeManager::Get().InitializeAllTypes();
    MessageHandler::Get().Initialize(TypeOf<Object>());
    TypeManager::Get().CallInitializeTypes();
}

VorlaVRDeviceDefinition Definition(const char* name, uint8_t fill)
{
    VorlaVRDeviceDefinition d;
    // The fill covers the whole record first, then the name field is zeroed. As strncpy copies at
    // most one byte less than the field, the name stays terminated however long it is.
    std::memset(&d, fill, sizeof(d));
    std::memset(d.deviceName, 0, sizeof(d.deviceName));
    std::strncpy(d.deviceName, name, sizeof(d.deviceName) - 1);
    return d;
}

// Names and the fill byte of each registered record, in list order.
std::vector<std::string> Listed()
{
    std::vector<std::string> out;
    // Reads a byte deep in the data, so an entry such as "Lumen/3" shows that the copy reached
    // that far.
    for (const VorlaVRDeviceDefinition& d : *GetRegisteredVRDevices())
        out.push_back(std::string(d.deviceName) + "/" + std::to_string(d.deviceData[767]));
    return out;
}

// Build settings in the manager context enabling the given devices; the
// fixture keeps the object's instance ID and looks it up again to destroy it.
class VRDeviceRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come first: the object below is produced from the registered types.
        EnsureEngineClasses();
        Object* made = Object::Produce(TypeOf<BuildSettings>(), TypeOf<BuildSettings>(), 0, kMemBaseObject, kCreateObjectDefault);
        m_BuildID = made->GetInstanceID();
        SetManagerPtrInContext(kBuildSettings, made);
        for (const char* name : {"Lumen", "Periscope", "Straße"})
            Build().enabledVRDevices.push_back(core::string(name));
        // The two numbers are the halves of one identifier; the last test finds the same table
        // through kIVorlaVRGUID.
        m_VR = static_cast<IVorlaVR*>(GetVorlaInterfaces()->GetInterfaceSplit(0x3c1feeff22f14e65ull, 0x80ccba4f19682df3ull));
        ASSERT_NE(nullptr, m_VR);
        ASSERT_NE(nullptr, GetRegisteredVRDevices());
    }
    void TearDown() override
    {
        // The list lives for the process; each test starts from an empty one.
        const_cast<VRDeviceDefinitionList*>(GetRegisteredVRDevices())->clear();
        // The context lets go of the settings before they are destroyed, so it isn't left pointing
        // at a dead object.
        SetManagerPtrInContext(kBuildSettings, nullptr);
        DestroySingleObject(Object::IDToPointer(m_BuildID));
    }
    BuildSettings& Build() { return *static_cast<BuildSettings*>(Object::IDToPointer(m_BuildID)); }

    int m_BuildID = 0;
    IVorlaVR* m_VR = nullptr;
};

// Stands in for a real device and counts the requests that reach it.
class CountingVRDevice : public IVRDevice
{
public:
    void RequestRecreateEyeTexturesBeforeNextUpdate() override { ++requests; }
    int requests = 0;
};
} // namespace

TEST_F(VRDeviceRegistryTest, RegisteringAgainReplacesTheRecordAndMovesItLast)
{
    m_VR->RegisterVRDevice(Definition("Lumen", 1));
    m_VR->RegisterVRDevice(Definition("Periscope", 2));
    // Same name as the first record: that one is removed and the new one appended, leaving
    // Periscope/2 and then Lumen/3.
    m_VR->RegisterVRDevice(Definition("Lumen", 3));
    EXPECT_EQ((std::vector<std::string>{"Periscope/2", "Lumen/3"}), Listed());
    // The whole record is copied, not only the name.
    const VorlaVRDeviceDefinition* found = FindVRDeviceDefinition(core::string("LUMEN"));
    // The lookup ignores ASCII case and returns the list's end if nothing matches, so this must
    // hold before found is read.
    ASSERT_NE(GetRegisteredVRDevices()->end(), found);
    EXPECT_EQ(3, found->deviceData[0]);
    EXPECT_EQ(0, reinterpret_cast<uintptr_t>(GetRegisteredVRDevices()->data()) % 16);
}

TEST_F(VRDeviceRegistryTest, OnlyDevicesTheBuildEnablesAreRegistered)
{
    struct Case
    {
        const char* name;
        bool registered;
    } cases[] = {
        {"lUMEN", true},        // ASCII case is ignored
        {"Nimbus", false},      // not enabled
        {"Lumen ", false},      // other characters count
        {"STRAßE", true},       // only A to Z are folded
        {"STRASSE", false},
        {"Straẞe", false},      // the capital sharp s is not folded
        {"", false},
    };
    for (const Case& c : cases)
    {
        // Emptied for each name, so the size is 1 or 0 for that name alone.
        const_cast<VRDeviceDefinitionList*>(GetRegisteredVRDevices())->clear();
        m_VR->RegisterVRDevice(Definition(c.name, 0));
        EXPECT_EQ(c.registered ? 1u : 0u, GetRegisteredVRDevices()->size()) << c.name;
    }
    // A found name and a second spelling of it replace each other.
    const_cast<VRDeviceDefinitionList*>(GetRegisteredVRDevices())->clear();
    // Neither spelling equals the enabled "Periscope" byte for byte. The second record takes the
    // place of the first and brings its own spelling along.
    m_VR->RegisterVRDevice(Definition("periscope", 4));
    m_VR->RegisterVRDevice(Definition("PERISCOPE", 5));
    EXPECT_EQ((std::vector<std::string>{"PERISCOPE/5"}), Listed());
}

TEST_F(VRDeviceRegistryTest, WithoutBuildSettingsNothingIsRegistered)
{
    // The settings object still exists, but registration looks for it through the context and
    // finds none.
    SetManagerPtrInContext(kBuildSettings, nullptr);
    m_VR->RegisterVRDevice(Definition("Lumen", 1));
    EXPECT_TRUE(GetRegisteredVRDevices()->empty());
    SetManagerPtrInContext(kBuildSettings, Object::IDToPointer(m_BuildID));
}

// A record whose name fills it without a terminator is read within the record.
TEST_F(VRDeviceRegistryTest, UnterminatedNameStaysInsideTheRecord)
{
    VorlaVRDeviceDefinition d;
    // No byte of the record is a terminator. The enabled name has sizeof(d) letters, so with case
    // ignored it matches only if the name is read as exactly that many bytes.
    std::memset(&d, 'L', sizeof(d));
    Build().enabledVRDevices.push_back(core::string(std::string(sizeof(d), 'l').c_str()));
    m_VR->RegisterVRDevice(d);
    EXPECT_EQ(1u, GetRegisteredVRDevices()->size());
}

TEST_F(VRDeviceRegistryTest, EyeTextureRequestReachesAnInstalledDeviceOnly)
{
    ASSERT_EQ(nullptr, GetIVRDevice());
    // No device is installed yet, so this request has no receiver and must simply return.
    m_VR->RequestRecreateEyeTexturesBeforeNextUpdate();
    CountingVRDevice device;
    SetIVRDevice(&device);
    m_VR->RequestRecreateEyeTexturesBeforeNextUpdate();
    // The device lives in this stack frame and must be uninstalled before the test returns.
    SetIVRDevice(nullptr);
    EXPECT_EQ(1, device.requests);
}

TEST_F(VRDeviceRegistryTest, TheFirstTableRegisteredUnderTheIdentifierStays)
{
    // Static, because the registry may hold on to the pointer after the test. Its members are
    // null, so the checks below would also notice its contents being copied over the first table.
    static IVorlaVR other = {};
    GetVorlaInterfaces()->RegisterInterface(kIVorlaVRGUID, &other);
    EXPECT_EQ(m_VR, GetVorlaInterfaces()->GetInterface(kIVorlaVRGUID));
    EXPECT_NE(nullptr, m_VR->RegisterVRDevice);
    EXPECT_NE(nullptr, m_VR->RequestRecreateEyeTexturesBeforeNextUpdate);
}
