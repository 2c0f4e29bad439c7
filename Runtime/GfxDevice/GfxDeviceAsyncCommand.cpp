/*
 * Drops one reference and, if the count was 1, destroys the record under a label copied out first,
 * because the member dies with the object.
 */
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"

namespace GfxDeviceAsyncCommand
{
void Arg::Release() const
{
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        Arg* self = const_cast<Arg*>(this);
        const MemLabelId label = memLabel;
        VORLA_DELETE(self, label);
    }
}

void ArgScratch::Release()
{
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        ArgScratch* self = this;
        const MemLabelId label = memLabel;
        VORLA_DELETE(self, label);
    }
}
} // namespace GfxDeviceAsyncCommand
