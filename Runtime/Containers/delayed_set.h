#pragma once
// An ordered set whose changes may be queued while it is walked: add_delayed
// and remove_delayed note an operation, apply_delayed carries the notes out
// in the order they were made and forgets them.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/vector_set.h"

#include <functional>
#include <utility>

template<class T, class Compare = std::less<T>>
class delayed_set : public vector_set<T, Compare>
{
public:
    void add_delayed(const T& value) { m_Pending.push_back(std::make_pair(true, value)); }
    void remove_delayed(const T& value) { m_Pending.push_back(std::make_pair(false, value)); }
    void apply_delayed()
    {
        for (const std::pair<bool, T>& op : m_Pending)
        {
            if (op.first)
                this->insert_one(op.second);
            else
                this->erase_one(op.second);
        }
        m_Pending.clear();
    }
    size_t pending_count() const { return m_Pending.size(); }

private:
    dynamic_array<std::pair<bool, T>> m_Pending;
};
