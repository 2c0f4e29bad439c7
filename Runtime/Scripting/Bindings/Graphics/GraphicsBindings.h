#pragma once
// Internal calls of the rendering objects (cameras, materials and shaders,
// meshes, renderers, textures, sprites, culling groups, curves and
// gradients), of the Java bridge (stubs) and of web requests, one table per
// group of classes. The library enters them into
// the list of all internal calls from its start-up registration, before the
// runtime starts; each Register function also stands alone for tests.

void RegisterCameraBindings();
void RegisterMaterialBindings();
void RegisterMeshBindings();
void RegisterRendererBindings();
void RegisterTextureBindings();
void RegisterSpriteBindings();
void RegisterGraphicsObjectBindings();
// The Java bridge's stubs and the web-request calls.
void RegisterJavaBridgeBindings();
void RegisterWebRequestBindings();

// Every group above.
void RegisterGraphicsBindings();

// Native curves and gradients that script objects created and have not yet freed.
int GetScriptAnimationCurveCount();
int GetScriptGradientCount();
