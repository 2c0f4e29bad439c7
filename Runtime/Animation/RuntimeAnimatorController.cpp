#include "Runtime/Animation/RuntimeAnimatorController.h"

#include "Runtime/jorvel/Controller.h"
#include "Runtime/jorvel/ValueArray.h"

void RuntimeAnimatorController::DestroyCustomController(jorvel::animation::ControllerConstant* constant,
                                                        jorvel::memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    // The first state's blend tree, that state and the state machine go first
    // once the state-machine records exist; until then no controller holds one.
    if (constant->m_LayerCount > 0 && !constant->m_LayerArray.IsNull())
        jorvel::animation::DestroyLayerConstant(constant->m_LayerArray[0].Get(), allocator);
    jorvel::DestroyValueArray(constant->m_DefaultValues.Get(), allocator);
    jorvel::DestroyValueArrayConstant(constant->m_Values.Get(), allocator);
    jorvel::animation::DestroyControllerConstant(constant, allocator);
}
