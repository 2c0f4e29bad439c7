// The camera registry's device list on real script strings.
#include "Modules/Video/BaseWebCamTexture.h"

#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
// Copies the list into name and flags pairs, the names as UTF-8, so that a whole list can be
// compared in one expectation, order included.
std::vector<std::pair<std::string, int>> Entries(const MonoWebCamDevices& list)
{
    std::vector<std::pair<std::string, int>> out;
    for (const MonoWebCamDevice& device : list)
        out.emplace_back(ScriptingTests::Utf8(ToScriptingObject(device.name)), device.flags);
    return out;
}
} // namespace

TEST(WebCamRegistry, AppendsRegisteredDevicesWhoseNamesAreNotListedInRegistryOrder)
{
    // The registry outlives a single test, so it is emptied here and again at the end.
    ClearRegisteredWebCamDevices();
    MonoWebCamDevices list(kMemWebCam);
    GetRegisteredWebCamDevices(list);
    EXPECT_TRUE(list.empty());

    RegisterWebCamDevice({core::string("Desk"), 0, nullptr});
    RegisterWebCamDevice({core::string("Dock"), kWebCamFrontFacing, nullptr});
    // Same name as the entry before it but other flags: the first registration wins, so Dock is
    // expected front facing.
    RegisterWebCamDevice({core::string("Dock"), 0, nullptr});
    RegisterWebCamDevice({core::string("Dock 2"), 0, nullptr});
    // A platform camera of the same name is already there.
    list.push_back(MonoWebCamDevice{scripting_string_new("Desk"), kWebCamFrontFacing});
    // Desk is already listed and keeps the platform's flags, not the registered 0. Dock 2 is added
    // because whole names are compared, not beginnings.
    GetRegisteredWebCamDevices(list);
    EXPECT_EQ(Entries(list), (std::vector<std::pair<std::string, int>>{
                                 {"Desk", kWebCamFrontFacing}, {"Dock", kWebCamFrontFacing}, {"Dock 2", 0}}));

    // Asking again adds nothing.
    GetRegisteredWebCamDevices(list);
    EXPECT_EQ(list.size(), 3u);
    // No factory: nothing made.
    EXPECT_EQ(CreateWebCamTexture(core::string("Desk")), nullptr);
    ClearRegisteredWebCamDevices();
}
