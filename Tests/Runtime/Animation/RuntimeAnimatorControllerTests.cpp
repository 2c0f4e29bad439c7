// Releasing a custom controller: every part goes back to the allocator it
// came from, in the order the data set relies on.
#include "Runtime/Animation/RuntimeAnimatorController.h"

#include "Runtime/jorvel/Controller.h"
#include "Tests/Runtime/jorvel/ParameterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace jorvel;
using namespace jorvel::animation;

namespace
{
// Notes each pointer before passing it on, so the release order can be compared once the memory is
// gone. The recorded pointers are compared as addresses and must not be dereferenced.
class RecordingAllocator : public jorvel_test::CountingAllocator
{
public:
    void Deallocate(void* pointer) override
    {
        released.push_back(pointer);
        CountingAllocator::Deallocate(pointer);
    }
    std::vector<void*> released;
};
} // namespace

// The layer is expected before the layer array because the array holds the pointer to it, and the
// constant comes last because it leads to all the rest. The one state machine slot is never given
// a machine, so only the slot array appears in the order.
TEST(RuntimeAnimatorController, DestroyingACustomControllerReleasesEveryPartInOrder)
{
    RecordingAllocator allocator;
    ControllerConstant* constant = allocator.Construct<ControllerConstant>();
    OffsetPtr<LayerConstant>* layers = allocator.Construct<OffsetPtr<LayerConstant>>();
    LayerConstant* layer = allocator.Construct<LayerConstant>();
    OffsetPtr<statemachine::StateMachineConstant>* machines = allocator.Construct<OffsetPtr<statemachine::StateMachineConstant>>();
    ValueArrayConstant* parameters = CreateValueArrayConstant(kFloatType, 2, allocator);
    ValueArray* defaults = CreateValueArray(*parameters, allocator);
    layers[0].Set(layer);
    constant->m_LayerCount = 1;
    constant->m_LayerArray.Set(layers);
    constant->m_StateMachineCount = 1;
    constant->m_StateMachineArray.Set(machines);
    constant->m_Values.Set(parameters);
    constant->m_DefaultValues.Set(defaults);

    RuntimeAnimatorController::DestroyCustomController(constant, allocator);
    EXPECT_EQ(allocator.Live(), 0);
    const std::vector<void*> order{layer, defaults, parameters, layers, machines, constant};
    std::vector<void*> seen;
    // Keeps just the six parts, in case the value arrays release inner blocks of their own; the
    // live count covers those. A part released twice would appear twice and fail the comparison.
    for (void* released : allocator.released)
        if (std::find(order.begin(), order.end(), released) != order.end())
            seen.push_back(released);
    EXPECT_EQ(seen, order);

    allocator.released.clear();
    RuntimeAnimatorController::DestroyCustomController(nullptr, allocator);
    EXPECT_TRUE(allocator.released.empty());
}
