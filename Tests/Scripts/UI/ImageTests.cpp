// Images on a real canvas with sprites over script-made textures: the sliced,
// filled and tiled meshes read back from the shared mesh builder, the stored
// settings' clamps, preferred sizes and the alpha hit test.
#include "Scripts/UI/Image.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/UI/Core/CanvasUpdateRegistry.h"
#include "Scripts/UI/Core/VertexHelper.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Scripts/UI/UITestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace UITests;
using namespace UIScripts;
using namespace VorlaEngineScripts;

namespace
{
// Builds an image under a canvas, fills it with sprites made from generated textures, and reads
// back the geometry that ImagePopulateMesh writes into one vertex helper. Quads folds that mesh
// into bounding boxes and Positions keeps the raw corners, so a test states its expectation as
// short coordinate strings. The rectangle is centred on zero: at 100 by 50 it runs from -50 to 50
// and from -25 to 25. SetUp must have made the canvas, image and helper before any of these run,
// and TearDown releases them in dependency order.
struct Quad
{
    float x0, y0, x1, y1;      // position bounds
    float u0, v0, u1, v1;      // uv bounds
};

struct ImageTest : ::testing::Test
{
    GameObject* canvasObject = nullptr;
    GameObject* imageObject = nullptr;
    ImageScript* image = nullptr;
    VertexHelperScript* vh = nullptr;
    // Native textures and sprites that TearDown destroys. MakeTexture appends and MakeSprite
    // inserts at the front, so a sprite goes before the texture it draws from.
    std::vector<Object*> objects;

    void SetUp() override
    {
        InitializeBatchDelete();
        EnsureUIClasses();
        canvasObject = &NewUIObject("canvas");
        ASSERT_NE(AddComponentUnchecked(*canvasObject, TypeOf<UI::Canvas>()), nullptr);
        imageObject = &NewUIObject("image", canvasObject);
        Resize(100, 50);
        image = reinterpret_cast<ImageScript*>(AddScript(*imageObject, UIClass("Image")));
        ASSERT_NE(image, nullptr);
        vh = NewVertexHelper();
        // Runs the rebuilds that adding and sizing the image queued, so the test does not start
        // with them pending.
        Settle();
    }
    void TearDown() override
    {
        VertexHelperDispose(vh);
        // The image is a child of the canvas and goes with it. This comes before the loop over
        // objects, so no image still refers to a sprite when the sprites and textures are
        // destroyed.
        DestroyNow(*canvasObject);
        Settle();
        for (Object* object : objects)
            DestroySingleObject(object);
        CleanupBatchDelete();
    }
    static void Settle() { CanvasUpdateRegistryPerformUpdate(CanvasUpdateRegistryInstance()); }
    void Resize(float w, float h)
    {
        static_cast<UI::RectTransform*>(imageObject->QueryComponent<Transform>())->SetSizeDelta(Vector2f(w, h));
    }

