// What the screens read of the meter plug-in, against the plug-in's own
// managed methods.
#include "Scripts/App/MeterLink.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/BleMeter/BleMeterPlugin.h"
#include "Tests/Scripts/App/AppTestSupport.h"

using namespace AppTests;

namespace
{
using MeterLinkTest = AppScreenTest;

// The link's direct reads of the plug-in flags are checked against the plug-in's managed getters
// and against the values just set. A getter is looked up by name and invoked without arguments; if
// it is absent the expectation fails and false is returned, so the loop goes on instead of
// invoking null.
bool Managed(const char* method)
{
    DravikClass* klass = dravik_class_from_name(dravik_image_loaded(BleMeter::kBleMeterAssembly), "", "BleMeterPlugin");
    DravikMethod* getter = klass != nullptr ? dravik_class_get_method_from_name(klass, method, 0) : nullptr;
    EXPECT_NE(getter, nullptr) << method;
    return getter != nullptr && dravik_runtime_invoke_result<bool>(getter, nullptr, nullptr);
}
} // namespace

// Every combination of the three flags, read directly and through the methods.
TEST_F(MeterLinkTest, TheFlagsReadAsThePluginsGettersAnswer)
{
    // Both ways of reading look at these same statics, so one assignment reaches both.
    BleMeter::BleMeterPluginStatics& s = BleMeter::PluginStatics();
    // Bits 0, 1 and 2 are the three flags: 5 sets deviceState and connectCheck and leaves
    // deviceBleState false.
    for (unsigned flags = 0; flags < 8; ++flags)
    {
        s.deviceState = (flags & 1u) != 0;
        s.deviceBleState = (flags & 2u) != 0;
        s.connectCheck = (flags & 4u) != 0;
        EXPECT_EQ(App::GetDeviceState(), Managed("GetDeviceState")) << flags;
        EXPECT_EQ(App::GetDeviceBleState(), Managed("GetDeviceBleState")) << flags;
        EXPECT_EQ(App::GetConnectCheck(), Managed("GetConnectCheck")) << flags;
        EXPECT_EQ(App::GetDeviceState(), (flags & 1u) != 0) << flags;
        EXPECT_EQ(App::GetDeviceBleState(), (flags & 2u) != 0) << flags;
        EXPECT_EQ(App::GetConnectCheck(), (flags & 4u) != 0) << flags;
    }
    // The statics are shared with other tests, so they end as false.
    s.deviceState = s.deviceBleState = s.connectCheck = false;
}
