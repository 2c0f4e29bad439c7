// Instruction lists rebuilt from the hierarchy: renderer order with pop
// instructions, placeholders of nested canvases, their order, detached
// renderers and the event indexes across nesting.
#include "Tests/Runtime/UI/CanvasTestSupport.h"

using namespace canvastests;

namespace
{
// Adds a lookup from list position back to renderer, so that a test can compare the order of a
// rebuilt instruction list with the order in which it created the objects.
class CanvasDataTest : public CanvasTest
{
protected:
    // The renderer whose main handle owns each instruction, or null.
    std::vector<const UI::CanvasRenderer*> Owners(UI::Canvas& canvas, const std::vector<UI::CanvasRenderer*>& renderers)
    {
        // One entry per instruction, null at first. A position that no listed renderer claims,
        // such as the placeholder of a nested canvas, stays null.
        std::vector<const UI::CanvasRenderer*> owners(canvas.GetCanvasData().instructions.size(), nullptr);
        for (const UI::CanvasRenderer* r : renderers)
        {
            // The owner is compared before the index is used, because a handle that is not
            // attached carries index -1, which would write outside the vector.
            if (r->GetMainHandle().owner == &canvas.GetCanvasData())
                owners[r->GetMainHandle().instructionIndex] = r;
            // The pop handle is entered too, so a renderer with a pop instruction shows up at two
            // positions.
            if (r->GetPopHandle().owner == &canvas.GetCanvasData())
                owners[r->GetPopHandle().instructionIndex] = r;
        }
        return owners;
    }
};
} // namespace

TEST_F(CanvasDataTest, APopInstructionFollowsEverythingBelowItsRenderer)
{
    UI::Canvas* canvas = NewCanvas("canvas");
    // This renderer sits on the canvas object itself, which puts the three children below it in
    // the hierarchy.
    UI::CanvasRenderer* own = Add<UI::CanvasRenderer>(canvas->GetGameObject());
    own->SetHasPopInstruction(true);
    std::vector<UI::CanvasRenderer*> all{own};
    for (const char* name : {"one", "two", "three"})
        all.push_back(NewRenderer(name, &canvas->GetGameObject()));
    UpdateCanvases();
    const std::vector<const UI::CanvasRenderer*> owners = Owners(*canvas, all);
    // Four main instructions plus one pop make five.
    ASSERT_EQ(owners.size(), 5u);
    EXPECT_EQ(owners[0], own);
    EXPECT_EQ(owners[1], all[1]);
    EXPECT_EQ(owners[2], all[2]);
    EXPECT_EQ(owners[3], all[3]);
    EXPECT_EQ(owners[4], own);
    // The lookup gives the same renderer for either handle, so this check proves that the last
    // entry is the pop instruction and not the main one.
    EXPECT_EQ(own->GetPopHandle().instructionIndex, 4);
}

TEST_F(CanvasDataTest, ANestedCanvasGetsOnePlaceholderAtItsFirstRenderer)
{
    UI::Canvas* canvas = NewCanvas("canvas");
    UI::CanvasRenderer* before = NewRenderer("before", &canvas->GetGameObject());
    UI::Canvas* nested = NewCanvas("nested", &canvas->GetGameObject());
    // Two renderers share one placeholder, so the root's list is "before", placeholder, "after":
    // three entries, not four.
    NewRenderer("c", &nested->GetGameObject());
    NewRenderer("d", &nested->GetGameObject());
    UI::CanvasRenderer* after = NewRenderer("after", &canvas->GetGameObject());
    // A canvas without renderers gets no placeholder. The list length stays 3 and its nested order
    // stays -1.
    UI::Canvas* empty = NewCanvas("empty", &canvas->GetGameObject());
    UpdateCanvases();

    const dynamic_array<UI::UIInstruction>& list = canvas->GetCanvasData().instructions;
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(before->GetMainHandle().instructionIndex, 0);
    EXPECT_TRUE(list[1].nestedCanvas);
    EXPECT_EQ(list[1].index, 1);
    EXPECT_EQ(after->GetMainHandle().instructionIndex, 2);
    // The order is not the instruction position: the placeholder stands at position 1, yet the
    // order is 0.
    EXPECT_EQ(nested->GetNestedOrder(), 0.0f);
    EXPECT_EQ(empty->GetNestedOrder(), -1.0f);
    // Equal layer and order: the unplaced one sorts after the placed one.
    ASSERT_EQ(canvas->GetNestedCanvases().size(), 2u);
    EXPECT_EQ(canvas->GetNestedCanvases()[0], nested);
    EXPECT_EQ(canvas->GetNestedCanvases()[1], empty);
    // Both directions are checked. Comparing the raw orders would put -1 before 0, so the unplaced
    // canvas needs its own case in the comparison.
    EXPECT_FALSE(UI::CompareCanvasDepth(empty, nested));
    EXPECT_TRUE(UI::CompareCanvasDepth(nested, empty));
}

