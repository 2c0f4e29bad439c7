/*
 * Keeps headers in arrival order and finds them by a linear scan that ignores letter case. Writers
 * share one lookup, which is what keeps names unique.
 */
#include "Modules/VorlaWebRequest/Public/HeaderMap.h"

#include "Runtime/Utilities/Word.h"

HeaderMap::const_iterator HeaderMap::find(const char* name) const
{
    for (const HeaderPair& pair : m_Pairs)
    {
        if (StrICmp(pair.first.c_str(), name) == 0)
            return &pair;
    }
    return end();
}

HeaderPair* HeaderMap::Find(const char* name)
{
    // The cast is sound because the pair lives in this object's own array, which is not const
    // here.
    return const_cast<HeaderPair*>(static_cast<const HeaderMap*>(this)->find(name));
}

void HeaderMap::insert(const HeaderPair& pair)
{
    Set(pair.first, pair.second, true);
}

void HeaderMap::Set(const core::string& name, const core::string& value, bool replace)
{
    HeaderPair* found = Find(name.c_str());
    if (found == m_Pairs.end())
    {
        // Growing the array may move the pairs, so a pointer from find must not be kept across an
        // append.
        m_Pairs.emplace_back(core::string(name, kMemWebRequest), core::string(value, kMemWebRequest));
        return;
    }
    if (replace)
    {
        // The name keeps its first spelling; just the value changes.
        found->second = value;
        return;
    }
    // A value that is present but empty counts too: appending "b" to it gives ",b".
    found->second.append(",");
    found->second.append(value);
}
