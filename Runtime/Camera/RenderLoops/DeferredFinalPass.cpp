/*
 * Forwards to the general blit without a source texture, so the material must find its inputs
 * elsewhere.
 */
#include "Runtime/Camera/RenderLoops/DeferredFinalPass.h"

#include "Runtime/Graphics/ImageFilters.h"

void BlitDeferredFinalPass(ShaderPassContext& pass, RenderTexture* target, Material* material)
{
    ImageFilters::Blit(pass, nullptr, target, 0, material, 1, ImageFilters::kBlitNone, -1, Vector2f(1, 1),
                       Vector2f(0, 0));
}