TEST_F(CanvasDataTest, EventIndexesNumberNestedRenderersAtTheirPlaceholderAndSkipDetachedSlots)
{
    UI::Canvas* canvas = NewCanvas("canvas");
    UI::CanvasRenderer* a = NewRenderer("a", &canvas->GetGameObject());
    UI::Canvas* n = NewCanvas("n", &canvas->GetGameObject());
    UI::CanvasRenderer* c = NewRenderer("c", &n->GetGameObject());
    UI::Canvas* deeper = NewCanvas("deeper", &n->GetGameObject());
    UI::CanvasRenderer* e = NewRenderer("e", &deeper->GetGameObject());
    UI::CanvasRenderer* b = NewRenderer("b", &canvas->GetGameObject());
    UpdateCanvases();
    // Numbering goes depth first through the placeholders: a is 0, then c and e inside the nested
    // canvases, and b follows as 3.
    EXPECT_EQ(a->GetAbsoluteDepth(), 0);
    EXPECT_EQ(c->GetAbsoluteDepth(), 1);
    EXPECT_EQ(e->GetAbsoluteDepth(), 2);
    EXPECT_EQ(b->GetAbsoluteDepth(), 3);

    // A detached renderer leaves a null slot and an instruction without mesh data.
    UI::CanvasData& data = canvas->GetCanvasData();
    // Saved before the detach, because the check on the emptied slot still needs the old index.
    const int slot = a->GetMainHandle().handleIndex;
    JobFence fence;
    UI::RemoveCanvasRendererFromCanvas(fence, &a->GetMainHandle(), data);
    EXPECT_EQ(data.handles[slot], nullptr);
    EXPECT_EQ(data.instructions[0].meshData, nullptr);
    EXPECT_EQ(a->GetAbsoluteDepth(), -1);
    // Renumbers the existing list without rebuilding it. The emptied slot takes no number, so c, e
    // and b move from 1, 2, 3 to 0, 1, 2.
    canvas->UpdateEventIndexes();
    EXPECT_EQ(c->GetAbsoluteDepth(), 0);
    EXPECT_EQ(e->GetAbsoluteDepth(), 1);
    EXPECT_EQ(b->GetAbsoluteDepth(), 2);
}

TEST_F(CanvasDataTest, ClearingResetsEveryOwnedHandleAndReleasesMeshData)
{
    UI::Canvas* canvas = NewCanvas("canvas");
    UI::CanvasRenderer* r = NewRenderer("r", &canvas->GetGameObject());
    r->SetHasPopInstruction(true);
    Mesh* mesh = NewMesh(1);
    r->SetMesh(mesh);
    UpdateCanvases();
    ASSERT_TRUE(r->GetMainHandle().IsAttached());
    SharedMeshData* shared = r->GetMeshData();
    // Counted while the main and the pop instruction are both in the list, as the base for the
    // comparison after clearing.
    const int32_t withInstructions = shared->GetRefCount();
    JobFence fence;
    UI::ClearCanvasData(fence, canvas->GetCanvasData());
    const UI::CanvasRenderer& cr = *r;
    // The handles are reached through the renderer and remain after the list is emptied, so a
    // stale owner or index would refer to an instruction that is gone.
    for (const UI::CanvasHandle* h : {&cr.GetMainHandle(), &cr.GetPopHandle()})
    {
        EXPECT_EQ(h->owner, nullptr);
        EXPECT_EQ(h->instructionIndex, -1);
        EXPECT_EQ(h->handleIndex, -1);
        EXPECT_EQ(h->eventIndex, -1);
    }
    // The main and the pop instruction held one reference each, so clearing gives back exactly
    // two.
    EXPECT_EQ(shared->GetRefCount(), withInstructions - 2);
    EXPECT_TRUE(canvas->GetCanvasData().instructions.empty());
    EXPECT_EQ(canvas->GetCanvasData().flags, 0);
}
