#pragma once
// An ordered list of (name, value) pairs whose names are unique ignoring ASCII
// letter case. Lookups are linear: header maps are small.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"

#include <utility>

typedef std::pair<core::string, core::string> HeaderPair;

class HeaderMap
{
public:
    typedef const HeaderPair* const_iterator;

    HeaderMap() : m_Pairs(kMemWebRequest) {}

    // The pair whose name equals name ignoring letter case, or end().
    const_iterator find(const char* name) const;
    const_iterator find(const core::string& name) const { return find(name.c_str()); }
    // Appends the pair, or replaces the value of the name already present.
    void insert(const HeaderPair& pair);
    // Appends a new pair or, for a name present, replaces its value or (append)
    // adds "," and the value to it.
    void Set(const core::string& name, const core::string& value, bool replace);
    void clear() { m_Pairs.clear(); }

    const_iterator begin() const { return m_Pairs.begin(); }
    const_iterator end() const { return m_Pairs.end(); }
    size_t size() const { return m_Pairs.size(); }
    bool empty() const { return m_Pairs.empty(); }

private:
    HeaderPair* Find(const char* name);
    dynamic_array<HeaderPair> m_Pairs;
};
