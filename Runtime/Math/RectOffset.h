#pragma once
// Four integer margins of a rectangle, in the order left, right, top, bottom
// (script RectOffset objects point at one of these).

#include <cstdint>

struct RectOffset
{
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;

    int32_t GetHorizontal() const { return left + right; }
    int32_t GetVertical() const { return top + bottom; }

    bool operator==(const RectOffset&) const = default;

    static const char* GetTypeString() { return "RectOffset"; }
    static constexpr bool AllowTransferOptimization() { return true; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(left, "m_Left");
        transfer.Transfer(right, "m_Right");
        transfer.Transfer(top, "m_Top");
        transfer.Transfer(bottom, "m_Bottom");
    }
};
static_assert(sizeof(RectOffset) == 16);
