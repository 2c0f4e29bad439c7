#pragma once
// Adds up the fewest bytes a value can occupy in a stream: basic values by
// width, every array, string, map and typeless block by its 4-byte count,
// padding ignored. Runs a default element's Transfer once per type.

#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/ResourceImage.h"

struct StreamingInfo;

class MinimumSizeTransfer : public TransferBase
{
public:
    MinimumSizeTransfer() : TransferBase(0), m_Size(0) {}

    static constexpr bool IsWriting() { return true; }

    size_t GetSize() const { return m_Size; }

    template<class T>
    void Transfer(T& data, const char*, uint32_t = 0) { SerializeTraits<T>::Transfer(data, *this); }
    template<class T>
    void TransferWithTypeString(T& data, const char*, const char*, uint32_t = 0) { SerializeTraits<T>::Transfer(data, *this); }
    template<class T>
    void TransferBasicData(T&) { m_Size += sizeof(T); }
    template<class C>
    void TransferSTLStyleArray(C&, uint32_t = 0) { m_Size += 4; }
    template<class C>
    void TransferSTLStyleMap(C&, uint32_t = 0) { m_Size += 4; }
    void TransferTypeless(uint32_t*, const char*, uint32_t = 0) { m_Size += 4; }
    void TransferTypelessData(uint32_t, void*, uint32_t = 0) {}
    void TransferResourceImage(ResourceImageKind, const char*, StreamingInfo&) { m_Size += 12; }
    void Align() {}

private:
    size_t m_Size;
};

template<class T>
size_t MinimumStoredSizeOf()
{
    typedef SerializeTraits<T> Traits;
    if constexpr (Traits::IsBasicType() || Traits::AllowTransferOptimization())
        return sizeof(T);
    else if constexpr (std::is_default_constructible_v<T>)
    {
        static const size_t size = [] {
            T value{};
            MinimumSizeTransfer measure;
            Traits::Transfer(value, measure);
            return measure.GetSize();
        }();
        return size;
    }
    else
        return 0;
}
