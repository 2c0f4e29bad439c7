// Barycentric weights of a point in a triangle against numpy's least-squares
// solution in the triangle's dominant plane.
#include "Runtime/Graphics/LightProbeUtils.h"

#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

// The weights have to ignore the coordinate along the largest component of the normal: in the
// first case the normal is (1, -0.2, -0.1), so the point's x of 5 plays no part. The last point
// lies outside its triangle and gives -1, 1, 1, so weights must not be clamped.
TEST(LightProbeUtils, BarycentricWeightsMatchNumpyInEachDominantPlane)
{
    // Triangles facing x, y and z most, and a point off the plane.
    const Vector3f cases[][4] = {
        {{0, 0, 0}, {0.2f, 1, 0}, {0.1f, 0, 1}, {5, 0.3f, 0.4f}},
        {{0, 0, 0}, {0, 0.3f, 1}, {1, 0.1f, 0}, {0.25f, -4, 0.5f}},
        {{1, 1, 2}, {3, 1, 2.5f}, {1, 4, 2}, {2, 2, 9}},
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
    };
    // One program handles the four triangles in a single Python run. It is passed inside double
    // quotes, so its text may use single quotes only.
    std::ostringstream script;
    script << "import numpy as np\n";
    for (const auto& c : cases)
    {
        script << "p=np.array([";
        for (int i = 0; i < 3; ++i)
            script << "[" << c[i].x << "," << c[i].y << "," << c[i].z << "],";
        // Two equations match the kept coordinates and the row of ones makes the weights sum to 1.
        script << "]);q=np.array([" << c[3].x << "," << c[3].y << "," << c[3].z << "])\n"
               << "n=np.cross(p[1]-p[0],p[2]-p[0]);k=[a for a in range(3) if a!=int(np.argmax(np.abs(n)))]\n"
               << "A=np.vstack([p[:,k].T,np.ones(3)]);w=np.linalg.solve(A,np.append(q[k],1))\n"
               << "print(' '.join('%.7f'%x for x in w))\n";
    }
    const std::string out = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " -c \"" + script.str() + "\"");
    // Output lines follow the order of the cases, so the second loop must run over them in the
    // same order.
    std::istringstream expected(out);
    for (const auto& c : cases)
    {
        const Vector3f p[3] = {c[0], c[1], c[2]};
        const Vector3f w = LightProbeUtils::BarycentricCoordinates3DTriangle(p, c[3]);
        float e[3];
        ASSERT_TRUE(expected >> e[0] >> e[1] >> e[2]) << out;
        EXPECT_NEAR(e[0], w.x, 1e-5f);
        EXPECT_NEAR(e[1], w.y, 1e-5f);
        EXPECT_NEAR(e[2], w.z, 1e-5f);
        EXPECT_NEAR(1.0f, w.x + w.y + w.z, 1e-6f);
    }
}

// Each corner weighs one for itself and nothing for the others.
TEST(LightProbeUtils, ACornerWeighsOnlyItself)
{
    const Vector3f p[3] = {{1, 1, 2}, {3, 1, 2.5f}, {1, 4, 2}};
    const Vector3f expected[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i)
    {
        // Corners are the exact solutions, which also pins the order of x, y and z to the order of
        // the points.
        const Vector3f w = LightProbeUtils::BarycentricCoordinates3DTriangle(p, p[i]);
        EXPECT_NEAR(expected[i].x, w.x, 1e-6f) << i;
        EXPECT_NEAR(expected[i].y, w.y, 1e-6f) << i;
        EXPECT_NEAR(expected[i].z, w.z, 1e-6f) << i;
    }
}