    // A readable RGBA texture whose texel alpha the function gives.
    template<class Alpha>
    Texture2DScript* MakeTexture(int w, int h, Alpha alpha)
    {
        auto* texture = reinterpret_cast<Texture2DScript*>(dravik_object_new(ScriptClassOf<Texture2DScript>()));
        Texture2DConstruct(texture, w, h);
        auto* native = static_cast<Texture2D*>(Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(texture)));
        // Pixels are stored row by row, so texel (3, 2) of a 30 wide texture is entry 2 * 30 + 3 =
        // 63. The casts to size_t keep the products out of int arithmetic.
        std::vector<ColorRGBA32> pixels(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels[size_t(y) * w + x] = ColorRGBA32(255, 255, 255, alpha(x, y));
        native->SetPixels32(0, pixels.data(), int(pixels.size()));
        objects.push_back(native);
        return texture;
    }
    Texture2DScript* Opaque(int w, int h)
    {
        return MakeTexture(w, h, [](int, int) { return 255; });
    }
    Texture2D* NativeTexture(Texture2DScript* texture)
    {
        return static_cast<Texture2D*>(Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(texture)));
    }
    // Creates the sprite through the engine's internal call, found by its full signature. The
    // rect, pivot and border go by address because the signature takes them by reference. The rect
    // and border are in texels: a border of 8 on a 32 texel sprite ends at uv 0.25.
    SpriteScript* MakeSprite(Texture2DScript* texture, RectScript rect, Vector4Script border = {})
    {
        Vector2Script pivot{0.5f, 0.5f};
        auto* sprite = VORLA_INTERNAL_CALL(SpriteScript*,
                                           "VorlaEngine.Sprite::INTERNAL_CALL_Create(VorlaEngine.Texture2D,VorlaEngine.Rect&,"
                                           "VorlaEngine.Vector2&,System.Single,System.UInt32,VorlaEngine.SpriteMeshType,"
                                           "VorlaEngine.Vector4&,System.Boolean)",
                                           texture, &rect, &pivot, 100.0f, uint32_t(0), int32_t(0), &border, false);
        objects.insert(objects.begin(), static_cast<Object*>(Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(sprite))));
        return sprite;
    }
    Sprite* NativeSprite(SpriteScript* sprite)
    {
        return static_cast<Sprite*>(Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(sprite)));
    }

    // Rebuilds the mesh and reduces each run of four vertices to its smallest and largest
    // coordinates. Corner order is lost, and a quad cut at a slant shows up as its bounding box.
    // The grouping relies on quads of four vertices and six indices, which the index count
    // confirms: nine quads give 36 vertices and 54 indices.
    std::vector<Quad> Quads()
    {
        ImagePopulateMesh(image, vh);
        std::vector<Quad> quads;
        const int32_t n = VertexHelperVertCount(vh);
        EXPECT_EQ(VertexHelperIndexCount(vh), n / 4 * 6);
        for (int32_t q = 0; q + 3 < n; q += 4)
        {
            // Bounds start inverted, far outside any value used here, so the first vertex replaces
            // all of them.
            Quad quad{1e9f, 1e9f, -1e9f, -1e9f, 1e9f, 1e9f, -1e9f, -1e9f};
            for (int32_t i = q; i < q + 4; ++i)
            {
                UIVertexScript v{};
                VertexHelperPopulateUIVertex(vh, v, i);
                quad.x0 = std::min(quad.x0, v.position.x);
                quad.y0 = std::min(quad.y0, v.position.y);
                quad.x1 = std::max(quad.x1, v.position.x);
                quad.y1 = std::max(quad.y1, v.position.y);
                quad.u0 = std::min(quad.u0, v.uv0.x);
                quad.v0 = std::min(quad.v0, v.uv0.y);
                quad.u1 = std::max(quad.u1, v.uv0.x);
                quad.v1 = std::max(quad.v1, v.uv0.y);
            }
            quads.push_back(quad);
        }
        return quads;
    }
    // "x,y " of every vertex, in order.
    std::string Positions()
    {
        // Unlike Quads this keeps the single corners, so two radial cuts with the same bounding
        // box still compare as different.
        ImagePopulateMesh(image, vh);
        std::string text;
        for (int32_t i = 0; i < VertexHelperVertCount(vh); ++i)
        {
            UIVertexScript v{};
            VertexHelperPopulateUIVertex(vh, v, i);
            char one[48];
            std::snprintf(one, sizeof(one), "%g,%g ", v.position.x, v.position.y);
            text += one;
        }
        return text;
    }
    // The point counts from the image's centre here, so on a 100 wide image x runs from -50 to 50.
    bool Hits(float x, float y) { return ImageIsRaycastLocationValid(image, {x, y}, nullptr); }
};

// "x0 y0 x1 y1" of a quad's positions.
std::string Box(const Quad& q)
{
    char text[96];
    // The %g format prints whole numbers without decimals and rounds to six digits, so small float
    // errors do not break the string comparisons.
    std::snprintf(text, sizeof(text), "%g %g %g %g", q.x0, q.y0, q.x1, q.y1);
    return text;
}

