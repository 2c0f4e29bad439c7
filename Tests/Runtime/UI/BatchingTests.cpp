// Depth sorting and batching of a canvas's renderables: the batch-break
// reasons and their order, depths in the grid, the drawing order against
// the overlap rule on random layouts, batches and sub-batches with their
// sheets and geometry records.
#include "Runtime/Camera/CanvasBatchIntermediateRenderer.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/UI/Batches.h"
#include "Runtime/UI/DepthSort.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using UI::RenderableUIInstruction;

namespace
{
// Makes a flat, valid, unclipped quad element in the z = 0 plane with an identity transform. There
// is no mesh; the counts alone describe its geometry. index stays 0 until Indexed numbers the
// list.
RenderableUIInstruction Element(int material, float x0, float y0, float x1, float y1, uint32_t texture = 1,
                                uint32_t vertices = 4)
{
    RenderableUIInstruction r = {};
    r.material = material;
    r.texture = TextureID(texture);
    r.meshData = nullptr;
    r.subMesh.vertexCount = vertices;
    // Six indices for every four vertices, so 10000 vertices give 15000 indices. The division
    // comes first, so vertices should be a multiple of four.
    r.subMesh.indexCount = vertices / 4 * 6;
    r.transform = Matrix4x4f::identity;
    r.canvasBounds = MinMaxAABB(Vector3f(x0, y0, 0), Vector3f(x1, y1, 0));
    r.canvasBox = UI::VectorizedBox::FromBounds(r.canvasBounds);
    r.color = ColorRGBAf(1, 1, 1, 1);
    r.inheritedAlpha = 1;
    r.clipRect = Rectf(0, 0, 0, 0);
    r.flat = true;
    r.valid = true;
    return r;
}

// Gives each element its place in the hierarchy order. The tests recognise elements by this number
// after sorting, so it has to be set before the sort.
std::vector<RenderableUIInstruction> Indexed(std::vector<RenderableUIInstruction> list)
{
    for (size_t i = 0; i < list.size(); ++i)
        list[i].index = int32_t(i);
    return list;
}

// Returns the renderables themselves in drawing order. The output is sized beforehand because
// SortForBatching writes through a plain pointer.
std::vector<RenderableUIInstruction> Sorted(const std::vector<RenderableUIInstruction>& input, int bucket = 120)
{
    std::vector<RenderableUIInstruction> output(input.size());
    UI::SortForBatching(input.data(), unsigned(input.size()), output.data(), bucket);
    return output;
}

// Turns a sorted list into the original places of its elements, which only means something if the
// input went through Indexed.
std::vector<int> Order(const std::vector<RenderableUIInstruction>& sorted)
{
    std::vector<int> order;
    for (const RenderableUIInstruction& r : sorted)
        order.push_back(r.index);
    return order;
}

// Runs PrepareBatches on a list that is already in drawing order and reads back the batches,
// sub-batches, property sheets and geometry records. m_Batches lives for the whole test, so a
// second Prepare works on what the first one left behind.
class BatchesTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsurePlayerObjectClasses(); }
    void TearDown() override
    {
        m_Batches.Destroy();
        if (m_Settings != nullptr)
        {
            // The context lets go of the settings before they are destroyed, so it never points at
            // a dead object.
            SetManagerPtrInContext(kPlayerSettings, nullptr);
            DestroySingleObject(m_Settings);
        }
    }
    // Puts player settings in place that carry the given colour space. With 0 the colour
    // multipliers stay as given, with 1 they are turned linear.
    void UseColorSpace(int space)
    {
        m_Settings = NewPlayerTestObject<PlayerSettings>();
        m_Settings->m_ActiveColorSpace = space;
        SetManagerPtrInContext(kPlayerSettings, m_Settings);
    }
    void Prepare(const std::vector<RenderableUIInstruction>& sorted, ColorRGBAf canvas = ColorRGBAf(1, 1, 1, 1))
    {
        // Empties the batch list and resets the counter but leaves the subBatches vector alone.
        // Its entries keep their sheets, which the next build can then reuse; clearing it here
        // would defeat the sheet reuse test.
        m_Batches.batches.clear();
        m_Batches.subBatchesInUse = 0;
        m_Batches.bounds = MinMaxAABB();
        // One record for each renderable, in sorted order, made anew so that nothing from an
        // earlier call can pass for a result.
        m_Geometry.assign(sorted.size(), UI::TransformGeometryInstruction{});
        UI::PrepareBatches(m_Batches, sorted.data(), m_Geometry.data(), int(sorted.size()), canvas);
    }
    // The vector can hold more entries than the last build used, so i should stay below
    // subBatchesInUse.
    const UI::SubBatch& Sub(int i) const { return m_Batches.subBatches[size_t(i)]; }
    Vector4f SheetVector(int subBatch, const char* name) const
    {
        const ShaderPropertySheet& sheet = *Sub(subBatch).sheet;
        const int offset = sheet.FindVectorOffset(Lumaq::FastPropertyName(name));
        EXPECT_GE(offset, 0) << name;
        // A missing property has already failed the test through EXPECT_GE, which does not stop
        // it. The zero vector only avoids reading at a negative offset.
        return offset < 0 ? Vector4f(0, 0, 0, 0) : *reinterpret_cast<const Vector4f*>(sheet.GetValueData(offset));
    }
    float SheetFloat(int subBatch, const char* name) const
    {
        const ShaderPropertySheet& sheet = *Sub(subBatch).sheet;
        const int offset = sheet.FindFloatOffset(Lumaq::FastPropertyName(name));
        EXPECT_GE(offset, 0) << name;
        // The -1 for a missing property differs from both 0 and 1, the values the tests expect of
        // a float.
        return offset < 0 ? -1.0f : *reinterpret_cast<const float*>(sheet.GetValueData(offset));
    }
    uint32_t SheetTexture(int subBatch, const char* name) const
    {
        const ShaderPropertySheet::TextureProperty* texture =
            Sub(subBatch).sheet->FindTextureProperty(Lumaq::FastPropertyName(name));
        EXPECT_NE(texture, nullptr) << name;
        return texture != nullptr ? texture->texEnv.textureID.m_ID : 0;
    }

    UI::Batches m_Batches;
    std::vector<UI::TransformGeometryInstruction> m_Geometry;
    // Stays null unless a test calls UseColorSpace; TearDown goes by that.
    PlayerSettings* m_Settings = nullptr;
};
} // namespace

