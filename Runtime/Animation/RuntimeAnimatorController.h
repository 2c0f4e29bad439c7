#pragma once
// The animator controller asset as the animator's data set sees it. In memory
// only: nothing stores or loads one.

namespace jorvel
{
namespace animation { struct ControllerConstant; }
namespace memory { class Allocator; }
} // namespace jorvel

class RuntimeAnimatorController
{
public:
    // Releases a controller constant of one layer, state machine, state and
    // blend tree, every part through the given allocator; null does nothing.
    static void DestroyCustomController(jorvel::animation::ControllerConstant* constant, jorvel::memory::Allocator& allocator);
};