TEST_F(ImageTest, SlicedImagesDrawNineQuadsOrEightAndShrinkTheirBordersInASmallRect)
{
    ImageSetSprite(image, MakeSprite(Opaque(32, 32), {0, 0, 32, 32}, {8, 8, 8, 8}));
    ImageSetType(image, kImageSliced);
    // Borders of 8 cut the 100 by 50 rectangle at x -42 and 42 and at y -17 and 17. Quad 0 is the
    // bottom-left corner, 4 the centre and 8 the top-right one. The centre's uv runs from 8/32 to
    // 24/32.
    std::vector<Quad> quads = Quads();
    ASSERT_EQ(quads.size(), 9u);
    EXPECT_EQ(Box(quads[0]), "-50 -25 -42 -17");
    EXPECT_EQ(Box(quads[4]), "-42 -17 42 17") << "the stretched centre";
    EXPECT_FLOAT_EQ(quads[4].u0, 0.25f);
    EXPECT_FLOAT_EQ(quads[4].u1, 0.75f);
    EXPECT_EQ(Box(quads[8]), "42 17 50 25");

    ImageSetFillCenter(image, false);
    EXPECT_EQ(Quads().size(), 8u);

    // Two borders of 8 need 16 units but the side has 10, so they scale by 10/16 to 5 each and
    // meet at 0. With the centre switched off the top-right corner is quad 7.
    Resize(10, 10);
    quads = Quads();
    ASSERT_EQ(quads.size(), 8u);
    EXPECT_EQ(Box(quads[0]), "-5 -5 0 0") << "the two borders of an axis meet";
    EXPECT_EQ(Box(quads[7]), "0 0 5 5");

    // Sliced, the preferred width is the left and right borders together, 8 + 8; simple, it is the
    // full 32 of the sprite.
    EXPECT_FLOAT_EQ(ImagePreferredWidth(image), 16.0f) << "the sprite's minimum size";
    ImageSetType(image, kImageSimple);
    EXPECT_FLOAT_EQ(ImagePreferredWidth(image), 32.0f) << "the sprite's rect";
    ImageSetSprite(image, MakeSprite(Opaque(32, 32), {0, 0, 32, 32}));
    ImageSetType(image, kImageSliced);
    EXPECT_EQ(Quads().size(), 1u) << "a sprite without border draws the simple quad";
}

TEST_F(ImageTest, StoredFillSettingsAreClampedAndOriginsOutOfRangeReset)
{
    ImageSetFillAmount(image, 1.5f);
    EXPECT_EQ(image->m_FillAmount, 1.0f);
    // Origin 2 survives the next call because setting the current method again changes nothing. A
    // switch to another method resets the origin to 0, since the meaning of an origin depends on
    // the method.
    ImageSetFillOrigin(image, 2);
    ImageSetFillMethod(image, kFillRadial360);
    EXPECT_EQ(image->m_FillOrigin, 2) << "the method it already has";
    ImageSetFillMethod(image, kFillRadial90);
    EXPECT_EQ(image->m_FillOrigin, 0);

    struct Case
    {
        int32_t method, origin, expected;
    };
    // The linear methods have origins 0 and 1, the radial ones 0 to 3. So 3 is reset for a
    // vertical fill but kept for a radial one, and both 4 and -1 are reset.
    const Case cases[] = {{kFillVertical, 3, 0}, {kFillHorizontal, 1, 1}, {kFillRadial180, 3, 3}, {kFillRadial360, 4, 0}, {kFillRadial90, -1, 0}};
    for (const Case& c : cases)
    {
        // Written straight into the fields, past the setters, as loaded data would arrive; the
        // deserialize step then has to do the clamping.
        image->m_FillMethod = c.method;
        image->m_FillOrigin = c.origin;
        image->m_FillAmount = -2.0f;
        ImageOnAfterDeserialize(image);
        EXPECT_EQ(image->m_FillOrigin, c.expected) << c.method << " " << c.origin;
        EXPECT_EQ(image->m_FillAmount, 0.0f);
    }
}

