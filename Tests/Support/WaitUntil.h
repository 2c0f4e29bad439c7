#pragma once
// Waiting on a condition a test cannot step to directly: a frame, a job or a
// thread makes it hold. The limit is one no loaded machine reaches; a wait
// that hits it has failed.

#include <chrono>
#include <thread>

// Steps until the condition holds; false when the limit passed first.
template<class Step, class Condition>
bool StepUntil(Step step, Condition condition, std::chrono::seconds limit = std::chrono::seconds(60))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        step();
    }
    return true;
}

// Until the condition holds, napping between looks; false at the limit.
template<class Condition>
bool WaitFor(Condition condition, std::chrono::seconds limit = std::chrono::seconds(60))
{
    return StepUntil([] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }, condition, limit);
}
