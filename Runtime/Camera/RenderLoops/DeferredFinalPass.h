#pragma once
// The deferred loop's final full-screen pass, apart from the render-loop
// headers, whose filter list shares its name with the blit functions.

class Material;
class RenderTexture;
struct ShaderPassContext;

// Pass 1 of the light material over the whole target (null: the back buffer).
void BlitDeferredFinalPass(ShaderPassContext& pass, RenderTexture* target, Material* material);