TEST_F(ImageTest, FilledImagesDrawTheirFractionOfTheRectangle)
{
    Resize(100, 100);
    ImageSetSprite(image, MakeSprite(Opaque(64, 64), {0, 0, 64, 64}));
    ImageSetType(image, kImageFilled);

    // Too small a fraction draws nothing at all; 0.0009 with another method gives the same further
    // down.
    ImageSetFillAmount(image, 0.0005f);
    EXPECT_TRUE(Quads().empty());

    ImageSetFillMethod(image, kFillHorizontal);
    // The origin is set after the method, because changing the method would put it back to 0. From
    // origin 1, the right edge, a quarter of 100 covers x 25 to 50 and the last quarter of u.
    ImageSetFillOrigin(image, 1);
    ImageSetFillAmount(image, 0.25f);
    std::vector<Quad> quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(Box(quads[0]), "25 -50 50 50");
    EXPECT_FLOAT_EQ(quads[0].u0, 0.75f);
    EXPECT_FLOAT_EQ(quads[0].u1, 1.0f);

    // The change of method also resets the origin to 0, the bottom, while the amount stays 0.25,
    // which is exactly one quadrant.
    ImageSetFillMethod(image, kFillRadial360);
    ImageSetFillClockwise(image, true);
    quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(Box(quads[0]), "-50 -50 0 0") << "clockwise from the bottom: the bottom-left quarter";
    ImageSetFillAmount(image, 0.5f);
    quads = Quads();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(Box(quads[0]), "-50 -50 0 0");
    EXPECT_EQ(Box(quads[1]), "-50 0 0 50") << "then the top-left quarter";

    // The amount is still 0.5, which for a half-circle sweep means 90 degrees: one whole half of
    // the rectangle, its side chosen by the direction.
    ImageSetFillMethod(image, kFillRadial180);
    quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(Box(quads[0]), "-50 -50 0 50") << "clockwise about the bottom edge: the left half";
    ImageSetFillClockwise(image, false);
    quads = Quads();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(Box(quads[0]), "0 -50 50 50") << "counter-clockwise: the right half";

    ImageSetFillMethod(image, kFillRadial90);
    ImageSetFillAmount(image, 0.0009f);
    EXPECT_TRUE(Quads().empty());

    // At 0.3 the radial cut runs at a slant, so the vertex positions depend on the corner it
    // starts from. Origin 0 is compared first to show that the two corners really differ.
    ImageSetFillAmount(image, 0.3f);
    ImageSetFillOrigin(image, 1);
    const std::string fromCornerOne = Positions();
    ImageSetFillOrigin(image, 0);
    EXPECT_NE(Positions(), fromCornerOne);
    // The setter path wraps by four corners, so 5 acts as 5 - 4 = 1. This differs from
    // deserializing, where an origin out of range becomes 0.
    ImageSetFillOrigin(image, 5);
    EXPECT_EQ(Positions(), fromCornerOne) << "a set origin out of range cuts from the corner it wraps to";
}

TEST_F(ImageTest, TiledImagesRepeatThroughTheTextureOrInQuadsCutAtTheEdge)
{
    Texture2DScript* texture = Opaque(16, 16);
    // One quad can repeat the sprite when the texture wraps and the sprite covers all of it
    // without a border. The uv then runs to 32/16 = 2.
    NativeTexture(texture)->SetWrapMode(kTexWrapRepeat);
    SpriteScript* sprite = MakeSprite(texture, {0, 0, 16, 16});
    ImageSetSprite(image, sprite);
    ImageSetType(image, kImageTiled);
    Resize(32, 32);
    std::vector<Quad> quads = Quads();
    ASSERT_EQ(quads.size(), 1u) << "the texture repeats by itself";
    EXPECT_EQ(Box(quads[0]), "-16 -16 16 16");
    EXPECT_FLOAT_EQ(quads[0].u1, 2.0f);
    EXPECT_FLOAT_EQ(quads[0].v1, 2.0f);

    // An atlas neighbour would show if the uv ran past the sprite, so a packed sprite gets real
    // tiles: 2 by 2 for 32 by 32 units.
    NativeSprite(sprite)->GetRenderData().settingsRaw |= 1;   // packed in an atlas
    EXPECT_EQ(Quads().size(), 4u);

    // 40 units hold 2.5 tiles of 16. The columns are -20 to -4, -4 to 12 and 12 to 20, and the
    // last is 8 wide, hence u up to 8/16.
    Resize(40, 16);
    quads = Quads();
    ASSERT_EQ(quads.size(), 3u) << "2.5 tiles wide";
    EXPECT_EQ(Box(quads[2]), "12 -8 20 8");
    EXPECT_FLOAT_EQ(quads[2].u1, 0.5f) << "the last column shows half the tile";
    EXPECT_FLOAT_EQ(quads[1].u1, 1.0f);
}

