/*
 * Arithmetic on whole human poses: clearing, copying, adding, subtracting, weighting, mirroring,
 * blending and layering. Most operations are small lambdas run by the ForEach helpers, which walk
 * the root and goal transforms, the scalar values and the translation offsets, and hand each
 * element its mask bit. Of a goal only the transform takes part; goal weights, hints and the
 * look-at fields are left alone throughout. A blend must run as HumanPoseBlendBegin, then
 * HumanPoseBlendNode for each input, then HumanPoseBlendEnd, with the partial sums kept in the
 * accumulator.
 */
#include "Runtime/jorvel/human/HumanPose.h"

namespace jorvel
{
namespace human
{
using math::float4;
using math::trsX;

namespace
{
const float4 kOne(1.0f, 1.0f, 1.0f, 1.0f);

// The transforms of a pose: the root and the four goals.
template<class Function>
void ForEachTransform(HumanPose& pose, Function f)
{
    f(pose.m_RootX, kMaskRootIndex);
    for (int g = 0; g < kGoalCount; ++g)
        f(pose.m_Goals[g].m_X, kMaskGoalIndex + g);
}

template<class Function>
void ForEachTransform2(HumanPose& out, const HumanPose& in, Function f)
{
    f(out.m_RootX, in.m_RootX, kMaskRootIndex);
    for (int g = 0; g < kGoalCount; ++g)
        f(out.m_Goals[g].m_X, in.m_Goals[g].m_X, kMaskGoalIndex + g);
}

// f(out value, in value, mask bit) over the muscles, both hands' finger
// values and the translation offsets.
template<class Function>
void ForEachValue(HumanPose& out, const HumanPose& in, Function f)
{
    for (int m = 0; m < kMuscleCount; ++m)
        f(out.m_Muscles[m], in.m_Muscles[m], kMaskMuscleIndex + m);
    // All finger values of a hand share one mask bit, so a hand is selected or dropped as a whole.
    for (int i = 0; i < hand::kFingerValueCount; ++i)
        f(out.m_LeftFingers.m_FingerValues[i], in.m_LeftFingers.m_FingerValues[i], kMaskLeftHandIndex);
    for (int i = 0; i < hand::kFingerValueCount; ++i)
        f(out.m_RightFingers.m_FingerValues[i], in.m_RightFingers.m_FingerValues[i], kMaskRightHandIndex);
}

// The offsets have a walk of their own because they are float4, and a lambda taking float
// references could not accept them.
template<class Function>
void ForEachTDoF(HumanPose& out, const HumanPose& in, Function f)
{
    for (int i = 0; i < kTDoFCount; ++i)
        f(out.m_TranslationDoFs[i], in.m_TranslationDoFs[i], kMaskTDoFIndex + i);
}

// Reflects across the x = 0 plane: (0.3, 1, 2) becomes (-0.3, 1, 2). For rotations the reflection
// keeps turns about x and reverses those about y and z, hence the two sign changes in MirrorX.
float4 Mirrored(const float4& t) { return float4(-t.x, t.y, t.z, 0.0f); }
void MirrorX(trsX& x)
{
    x.t = Mirrored(x.t);
    x.q = float4(x.q.x, -x.q.y, -x.q.z, x.q.w);
}

template<class T>
void Swap(T& a, T& b)
{
    T c = a;
    a = b;
    b = c;
}
} // namespace

HumanPoseMask FullBodyMask()
{
    HumanPoseMask mask;
    mask.set_all();
    return mask;
}

// Entries 5..8 and 13..16 are left limb bones, and the right ones follow four places later.
// HumanPoseMirror swaps by these positions, so the table and its loop must change together. The
// unsigned comparison also turns a negative i into -1.
int32_t BoneFromTDoF(int32_t i)
{
    static const int32_t kBones[kTDoFCount] = {7, 8, 9, 10, 11, 1, 3, 5, 20, 2, 4, 6, 21, 12, 14, 16, 18, 13, 15, 17, 19};
    return uint32_t(i) < uint32_t(kTDoFCount) ? kBones[i] : -1;
}

void HumanPoseClear(HumanPose& pose)
{
    ForEachTransform(pose, [](trsX& x, uint32_t) { x = trsX(); });
    ForEachValue(pose, pose, [](float& v, const float&, uint32_t) { v = 0.0f; });
    ForEachTDoF(pose, pose, [](float4& t, const float4&, uint32_t) { t = float4(0.0f); });
}

// The mask names what to keep: elements whose bit is set stay as they are and the others return to
// their neutral value.
void HumanPoseClear(HumanPose& pose, const HumanPoseMask& mask)
{
    ForEachTransform(pose, [&](trsX& x, uint32_t bit) { if (!mask.test(bit)) x = trsX(); });
    ForEachValue(pose, pose, [&](float& v, const float&, uint32_t bit) { if (!mask.test(bit)) v = 0.0f; });
    ForEachTDoF(pose, pose, [&](float4& t, const float4&, uint32_t bit) { if (!mask.test(bit)) t = float4(0.0f); });
}

// With valuesOnly the destination keeps its own root and goal transforms and takes just muscles,
// fingers and offsets.
void HumanPoseCopy(HumanPose& destination, const HumanPose& source, bool valuesOnly)
{
    if (!valuesOnly)
        ForEachTransform2(destination, source, [](trsX& d, const trsX& s, uint32_t) { d = s; });
    for (int m = 0; m < kMuscleCount; ++m)
        destination.m_Muscles[m] = source.m_Muscles[m];
    hand::HandPoseCopy(source.m_LeftFingers, destination.m_LeftFingers);
    hand::HandPoseCopy(source.m_RightFingers, destination.m_RightFingers);
    ForEachTDoF(destination, source, [](float4& d, const float4& s, uint32_t) { d = s; });
}

// Unselected elements are reset to neutral rather than left as they were in the destination. Use
// HumanPoseAddOverrideLayer with weight 1 to keep them instead.
void HumanPoseCopy(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask)
{
    if (mask.all())
    {
        HumanPoseCopy(destination, source, false);
        return;
    }
    ForEachTransform2(destination, source, [&](trsX& d, const trsX& s, uint32_t bit) { d = mask.test(bit) ? s : trsX(); });
    ForEachValue(destination, source, [&](float& d, const float& s, uint32_t bit) { d = mask.test(bit) ? s : 0.0f; });
    ForEachTDoF(destination, source, [&](float4& d, const float4& s, uint32_t bit) { d = mask.test(bit) ? s : float4(0.0f); });
}

void HumanPoseAdd(HumanPose& out, const HumanPose& a, const HumanPose& b)
{
    out.m_RootX = math::mul(a.m_RootX, b.m_RootX);
    for (int g = 0; g < kGoalCount; ++g)
        out.m_Goals[g].m_X = math::mul(a.m_Goals[g].m_X, b.m_Goals[g].m_X);
    for (int m = 0; m < kMuscleCount; ++m)
        out.m_Muscles[m] = a.m_Muscles[m] + b.m_Muscles[m];
    for (int i = 0; i < hand::kFingerValueCount; ++i)
    {
        out.m_LeftFingers.m_FingerValues[i] = a.m_LeftFingers.m_FingerValues[i] + b.m_LeftFingers.m_FingerValues[i];
        out.m_RightFingers.m_FingerValues[i] = a.m_RightFingers.m_FingerValues[i] + b.m_RightFingers.m_FingerValues[i];
    }
    for (int i = 0; i < kTDoFCount; ++i)
        out.m_TranslationDoFs[i] = a.m_TranslationDoFs[i] + b.m_TranslationDoFs[i];
}

namespace
{
// Gives a relative to b: the offset is rotated into b's frame and b's rotation is taken off from
// the left. With unit scales, adding the result back onto b restores a: b at x = 1 without
// rotation and a at x = 3 give 2, and 1 + 2 is 3. The result carries scale one whatever the inputs
// had.
trsX SubX(const trsX& a, const trsX& b)
{
    float4 cq = math::quatConj(b.q);
    return trsX(math::quatMulVec(cq, a.t - b.t), math::quatMul(cq, a.q), kOne);
}
} // namespace

void HumanPoseSub(HumanPose& out, const HumanPose& a, const HumanPose& b)
{
    out.m_RootX = SubX(a.m_RootX, b.m_RootX);
    for (int g = 0; g < kGoalCount; ++g)
        out.m_Goals[g].m_X = SubX(a.m_Goals[g].m_X, b.m_Goals[g].m_X);
    for (int m = 0; m < kMuscleCount; ++m)
        out.m_Muscles[m] = a.m_Muscles[m] - b.m_Muscles[m];
    for (int i = 0; i < hand::kFingerValueCount; ++i)
    {
        out.m_LeftFingers.m_FingerValues[i] = a.m_LeftFingers.m_FingerValues[i] - b.m_LeftFingers.m_FingerValues[i];
        out.m_RightFingers.m_FingerValues[i] = a.m_RightFingers.m_FingerValues[i] - b.m_RightFingers.m_FingerValues[i];
    }
    for (int i = 0; i < kTDoFCount; ++i)
        out.m_TranslationDoFs[i] = a.m_TranslationDoFs[i] - b.m_TranslationDoFs[i];
}

// Scales a pose towards neutral. Rotations go through quatWeight because multiplying all four
// components of a quaternion would change its length, not its angle.
void HumanPoseWeight(HumanPose& out, const HumanPose& in, float weight)
{
    ForEachTransform2(out, in, [&](trsX& o, const trsX& i, uint32_t) { o = trsX(i.t * weight, math::quatWeight(i.q, weight), kOne); });
    ForEachValue(out, in, [&](float& o, const float& i, uint32_t) { o = weight * i; });
    ForEachTDoF(out, in, [&](float4& o, const float4& i, uint32_t) { o = i * weight; });
}

void HumanPoseMirror(HumanPose& out, const HumanPose&)
{
    // Spine, chest and upper chest hold three muscles each, in the order front-back, left-right,
    // twist. Only the last two change sign in a mirror.
    for (int b = 0; b < 3; ++b)
    {
        out.m_Muscles[3 * b + 1] = -out.m_Muscles[3 * b + 1];
        out.m_Muscles[3 * b + 2] = -out.m_Muscles[3 * b + 2];
    }
    static const float kHeadSigns[12] = {1, -1, -1, 1, -1, -1, 1, -1, 1, -1, 1, -1};
    for (int i = 0; i < 12; ++i)
        out.m_Muscles[9 + i] *= kHeadSigns[i];
    // Muscles 37..45 are the left arm and 46..54 the right; below, 21..28 are the left leg and
    // 29..36 the right. Their in-out values are relative to the side, so swapping is enough and no
    // sign changes.
    for (int i = 0; i < 9; ++i)
        Swap(out.m_Muscles[37 + i], out.m_Muscles[46 + i]);
    for (int i = 0; i < 8; ++i)
        Swap(out.m_Muscles[21 + i], out.m_Muscles[29 + i]);

    Swap(out.m_Goals[kLeftFootGoal].m_X, out.m_Goals[kRightFootGoal].m_X);
    Swap(out.m_Goals[kLeftHandGoal].m_X, out.m_Goals[kRightHandGoal].m_X);
    for (int g = 0; g < kGoalCount; ++g)
        MirrorX(out.m_Goals[g].m_X);
    // The fixed half turns keep a mirrored foot or hand facing its own way;
    // applied twice they cancel up to sign.
    for (int g = kLeftFootGoal; g <= kRightFootGoal; ++g)
        out.m_Goals[g].m_X.q = math::normalize(math::quatMul(out.m_Goals[g].m_X.q, float4(0.0f, 1.0f, 0.0f, 0.0f)));
    for (int g = kLeftHandGoal; g <= kRightHandGoal; ++g)
        out.m_Goals[g].m_X.q = math::normalize(math::quatMul(out.m_Goals[g].m_X.q, float4(0.0f, 0.0f, 1.0f, 0.0f)));
    MirrorX(out.m_RootX);

    for (int i = 0; i < hand::kFingerValueCount; ++i)
        Swap(out.m_LeftFingers.m_FingerValues[i], out.m_RightFingers.m_FingerValues[i]);

    for (int i = 0; i < kTDoFCount; ++i)
        out.m_TranslationDoFs[i] = Mirrored(out.m_TranslationDoFs[i]);
    // Runs after every offset has been reflected; 13..16 trade with 17..20 for the arms and 5..8
    // with 9..12 for the legs. Spine, neck and head offsets, 0..4, have no partner.
    for (int i = 0; i < 4; ++i)
    {
        Swap(out.m_TranslationDoFs[13 + i], out.m_TranslationDoFs[17 + i]);
        Swap(out.m_TranslationDoFs[5 + i], out.m_TranslationDoFs[9 + i]);
    }
}

// Rotations start at zero, not identity, so the sum holds only what the inputs add. Starting at
// identity would pull each blend towards no rotation.
void HumanPoseBlendBegin(HumanPose& accumulator)
{
    ForEachTransform(accumulator, [](trsX& x, uint32_t) { x = trsX(float4(0.0f), float4(0.0f), kOne); });
    ForEachValue(accumulator, accumulator, [](float& v, const float&, uint32_t) { v = 0.0f; });
    ForEachTDoF(accumulator, accumulator, [](float4& t, const float4&, uint32_t) { t = float4(0.0f); });
}

void HumanPoseBlendNode(HumanPose& accumulator, const HumanPose& in, float weight)
{
    ForEachValue(accumulator, in, [&](float& a, const float& i, uint32_t) { a += weight * i; });
    ForEachTDoF(accumulator, in, [&](float4& a, const float4& i, uint32_t) { a += i * weight; });
    ForEachTransform2(accumulator, in, [&](trsX& a, const trsX& i, uint32_t) {
        a.t += i.t * weight;
        // q and -q are the same rotation, so each input is first aligned with the running sum;
        // otherwise two nearly equal rotations could cancel.
        a.q += math::quatAlign(a.q, i.q) * weight;
    });
}

void HumanPoseBlendEnd(HumanPose& accumulator, const float& sumWeight)
{
    // The weight the inputs did not use goes to the identity rotation: a sum of 0.75 leaves r =
    // 0.25. Sums of 1 or more leave r at 0. Translations, muscles and offsets stay as summed and
    // are not divided by the total.
    float r = std::fmin(std::fmax(1.0f - sumWeight, 0.0f), 1.0f);
    ForEachTransform(accumulator, [&](trsX& x, uint32_t) { x.q = math::quatFillIdentity(x.q, r); });
}

// Blends selected elements towards the layer. A weight of zero, below zero or NaN leaves out
// untouched; 1 or more copies exactly, without rounding. In between, a muscle at 0.2 with a layer
// value of 0.6 and weight 0.25 becomes 0.75 * 0.2 + 0.25 * 0.6 = 0.3.
void HumanPoseAddOverrideLayer(HumanPose& out, const HumanPose& layer, float weight, const HumanPoseMask& mask)
{
    if (!(weight > 0.0f))
        return;
    if (weight >= 1.0f)
    {
        ForEachTransform2(out, layer, [&](trsX& o, const trsX& l, uint32_t bit) { if (mask.test(bit)) o = l; });
        ForEachValue(out, layer, [&](float& o, const float& l, uint32_t bit) { if (mask.test(bit)) o = l; });
        ForEachTDoF(out, layer, [&](float4& o, const float4& l, uint32_t bit) { if (mask.test(bit)) o = l; });
        return;
    }
    ForEachTransform2(out, layer, [&](trsX& o, const trsX& l, uint32_t bit) {
        if (!mask.test(bit))
            return;
        o.t = o.t + (l.t - o.t) * weight;
        o.s = o.s + (l.s - o.s) * weight;
        o.q = math::normalize(o.q + (math::quatAlign(o.q, l.q) - o.q) * weight);
    });
    ForEachValue(out, layer, [&](float& o, const float& l, uint32_t bit) { if (mask.test(bit)) o = (1.0f - weight) * o + weight * l; });
    ForEachTDoF(out, layer, [&](float4& o, const float4& l, uint32_t bit) { if (mask.test(bit)) o = o * (1.0f - weight) + l * weight; });
}

// Adds a difference pose, such as one made by HumanPoseSub, on top of out. The weight has no upper
// limit, so values above 1 exaggerate the layer.
void HumanPoseAddAdditiveLayer(HumanPose& out, const HumanPose& layer, float weight, const HumanPoseMask& mask)
{
    if (!(weight > 0.0f))
        return;
    ForEachValue(out, layer, [&](float& o, const float& l, uint32_t bit) { if (mask.test(bit)) o += weight * l; });
    ForEachTDoF(out, layer, [&](float4& o, const float4& l, uint32_t bit) { if (mask.test(bit)) o += l * weight; });
    // The root is added whatever the mask; goals only where it selects them.
    ForEachTransform2(out, layer, [&](trsX& o, const trsX& l, uint32_t bit) {
        if (bit != kMaskRootIndex && !mask.test(bit))
            return;
        // The layer's translation is expressed in the frame of out, so it must be applied before
        // the next line changes o.q.
        o.t += math::quatMulVec(o.q, l.t * weight * o.s);
        o.q = math::quatMul(o.q, math::quatWeight(l.q, weight));
    });
}

} // namespace human
} // namespace jorvel
