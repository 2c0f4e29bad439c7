#pragma once
// Progress of a threaded load: the loader reports every object it has read;
// the output runs up to `weight` and each callback sees the object. Loading
// thread; the output is read by the main thread.

#include "Runtime/Containers/dynamic_array.h"

#include <atomic>

class Object;

struct LoadProgress
{
    struct CallbackData
    {
        void (*function)(Object& object, void* userData);
        void* userData;
    };

    LoadProgress() : progress(nullptr), weight(0.9f), totalItems(0.0f), processedItems(0.0f), callbacks(kMemTempAlloc) {}
    LoadProgress(std::atomic<float>* output, float weight_, float total)
        : progress(output), weight(weight_), totalItems(total), processedItems(0.0f), callbacks(kMemTempAlloc)
    {
    }

    void AddCallback(void (*function)(Object&, void*), void* userData) { callbacks.push_back(CallbackData{function, userData}); }

    // Counts one object before it is read.
    void AdvanceItem()
    {
        processedItems = processedItems + 1.0f < totalItems ? processedItems + 1.0f : totalItems;
        if (progress != nullptr)
            progress->store(totalItems > 0.0f ? processedItems * weight / totalItems : 1.0f, std::memory_order_relaxed);
    }
    // Hands an object that was read to every callback.
    void InvokeCallbacks(Object& object)
    {
        for (const CallbackData& callback : callbacks)
            callback.function(object, callback.userData);
    }
    void ItemProcessed(Object& object)
    {
        AdvanceItem();
        InvokeCallbacks(object);
    }

    std::atomic<float>* progress;
    float weight;
    float totalItems;
    float processedItems;
    dynamic_array<CallbackData> callbacks;
};
