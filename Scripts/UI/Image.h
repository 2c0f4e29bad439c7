#pragma once
// Image: the UI graphic that draws a sprite, stretched once, nine-sliced,
// tiled or partly filled; it picks the sprite's texture (and the material
// for sprites with a separate alpha texture), reports its preferred size to
// layout and can let raycasts through the sprite's transparent texels.
// Main thread.

#include "Scripts/Engine/TextureScripts.h"
#include "Scripts/UI/Core/MaskableGraphic.h"

namespace UIScripts
{
using ImageBaseScript = MaskableGraphicScript;

struct ImageScript
{
    ImageBaseScript base;
    VorlaEngineScripts::SpriteScript* m_Sprite;
    VorlaEngineScripts::SpriteScript* m_OverrideSprite;
    int32_t m_Type;
    bool m_PreserveAspect;
    bool m_FillCenter;
    int32_t m_FillMethod;
    float m_FillAmount;
    bool m_FillClockwise;
    int32_t m_FillOrigin;
    float m_AlphaHitTestMinimumThreshold;
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.Image";
};

enum ImageType : int32_t
{
    kImageSimple = 0,
    kImageSliced = 1,
    kImageTiled = 2,
    kImageFilled = 3,
};

enum ImageFillMethod : int32_t
{
    kFillHorizontal = 0,
    kFillVertical = 1,
    kFillRadial90 = 2,
    kFillRadial180 = 3,
    kFillRadial360 = 4,
};

// The property setters, each marking dirty only on a change.
void ImageSetSprite(ImageScript* image, VorlaEngineScripts::SpriteScript* sprite);
void ImageSetOverrideSprite(ImageScript* image, VorlaEngineScripts::SpriteScript* sprite);
void ImageSetType(ImageScript* image, int32_t type);
void ImageSetPreserveAspect(ImageScript* image, bool value);
void ImageSetFillCenter(ImageScript* image, bool value);
void ImageSetFillMethod(ImageScript* image, int32_t method);
void ImageSetFillAmount(ImageScript* image, float amount);
void ImageSetFillClockwise(ImageScript* image, bool value);
void ImageSetFillOrigin(ImageScript* image, int32_t origin);
// The override sprite while it is set, else the sprite.
VorlaEngineScripts::SpriteScript* ImageActiveSprite(ImageScript* image);
float ImagePixelsPerUnit(ImageScript* image);
// Builds the image's mesh into the helper as the rebuild pass would.
void ImagePopulateMesh(ImageScript* image, VertexHelperScript* vh);
bool ImageIsRaycastLocationValid(ImageScript* image, VorlaEngineScripts::Vector2Script screenPoint, VorlaEngineScripts::ObjectScript* camera);
float ImagePreferredWidth(ImageScript* image);
float ImagePreferredHeight(ImageScript* image);
void ImageOnAfterDeserialize(ImageScript* image);
} // namespace UIScripts
