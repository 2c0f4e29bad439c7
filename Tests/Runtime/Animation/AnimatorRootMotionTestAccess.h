/*
 * Opens an animator's internal records to the tests and runs the script that supplies reference
 * angles. Accessors that return references hand out the live record, so a write through them
 * changes the animator at once and has to follow any set-up that would rebuild that record.
 * RunRootMotionReference works apart from them: it passes its commands to a Python script through
 * a temporary file and parses the printed numbers into rows.
 */
#pragma once
// The animator's records that the root-motion, recorder and skinning tests
// set up by hand, and their SciPy reference.

#include "Runtime/Animation/Animator.h"
#include "Tests/Support/RunCommand.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

struct AnimatorRootMotionTestAccess
{
    static Animator::AvatarDataSet& AvatarSet(Animator& animator) { return animator.m_AvatarDataSet; }
    static Animator::BindingsDataSet& BindingsSet(Animator& animator) { return animator.m_BindingsDataSet; }
    static AnimationPlayableEvaluationConstant& Constant(Animator& animator) { return animator.m_EvaluationConstant; }
    static Vector3f& Velocity(Animator& animator) { return animator.m_Velocity; }
    static Vector3f& AngularVelocity(Animator& animator) { return animator.m_AngularVelocity; }
    static Vector3f& DeltaPosition(Animator& animator) { return animator.m_DeltaPosition; }
    static bool& LinearVelocityBlending(Animator& animator) { return animator.m_LinearVelocityBlending; }
    static Quaternionf& DeltaRotation(Animator& animator) { return animator.m_DeltaRotation; }

    // A target-matching request, as the operations that make one would leave it.
    static void RequestMatch(Animator& animator, float start, const Vector3f& position, const Quaternionf& rotation, const Vector3f& positionWeights,
                             float rotationWeight)
    {
        animator.m_MatchStartTime = start;
        animator.m_MatchStateID = -1;
        animator.m_MatchPosition = position;
        animator.m_MatchRotation = rotation;
        animator.m_MatchPositionWeights = positionWeights;
        animator.m_MatchRotationWeight = rotationWeight;
        // The flag starts cleared, so whatever it holds after a step is what that step decided
        // about the request.
        animator.m_MatchInterrupted = false;
    }
    static float MatchStartTime(Animator& animator) { return animator.m_MatchStartTime; }
    static bool MatchInterrupted(Animator& animator) { return animator.m_MatchInterrupted; }
};

// SciPy's Euler angles (and skin matrices) for the commands, one row each.
inline std::vector<std::vector<double>> RunRootMotionReference(const std::string& commands)
{
    char path[] = "/tmp/root_motion_reference_XXXXXX";
    const int fd = mkstemp(path);
    std::vector<std::vector<double>> rows;
    // Without a temporary file the result is empty, which callers notice by checking the row count
    // before they index.
    if (fd < 0)
        return rows;
    FILE* file = fdopen(fd, "w");
    std::fputs(commands.c_str(), file);
    // Closing flushes the buffered commands and also closes fd, which the stream took over. The
    // script must not read the file before this.
    std::fclose(file);
    const std::string out =
        RunCommand(std::string(VORLA_NUMPY_PYTHON) + " '" VORLA_SOURCE_DIR "/Tests/Runtime/Animation/root_motion_reference.py' < " + path);
    unlink(path);
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream values(line);
        std::vector<double> row;
        double v;
        while (values >> v)
            row.push_back(v);
        // A line without numbers still adds an empty row, so row i stays the answer printed on
        // line i.
        rows.push_back(row);
    }
    return rows;
}
