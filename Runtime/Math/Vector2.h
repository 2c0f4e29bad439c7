/*
 * Holds two adjacent floats with component-wise arithmetic, exact comparison and serialization by
 * component name. Results are returned by value, and only the compound operators, the mutable
 * index and Transfer can modify an object.
 */
#pragma once
// Plain two-float vector used by the UI rectangles and texture coordinates.

struct Vector2f
{
    float x, y;

    // Leaves x and y uninitialised in a plain local; use zero or the two-argument constructor when
    // a value is needed.
    Vector2f() = default;
    constexpr Vector2f(float inX, float inY) : x(inX), y(inY) {}

    // Steps from x to its neighbour, so y must stay directly behind it; i must be 0 or 1 and is
    // not checked.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    Vector2f& operator+=(const Vector2f& o) { x += o.x; y += o.y; return *this; }
    Vector2f& operator-=(const Vector2f& o) { x -= o.x; y -= o.y; return *this; }

    // Exact comparison without tolerance: NaN differs from itself, and -0 equals 0.
    bool operator==(const Vector2f& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Vector2f& o) const { return !(*this == o); }

    // Stored as the floats "x" and "y"; the tolerant reader takes each
    // component by name.
    static const char* GetTypeString() { return "Vector2f"; }
    static constexpr bool AllowTransferOptimization() { return true; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }

    static const Vector2f zero;
    static const Vector2f one;
};

// Defined after the class because a constexpr member of its own type needs the complete type.
inline constexpr Vector2f Vector2f::zero{0.0f, 0.0f};
inline constexpr Vector2f Vector2f::one{1.0f, 1.0f};

inline Vector2f operator+(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x + b.x, a.y + b.y); }
inline Vector2f operator-(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x - b.x, a.y - b.y); }
inline Vector2f operator*(const Vector2f& a, float s) { return Vector2f(a.x * s, a.y * s); }
inline Vector2f Scale(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x * b.x, a.y * b.y); }
