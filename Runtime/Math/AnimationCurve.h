#pragma once
// Keyframe curve with cached cubic-Hermite evaluation and wrap modes before
// the first and after the last key.
//
// Evaluation writes the cache it is given (null means the curve's default
// cache), so concurrent evaluation of one curve needs distinct caches.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Containers/dynamic_array.h"

#include <cstdint>

template<class T>
struct KeyframeTpl
{
    float time;
    T value;
    T inSlope;
    T outSlope; // +infinity on either side of a segment holds the left value

    KeyframeTpl() = default;
    KeyframeTpl(float inTime, const T& inValue) : time(inTime), value(inValue), inSlope(0), outSlope(0) {}
    KeyframeTpl(float inTime, const T& inValue, const T& in, const T& out) : time(inTime), value(inValue), inSlope(in), outSlope(out) {}

    // Stored version 2: the four members by name.
    static const char* GetTypeString() { return "Keyframe"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
        transfer.Transfer(inSlope, "inSlope");
        transfer.Transfer(outSlope, "outSlope");
    }
};

enum WrapMode : int32_t
{
    kWrapPingPong = 0,
    kWrapRepeat = 1,
    kWrapClamp = 2, // any other value behaves as repeat
};

template<class T>
class AnimationCurveTpl
{
public:
    typedef KeyframeTpl<T> Keyframe;

    // One cubic segment: value(t) = ((a u + b) u + c) u + d with u = t - time,
    // valid for time <= t < timeEnd.
    struct Cache
    {
        int32_t index;
        float time;
        float timeEnd;
        T coeff[4];

        void Invalidate();
    };

    explicit AnimationCurveTpl(MemLabelId label = kMemDefault);

    T Evaluate(float t, Cache* cache = nullptr) const;
    // Reads the default cache's index as a search hint but writes no cache.
    void EvaluateWithoutCache(float t, T& value) const;
    float WrapTime(float t) const;

    void FindIndexForSampling(const Cache& cache, float t, int& lhs, int& rhs) const;
    void CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const;

    // The key's index, or -1 when a key at exactly that time exists.
    int AddKey(const Keyframe& key);
    // Erases keys [first, last).
    void RemoveKeys(int first, int last);
    // Drops keys whose time or value is infinite or NaN.
    void StripInvalidKeys();
    // Replaces the keys (which must be sorted by time) and strips invalid ones.
    void Assign(const Keyframe* first, const Keyframe* last);
    void InvalidateCache();

    int GetKeyCount() const { return (int)m_Curve.size(); }
    const Keyframe& GetKey(int i) const { return m_Curve[i]; }
    Keyframe& GetKey(int i) { return m_Curve[i]; }
    const dynamic_array<Keyframe>& GetKeys() const { return m_Curve; }

    int GetPreInfinity() const { return m_PreInfinity; }
    int GetPostInfinity() const { return m_PostInfinity; }
    void SetPreInfinity(int mode) { m_PreInfinity = mode; InvalidateCache(); }
    void SetPostInfinity(int mode) { m_PostInfinity = mode; InvalidateCache(); }

    // Stored version 2: the keys, then the wrap modes and the rotation order.
    // A read replaces the keys as stored and drops what evaluation cached.
    static const char* GetTypeString() { return "AnimationCurve"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Curve, "m_Curve");
        transfer.Align();
        transfer.Transfer(m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(m_PostInfinity, "m_PostInfinity");
        transfer.Transfer(m_RotationOrder, "m_RotationOrder");
        if constexpr (TransferFunction::IsReading())
            InvalidateCache();
    }

    // The default cache, for callers that inspect what evaluation cached.
    const Cache& GetCache() const { return m_Cache; }

    mutable Cache m_Cache;
    mutable Cache m_ClampCache;
    dynamic_array<Keyframe> m_Curve;
    int32_t m_PreInfinity;
    int32_t m_PostInfinity;
    int32_t m_RotationOrder; // Euler order for curves of Euler angles; not used here
};

typedef AnimationCurveTpl<float> AnimationCurve;

// Times multiplied by scale, slopes divided by it.
template<class T>
void ScaleCurveTime(AnimationCurveTpl<T>& curve, float scale);
