/*
 * Normalises a vector by scaling with its largest component before squaring.
 */
#include "Runtime/Math/Vector3.h"

#include <cmath>

Vector3f NormalizeRobust(const Vector3f& v, float& outInverseLength, float epsilon)
{
    float c[3];
    // Writing the test with <= lets NaN through as a component.
    for (int i = 0; i < 3; ++i)
        c[i] = std::fabs(v[i]) <= epsilon ? 0.0f : v[i];

    int largest = 0;
    for (int i = 1; i < 3; ++i)
        if (std::fabs(c[i]) > std::fabs(c[largest]))
            largest = i;

    const float m = std::fabs(c[largest]);
    if (m == 0.0f)
    {
        outInverseLength = 0.0f;
        return Vector3f(0.0f, 1.0f, 0.0f);
    }

    // Divide by the largest magnitude first so the squares neither
    // underflow nor overflow.
    const int i1 = (largest + 1) % 3;
    const int i2 = (largest + 2) % 3;
    const float a = c[i1] / m;
    const float b = c[i2] / m;
    const float s = (float)(1.0 / std::sqrt((double)(a * a + b * b + 1.0f)));

    Vector3f res;
    res[largest] = c[largest] < 0.0f ? -s : s;
    res[i1] = a * s;
    res[i2] = b * s;
    // Undoes the scaling by m: (3, 0, 4) has m = 4 and s = 0.8, giving (0.6, 0, 0.8) and 0.8 / 4 =
    // 0.2, the reciprocal of length 5.
    outInverseLength = s / m;
    return res;
}