TEST_F(ImageTest, ATiledAreaBeyondTheVertexLimitLogsOnceAndStaysWithinIt)
{
    Texture2DScript* texture = Opaque(4, 4);
    NativeTexture(texture)->SetWrapMode(kTexWrapClamp);
    // The sprite covers 2 of 4 texels a side and so needs real tiles: 1000 by 500 units would take
    // 500 * 250 = 125000 quads, or 500000 vertices.
    ImageSetSprite(image, MakeSprite(texture, {0, 0, 2, 2}));
    ImageSetType(image, kImageTiled);
    Resize(1000, 500);
    LogCapture log;
    const size_t quads = Quads().size();
    EXPECT_EQ(log.Count("Too many sprite tiles on Image \"image\""), 1u) << log.Text();
    EXPECT_GT(quads, 0u);
    EXPECT_LE(quads * 4, 65000u);

    ImageSetSprite(image, MakeSprite(Opaque(4, 4), {0, 0, 4, 4}, {1, 1, 1, 1}));
    // Without a centre just the frame is tiled. Its middle tile is 2 wide, so 40000 units need
    // nearly 20000 quads along the top and as many along the bottom, about 160000 vertices.
    ImageSetFillCenter(image, false);
    Resize(40000, 10);
    // Emptied so that the count below covers this mesh alone.
    log.Clear();
    const size_t frame = Quads().size();
    EXPECT_EQ(log.Count("Too many sprite tiles"), 1u) << log.Text();
    EXPECT_GT(frame, 0u);
    EXPECT_LE(frame * 4, 65000u) << "only the frame, within the limit";
}

TEST_F(ImageTest, TheHitTestReadsTheSpritesAlphaThroughTheSlicedMapping)
{
    Resize(100, 100);
    // 30 by 30, borders of 10: opaque in the left half of the left border
    // and of the centre column, transparent elsewhere.
    Texture2DScript* texture = MakeTexture(30, 30, [](int x, int) { return (x < 5 || (x >= 10 && x < 15)) ? 255 : 0; });
    ImageSetSprite(image, MakeSprite(texture, {0, 0, 30, 30}, {10, 10, 10, 10}));
    ImageSetType(image, kImageSliced);

    // The point lies over a transparent texel, about 18 of 30, so the hit shows that a threshold
    // of 0 does not depend on the alpha.
    EXPECT_TRUE(Hits(30, 0)) << "threshold 0: every point";
    // Alpha reaches 1 at most, so a threshold above 1 turns down even the opaque texel under this
    // point.
    image->m_AlphaHitTestMinimumThreshold = 1.5f;
    EXPECT_FALSE(Hits(-48, 0));
    image->m_AlphaHitTestMinimumThreshold = 0.5f;
    struct Case
    {
        float localX;
        bool hit;
    };
    // Local x from the left edge: 0..10 is the border one to one, 10..90 the
    // stretched centre over texels 10..20.
    const Case cases[] = {{2, true}, {8, false}, {40, true}, {60, false}, {95, false}};
    // Traced: 40 maps to texel 10 + 30/80 * 10 = 13.75, opaque; 60 to 16.25, transparent; 8 stays
    // texel 8 in the clear half of the border; 95 is 5 from the right edge, texel 25, clear as
    // well.
    for (const Case& c : cases)
        EXPECT_EQ(Hits(c.localX - 50, 0), c.hit) << c.localX;
    // Simple images map the whole width, 100 units to 30 texels. Local 20 tells the mappings
    // apart: sliced it would read texel 11.25, which is opaque, but simple it reads texel 6, which
    // is clear.
    ImageSetType(image, kImageSimple);
    EXPECT_TRUE(Hits(40 - 50, 0)) << "simple: texel 12";
    EXPECT_FALSE(Hits(20 - 50, 0)) << "simple: texel 6";
}
} // namespace

TEST(GraphicCallsTest, RoundToIntHalvesToEvenAndGivesTheMinimumForWhatDoesNotFit)
{
    // Both 2 and -4 are the even neighbours; rounding halves away from zero would give 3 for the
    // first.
    EXPECT_EQ(RoundToInt(2.5f), 2);
    EXPECT_EQ(RoundToInt(-3.5f), -4);
    EXPECT_EQ(RoundToInt(std::nanf("")), INT32_MIN);
    EXPECT_EQ(RoundToInt(3e9f), INT32_MIN);
    // This value fits exactly, so INT32_MIN here is a true result. A caller cannot tell it from
    // the answer for NaN or for 3e9, which is above the largest int32.
    EXPECT_EQ(RoundToInt(-2147483648.0f), INT32_MIN);
}
