#include "Runtime/Camera/SharedRendererScene.h"

void SharedRendererScene::Release()
{
    if (refCount.fetch_sub(1, std::memory_order_release) != 1)
        return;
    std::atomic_thread_fence(std::memory_order_acquire);
    const MemLabelId label = memLabel;
    SharedRendererScene* self = this;
    VORLA_DELETE(self, label);
}
