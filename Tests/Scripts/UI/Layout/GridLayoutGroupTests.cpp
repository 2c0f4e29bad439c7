// The grid group: cell counts from the rect or the constraint, the start
// corner and axis, alignment of the occupied block, and stored constraint
// counts the setter would never let through.
#include "Scripts/UI/Layout/GridLayoutGroup.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommandQueue.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/TransferScriptingObject.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Scripts/UI/Layout/LayoutRebuilder.h"
#include "Scripts/UI/Layout/LayoutRects.h"
#include "Scripts/UI/Layout/LayoutUtility.h"
#include "Tests/Scripts/UI/Layout/LayoutTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/RunCommand.h"

#include <utility>

using namespace UITests;
using namespace UIScripts;

namespace
{
// Builds a grid with plain child objects, writes the group's fields directly, forces a rebuild and
// compares the children's left and top corners with hand-worked numbers for 100 by 100 cells. Make
// must run before Rebuild or Cell, because both go through the pointers it stores. It appends to
// the child list, so a test that builds several grids clears the list first, and the pointers then
// refer to the newest grid. Writing fields directly gets past the clamp in the count's setter,
// which is how a count of 0 reaches the layout.
struct GridFixture : LayoutFixture
{
    GameObject* gridObject = nullptr;
    GridLayoutGroupScript* grid = nullptr;
    std::vector<GameObject*> cells;

