// Releasing a custom controller: every part goes back to the allocator it
// came from, in the order the data set relies on.
#include "Runtime/Animation/RuntimeAnimatorController.h"

#include "Runtime/jorvel/Controller.h"
#include "Runtime/jorvel/animation/BlendTree.h"
#include "Runtime/jorvel/statemachine/StateMachine.h"
#include "Tests/Runtime/jorvel/ParameterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace jorvel;
using namespace jorvel::animation;

namespace
{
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

TEST(RuntimeAnimatorController, DestroyingACustomControllerReleasesEveryPartInOrder)
{
    RecordingAllocator allocator;
    ControllerConstant* constant = allocator.Construct<ControllerConstant>();
    OffsetPtr<LayerConstant>* layers = allocator.Construct<OffsetPtr<LayerConstant>>();
    LayerConstant* layer = allocator.Construct<LayerConstant>();
    OffsetPtr<statemachine::StateMachineConstant>* machines = allocator.Construct<OffsetPtr<statemachine::StateMachineConstant>>();
    ValueArrayConstant* parameters = CreateValueArrayConstant(kFloatType, 2, allocator);
    ValueArray* defaults = CreateValueArray(*parameters, allocator);
    // One state machine of one state playing one blend tree.
    statemachine::StateMachineConstant* machine = allocator.Construct<statemachine::StateMachineConstant>();
    OffsetPtr<statemachine::StateConstant>* states = allocator.Construct<OffsetPtr<statemachine::StateConstant>>();
    statemachine::StateConstant* state = allocator.Construct<statemachine::StateConstant>();
    OffsetPtr<BlendTreeConstant>* trees = allocator.Construct<OffsetPtr<BlendTreeConstant>>();
    BlendTreeConstant* tree = allocator.Construct<BlendTreeConstant>();
    trees[0].Set(tree);
    state->m_BlendTreeCount = 1;
    state->m_BlendTreeConstantArray.Set(trees);
    states[0].Set(state);
    machine->m_StateConstantCount = 1;
    machine->m_StateConstantArray.Set(states);
    machines[0].Set(machine);
    layers[0].Set(layer);
    constant->m_LayerCount = 1;
    constant->m_LayerArray.Set(layers);
    constant->m_StateMachineCount = 1;
    constant->m_StateMachineArray.Set(machines);
    constant->m_Values.Set(parameters);
    constant->m_DefaultValues.Set(defaults);

    RuntimeAnimatorController::DestroyCustomController(constant, allocator);
    EXPECT_EQ(allocator.Live(), 0);
    const std::vector<void*> order{tree, state, machine, layer, defaults, parameters, layers, machines, constant};
    std::vector<void*> seen;
    for (void* released : allocator.released)
        if (std::find(order.begin(), order.end(), released) != order.end())
            seen.push_back(released);
    EXPECT_EQ(seen, order);

    allocator.released.clear();
    RuntimeAnimatorController::DestroyCustomController(nullptr, allocator);
    EXPECT_TRUE(allocator.released.empty());
}
