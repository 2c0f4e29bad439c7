#pragma once
// Loads a list of objects by instance ID on the preload thread; expensive
// assets among them are integrated a few per frame on the main thread.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"
#include "Runtime/PreloadManager/PreloadManagerOperation.h"

class TimeSliceAwakeFromLoadQueue;

class LoadOperation : public PreloadManagerOperation
{
public:
    explicit LoadOperation(MemLabelId label);
    ~LoadOperation() override;

    // Preload thread.
    void Perform() override;
    // Main thread: true once the time-sliced queue is drained.
    bool IntegrateTimeSliced(int budgetMilliseconds) override;
    // Main thread: frees the time-sliced queue's blocks.
    void IntegrateMainThread() override;
    core::string GetDebugName() override { return m_DebugName; }

    dynamic_array<int32_t> m_InstanceIDs;
    core::string m_DebugName;

protected:
    // Null once the queue's blocks are freed.
    TimeSliceAwakeFromLoadQueue* GetTimeSliceQueue() { return m_TimeSliceQueue; }
    void FreeTimeSliceQueue();

private:
    TimeSliceAwakeFromLoadQueue* m_TimeSliceQueue;
};
