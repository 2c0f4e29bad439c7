#pragma once
// Skeletons built by hand for the core's tests, and the SciPy reference.

#include "Runtime/jorvel/memory/JorvelAllocator.h"
#include "Runtime/jorvel/skeleton/Skeleton.h"
#include "Tests/Support/RunCommand.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace jorvel_test
{
using jorvel::skeleton::Skeleton;
using jorvel::skeleton::SkeletonPose;

inline JorvelAllocator& TestAllocator()
{
    static JorvelAllocator allocator(kMemTempAlloc);
    return allocator;
}

inline Skeleton* MakeSkeleton(const std::vector<int32_t>& parents, uint32_t axesCount = 0)
{
    Skeleton* skeleton = jorvel::skeleton::CreateSkeleton(uint32_t(parents.size()), axesCount, TestAllocator());
    for (size_t i = 0; i < parents.size(); ++i)
    {
        skeleton->m_Node[i].m_ParentId = parents[i];
        skeleton->m_ID[i] = uint32_t(1000 + i);
    }
    return skeleton;
}

inline math::float4 Unit(float x, float y, float z, float w) { return math::normalize(math::float4(x, y, z, w)); }

// Runs a SciPy reference (a script path below Tests/Runtime/jorvel) on the
// commands; its output as lines of numbers.
inline std::vector<std::vector<double>> RunReference(const std::string& script, const std::string& commands)
{
    char path[] = "/tmp/jorvel_reference_XXXXXX";
    int fd = mkstemp(path);
    std::vector<std::vector<double>> rows;
    if (fd < 0)
        return rows;
    FILE* file = fdopen(fd, "w");
    std::fputs(commands.c_str(), file);
    std::fclose(file);
    std::string out = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " '" VORLA_SOURCE_DIR "/Tests/Runtime/jorvel/" + script + "' < " + path);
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
        rows.push_back(row);
    }
    return rows;
}

inline std::vector<std::vector<double>> RunSkeletonReference(const std::string& commands)
{
    return RunReference("skeleton_reference.py", commands);
}

// |dot| of two unit quaternions is 1 when they are the same rotation.
inline double SameRotation(const math::float4& q, const double* ref)
{
    return std::fabs(q.x * ref[0] + q.y * ref[1] + q.z * ref[2] + q.w * ref[3]);
}

} // namespace jorvel_test
