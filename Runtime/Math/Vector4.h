/*
 * Stores four adjacent floats with access by name, index or pointer, exact comparison and named
 * serialization, but defines no arithmetic.
 */
#pragma once
// Plain four-float vector (shader constants, clip-space points, packed planes).

struct Vector4f
{
    float x, y, z, w;

    // Leaves all four components uninitialised in a plain local.
    Vector4f() = default;
    constexpr Vector4f(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    // Relies on x, y, z and w being consecutive; i must be 0..3.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }

    // Compares w as well, so two points with equal x, y and z can still differ.
    bool operator==(const Vector4f& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    bool operator!=(const Vector4f& o) const { return !(*this == o); }

    static const char* GetTypeString() { return "Vector4f"; }
    static constexpr bool AllowTransferOptimization() { return true; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
};
