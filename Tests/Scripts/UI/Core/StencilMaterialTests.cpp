// The stencil-copy cache: when a copy is made, shared and destroyed, the
// values a copy carries, and bases that lack a stencil property.
#include "Scripts/UI/Core/StencilMaterial.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/UI/UIShaderNames.h"
#include "Tests/Scripts/UI/Core/MaskTestSupport.h"
#include "Tests/Support/LogCapture.h"

using namespace UITests;
using namespace UIScripts;
using VorlaEngineScripts::ObjectScript;

namespace
{
struct StencilMaterialTest : ::testing::Test
{
    Material* material = nullptr;
    ObjectScript* base = nullptr;

    void SetUp() override
    {
        InitializeBatchDelete();
        EnsureUIClasses();
        material = NewStencilMaterial("Base");
        base = Wrapped(material);
    }
    void TearDown() override
    {
        // Clearing the cache also covers tests that leave entries behind on purpose. It comes
        // before the base is destroyed, since the cached copies were made from it.
        StencilMaterialClearAll();
        Shader* shader = material->GetShader();
        DestroySingleObject(material);
        DestroySingleObject(shader);
        CleanupBatchDelete();
    }
    static int32_t Entries() { return dravik_list_count(StencilMaterialEntries()); }
    // The list gives the address of the slot, which itself holds a reference, hence the extra
    // dereference. The index must be below Entries().
    static MatEntryScript* Entry(int32_t i) { return *static_cast<MatEntryScript**>(dravik_list_element_addr(StencilMaterialEntries(), i)); }
};

TEST_F(StencilMaterialTest, NothingToChangeGivesTheBaseButAHiddenColourMaskMakesACopy)
{
    EXPECT_EQ(StencilMaterialAdd(base, 0, kStencilOpKeep, kCompareAlways, kColorWriteAll), base);
    // A stencil id below zero gives the base back even though the operation and comparison differ
    // from the defaults.
    EXPECT_EQ(StencilMaterialAdd(base, -3, kStencilOpReplace, kCompareEqual, kColorWriteAll), base);
    EXPECT_EQ(StencilMaterialAdd(nullptr, 1, kStencilOpReplace, kCompareAlways, kColorWriteAll), nullptr);
    EXPECT_EQ(Entries(), 0);
    // The same request as the first one except for the colour mask. That alone is a change worth a
    // copy, and it is how a mask outside any other can hide its graphic.
    ObjectScript* copy = StencilMaterialAdd(base, 0, kStencilOpKeep, kCompareAlways, kColorWriteNone);
    ASSERT_NE(copy, base);
    EXPECT_EQ(Entries(), 1);
    EXPECT_EQ(StencilValue(Native(copy), UI::kColorMask), 0);
    EXPECT_EQ(int(Native(copy)->GetHideFlags()), 61);
    EXPECT_EQ(Native(copy)->GetShader(), material->GetShader());
}

TEST_F(StencilMaterialTest, EqualRequestsShareOneCopyUntilTheLastRemove)
{
    ObjectScript* first = StencilMaterialAdd(base, 1, kStencilOpReplace, kCompareAlways, kColorWriteAll);
    ObjectScript* second = StencilMaterialAdd(base, 1, kStencilOpReplace, kCompareAlways, kColorWriteAll);
    EXPECT_EQ(first, second);
    ASSERT_EQ(Entries(), 1);
    // The second request adds no entry but raises the count, so each successful add needs its own
    // remove.
    EXPECT_EQ(Entry(0)->referenceCount, 2);
    StencilMaterialRemove(first);
    ASSERT_EQ(Entries(), 1) << "one user is left";
    EXPECT_EQ(Entry(0)->referenceCount, 1);
    StencilMaterialRemove(first);
    EXPECT_EQ(Entries(), 0);
    // The count has already reached zero and the entry is gone, so a surplus remove finds no
    // match. The base was never an entry, and null is skipped.
    StencilMaterialRemove(first);
    StencilMaterialRemove(base);
    StencilMaterialRemove(nullptr);
    EXPECT_EQ(Entries(), 0) << "materials not cached are ignored";
}

TEST_F(StencilMaterialTest, ADestroyedCopyGivenBackCountsAsNoneAndReleasesNothing)
{
    // Two entries whose copies are both destroyed elsewhere: giving one back
    // must not release either (nor the other user's entry by a null match).
    ObjectScript* shared = StencilMaterialAdd(base, 1, kStencilOpReplace, kCompareAlways, kColorWriteAll);
    // The result is dropped because it is the same copy as shared. The call is made only to raise
    // that entry's count to 2.
    StencilMaterialAdd(base, 1, kStencilOpReplace, kCompareAlways, kColorWriteAll);
    ObjectScript* other = StencilMaterialAdd(base, 3, kStencilOpReplace, kCompareEqual, kColorWriteAll, 1, 3);
    ASSERT_EQ(Entries(), 2);
    // Both copies are gone before they are given back. If a destroyed copy compared equal to null,
    // a careless lookup could match the first dead entry and lower the wrong count, so the counts
    // must stay at 2 and 1.
    DestroySingleObject(Native(other));
    DestroySingleObject(Native(shared));
    StencilMaterialRemove(shared);
    StencilMaterialRemove(other);
    ASSERT_EQ(Entries(), 2);
    EXPECT_EQ(Entry(0)->referenceCount, 2);
    EXPECT_EQ(Entry(1)->referenceCount, 1);
}

TEST_F(StencilMaterialTest, EveryComparedValueSeparatesEntries)
{
    ObjectScript* a = StencilMaterialAdd(base, 3, kStencilOpKeep, kCompareEqual, kColorWriteAll, 3, 0);
    // Each row differs from the first request in exactly one value, so a comparison that forgot
    // that value would return the first copy. The rows also differ from each other, so each adds
    // one entry and the count climbs from 1 to 7.
    const struct
    {
        const char* name;
        int32_t id, op, compare, colour, read, write;
    } others[] = {
        {"read mask", 3, kStencilOpKeep, kCompareEqual, kColorWriteAll, 1, 0},
        {"write mask", 3, kStencilOpKeep, kCompareEqual, kColorWriteAll, 3, 1},
        {"reference", 1, kStencilOpKeep, kCompareEqual, kColorWriteAll, 3, 0},
        {"operation", 3, kStencilOpZero, kCompareEqual, kColorWriteAll, 3, 0},
        {"comparison", 3, kStencilOpKeep, kCompareAlways, kColorWriteAll, 3, 0},
        {"colour mask", 3, kStencilOpKeep, kCompareEqual, kColorWriteNone, 3, 0},
    };
    int32_t expected = 1;
    for (const auto& o : others)
    {
        EXPECT_NE(StencilMaterialAdd(base, o.id, o.op, o.compare, o.colour, o.read, o.write), a) << o.name;
        EXPECT_EQ(Entries(), ++expected) << o.name;
    }
}

TEST_F(StencilMaterialTest, CopiesCarryTheValuesAndClipAlphaOnlyWhereTheyWrite)
{
    // Alpha clipping is wanted only when the operation is not keep and the write mask is not 0.
    // The last two rows break one condition each, so neither is enough on its own.
    const struct
    {
        int32_t op, write;
        bool alphaClip;
    } cases[] = {
        {kStencilOpReplace, 3, true},
        {kStencilOpZero, 255, true},
        {kStencilOpKeep, 255, false},
        {kStencilOpReplace, 0, false},
    };
    // The copies stay in the cache through the loop. Their operation and write mask pairs all
    // differ, so each round gets a fresh copy rather than a shared one.
    for (const auto& c : cases)
    {
        ObjectScript* copy = StencilMaterialAdd(base, 7, c.op, kCompareEqual, kColorWriteAll, 5, c.write);
        Material* m = Native(copy);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(StencilValue(m, UI::kStencilRef), 7);
        EXPECT_EQ(StencilValue(m, UI::kStencilOp), c.op);
        EXPECT_EQ(StencilValue(m, UI::kStencilComp), kCompareEqual);
        EXPECT_EQ(StencilValue(m, UI::kStencilReadMask), 5);
        EXPECT_EQ(StencilValue(m, UI::kStencilWriteMask), c.write);
        EXPECT_EQ(StencilValue(m, UI::kColorMask), kColorWriteAll);
        // The property and the shader keyword are separate states of the material, so both are
        // checked; setting one does not prove that the other followed.
        EXPECT_EQ(StencilValue(m, UI::kUseAlphaClip), c.alphaClip ? 1 : 0) << c.op << "/" << c.write;
        EXPECT_EQ(m->IsKeywordEnabled(UI::kAlphaClipKeyword), c.alphaClip) << c.op << "/" << c.write;
        EXPECT_NE(std::string(m->GetName()).find("Base"), std::string::npos) << "the name tells the base: " << m->GetName();
    }
    // The values must land on the copy only, because other graphics may be drawing with the base.
    EXPECT_EQ(StencilValue(material, UI::kStencilRef), 0) << "the base stays as it was";
}

TEST_F(StencilMaterialTest, ABaseLackingAStencilPropertyIsUsedUnchangedWithAWarningNamingIt)
{
    for (const char* missing : {UI::kStencilRef, UI::kStencilOp, UI::kStencilComp, UI::kStencilReadMask, UI::kStencilWriteMask, UI::kColorMask})
    {
        // Each material comes over a new shader that leaves out one property, so both have to be
        // destroyed at the end of the round.
        Material* lacking = NewStencilMaterial("Lacking", missing);
        // Declared inside the loop so that it counts only this round's messages; exactly one
        // warning is expected for each missing property.
        LogCapture log;
        EXPECT_EQ(StencilMaterialAdd(Wrapped(lacking), 1, kStencilOpReplace, kCompareAlways, kColorWriteAll), Wrapped(lacking)) << missing;
        // The base is handed back without an entry, so there is nothing to remove before the
        // material is destroyed.
        EXPECT_EQ(Entries(), 0);
        ASSERT_EQ(log.Lines().size(), 1u) << missing;
        EXPECT_EQ(log.Lines()[0].channel, LogType_Warning);
        EXPECT_NE(log.Text().find("Lacking"), std::string::npos) << log.Text();
        EXPECT_NE(log.Text().find(missing), std::string::npos) << log.Text();
        Shader* shader = lacking->GetShader();
        DestroySingleObject(lacking);
        DestroySingleObject(shader);
    }
}
} // namespace