TEST(BreaksBatch, ReasonsComeInTheirOrderAndTheSameRenderableNeverBreaks)
{
    // The base case clips, because two renderables that do not clip are never told apart by their
    // clip rects.
    const RenderableUIInstruction a = [] {
        RenderableUIInstruction r = Element(7, 0, 0, 10, 10);
        r.clipping = true;
        r.clipRect = Rectf(1, 2, 3, 4);
        return r;
    }();
    // Each row undoes the difference of the row above it, so the next reason shows.
    struct Case
    {
        void (*change)(RenderableUIInstruction&);
        int expected;
    };
    const Case cases[] = {
        {[](RenderableUIInstruction& b) { b.flat = false; }, 1},
        {[](RenderableUIInstruction& b) { b.nestedCanvas = true; }, 2},
        {[](RenderableUIInstruction& b) { b.material = 8; }, 4},
        {[](RenderableUIInstruction& b) { b.clipping = false; }, 8},
        {[](RenderableUIInstruction& b) { b.texture = TextureID(2); }, 16},
        {[](RenderableUIInstruction& b) { b.alphaOnlyTexture = true; }, 32},
        {[](RenderableUIInstruction& b) { b.clipRect.height += 1e-5f; }, 64},
        {[](RenderableUIInstruction& b) { b.clipRect.height += 1e-7f; }, 0},
        {[](RenderableUIInstruction& b) {
             // A different alpha texture or texel size is no reason to break, so this row alone
             // gives 0.
             b.alphaTexture = TextureID(9);
             b.texelSize = Vector4f(1, 2, 3, 4);
         },
         0},
    };
    // Applies the row and all rows after it to a copy of a, so b differs in several ways at once
    // and the earliest reason must win. From row 0 nearly everything differs and the result is 1;
    // from the clipping row the texture, alpha-only flag and clip rect differ as well, yet the
    // result is 8.
    for (size_t first = 0; first < std::size(cases); ++first)
    {
        RenderableUIInstruction b = a;
        for (size_t i = first; i < std::size(cases); ++i)
            cases[i].change(b);
        EXPECT_EQ(UI::BreaksBatch(a, b), cases[first].expected) << "from row " << first;
    }

    // Being out of the plane breaks against another renderable with reason 1, but not against the
    // renderable itself.
    RenderableUIInstruction bent = a;
    bent.flat = false;
    EXPECT_EQ(UI::BreaksBatch(bent, bent), 0);
    RenderableUIInstruction unclipped = Element(7, 0, 0, 10, 10);
    // Neither of the two clips, so their different clip rects do not matter.
    RenderableUIInstruction far = unclipped;
    far.clipRect = Rectf(100, 100, 5, 5);
    EXPECT_EQ(UI::BreaksBatch(unclipped, far), 0);
}

