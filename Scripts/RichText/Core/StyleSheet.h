#pragma once
// Named pairs of markup fragments, found by the hash of their name; the
// first style of a hash wins. One sheet serves every text. Main thread.

#include "Scripts/RichText/Core/FontAsset.h"

#include <string>

namespace Scrivo
{
struct SCV_Style
{
    core::string m_Name;
    int32_t m_HashCode = 0;
    std::u16string m_OpeningDefinition;
    std::u16string m_ClosingDefinition;
    dynamic_array<int32_t> m_OpeningTagArray{kMemRichText};
    dynamic_array<int32_t> m_ClosingTagArray{kMemRichText};

    // The hash from the name, and both definitions as code arrays.
    void RefreshStyle();
};

struct StyleSheetScript;

class SCV_StyleSheet
{
public:
    dynamic_array<SCV_Style*> m_StyleList{kMemRichText};
    // The script sheet this one was made from (not owned; it owns this).
    StyleSheetScript* m_Script = nullptr;

    void LoadStyleDictionaryInternal();
    SCV_Style* GetStyleInternal(int32_t hash) const;
    // A style renamed: found under its new hash instead of the old one. False
    // when the new hash is already a key; the old key then stays.
    bool UpdateStyleDictionaryKey(int32_t oldHash, int32_t newHash);

    // The installed sheet's style, or null; null also without a sheet.
    static SCV_Style* GetStyle(int32_t hash);
    static void SetInstance(SCV_StyleSheet* sheet);
    static SCV_StyleSheet* Installed();

private:
    core::hash_map<int32_t, SCV_Style*> m_StyleDictionary{kMemRichText};
};
} // namespace Scrivo
