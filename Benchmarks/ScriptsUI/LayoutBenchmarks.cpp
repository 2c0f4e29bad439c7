// A vertical group of 200 children with layout elements, laid out at once by
// the layout rebuilder, beside the same measure and place over flat arrays.
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Scripts/UI/Layout/LayoutElement.h"
#include "Scripts/UI/Layout/LayoutGroup.h"
#include "Scripts/UI/Layout/LayoutRebuilder.h"
#include "Scripts/UI/Layout/LayoutRects.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Scripts/UI/UITestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace UIScripts;

namespace
{
constexpr int kChildren = 200;
constexpr float kWidth = 300.0f;
// Lies between the flat version's minimum total of 4605 and its preferred total of 6806, so its
// rows end up between their two heights.
constexpr float kHeight = 5000.0f;
constexpr float kSpacing = 2.0f;
constexpr float kPadding = 4.0f;

// The cycles of 3, 5 and 4 rows repeat together after 60. Row 7 gets 21, 32 and 0. The minimum is
// at most 22 and the preferred height at least 30, so the preferred one is always the larger.
float MinHeightOf(int i) { return 20.0f + float(i % 3); }
float PreferredHeightOf(int i) { return 30.0f + float(i % 5); }
float FlexibleHeightOf(int i) { return i % 4 == 0 ? 1.0f : 0.0f; }

void BM_LayoutRebuild_Vertical200(benchmark::State& state)
{
    InitializeBatchDelete();
    UITests::EnsureUIClasses();
    GameObject& root = UITests::NewUIObject("column");
    RectSetSizeDelta(UITests::RectOf(root), {kWidth, kHeight});
    auto* group = reinterpret_cast<HorizontalOrVerticalLayoutGroupScript*>(UITests::AddScript(root, UIClass("VerticalLayoutGroup")));
    group->m_Spacing = kSpacing;
    group->m_ChildForceExpandHeight = false;
    std::vector<GameObject*> children;
    for (int i = 0; i < kChildren; ++i)
    {
        children.push_back(&UITests::NewUIObject("row", &root));
        auto* element = reinterpret_cast<LayoutElementScript*>(UITests::AddScript(*children.back(), UIClass("LayoutElement")));
        element->m_MinHeight = MinHeightOf(i);
        element->m_PreferredHeight = PreferredHeightOf(i);
        element->m_FlexibleHeight = FlexibleHeightOf(i);
        element->m_MinWidth = 100.0f;
    }
    for (auto _ : state)
    {
        ForceRebuildLayoutImmediate(UITests::RectOf(root));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kChildren);
    // A width equal to the column's shows that the pass reached the last row; otherwise the
    // benchmark reports an error instead of a time.
    if (RectSize(UITests::RectOf(*children.back()), 0) != kWidth)
        state.SkipWithError("the rows were not laid out");
    UITests::DestroyNow(root);
    CleanupBatchDelete();
}
BENCHMARK(BM_LayoutRebuild_Vertical200);

// The rect setters of the vertical pass alone: each row set from the top
// edge at its place, the values already there, as in a repeated rebuild.
void BM_RectSetFromParentEdge_Vertical200(benchmark::State& state)
{
    InitializeBatchDelete();
    UITests::EnsureUIClasses();
    GameObject& root = UITests::NewUIObject("column");
    RectSetSizeDelta(UITests::RectOf(root), {kWidth, kHeight});
    std::vector<VorlaEngineScripts::RectTransformScript*> rows;
    for (int i = 0; i < kChildren; ++i)
        rows.push_back(UITests::RectOf(UITests::NewUIObject("row", &root)));
    for (auto _ : state)
    {
        float pos = kPadding;
        for (int i = 0; i < kChildren; ++i)
        {
            // Axis 1 is the vertical one. With 4 of padding and 2 of spacing the first rows start
            // at 4, 36 and 69.
            LayoutGroupSetChildAlongAxisSized(rows[i], 1, pos, PreferredHeightOf(i));
            pos += PreferredHeightOf(i) + kSpacing;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kChildren);
    if (RectSize(rows.back(), 1) != PreferredHeightOf(kChildren - 1))
        state.SkipWithError("the rows were not set");
    UITests::DestroyNow(root);
    CleanupBatchDelete();
}
BENCHMARK(BM_RectSetFromParentEdge_Vertical200);

struct Sizes
{
    float min, preferred, flexible;
};

// The same two passes per axis: totals from the children, then each child's
// position and size, written to flat arrays.
void BM_StdLayout_Vertical200(benchmark::State& state)
{
    std::vector<Sizes> across(kChildren), along(kChildren);
    for (int i = 0; i < kChildren; ++i)
    {
        across[i] = {100.0f, 100.0f, 1.0f};
        along[i] = {MinHeightOf(i), PreferredHeightOf(i), FlexibleHeightOf(i)};
    }
    std::vector<float> x(kChildren), width(kChildren), y(kChildren), height(kChildren);
    for (auto _ : state)
    {
        float acrossMin = 0.0f, acrossPreferred = 0.0f, acrossFlexible = 0.0f;
        for (const Sizes& s : across)
        {
            // Across the column the rows share the same space, so the totals are maxima; along it
            // they are stacked, so the later pass adds them up.
            acrossMin = std::max(acrossMin, s.min);
            acrossPreferred = std::max(acrossPreferred, s.preferred);
            acrossFlexible = std::max(acrossFlexible, s.flexible);
        }
        for (int i = 0; i < kChildren; ++i)
        {
            const Sizes& s = across[i];
            // A flexible width above 0 raises the upper limit to the whole column, so these rows
            // get 300; with 0 they would stay at the preferred 100.
            width[i] = std::clamp(kWidth, s.min, s.flexible > 0.0f ? kWidth : s.preferred);
            x[i] = (kWidth - width[i]) * 0.0f;
        }
        float totalMin = 2.0f * kPadding, totalPreferred = 2.0f * kPadding, totalFlexible = 0.0f;
        for (const Sizes& s : along)
        {
            totalMin += s.min + kSpacing;
            totalPreferred += s.preferred + kSpacing;
            totalFlexible += s.flexible;
        }
        // The loop adds a gap after every row, 200 in all, and one is taken back since only 199
        // lie between rows. This counts on at least one child.
        totalMin -= kSpacing;
        totalPreferred -= kSpacing;
        // The share of the way from minimum to preferred: (5000 - 4605) / (6806 - 4605), about
        // 0.18. Equal totals are caught first, as they would divide by zero.
        const float t = totalMin == totalPreferred ? 0.0f : std::clamp((kHeight - totalMin) / (totalPreferred - totalMin), 0.0f, 1.0f);
        // Height beyond the preferred total is split among the flexible rows by their weights;
        // here 5000 is below 6806, so k is 0.
        const float k = kHeight > totalPreferred && totalFlexible > 0.0f ? (kHeight - totalPreferred) / totalFlexible : 0.0f;
        float pos = kPadding;
        for (int i = 0; i < kChildren; ++i)
        {
            const Sizes& s = along[i];
            // Row 0 becomes 20 + 10 * 0.18, about 21.8. With the gaps and padding, the rows fill
            // the 5000 up to rounding.
            height[i] = s.min + (s.preferred - s.min) * t + s.flexible * k;
            y[i] = pos;
            pos += height[i] + kSpacing;
        }
        // Nothing else reads these maxima, so without this the compiler could drop the loop that
        // finds them.
        benchmark::DoNotOptimize(acrossMin + acrossPreferred + acrossFlexible);
        benchmark::DoNotOptimize(x.data());
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kChildren);
}
BENCHMARK(BM_StdLayout_Vertical200);
} // namespace