TEST(DepthSort, AnOverlappingElementGoesDeeperOnlyWhenItBreaksTheBatch)
{
    struct Case
    {
        const char* name;
        RenderableUIInstruction second;
        int depth;
    };
    RenderableUIInstruction clipped = Element(1, 5, 5, 15, 15);
    clipped.clipping = true;
    // The first element covers 0 to 10 on both axes with material 1 and texture 1. Overlap is
    // strict: a box that begins at x = 10 only touches it and stays at depth 0, although its
    // material would break the batch.
    const Case cases[] = {
        {"other texture", Element(1, 5, 5, 15, 15, 2), 1},
        {"same material, texture and clipping", Element(1, 5, 5, 15, 15), 0},
        {"other material", Element(2, 5, 5, 15, 15), 1},
        {"other clipping", clipped, 1},
        {"sharing only an edge", Element(2, 10, 0, 20, 10, 2), 0},
        {"sharing only a corner", Element(2, 10, 10, 20, 20, 2), 0},
        {"apart", Element(2, 50, 50, 60, 60, 2), 0},
    };
    for (const Case& c : cases)
    {
        // A new grid for each case, so the depth depends on this pair alone.
        std::vector<RenderableUIInstruction> all = Indexed({Element(1, 0, 0, 10, 10), c.second});
        UI::DepthSortGrid grid;
        EXPECT_EQ(grid.AddAndGetDepthFor(all[0], all.data(), 4), 0) << c.name;
        EXPECT_EQ(grid.AddAndGetDepthFor(all[1], all.data(), 4), c.depth) << c.name;
    }
}

TEST(DepthSort, OnlyTheDeepestOverlappedEntriesDecideAndTheBaseDepthIsAdded)
{
    // 0 (A) and 1 (B, over 0) give depth 1 to B; 2 (A) overlaps both: the
    // deepest overlapped entry is B, which breaks, so 2 lands at 2.
    std::vector<RenderableUIInstruction> all =
        Indexed({Element(1, 0, 0, 10, 10), Element(2, 5, 0, 15, 10), Element(1, 0, 0, 15, 10)});
    UI::DepthSortGrid grid;
    // Depths start from the base, so the three elements land at 10, 10 + 1 and 10 + 2. Against
    // element 0 alone, the third would have stayed at 10, as the two share a material.
    grid.Reset(10);
    EXPECT_EQ(grid.AddAndGetDepthFor(all[0], all.data(), 100), 10);
    EXPECT_EQ(grid.AddAndGetDepthFor(all[1], all.data(), 100), 11);
    EXPECT_EQ(grid.AddAndGetDepthFor(all[2], all.data(), 100), 12);
}

TEST(DepthSort, ApartElementsOfOneMaterialBecomeNeighbours)
{
    const std::vector<RenderableUIInstruction> input =
        Indexed({Element(5, 0, 0, 10, 10), Element(9, 20, 0, 30, 10), Element(5, 40, 0, 50, 10)});
    // Nothing overlaps, so all three have depth 0 and the material decides: both elements with 5
    // come before the one with 9.
    EXPECT_EQ(Order(Sorted(input)), (std::vector<int>{0, 2, 1}));
}

TEST(DepthSort, NothingMovesAcrossAnElementOutOfTheCanvasPlaneOrAPlaceholder)
{
    for (int kind = 0; kind < 2; ++kind)
    {
        std::vector<RenderableUIInstruction> input = Indexed(
            {Element(5, 0, 0, 10, 10), Element(9, 20, 0, 30, 10), Element(7, 100, 0, 110, 10), Element(5, 40, 0, 50, 10),
             Element(9, 60, 0, 70, 10)});
        if (kind == 0)
            input[2].flat = false;
        else
            input[2].nestedCanvas = true;
        // Were the middle element an ordinary one, all five would share a depth and sort by
        // material to 0, 3, 2, 1, 4. As a barrier it holds elements 3 and 4 behind it, and 0 and 1
        // before it.
        EXPECT_EQ(Order(Sorted(input)), (std::vector<int>{0, 1, 2, 3, 4})) << kind;
    }
}

