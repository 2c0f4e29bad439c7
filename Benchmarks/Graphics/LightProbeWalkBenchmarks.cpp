// The light probe cell of 10 000 positions along a path through a grid of
// 10 x 10 x 10 cubes (six tetrahedra each): the walk from the last cell
// found, against trying every cell with Eigen's 3 x 3 solve.
#include "Runtime/Camera/LightProbes.h"
#include "Tests/Runtime/Camera/LightProbeGrid.h"

#include <Eigen/Dense>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// Finds the tetrahedron that holds each point of a path in two ways, over one grid that is built
// on first use and shared as const. The walk hands its cell on from one position to the next, so
// it gains from the path's neighbouring points lying close together. The Eigen search prepares an
// edge matrix per cell before the clock starts, then scans the cells from index 0 for each
// position. Both count positions as items, so their rates compare directly.
constexpr int kCubes = 10;
constexpr int kPositions = 10000;

struct Grid
{
    LightProbes::LightProbeData data{kMemTempAlloc};
    std::vector<Vector3f> path;

    Grid()
    {
        lightprobegrid::Build(kCubes, data);
        // A closed curve that stays inside the grid and crosses it several times.
        for (int i = 0; i < kPositions; ++i)
        {
            // s stops just short of a full turn, so the last point lies next to the first. Each
            // coordinate stays within 5 - 4.3 = 0.7 and 5 + 4.3 = 9.3.
            const float s = 6.2831853f * float(i) / kPositions;
            path.push_back(Vector3f(5.0f + 4.3f * std::sin(3 * s), 5.0f + 4.3f * std::sin(2 * s + 0.5f),
                                    5.0f + 4.3f * std::cos(5 * s)));
        }
    }
};

const Grid& GetGrid()
{
    static const Grid grid;
    return grid;
}

void BM_LightProbeWalk_GridPath(benchmark::State& state)
{
    const Grid& grid = GetGrid();
    for (auto _ : state)
    {
        // Declared outside the inner loop so that the cell carries over between positions, and
        // reset per iteration so that each one repeats the same walk.
        int cell = 0;
        Vector4f weights(0, 0, 0, 0);
        float t = 0;
        for (const Vector3f& position : grid.path)
        {
            grid.data.GetLightProbeInterpolationWeights(position, cell, weights, t);
            benchmark::DoNotOptimize(weights);
        }
        benchmark::DoNotOptimize(cell);
    }
    state.SetItemsProcessed(state.iterations() * kPositions);
}
BENCHMARK(BM_LightProbeWalk_GridPath)->Unit(benchmark::kMicrosecond);

void BM_LightProbeCellSearch_Eigen(benchmark::State& state)
{
    const Grid& grid = GetGrid();
    const dynamic_array<Tetrahedron>& cells = grid.data.m_Tetrahedralization.m_Tetrahedra;
    std::vector<Eigen::Matrix3f> offsets;
    std::vector<Eigen::Vector3f> origins;
    for (const Tetrahedron& cell : cells)
    {
        // The fourth corner is the origin and the columns are the edges to the other three.
        // Solving against them gives the weights of corners 0 to 2; the fourth is what is left to
        // 1, so 0.2, 0.3 and 0.1 leave 0.4.
        const Vector3f& o = grid.data.m_Positions[cell.indices[3]];
        Eigen::Matrix3f m;
        for (int k = 0; k < 3; ++k)
        {
            const Vector3f& p = grid.data.m_Positions[cell.indices[k]];
            m.col(k) = Eigen::Vector3f(p.x - o.x, p.y - o.y, p.z - o.z);
        }
        offsets.push_back(m);
        origins.push_back(Eigen::Vector3f(o.x, o.y, o.z));
    }
    for (auto _ : state)
    {
        for (const Vector3f& position : grid.path)
        {
            const Eigen::Vector3f q(position.x, position.y, position.z);
            Eigen::Vector4f weights = Eigen::Vector4f::Zero();
            int found = -1;
            // Stops at the first cell that accepts the point, so a point on a shared face goes to
            // the lower index.
            for (size_t i = 0; i < offsets.size() && found < 0; ++i)
            {
                // The matrix is factorised again for each cell tried, and that cost is part of the
                // figure.
                const Eigen::Vector3f w = offsets[i].partialPivLu().solve(q - origins[i]);
                if (w.minCoeff() >= 0 && 1.0f - w.sum() >= 0)
                {
                    found = static_cast<int>(i);
                    weights << w, 1.0f - w.sum();
                }
            }
            benchmark::DoNotOptimize(found);
            benchmark::DoNotOptimize(weights);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPositions);
}
BENCHMARK(BM_LightProbeCellSearch_Eigen)->Unit(benchmark::kMicrosecond);
} // namespace
