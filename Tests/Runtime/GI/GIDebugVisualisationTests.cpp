#include "Runtime/GI/GIDebugVisualisation.h"

#include <gtest/gtest.h>

// The overlay is fitted into the screen less a 5-pixel margin at the scale,
// keeping the texture's aspect; at scale 0 or below it is drawn texel for
// texel. Its frame lies one pixel around it.
TEST(GIDebugVisualisation, OverlayIsFittedToTheScreenAtItsScaleAndFramedOnePixelAround)
{
    struct Case
    {
        int textureWidth, textureHeight, screenWidth, screenHeight;
        float scale;
        RectT<int> overlay, frame;
    };
    const Case cases[] = {
        {512, 256, 1024, 768, 0.5f, {5, 5, 506, 253}, {4, 4, 508, 255}},
        {512, 256, 1024, 768, 0.0f, {5, 5, 512, 256}, {4, 4, 514, 258}},
        {512, 256, 1024, 768, -1.0f, {5, 5, 512, 256}, {4, 4, 514, 258}},
        // Height-bound: a tall texture on a wide screen.
        {64, 256, 1024, 768, 1.0f, {5, 5, 189, 758}, {4, 4, 191, 760}},
        // The player's screen with the corner system's 8 x 4 output.
        {8, 4, 1125, 2436, 1.0f, {5, 5, 1114, 557}, {4, 4, 1116, 559}},
    };
    for (const Case& c : cases)
    {
        const UVOverlayRects rects =
            CalculateUVOverlayRects(c.textureWidth, c.textureHeight, c.screenWidth, c.screenHeight, c.scale);
        EXPECT_EQ(c.overlay, rects.overlay) << c.textureWidth << "x" << c.textureHeight << " at " << c.scale;
        EXPECT_EQ(c.frame, rects.frame) << c.textureWidth << "x" << c.textureHeight << " at " << c.scale;
    }
}