// The reference rule, independent of how depths are found: two elements
// that overlap keep their hierarchy order, and a barrier splits the list.
TEST(DepthSort, RandomLayoutsKeepEveryOverlappingPairInOrder)
{
    // The seed is fixed so that a failure can be repeated. Other standard libraries may draw other
    // layouts from the same seed, so the checks must not depend on particular values.
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> position(0, 400), size(1, 90);
    std::uniform_int_distribution<int> material(1, 3), texture(1, 2), percent(0, 99);
    for (int round = 0; round < 20; ++round)
    {
        std::vector<RenderableUIInstruction> input;
        for (int i = 0; i < 300; ++i)
        {
            const float x = position(random), y = position(random);
            RenderableUIInstruction r =
                Element(material(random), x, y, x + size(random), y + size(random), uint32_t(texture(random)));
            // About 2 in 100 elements leave the canvas plane, around 6 of the 300, which leaves
            // long stretches between barriers for the sort to reorder.
            r.flat = percent(random) >= 2;
            input.push_back(r);
        }
        input = Indexed(input);
        // The bucket argument runs from 1 to 134 over the rounds, as the rule has to hold whatever
        // its value.
        const std::vector<int> order = Order(Sorted(input, 1 + round * 7));
        // The inverse of order: placeOf[i] is where element i is drawn. A -1 left over means that
        // i is missing; with as many places as elements, a duplicate would also leave one missing.
        std::vector<int> placeOf(order.size(), -1);
        for (size_t k = 0; k < order.size(); ++k)
            placeOf[size_t(order[k])] = int(k);
        for (int p : placeOf)
            ASSERT_GE(p, 0) << "not a permutation";
        for (size_t i = 0; i < input.size(); ++i)
            for (size_t j = i + 1; j < input.size(); ++j)
            {
                // No element here is a placeholder, so flat alone marks the barriers. A pair with
                // a barrier in it must keep its order even when the two boxes are far apart.
                const bool barrier = !input[i].flat || !input[j].flat;
                if (barrier || UI::Overlaps(input[i].canvasBox, input[j].canvasBox))
                {
                    ASSERT_LT(placeOf[i], placeOf[j]) << "round " << round << ": " << i << " and " << j;
                }
            }
    }
}

// The expansion blocks' renderables are sorted where each block wrote them,
// with gaps between the runs: the order must be the one the same renderables
// get laid one after another, where runs end inside or right after a barrier
// run and where a run is empty. The gaps hold overlapping elements of another
// material that would move the order were they read.
TEST(DepthSort, RenderablesInRunsSortAsTheyWouldLaidTogether)
{
    std::mt19937 random(4242);
    std::uniform_real_distribution<float> position(0, 300), size(1, 80);
    std::uniform_int_distribution<int> material(1, 3), texture(1, 2), percent(0, 99);
    std::vector<RenderableUIInstruction> dense;
    for (int i = 0; i < 240; ++i)
    {
        const float x = position(random), y = position(random);
        RenderableUIInstruction r =
            Element(material(random), x, y, x + size(random), y + size(random), uint32_t(texture(random)));
        // Barriers are far more frequent than in the layouts above, and both kinds occur, so many
        // short stretches have to be sorted separately.
        r.flat = percent(random) >= 10;
        r.nestedCanvas = percent(random) < 3;
        dense.push_back(r);
    }
    // A barrier run over places 99 .. 102 and one barrier at 160.
    for (int i = 99; i <= 102; ++i)
        dense[size_t(i)].flat = false;
    // Place 100 lies in the plane but is a placeholder, so the barrier run mixes both kinds.
    dense[100].flat = true;
    dense[100].nestedCanvas = true;
    // The neighbours are made ordinary so that the barrier at 160 stands alone, whatever the
    // random values gave them.
    dense[159].flat = dense[161].flat = true;
    dense[159].nestedCanvas = dense[161].nestedCanvas = false;
    dense[160].flat = false;
    dense = Indexed(dense);

    struct Case
    {
        const char* name;
        // Ends are exclusive places in dense, and each run starts where the previous one ended. So
        // 80, 80, 240 means 0 to 79, an empty run, then 80 to 239.
        std::vector<uint32_t> ends;
    };
    const Case cases[] = {
        {"one run", {240}},
        {"inside a barrier run", {101, 240}},
        {"right after a barrier run", {103, 161, 240}},
        {"right before a barrier", {160, 240}},
        {"an empty run between", {80, 80, 240}},
        {"a run of one", {1, 2, 120, 240}},
    };
    for (int bucket : {1, 40, 120})
    {
        // The same elements laid out without gaps, sorted with the same bucket, serve as the
        // reference for every division into runs.
        const std::vector<int> expected = Order(Sorted(dense, bucket));
        for (const Case& c : cases)
        {
            std::vector<RenderableUIInstruction> all;
            std::vector<UI::RenderableRun> runs;
            std::vector<int> denseOf;
            uint32_t from = 0;
            for (uint32_t end : c.ends)
            {
                for (int gap = 0; gap < 7; ++gap)
                {
                    // These boxes cover the whole layout and use material 9, which no real element
                    // has, so reading even one of them would push the elements above it deeper.
                    all.push_back(Element(9, -1000, -1000, 1000, 1000, 9));
                    denseOf.push_back(-1);
                }
                // Recorded after the gap and before the run's elements, so the first field is the
                // place of the run's first element. For the ends 101 and 240 the runs start at 7
                // and at 7 + 101 + 7 = 115.
                runs.push_back(UI::RenderableRun{uint32_t(all.size()), end - from});
                for (uint32_t i = from; i < end; ++i)
                {
                    all.push_back(dense[i]);
                    // Elements are renumbered to their place in all, gaps included. The sort
                    // answers with such places, and denseOf leads back to the dense numbering.
                    all.back().index = int32_t(all.size() - 1);
                    denseOf.push_back(int(i));
                }
                from = end;
            }
            // One slot for each real element and none for the gaps; a slot that is not written
            // stays -1.
            std::vector<int32_t> order(dense.size(), -1);
            UI::SortOrderForBatching(all.data(), runs.data(), int(runs.size()), order.data(), bucket);
            std::vector<int> got;
            for (int32_t at : order)
                got.push_back(at >= 0 && size_t(at) < denseOf.size() ? denseOf[size_t(at)] : -2);
            // A gap element shows up in got as -1 and a place out of range as -2. Neither is a
            // dense place, so the comparison fails instead of reading outside denseOf.
            EXPECT_EQ(got, expected) << c.name << ", bucket " << bucket;
        }
    }
}

