/*
 * Decodes single square ASTC blocks through astcenc. The block side picks a slot, the slot's
 * context is built on first use, and one lock covers setup, decode and reset, so callers on
 * different threads take turns.
 */
#include "Platform/ASTC/ASTCDecoder.h"

#include <astcenc.h>

#include <mutex>

namespace astc
{
namespace
{
// A side's position here is its slot in the kit's arrays, so their size of 6 must follow this
// list.
constexpr int kSides[] = { 4, 5, 6, 8, 10, 12 };

struct Kit
{
    std::mutex mutex;
    astcenc_context* contexts[6] = {};
    // A failed setup is remembered, so later calls for that size return false without trying
    // again.
    bool failed[6] = {};
};

Kit& GetKit()
{
    static Kit kit;
    return kit;
}

// Side 8 gives slot 3; side 7 gives -1.
int SideIndex(int side)
{
    for (int i = 0; i < 6; ++i)
        if (kSides[i] == side)
            return i;
    return -1;
}
} // namespace

bool IsSupportedBlockSide(int side)
{
    return SideIndex(side) >= 0;
}

bool DecodeBlockRGBA8(const uint8_t* block, int side, uint8_t* texels)
{
    const int index = SideIndex(side);
    if (index < 0)
        return false;
    Kit& kit = GetKit();
    // A context decodes one image at a time.
    std::lock_guard<std::mutex> lock(kit.mutex);
    if (kit.contexts[index] == nullptr && !kit.failed[index])
    {
        astcenc_config config;
        astcenc_context* context = nullptr;
        if (astcenc_config_init(ASTCENC_PRF_LDR, unsigned(side), unsigned(side), 1, ASTCENC_PRE_FASTEST, ASTCENC_FLG_DECOMPRESS_ONLY, &config) !=
                ASTCENC_SUCCESS ||
            astcenc_context_alloc(&config, 1, &context) != ASTCENC_SUCCESS)
            kit.failed[index] = true;
        else
            kit.contexts[index] = context;
    }
    astcenc_context* context = kit.contexts[index];
    if (context == nullptr)
        return false;
    void* slices[1] = { texels };
    astcenc_image image = { unsigned(side), unsigned(side), 1, ASTCENC_TYPE_U8, slices };
    const astcenc_swizzle identity = { ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A };
    const bool ok = astcenc_decompress_image(context, block, 16, &image, &identity, 0) == ASTCENC_SUCCESS;
    // The context is kept for the next block, and astcenc expects a reset before it decodes
    // another image.
    astcenc_decompress_reset(context);
    return ok;
}
} // namespace astc
