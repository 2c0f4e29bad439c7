/*
 * Evaluates a curve through keys sorted by time, with a cubic between neighbours. Evaluate keeps
 * the coefficients of the last segment in a cache and, on a miss, finds the segment and computes
 * them again; modes it cannot cache go through EvaluateWithoutCache. A call that passes no cache
 * writes m_Cache, even though Evaluate is const. Code that changes keys has to invalidate the
 * caches, and the searches rely on ascending key times.
 */
#include "Runtime/Math/AnimationCurve.h"

#include "Runtime/Math/Quaternion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// An exponent with all bits set means infinity or NaN in IEEE 754.
inline bool IsFiniteBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return (bits & 0x7F800000) != 0x7F800000;
}

const float kInfinity = std::numeric_limits<float>::infinity();
} // namespace

// The start at infinity with the end at 0 makes the range test in Evaluate fail for every time, so
// the next call recomputes.
template<class T>
void AnimationCurveTpl<T>::Cache::Invalidate()
{
    index = 0;
    time = kInfinity;
    timeEnd = 0.0f;
    for (T& c : coeff)
        c = T(0);
}

template<class T>
AnimationCurveTpl<T>::AnimationCurveTpl(MemLabelId label)
    : m_Curve(label), m_PreInfinity(kWrapClamp), m_PostInfinity(kWrapClamp), m_RotationOrder(math::kOrderZXY)
{
    InvalidateCache();
}

// Reaches only the curve's own caches. One that a caller passes to Evaluate must be invalidated by
// that caller after a key changes.
template<class T>
void AnimationCurveTpl<T>::InvalidateCache()
{
    m_Cache.Invalidate();
    m_ClampCache.Invalidate();
}

template<class T>
float AnimationCurveTpl<T>::WrapTime(float t) const
{
    const float first = m_Curve[0].time;
    const float last = m_Curve[m_Curve.size() - 1].time;
    const float length = last - first;
    const float b = t - first;
    int mode;
    if (t < first)
        mode = m_PreInfinity;
    else if (t > last)
        mode = m_PostInfinity;
    else
        return t;

    if (mode == kWrapClamp)
        return t < first ? first : last;
    if (mode == kWrapPingPong)
    {
        // Folds time over a period of twice the length. With keys from 0 to 2, t = 3 gives folded
        // = 3 - 0 - 2 = 1 and the result 1; t = 5 gives 5 - 4 - 2 = -1 and again 1.
        const float folded = b - 2.0f * length * std::floor(b / (2.0f * length)) - length;
        return first + (length - std::fabs(folded));
    }
    return first + (b - length * std::floor(b / length));
}

template<class T>
void AnimationCurveTpl<T>::FindIndexForSampling(const Cache& cache, float t, int& lhs, int& rhs) const
{
    const int count = (int)m_Curve.size();
    const int h = cache.index;
    // The hint may be stale; only an index inside the keys is followed.
    if (h != -1 && h >= 0 && h < count)
    {
        if (m_Curve[h].time < t)
        {
            // Tries the hinted segment and the two after it before the binary search. With keys at
            // 0, 1, 2, 3 and 4, hint 1 and t = 3.5, the third try gives lhs 3.
            for (int i = 0; i < 3; ++i)
                if (h + i + 1 < count && t < m_Curve[h + i + 1].time)
                {
                    lhs = h + i;
                    rhs = std::min(h + i + 1, count - 1);
                    return;
                }
        }
        else
        {
            for (int i = 0; i < 3; ++i)
                if (h - i >= 0 && t >= m_Curve[h - i].time)
                {
                    lhs = h - i;
                    rhs = std::min(h - i + 1, count - 1);
                    return;
                }
        }
    }

    // Finds the first key strictly later than t, so a time on a key starts that key's segment; on
    // the last key both indices name it.
    const Keyframe* found = std::upper_bound(m_Curve.begin(), m_Curve.end(), t,
                                             [](float value, const Keyframe& key) { return value < key.time; });
    const int k = (int)(found - m_Curve.begin());
    // Before the first key (or a NaN time) the first segment answers.
    lhs = std::max(k - 1, 0);
    rhs = std::min(k, count - 1);
}