// Elements that never overlap sit at their run's depth, barriers each one
// deeper: the order is then depth, material, texture and position, whatever
// the sign or size of the IDs, with more depths than fit in a byte.
TEST(DepthSort, ApartElementsOrderByDepthMaterialTextureThenPosition)
{
    // The limits of the type and negative values are included, since a sort by packed or partial
    // keys could get exactly those wrong.
    const int32_t materials[] = {std::numeric_limits<int32_t>::min(), -5, 0, 7, 256, std::numeric_limits<int32_t>::max()};
    const uint32_t textures[] = {0, 1, 300, 0x80000000u, 0xFFFFFFFFu};
    std::mt19937 random(777);
    std::uniform_int_distribution<int> pickMaterial(0, 5), pickTexture(0, 4), percent(0, 99);
    std::vector<RenderableUIInstruction> input;
    for (int i = 0; i < 900; ++i)
    {
        // Thirty columns and thirty rows in steps of 20 with boxes 10 wide, so there is a gap of
        // 10 between neighbours. Element 31, for instance, lies at x = 20, y = 20.
        const float x = float(i % 30) * 20, y = float(i / 30) * 20;
        RenderableUIInstruction r = Element(0, x, y, x + 10, y + 10, textures[pickTexture(random)]);
        r.material = materials[pickMaterial(random)];
        r.flat = percent(random) >= 35;
        input.push_back(r);
    }
    input = Indexed(input);

    std::vector<int> depth(input.size());
    int maximum = 0, base = 0;
    // Works out the expected depths without a grid. For flat, flat, barrier, barrier, flat the
    // depths are 0, 0, 1, 2, 3: each barrier takes the next free depth, and the elements after the
    // run share the one beyond it.
    for (size_t i = 0; i < input.size(); ++i)
    {
        if (input[i].flat)
        {
            depth[i] = base;
            maximum = std::max(maximum, base);
            continue;
        }
        depth[i] = ++maximum;
        // The base moves only at the end of a barrier run; within the run, maximum alone counts
        // up.
        if (i + 1 == input.size() || input[i + 1].flat)
            base = maximum + 1;
    }
    // Makes sure that the random input really does need more than the 256 values of a byte, as the
    // test would otherwise prove less than it should.
    ASSERT_GT(maximum, 300);
    std::vector<int> expected(input.size());
    for (size_t i = 0; i < expected.size(); ++i)
        expected[i] = int(i);
    // The stable sort leaves elements with equal depth, material and texture in input order, which
    // is how position becomes the last key.
    std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
        const RenderableUIInstruction &ra = input[size_t(a)], &rb = input[size_t(b)];
        if (depth[size_t(a)] != depth[size_t(b)])
            return depth[size_t(a)] < depth[size_t(b)];
        if (ra.material != rb.material)
            return ra.material < rb.material;
        return ra.texture.m_ID < rb.texture.m_ID;
    });
    EXPECT_EQ(Order(Sorted(input, 15)), expected);
}

