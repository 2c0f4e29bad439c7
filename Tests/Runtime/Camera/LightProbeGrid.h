#pragma once
// Light probe data over a grid of unit cubes with a probe at every corner,
// each cube cut into six tetrahedra around its main diagonal (the same cut
// in every cube, so neighbouring cubes share faces). A face on the grid's
// boundary names its own cell as neighbour. No outer cells.

#include "Runtime/Camera/LightProbes.h"

#include <algorithm>
#include <array>
#include <map>

namespace lightprobegrid
{
inline int ProbeIndex(int n, int x, int y, int z)
{
    return (z * (n + 1) + y) * (n + 1) + x;
}

// The inverse of the corner offsets from corner 3, as the walk reads it.
inline Matrix3x4f InnerMatrix(const Vector3f corners[4])
{
    const Vector3f a = corners[0] - corners[3], b = corners[1] - corners[3], c = corners[2] - corners[3];
    // Rows of the inverse of the matrix with columns a, b, c.
    const Vector3f rows[3] = {Cross(b, c), Cross(c, a), Cross(a, b)};
    const float determinant = Dot(a, rows[0]);
    Matrix3x4f m;
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            m.Get(r, k) = rows[r][k] / determinant;
    return m;
}

// n x n x n cubes from the origin.
inline void Build(int n, LightProbes::LightProbeData& data)
{
    data.m_Positions.clear();
    data.m_Tetrahedralization.m_Tetrahedra.clear();
    data.m_Tetrahedralization.m_HullRays.clear();
    for (int z = 0; z <= n; ++z)
        for (int y = 0; y <= n; ++y)
            for (int x = 0; x <= n; ++x)
                data.m_Positions.push_back(Vector3f(float(x), float(y), float(z)));
    static const int kOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                for (const auto& order : kOrders)
                {
                    int at[3] = {x, y, z};
                    Tetrahedron cell;
                    Vector3f corners[4];
                    for (int k = 0; k < 4; ++k)
                    {
                        if (k > 0)
                            ++at[order[k - 1]];
                        cell.indices[k] = ProbeIndex(n, at[0], at[1], at[2]);
                        corners[k] = data.m_Positions[cell.indices[k]];
                    }
                    cell.matrix = InnerMatrix(corners);
                    data.m_Tetrahedralization.m_Tetrahedra.push_back(cell);
                }
    // Faces by their sorted corners: the two cells on either side.
    std::map<std::array<int, 3>, std::array<int, 2>> faces;
    const int count = static_cast<int>(data.m_Tetrahedralization.m_Tetrahedra.size());
    auto faceOf = [&](int cell, int opposite) {
        std::array<int, 3> face;
        int j = 0;
        for (int k = 0; k < 4; ++k)
            if (k != opposite)
                face[j++] = data.m_Tetrahedralization.m_Tetrahedra[cell].indices[k];
        std::sort(face.begin(), face.end());
        return face;
    };
    for (int cell = 0; cell < count; ++cell)
        for (int k = 0; k < 4; ++k)
        {
            auto [it, added] = faces.try_emplace(faceOf(cell, k), std::array<int, 2>{cell, cell});
            if (!added)
                it->second[1] = cell;
        }
    for (int cell = 0; cell < count; ++cell)
        for (int k = 0; k < 4; ++k)
        {
            const std::array<int, 2>& sides = faces[faceOf(cell, k)];
            data.m_Tetrahedralization.m_Tetrahedra[cell].neighbors[k] = sides[0] == cell ? sides[1] : sides[0];
        }
}
} // namespace lightprobegrid
