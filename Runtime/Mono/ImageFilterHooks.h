#pragma once
// Where a script component with an OnRenderImage message puts its image
// filter: the camera on its game object, which the graphics layer installs
// at start-up. Null: no cameras, no filter is added or removed. Main thread.

class GameObject;
class Object;
class RenderTexture;
namespace Vorla
{
class Component;
}

struct ImageFilterHooks
{
    using RenderFunc = void (*)(Vorla::Component* component, RenderTexture* source, RenderTexture* destination);

    // Adds the filter (component and callback) to the game object's camera;
    // nothing without one. Stage 0 after opaque geometry, 1 after
    // everything, 2 after the upscale too.
    void (*addImageFilter)(GameObject& gameObject, Vorla::Component& component, RenderFunc renderFunc,
                           bool transformsToLDR, int stage);
    void (*removeImageFilter)(GameObject& gameObject, Vorla::Component& component, RenderFunc renderFunc);
    // The object a callback's texture is, for its script object.
    Object* (*textureObject)(RenderTexture* texture);
};

void SetImageFilterHooks(const ImageFilterHooks& hooks);
const ImageFilterHooks& GetImageFilterHooks();