TEST_F(BatchesTest, TwoApartElementsOfOneMaterialAndOneOfAnotherGiveTwoBatches)
{
    const std::vector<RenderableUIInstruction> sorted =
        Sorted(Indexed({Element(5, 0, 0, 10, 10), Element(9, 20, 0, 30, 10), Element(5, 40, 0, 50, 10)}));
    Prepare(sorted);
    ASSERT_EQ(m_Batches.batches.size(), 2u);
    EXPECT_EQ(m_Batches.batches[0].material, 5);
    EXPECT_EQ(m_Batches.batches[0].subBatchCount, 1);
    EXPECT_EQ(m_Batches.batches[1].material, 9);
    EXPECT_EQ(m_Batches.batches[1].firstSubBatch, 1);
    EXPECT_EQ(m_Batches.subBatchesInUse, 2u);
    // Elements 0 and 2 are merged: 2 x 4 vertices and 2 x 6 indices.
    EXPECT_EQ(Sub(0).range.vertexCount, 8u);
    EXPECT_EQ(Sub(0).range.indexCount, 12u);
    // An offset in bytes, not in indices: the 12 indices before it take two bytes each, so 24.
    EXPECT_EQ(Sub(1).range.firstIndexByte, 24u);
    EXPECT_EQ(Sub(1).range.baseVertex, 8u);
    // The bounds enclose the elements of all batches, here from x = 0 of the first to x = 50 of
    // the last.
    EXPECT_EQ(m_Batches.bounds.m_Min, Vector3f(0, 0, 0));
    EXPECT_EQ(m_Batches.bounds.m_Max, Vector3f(50, 10, 0));
}

TEST_F(BatchesTest, APlaceholderIsABatchOfItsOwnWithoutSubBatchesOrGeometry)
{
    std::vector<RenderableUIInstruction> list =
        Indexed({Element(5, 0, 0, 10, 10), Element(0, 0, 0, 10, 10), Element(5, 20, 0, 30, 10)});
    list[1].nestedCanvas = true;
    // The list goes in as it stands, without Sorted. The elements around the placeholder share
    // material 5 but must not be joined across it, hence three batches.
    Prepare(list);
    ASSERT_EQ(m_Batches.batches.size(), 3u);
    EXPECT_TRUE(m_Batches.batches[1].nestedCanvas);
    EXPECT_EQ(m_Batches.batches[1].subBatchCount, 0);
    EXPECT_FALSE(m_Geometry[1].valid);
    EXPECT_TRUE(m_Geometry[0].valid);
    EXPECT_TRUE(m_Geometry[2].valid);
}

TEST_F(BatchesTest, SeventyThousandVerticesSplitAtWholeElementsBelow65536AndAHugeElementIsDropped)
{
    std::vector<RenderableUIInstruction> list;
    for (int i = 0; i < 7; ++i)
        list.push_back(Element(5, float(i * 20), 0, float(i * 20 + 10), 10, 1, 10000));
    list = Indexed(list);
    Prepare(list);
    ASSERT_EQ(m_Batches.batches.size(), 1u);
    // Six elements make 60000 vertices. The seventh would bring that to 70000, more than 16-bit
    // indices can reach, so it opens a second sub-batch within the same batch.
    ASSERT_EQ(m_Batches.batches[0].subBatchCount, 2);
    EXPECT_EQ(Sub(0).range.vertexCount, 60000u);
    EXPECT_EQ(Sub(1).range.baseVertex, 60000u);
    EXPECT_EQ(Sub(1).range.vertexCount, 10000u);
    // Two bytes for each of the 15000 indices of the six elements before it, which is 180000.
    EXPECT_EQ(Sub(1).range.firstIndexByte, 2u * 6 * 15000);
    // Each record holds the base vertex of its sub-batch, not the element's own first vertex, so
    // the first six all have 0.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(m_Geometry[size_t(i)].subBatchBaseVertex, i < 6 ? 0u : 60000u) << i;

    // An element of 65536 vertices is too large for a sub-batch even by itself, while 65532, the
    // next lower multiple of four, still fits.
    list = Indexed({Element(5, 0, 0, 10, 10, 1, 65536), Element(5, 20, 0, 30, 10, 1, 65532)});
    Prepare(list);
    EXPECT_FALSE(m_Geometry[0].valid);
    EXPECT_TRUE(m_Geometry[1].valid);
    // The dropped element takes up no room: the first sub-batch holds just the vertices of the
    // second element.
    EXPECT_EQ(m_Batches.subBatches[0].range.vertexCount, 65532u);
}