// Stores the segment as a cubic in the time since its left key. With dx = 2, a rise of 4 and flat
// slopes, the coefficients are -1, 3, 0 and the left value, and the rise at 2 is -8 + 12 = 4.
template<class T>
void AnimationCurveTpl<T>::CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const
{
    const Keyframe& left = m_Curve[lhs];
    const Keyframe& right = m_Curve[rhs];
    cache.index = lhs;
    cache.time = left.time + timeOffset;
    cache.timeEnd = right.time + timeOffset;

    // Keeps the divisions below from dividing by zero when both indices name the same key.
    const float dx = std::max(right.time - left.time, 0.0001f);
    const T m1 = left.outSlope;
    const T m2 = right.inSlope;
    const T dy = right.value - left.value;
    const float length2 = dx * dx;
    const float length3 = length2 * dx;

    cache.coeff[0] = (m1 * dx + m2 * dx - 2.0f * dy) / length3;
    cache.coeff[1] = (3.0f * dy - 2.0f * m1 * dx - m2 * dx) / length2;
    cache.coeff[2] = m1;
    cache.coeff[3] = left.value;
    // An infinite slope marks a step: the left value holds until the next key.
    if (m1 == kInfinity || m2 == kInfinity)
    {
        cache.coeff[0] = T(0);
        cache.coeff[1] = T(0);
        cache.coeff[2] = T(0);
    }
}

template<class T>
void AnimationCurveTpl<T>::EvaluateWithoutCache(float t, T& value) const
{
    const int count = (int)m_Curve.size();
    if (count == 0)
    {
        value = T(0);
        return;
    }
    if (count == 1)
    {
        value = m_Curve[0].value;
        return;
    }

    const float wrapped = WrapTime(t);
    int lhs, rhs;
    FindIndexForSampling(m_Cache, wrapped, lhs, rhs);
    const Keyframe& left = m_Curve[lhs];
    const Keyframe& right = m_Curve[rhs];

    const float dx = right.time - left.time;
    float s = 0.0f;
    T t1 = T(0), t2 = T(0);
    if (dx != 0.0f)
    {
        s = (wrapped - left.time) / dx;
        t1 = dx * left.outSlope;
        t2 = dx * right.inSlope;
    }
    const float s2 = s * s;
    const float s3 = s2 * s;
    value = left.value * (2.0f * s3 - 3.0f * s2 + 1.0f) + t1 * (s3 - 2.0f * s2 + s) + t2 * (s3 - s2) + right.value * (3.0f * s2 - 2.0f * s3);
    // Replaces the sum above, which infinite slopes can turn into infinity or NaN.
    if (left.outSlope == kInfinity || right.inSlope == kInfinity)
        value = left.value;
}

