#pragma once
// The copy an image-filter chain without filters makes from its source to
// its destination (null: the back buffer): how a stack rendered into its
// intermediate texture reaches the camera's final target. Main thread.

class CameraStackRenderingState;
class RenderTexture;
struct ShaderPassContext;

// Nothing when source and destination are the same, or when the device
// renders into no non-power-of-two texture.
void BlitImageFilterChain(ShaderPassContext& context, RenderTexture* source, RenderTexture* destination,
                          const CameraStackRenderingState& state);