TEST_F(BatchesTest, ClipRectsWithinAMillionthShareASubBatch)
{
    struct Case
    {
        float offset;
        int subBatches;
    };
    for (const Case& c : {Case{1e-7f, 1}, Case{1e-5f, 2}})
    {
        std::vector<RenderableUIInstruction> list = Indexed({Element(5, 0, 0, 10, 10), Element(5, 20, 0, 30, 10)});
        // Clipping has to be on, as the rects would not be compared without it.
        for (RenderableUIInstruction& r : list)
            r.clipping = true;
        list[0].clipRect = Rectf(0.5f, 0.5f, 100, 100);
        // Near 0.5 a float has steps of about 6e-8, so even the offset of 1e-7 survives the
        // addition and the rects really differ.
        list[1].clipRect = Rectf(0.5f + c.offset, 0.5f, 100, 100);
        Prepare(list);
        ASSERT_EQ(m_Batches.batches.size(), 1u) << c.offset;
        // The batch stays whole in both cases, as the material is the same; only the number of
        // sub-batches depends on the clip rect.
        EXPECT_EQ(m_Batches.batches[0].subBatchCount, c.subBatches) << c.offset;
    }
}

TEST_F(BatchesTest, SheetsCarryTheFirstElementsTexturesAndClipping)
{
    std::vector<RenderableUIInstruction> list = Indexed({Element(5, 0, 0, 10, 10, 3), Element(6, 20, 0, 30, 10, 4)});
    list[0].alphaTexture = TextureID(8);
    list[0].texelSize = Vector4f(0.5f, 0.25f, 2, 4);
    list[1].clipping = true;
    list[1].clipRect = Rectf(10, 20, 30, 40);
    list[1].alphaOnlyTexture = true;
    // The materials differ, so each element gets its own batch and sub-batch: sheet 0 belongs to
    // the first element and sheet 1 to the second.
    Prepare(list);
    ASSERT_EQ(m_Batches.subBatchesInUse, 2u);
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(SheetTexture(0, "_MainTex"), 3u);
    EXPECT_EQ(SheetTexture(0, "_AlphaTex"), 8u);
    EXPECT_EQ(SheetVector(0, "_MainTex_TexelSize"), Vector4f(0.5f, 0.25f, 2, 4));
    EXPECT_EQ(SheetVector(0, "_TextureSampleAdd"), Vector4f(0, 0, 0, 0));
    EXPECT_EQ(SheetFloat(0, "_UseClipRect"), 0.0f);
    // Without clipping the sheet gets a rect without limits, not the element's empty one.
    EXPECT_EQ(SheetVector(0, "_ClipRect"), Vector4f(-inf, -inf, inf, inf));
    EXPECT_EQ(SheetTexture(1, "_MainTex"), 4u);
    // An alpha-only texture has white added to its colour and nothing to its alpha; other textures
    // have zero added.
    EXPECT_EQ(SheetVector(1, "_TextureSampleAdd"), Vector4f(1, 1, 1, 0));
    EXPECT_EQ(SheetFloat(1, "_UseClipRect"), 1.0f);
    // The rect is stored as minimum and maximum, not as position and size: 10 + 30 = 40 and 20 +
    // 40 = 60.
    EXPECT_EQ(SheetVector(1, "_ClipRect"), Vector4f(10, 20, 40, 60));
}

