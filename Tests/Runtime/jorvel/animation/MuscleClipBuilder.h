/*
 * Builds small muscle clips in memory for root-motion tests and puts the same data to a Python
 * reference. Set and SetX fill a MuscleClip, whose vectors back the constant and hold each curve
 * at the previous and the current time. RootMotionRequest turns clip and input into JSON,
 * RunRootMotionReference feeds that to the script and returns its named rows, and ExpectX compares
 * a transform with one row. Curve values are given by hand, not sampled, so a test must keep them
 * in step with its times.
 */
#pragma once
// A muscle clip constant with curves in chosen clip-muscle slots, the clip's
// values at two times, and the JSON request the root-motion reference reads.

#include "Runtime/jorvel/animation/ClipMuscle.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace jorvel_test
{
struct MuscleClip
{
    struct Curve
    {
        float start, stop, previous, current;
    };

    // On the heap, so the constant keeps its address when a MuscleClip is moved or returned by
    // value.
    std::unique_ptr<jorvel::animation::ClipMuscleConstant> constant = std::make_unique<jorvel::animation::ClipMuscleConstant>();
    std::vector<jorvel::animation::ValueDelta> deltas;
    std::vector<float> previous;
    std::vector<float> current;
    // Keyed by slot beside the packed arrays, because RootMotionRequest writes slots, not packed
    // indices.
    std::map<int32_t, Curve> curves;

    MuscleClip()
    {
        // With a range of one second, clip time reads as cycles: 1.1 lies a tenth into the second
        // one.
        constant->m_StartTime = 0.0f;
        constant->m_StopTime = 1.0f;
    }

    // A curve in the slot with its start, stop, previous and current values.
    MuscleClip& Set(int32_t slot, Curve curve)
    {
        // A reference, so the index chosen below is stored in the constant. A negative entry means
        // the slot has no curve yet; setting slots 9, 4 and 9 again gives indices 0, 1 and 0.
        int32_t& index = constant->m_CurveIndexArray[slot];
        if (index < 0)
        {
            // Taken before the append, so it is the place the new element gets; the three vectors
            // grow together and share it.
            index = int32_t(deltas.size());
            deltas.emplace_back();
            previous.push_back(0.0f);
            current.push_back(0.0f);
        }
        deltas[index] = {curve.start, curve.stop};
        previous[index] = curve.previous;
        current[index] = curve.current;
        curves[slot] = curve;
        constant->m_ValueArrayDeltaCount = uint32_t(deltas.size());
        // Repeated on each call, since emplace_back may have moved the elements and left the
        // earlier address stale.
        constant->m_StartStopValues.Set(deltas.data());
        return *this;
    }
    // Seven slots from first: translation then rotation, the same at all four times.
    MuscleClip& SetX(int32_t first, const math::trsX& x)
    {
        // This order makes first + 2 the z translation and first + 4 the rotation's y. The scale
        // is not passed on.
        const float v[7] = {x.t.x, x.t.y, x.t.z, x.q.x, x.q.y, x.q.z, x.q.w};
        for (int k = 0; k < 7; ++k)
            Set(first + k, {v[k], v[k], v[k], v[k]});
        return *this;
    }
};

// The rotation may have any nonzero length, such as (0.05, 0.2, 0, 1), since it is normalized
// here.
inline math::trsX MakeX(float tx, float ty, float tz, math::float4 q, float s = 1.0f)
{
    return math::trsX(math::float4(tx, ty, tz, 0.0f), math::normalize(q), math::float4(s, s, s, 1.0f));
}

// ref: translation, rotation (the same rotation when |dot| is 1), and the scale when given.
inline void ExpectX(const math::trsX& x, const std::vector<double>& ref, double tolerance, const std::string& what)
{
    // Ends this helper before the reads below run past a short row; the calling test goes on.
    ASSERT_GE(ref.size(), 7u) << what;
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(x.t[k], ref[k], tolerance) << what << " t" << k;
    // For unit quaternions the dot is the cosine of half the angle between them, so a tolerance of
    // 2e-4 admits about 0.04 radians.
    EXPECT_NEAR(std::fabs(x.q.x * ref[3] + x.q.y * ref[4] + x.q.z * ref[5] + x.q.w * ref[6]), 1.0, tolerance) << what << " rotation";
    for (size_t k = 0; k < 3 && ref.size() >= 10; ++k)
        EXPECT_NEAR(x.s[k], ref[7 + k], tolerance) << what << " s" << k;
}

// Writes ten numbers in the order ExpectX reads them, with the precision the caller set on the
// stream.
inline void JsonX(std::ostream& out, const math::trsX& x)
{
    out << '[' << x.t.x << ',' << x.t.y << ',' << x.t.z << ',' << x.q.x << ',' << x.q.y << ',' << x.q.z << ',' << x.q.w << ','
        << x.s.x << ',' << x.s.y << ',' << x.s.z << ']';
}

typedef std::map<std::string, std::vector<double>> ReferenceLines;

inline ReferenceLines RunRootMotionReference(const std::string& request)
{
    // mkstemp writes the chosen name over the X's, so this has to be a writable array.
    char path[] = "/tmp/root_motion_reference_XXXXXX";
    int fd = mkstemp(path);
    ReferenceLines lines;
    if (fd < 0)
        return lines;
    FILE* file = fdopen(fd, "w");
    std::fputs(request.c_str(), file);
    // Flushes the request and closes fd too, which must happen before the command opens the file
    // by name.
    std::fclose(file);
    int status = -1;
    std::istringstream out(RunCommand(std::string(VORLA_NUMPY_PYTHON) +
                                          " '" VORLA_SOURCE_DIR "/Tests/Runtime/jorvel/animation/root_motion_reference.py' < " + path,
                                      &status));
    unlink(path);
    std::string line;
    while (std::getline(out, line))
    {
        std::istringstream values(line);
        std::string name;
        values >> name;
        std::vector<double>& row = lines[name];
        double v;
        while (values >> v)
            row.push_back(v);
    }
    // A failed run gives no rows, just like a failed mkstemp, so partial output is never compared;
    // callers check for a row they need.
    if (status != 0)
        lines.clear();
    return lines;
}

inline std::string RootMotionRequest(const MuscleClip& clip, const jorvel::animation::ClipMuscleInput& input, bool isHuman)
{
    const jorvel::animation::ClipMuscleConstant& c = *clip.constant;
    std::ostringstream out;
    // Nine significant digits are enough for a float to parse back to the same value.
    out.precision(9);
    out << "{\"cmd\":\"root\",\"isHuman\":" << (isHuman ? "true" : "false") << ",\"constant\":{";
    out << "\"start\":" << c.m_StartTime << ",\"stop\":" << c.m_StopTime << ",\"cycleOffset\":" << c.m_CycleOffset
        << ",\"orientationOffsetY\":" << c.m_OrientationOffsetY << ",\"level\":" << c.m_Level;
    // A uint8_t would stream as a character, so the flags are written as the words true and false.
    const std::pair<const char*, uint8_t> flags[] = {{"mirror", c.m_Mirror},
                                                     {"loopTime", c.m_LoopTime},
                                                     {"loopBlend", c.m_LoopBlend},
                                                     {"bakeRootOrientation", c.m_BakeRootOrientation},
                                                     {"bakeRootPositionY", c.m_BakeRootPositionY},
                                                     {"bakeRootPositionXZ", c.m_BakeRootPositionXZ},
                                                     {"alignStartOrientation", c.m_AlignStartOrientation},
                                                     {"alignStartPositionY", c.m_AlignStartPositionY},
                                                     {"alignStartPositionXZ", c.m_AlignStartPositionXZ},
                                                     {"heightFromLowestFoot", c.m_HeightFromLowestFoot}};
    for (const auto& flag : flags)
        out << ",\"" << flag.first << "\":" << (flag.second ? "true" : "false");
    const std::pair<const char*, const math::trsX*> xs[] = {{"bodyStart", &c.m_BodyStartX},
                                                            {"bodyStop", &c.m_BodyStopX},
                                                            {"leftFootStart", &c.m_LeftFootStartX},
                                                            {"rightFootStart", &c.m_RightFootStartX},
                                                            {"loopGoalL", &c.m_LoopDeltaPose.m_Goals[0].m_X},
                                                            {"loopGoalR", &c.m_LoopDeltaPose.m_Goals[1].m_X}};
    for (const auto& x : xs)
    {
        out << ",\"" << x.first << "\":";
        JsonX(out, *x.second);
    }
    out << "},\"input\":{\"time\":" << input.m_Time << ",\"previousTime\":" << input.m_PreviousTime << ",\"speed\":" << input.m_Speed
        << ",\"mirror\":" << (input.m_Mirror ? "true" : "false") << ",\"cycleOffset\":" << input.m_CycleOffset
        << ",\"accumulateCycles\":" << (input.m_AccumulateCycles ? "true" : "false")
        << ",\"motionRelativeToStart\":" << (input.m_MotionRelativeToStart ? "true" : "false") << "},\"curves\":{";
    // Empty before the first curve, so the object gets no stray comma, which JSON would reject.
    const char* separator = "";
    for (const auto& [slot, curve] : clip.curves)
    {
        out << separator << '"' << slot << "\":[" << curve.start << ',' << curve.stop << ',' << curve.previous << ',' << curve.current << ']';
        separator = ",";
    }
    out << "}}";
    return out.str();
}

} // namespace jorvel_test
