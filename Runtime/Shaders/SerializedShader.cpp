/*
 * Converts the names in a pass's program variants to and from indices into one table per pass, so
 * that a repeated name takes a single table entry. Writing fills the table and the indices;
 * reading goes the other way and puts names and keyword sets back. Both directions visit the
 * records through the same helper and skip stages whose bit in the program mask is clear.
 */
#include "Runtime/Shaders/SerializedShader.h"

#include <sparsehash/dense_hash_map>

namespace Lumaq
{
namespace
{
// Visits every named record of a sub-program in the name table's order.
template<class Visit>
void ForEachNamedRecord(SerializedSubProgram& sub, Visit&& visit)
{
    for (auto& p : sub.m_VectorParams)
        visit(p.m_Name, p.m_NameIndex);
    for (auto& p : sub.m_MatrixParams)
        visit(p.m_Name, p.m_NameIndex);
    for (auto& p : sub.m_TextureParams)
        visit(p.m_Name, p.m_NameIndex);
    for (auto& p : sub.m_UAVParams)
        visit(p.m_Name, p.m_NameIndex);
    for (auto& cb : sub.m_ConstantBuffers)
        visit(cb.m_Name, cb.m_NameIndex);
    for (auto& cb : sub.m_ConstantBuffers)
    {
        for (auto& p : cb.m_VectorParams)
            visit(p.m_Name, p.m_NameIndex);
        for (auto& p : cb.m_MatrixParams)
            visit(p.m_Name, p.m_NameIndex);
        for (auto& s : cb.m_StructParams)
        {
            visit(s.m_Name, s.m_NameIndex);
            for (auto& p : s.m_VectorMembers)
                visit(p.m_Name, p.m_NameIndex);
            for (auto& p : s.m_MatrixMembers)
                visit(p.m_Name, p.m_NameIndex);
        }
    }
    for (auto& p : sub.m_ConstantBufferBindings)
        visit(p.m_Name, p.m_NameIndex);
    for (auto& p : sub.m_BufferParams)
        visit(p.m_Name, p.m_NameIndex);
}

// A new name gets the table's current size as its index, so indices run from 0 without gaps as
// long as nothing is erased. Starting empty, the names "a", "b", "a" give 0, 1, 0.
int32_t GetIndexForName(std::map<core::string, int32_t>& table, const core::string& name)
{
    auto it = table.find(name);
    if (it != table.end())
        return it->second;
    const int32_t index = static_cast<int32_t>(table.size());
    table.emplace(name, index);
    return index;
}
} // namespace

void SerializedPass::CreateNamesTable()
{
    m_NameIndices.clear();
    for (int stage = 0; stage < kStageCount; ++stage)
    {
        if ((m_ProgramMask & (1u << stage)) == 0)
            continue;
        for (SerializedSubProgram& sub : m_Programs[stage].m_SubPrograms)
        {
            ForEachNamedRecord(sub, [this](core::string& name, int32_t& index) { index = GetIndexForName(m_NameIndices, name); });
            sub.m_KeywordIndices.clear();
            for (int bit = 0; bit < kMaxShaderKeywords; ++bit)
            {
                if (sub.m_KeywordSet.IsEnabled(bit))
                    sub.m_KeywordIndices.push_back(
                        static_cast<uint16_t>(GetIndexForName(m_NameIndices, core::string(keywords::GetKeywordName(bit)))));
            }
        }
    }
}

void SerializedPass::ReconstructNamesFromTable()
{
    // The values point at keys inside m_NameIndices, so that map must not change while the lookup
    // is in use.
    google::dense_hash_map<int32_t, const core::string*> lookup;
    // dense_hash_map needs a key reserved for empty slots before the first insert, and that key
    // can never be stored. This is why entries with index -1 are left out below.
    lookup.set_empty_key(-1);
    for (const auto& entry : m_NameIndices)
    {
        if (entry.second != -1)
            lookup[entry.second] = &entry.first;
    }
    for (int stage = 0; stage < kStageCount; ++stage)
    {
        if ((m_ProgramMask & (1u << stage)) == 0)
            continue;
        for (SerializedSubProgram& sub : m_Programs[stage].m_SubPrograms)
        {
            ForEachNamedRecord(sub, [&lookup](core::string& name, int32_t& index) {
                if (index == -1)
                    return;
                // An index that is not in the table leaves the record's name as it was.
                auto it = lookup.find(index);
                if (it != lookup.end())
                    name = *it->second;
            });
            // Cleared first, so that only keywords listed by index end up enabled.
            sub.m_KeywordSet.Reset();
            for (uint16_t keywordIndex : sub.m_KeywordIndices)
            {
                auto it = lookup.find(keywordIndex);
                if (it != lookup.end())
                    sub.m_KeywordSet.Enable(keywords::Create(it->second->c_str()));
            }
        }
    }
}
} // namespace Lumaq