TEST_F(BatchesTest, ASheetACameraRendererHoldsIsNeverChangedAndAFreeOneIsReused)
{
    Prepare(Indexed({Element(5, 0, 0, 10, 10, 3)}));
    ShaderPropertySheet* first = Sub(0).sheet;
    CanvasBatchIntermediateRenderer* renderer = CanvasBatchIntermediateRenderer::Create();
    // From here on the renderer uses the sheet as well, so the next Prepare has to fill a
    // different one.
    renderer->AddSubBatch(Sub(0).range, first);

    Prepare(Indexed({Element(5, 0, 0, 10, 10, 4)}));
    EXPECT_NE(Sub(0).sheet, first);
    EXPECT_EQ(SheetTexture(0, "_MainTex"), 4u);
    // The old sheet must still show texture 3. It is read before the renderer is destroyed, since
    // the renderer may be the last to hold it.
    const ShaderPropertySheet::TextureProperty* held = first->FindTextureProperty(Lumaq::FastPropertyName("_MainTex"));
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->texEnv.textureID.m_ID, 3u);
    renderer->Destroy();

    // Only the sub-batch uses this sheet, so the next Prepare may overwrite it in place: same
    // pointer, new texture.
    ShaderPropertySheet* second = Sub(0).sheet;
    Prepare(Indexed({Element(5, 0, 0, 10, 10, 6)}));
    EXPECT_EQ(Sub(0).sheet, second);
    EXPECT_EQ(SheetTexture(0, "_MainTex"), 6u);
}

TEST_F(BatchesTest, ColourMultipliersQuantiseTheCanvasColourAndGoLinearWhereTheProjectIs)
{
    RenderableUIInstruction r = Element(5, 0, 0, 10, 10);
    r.color = ColorRGBAf(0.5f, 0.25f, 1.0f, 0.5f);
    r.inheritedAlpha = 0.5f;
    const std::vector<RenderableUIInstruction> list = Indexed({r});
    const ColorRGBAf canvas(1, 1, 1, 0.33f);
    // The canvas alpha becomes a byte first: 0.33 x 255 = 84.15 gives 84.
    const float canvasAlpha = 84.0f / 255.0f;

    UseColorSpace(0);
    Prepare(list, canvas);
    EXPECT_FLOAT_EQ(m_Geometry[0].colorMultiplier.r, 0.5f);
    EXPECT_FLOAT_EQ(m_Geometry[0].colorMultiplier.g, 0.25f);
    // The alpha is a product of three: 84/255 from the canvas, 0.5 from the element's colour and
    // 0.5 inherited, about 0.0824 in all.
    EXPECT_FLOAT_EQ(m_Geometry[0].colorMultiplier.a, canvasAlpha * 0.25f);

    UseColorSpace(1);
    Prepare(list, canvas);
    // ((c + 0.055) / 1.055) ^ 2.4, as written out in the sRGB definition.
    EXPECT_NEAR(m_Geometry[0].colorMultiplier.r, 0.2140411, 1e-6);
    EXPECT_NEAR(m_Geometry[0].colorMultiplier.g, 0.0508761, 1e-6);
    // Full intensity is 1 in both colour spaces, so blue does not change.
    EXPECT_FLOAT_EQ(m_Geometry[0].colorMultiplier.b, 1.0f);
    // Alpha is not a colour value and gets no conversion, so it is the same as with colour space
    // 0.
    EXPECT_FLOAT_EQ(m_Geometry[0].colorMultiplier.a, canvasAlpha * 0.25f);
}

TEST_F(BatchesTest, DestroyReleasesSheetsAndBuffersAndEmptiesTheLists)
{
    Prepare(Indexed({Element(5, 0, 0, 10, 10)}));
    ShaderPropertySheet* sheet = Sub(0).sheet;
    // The test takes a reference of its own so that the sheet outlives Destroy and its count can
    // still be read.
    sheet->Retain();
    UI::CanvasBuffers* buffers = VORLA_NEW(UI::CanvasBuffers, kMemRenderer)(kMemRenderer);
    // One reference is for the test and one goes to m_Batches, which gives up its own in Destroy.
    // A count of 1 afterwards shows that it was released exactly once.
    buffers->AddRef();
    m_Batches.buffers = buffers;
    m_Batches.Destroy();
    EXPECT_EQ(sheet->GetRefCount(), 1);
    EXPECT_EQ(buffers->refCount, 1);
    EXPECT_EQ(m_Batches.buffers, nullptr);
    EXPECT_TRUE(m_Batches.batches.empty());
    EXPECT_TRUE(m_Batches.subBatches.empty());
    EXPECT_EQ(m_Batches.subBatchesInUse, 0u);
    EXPECT_EQ(m_Batches.geometryJobID, 0u);
    // The test gives back its own references last. TearDown then calls Destroy once more, so
    // Destroy must also cope with batches that are already empty.
    sheet->Release();
    buffers->Release();
}
