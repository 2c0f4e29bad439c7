#pragma once
// An axis-aligned rectangle by its lower-left corner and size.

#include "Runtime/Math/Vector2.h"

struct Rectf
{
    float x, y, width, height;

    Rectf() : x(0.0f), y(0.0f), width(0.0f), height(0.0f) {}
    Rectf(float inX, float inY, float inWidth, float inHeight) : x(inX), y(inY), width(inWidth), height(inHeight) {}

    Vector2f GetPosition() const { return Vector2f(x, y); }
    Vector2f GetSize() const { return Vector2f(width, height); }

    bool operator==(const Rectf& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
    bool operator!=(const Rectf& o) const { return !(*this == o); }

    // Stored as the floats "x", "y", "width" and "height".
    static const char* GetTypeString() { return "Rectf"; }
    static constexpr bool AllowTransferOptimization() { return true; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
    }
};