template<class T>
T AnimationCurveTpl<T>::Evaluate(float t, Cache* cache) const
{
    const int count = (int)m_Curve.size();
    if (count == 1)
        return m_Curve[0].value;
    if (cache == nullptr)
        cache = &m_Cache;

    if (!(cache->time <= t && t < cache->timeEnd))
    {
        if (count == 0)
            return T(0);
        const float first = m_Curve[0].time;
        const float last = m_Curve[count - 1].time;
        if (!IsFiniteBits(first) || !IsFiniteBits(last))
            return T(0);

        const float wrapped = first + ((t - first) - (last - first) * std::floor((t - first) / (last - first)));
        int lhs, rhs;
        if (t >= last)
        {
            if (m_PostInfinity == kWrapClamp)
            {
                cache->index = count - 1;
                cache->time = last;
                cache->timeEnd = kInfinity;
                cache->coeff[0] = cache->coeff[1] = cache->coeff[2] = T(0);
                cache->coeff[3] = m_Curve[count - 1].value;
            }
            else if (m_PostInfinity != kWrapRepeat)
            {
                // Ping-pong runs backwards on alternate passes, which a segment moved by a time
                // offset cannot express.
                T value;
                EvaluateWithoutCache(t, value);
                return value;
            }
            else
            {
                // Rounding can leave wrapped slightly outside the keys.
                const float clamped = std::clamp(wrapped, first, last);
                FindIndexForSampling(*cache, clamped, lhs, rhs);
                // The offset moves the segment to the repetition t lies in: with keys at 0 and 2,
                // t = 5 wraps to 1 and the cached range is 4 to 6.
                CalculateCacheData(*cache, lhs, rhs, t - clamped);
            }
        }
        else if (t < first)
        {
            if (m_PreInfinity == kWrapClamp)
            {
                cache->index = 0;
                // The start stays finite because u is measured from it; an infinite u times the
                // zero coefficients would be NaN.
                cache->time = t - 1000.0f;
                cache->timeEnd = first;
                cache->coeff[0] = cache->coeff[1] = cache->coeff[2] = T(0);
                cache->coeff[3] = m_Curve[0].value;
            }
            else if (m_PreInfinity != kWrapRepeat)
            {
                T value;
                EvaluateWithoutCache(t, value);
                return value;
            }
            else
            {
                FindIndexForSampling(*cache, wrapped, lhs, rhs);
                CalculateCacheData(*cache, lhs, rhs, t - wrapped);
            }
        }
        else
        {
            FindIndexForSampling(*cache, t, lhs, rhs);
            CalculateCacheData(*cache, lhs, rhs, 0.0f);
        }
    }

    const float u = t - cache->time;
    return ((cache->coeff[0] * u + cache->coeff[1]) * u + cache->coeff[2]) * u + cache->coeff[3];
}

// Inserts in time order and returns the new index: time 2 added to times 0, 1 and 3 lands at index
// 2. An equal time is refused with -1.
template<class T>
int AnimationCurveTpl<T>::AddKey(const Keyframe& key)
{
    InvalidateCache();
    const Keyframe* found = std::lower_bound(m_Curve.begin(), m_Curve.end(), key.time,
                                             [](const Keyframe& k, float time) { return k.time < time; });
    if (found != m_Curve.end() && found->time == key.time)
        return -1;
    const int index = (int)(found - m_Curve.begin());
    m_Curve.insert(found, key);
    return index;
}

template<class T>
void AnimationCurveTpl<T>::RemoveKeys(int first, int last)
{
    m_Curve.erase(m_Curve.begin() + first, m_Curve.begin() + last);
    InvalidateCache();
}

// Slopes are not tested, as an infinite one is the valid mark of a step.
template<class T>
void AnimationCurveTpl<T>::StripInvalidKeys()
{
    Keyframe* end = std::remove_if(m_Curve.begin(), m_Curve.end(),
                                   [](const Keyframe& k) { return !IsFiniteBits(k.time) || !IsFiniteBits(k.value); });
    m_Curve.erase(end, m_Curve.end());
    InvalidateCache();
}

// Does not sort, so the keys have to arrive in ascending time.
template<class T>
void AnimationCurveTpl<T>::Assign(const Keyframe* first, const Keyframe* last)
{
    m_Curve.assign(first, last);
    StripInvalidKeys();
}

// Slopes are value per time, so doubling the times halves them and the shape is kept. The scale
// must be positive: zero breaks the slopes and a negative one reverses the key order.
template<class T>
void ScaleCurveTime(AnimationCurveTpl<T>& curve, float scale)
{
    for (int i = 0; i < curve.GetKeyCount(); ++i)
    {
        KeyframeTpl<T>& key = curve.GetKey(i);
        key.time *= scale;
        key.inSlope /= scale;
        key.outSlope /= scale;
    }
    curve.InvalidateCache();
}

// The member bodies live here, so other files can link only the instantiations listed.
template class AnimationCurveTpl<float>;
template void ScaleCurveTime<float>(AnimationCurveTpl<float>&, float);
