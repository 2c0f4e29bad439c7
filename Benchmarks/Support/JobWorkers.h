#pragma once
// A benchmark's job workers: the runtime's initializations once per process,
// then a job queue of the asked-for workers for the run (none for 0: the
// jobs then run inline, as without a queue).

#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

class BenchmarkJobWorkers
{
public:
    BenchmarkJobWorkers(int workers, const char* queueName, const char* workerName) : m_Workers(workers)
    {
        static const bool initialized = [] {
            RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
            return true;
        }();
        (void)initialized;
        if (m_Workers > 0)
            CreateJobQueue(queueName, workerName, m_Workers);
    }
    ~BenchmarkJobWorkers()
    {
        if (m_Workers > 0)
            DestroyJobQueue();
    }
    BenchmarkJobWorkers(const BenchmarkJobWorkers&) = delete;
    BenchmarkJobWorkers& operator=(const BenchmarkJobWorkers&) = delete;

private:
    int m_Workers;
};
