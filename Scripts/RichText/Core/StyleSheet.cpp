/*
 * Refreshes a sheet's styles and finds them by the hash of their name. SetInstance installs one
 * sheet for the whole program and loads it at once, rebuilding each style's hash and code arrays
 * and then the dictionary. A later change to a name or definition shows only after RefreshStyle
 * runs again, and a changed hash also needs its dictionary key moved.
 */
#include "Scripts/RichText/Core/StyleSheet.h"

#include "Runtime/Utilities/UTF8.h"
#include "Scripts/RichText/Core/TextUtilities.h"

namespace Scrivo
{
namespace
{
SCV_StyleSheet* s_Sheet = nullptr;

void CodesOf(const std::u16string& text, dynamic_array<int32_t>& codes)
{
    codes.clear();
    // A code is one UTF-16 unit, so U+1F600 gives two entries, 0xD83D and 0xDE00.
    for (char16_t unit : text)
        codes.push_back(unit);
}
} // namespace

void SCV_Style::RefreshStyle()
{
    // UTF-16 never takes more units than UTF-8 takes bytes, so this is room enough; the resize
    // below cuts the rest.
    std::u16string name(m_Name.size(), u'\0');
    int count = 0;
    if (!ConvertUTF8toUTF16(m_Name.c_str(), static_cast<int>(m_Name.size()), reinterpret_cast<UTF16*>(name.data()), count))
        count = 0;
    name.resize(static_cast<size_t>(count));
    m_HashCode = GetSimpleHashCode(name);
    CodesOf(m_OpeningDefinition, m_OpeningTagArray);
    CodesOf(m_ClosingDefinition, m_ClosingTagArray);
}

void SCV_StyleSheet::LoadStyleDictionaryInternal()
{
    m_StyleDictionary.clear();
    for (SCV_Style* style : m_StyleList)
    {
        style->RefreshStyle();
        m_StyleDictionary.insert(style->m_HashCode, style);
    }
}

SCV_Style* SCV_StyleSheet::GetStyleInternal(int32_t hash) const
{
    auto it = m_StyleDictionary.find(hash);
    return it != m_StyleDictionary.end() ? it->second : nullptr;
}

bool SCV_StyleSheet::UpdateStyleDictionaryKey(int32_t oldHash, int32_t newHash)
{
    auto it = m_StyleDictionary.find(oldHash);
    if (it == m_StyleDictionary.end())
        return true;
    // Taken out first, since an insert can invalidate the iterator. Equal old and new hashes are
    // refused as well: the key is already there.
    SCV_Style* style = it->second;
    // A new hash that is already a key refuses the move and keeps the old key.
    if (!m_StyleDictionary.insert(newHash, style).second)
        return false;
    m_StyleDictionary.erase(oldHash);
    return true;
}

SCV_Style* SCV_StyleSheet::GetStyle(int32_t hash)
{
    return s_Sheet != nullptr ? s_Sheet->GetStyleInternal(hash) : nullptr;
}

SCV_StyleSheet* SCV_StyleSheet::Installed()
{
    return s_Sheet;
}

void SCV_StyleSheet::SetInstance(SCV_StyleSheet* sheet)
{
    s_Sheet = sheet;
    if (sheet != nullptr)
        sheet->LoadStyleDictionaryInternal();
}
} // namespace Scrivo