    // The default 250 by 300 holds two columns and three rows of 100, leaving 50 spare across and
    // nothing down, so alignment shows only horizontally.
    void Make(int32_t children, VorlaEngineScripts::Vector2Script size = {250, 300})
    {
        gridObject = &Object("grid");
        SetSize(*gridObject, size);
        grid = reinterpret_cast<GridLayoutGroupScript*>(AddUI(*gridObject, "GridLayoutGroup"));
        for (int32_t i = 0; i < children; ++i)
            cells.push_back(&Object("cell", gridObject));
    }
    void Rebuild() { ForceRebuildLayoutImmediate(RectOf(*gridObject)); }
    std::pair<float, float> Cell(int32_t i) { return {LeftInParent(*cells[i]), TopInParent(*cells[i])}; }
};

using Corner = std::pair<float, float>;

// A script object's stored fields through the streamed reader.
struct StoredFields
{
    ScriptingObjectPtr object;
    static const char* GetTypeString() { return "GridLayoutGroup"; }
    template<class T>
    void Transfer(T& transfer)
    {
        // Transfers straight into the live script object that the wrapper points at. No property
        // setter runs, so a stored count of 0 arrives unclamped.
        TransferScriptingObject(transfer, object, scripting_object_get_class(object), nullptr);
    }
};

TEST_F(GridFixture, AFlexibleGridFillsFromItsStartCornerAlongItsStartAxis)
{
    struct Case
    {
        const char* name;
        int32_t corner;
        int32_t axis;
        int32_t alignment;
        std::vector<Corner> cells;   // left, top of children 0, 1 and 3
    };
    // Five children occupy two columns and three rows. Rows first puts child 3 in row 1, column 1,
    // at (100, 100); columns first fills three rows before moving on, so child 3 starts column 1
    // at (100, 0). A right or lower start corner mirrors positions inside the 200 by 300 block,
    // while centring moves the block itself by (250 - 200) / 2 = 25.
    const Case cases[] = {
        {"upper left, rows first", 0, 0, 0, {{0, 0}, {100, 0}, {100, 100}}},
        {"upper right", 1, 0, 0, {{100, 0}, {0, 0}, {0, 100}}},
        {"lower left", 2, 0, 0, {{0, 200}, {100, 200}, {100, 100}}},
        {"columns first", 0, 1, 0, {{0, 0}, {0, 100}, {100, 0}}},
        {"middle centre centres the block", 0, 0, 4, {{25, 0}, {125, 0}, {125, 100}}},
    };
    for (const Case& c : cases)
    {
        cells.clear();
        Make(5);
        grid->m_StartCorner = c.corner;
        grid->m_StartAxis = c.axis;
        grid->base.m_ChildAlignment = c.alignment;
        Rebuild();
        EXPECT_EQ(Cell(0), c.cells[0]) << c.name;
        EXPECT_EQ(Cell(1), c.cells[1]) << c.name;
        EXPECT_EQ(Cell(3), c.cells[2]) << c.name;
        EXPECT_EQ(RectSize(RectOf(*cells[4]), 0), 100.0f) << c.name;
    }
}

TEST_F(GridFixture, FixedCountsGiveTheOtherAxisItsCount)
{
    // Seven children in 3 fixed columns need 7 / 3 rounded up, 3 rows, so child 6 opens the third
    // row at top 200.
    Make(7);
    grid->m_Constraint = 1;
    grid->m_ConstraintCount = 3;
    Rebuild();
    EXPECT_EQ(LayoutUtilityGetPreferredSize(RectOf(*gridObject), 0), 300.0f);
    EXPECT_EQ(LayoutUtilityGetPreferredSize(RectOf(*gridObject), 1), 300.0f) << "3 rows";
    EXPECT_EQ(Cell(6), Corner(0, 200));

    cells.clear();
    Make(5);
    // Constraint 2 fixes the rows instead: five children over 2 rows need 3 columns, giving a
    // preferred size of 300 by 200.
    grid->m_Constraint = 2;
    grid->m_ConstraintCount = 2;
    Rebuild();
    EXPECT_EQ(LayoutUtilityGetPreferredSize(RectOf(*gridObject), 0), 300.0f) << "3 columns";
    EXPECT_EQ(LayoutUtilityGetPreferredSize(RectOf(*gridObject), 1), 200.0f);
}

TEST_F(GridFixture, TheCountSetterStoresAtLeastOne)
{
    Make(0);
    int32_t zero = 0;
    CallOn(grid, "set_constraintCount", {&zero});
    EXPECT_EQ(grid->m_ConstraintCount, 1);
    int32_t negative = -4;
    CallOn(grid, "set_constraintCount", {&negative});
    EXPECT_EQ(grid->m_ConstraintCount, 1);
}

// A scene may store a count of 0 directly; the layout then works as with 1.
TEST_F(GridFixture, AStoredCountOfZeroLaysOutAsOne)
{
    for (int32_t constraint : {1, 2})
    {
        cells.clear();
        Make(3);
        grid->m_Constraint = constraint;
        grid->m_ConstraintCount = 0;
        Rebuild();
        const bool oneColumn = constraint == 1;
        // Three children in a single column put child 2 at top 200, and in a single row at left
        // 200; the preferred size along that line is 3 * 100.
        EXPECT_EQ(Cell(2), oneColumn ? Corner(0, 200) : Corner(200, 0)) << constraint;
        EXPECT_EQ(LayoutUtilityGetPreferredSize(RectOf(*gridObject), oneColumn ? 1 : 0), 300.0f) << constraint;
    }
}

// The stored fields as a writer of its own lays them out in the streamed
// form: the padding's four ints, the child alignment, corner, axis, the
// cell size and spacing, the constraint and its count of 0.
TEST_F(GridFixture, ACountOfZeroReadFromStoredBytesLaysOutOneColumn)
{
    Make(3);
    // A value other than 0 beforehand, so that the 0 checked after the read must have come from
    // the bytes.
    grid->m_ConstraintCount = 2;
    const std::string stored = RunCommand(
        "python3 -c 'import struct, sys; sys.stdout.buffer.write(struct.pack(\"<4i i ii 2f 2f ii\", 0, 0, 0, 0, 0, 0, 0, 100, 100, 0, 0, 1, 0))'");
    const std::vector<uint8_t> bytes(stored.begin(), stored.end());
    // Thirteen four-byte values; the little-endian format adds no padding between them.
    ASSERT_EQ(bytes.size(), 52u);
    static const bool transfers = (AddCommonTransferFunctionsToScriptingTraitsCache(), true);
    (void)transfers;
    StoredFields fields{reinterpret_cast<ScriptingObjectPtr>(grid)};
    EXPECT_EQ(ReadValue(fields, bytes), bytes.size());
    EXPECT_EQ(grid->m_Constraint, 1);
    EXPECT_EQ(grid->m_ConstraintCount, 0);
    Rebuild();
    EXPECT_EQ(Cell(1), Corner(0, 100));
    EXPECT_EQ(Cell(2), Corner(0, 200));
}

TEST_F(GridFixture, AZeroPitchFitsEveryChildOnOneLine)
{
    Make(4);
    // Cell size plus the untouched spacing is now 0, so the width cannot be divided by it to count
    // columns.
    grid->m_CellSize = {0, 0};
    Rebuild();
    EXPECT_EQ(Cell(3), Corner(0, 0));
    EXPECT_EQ(LayoutUtilityGetPreferredSize(RectOf(*gridObject), 1), 0.0f);
}
} // namespace
