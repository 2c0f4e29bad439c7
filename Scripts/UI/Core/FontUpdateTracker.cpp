/*
 * Maps each font to the set of texts that use it and passes the font's texture rebuild event on to
 * them. Tracking a text files it under its current font, and untracking takes it out again. The
 * dictionary's emptiness decides the event subscription: the first font entered adds the handler,
 * the last one removed takes it off. When the event fires, the runtime calls the rebuild handler
 * through its script method, and the handler walks that font's set.
 */
#include "Scripts/UI/Core/FontUpdateTracker.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Scripts/UI/Text.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Scripts/UI/Utility/IndexedSet.h"

#include <array>

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;

// Matches the static data block of the script class; the class definition below passes its size
// and the field table its offset.
struct TrackerStatics
{
    DravikObject* m_Tracked;   // Dictionary<Font, IndexedSet<Text>>
};

DravikClass* TrackerClass()
{
    static DravikClass* const klass = UIClass("FontUpdateTracker");
    return klass;
}

DravikClass* FontClass()
{
    static DravikClass* const klass = ScriptClassOf<FontScript>();
    return klass;
}

// The dictionary is made on first use and then kept, even when it becomes empty. Its value type,
// IndexedSet of Text, has to be built from the generic definition at run time.
DravikObject* Tracked()
{
    auto& statics = *static_cast<TrackerStatics*>(dravik_class_get_static_data(TrackerClass()));
    if (statics.m_Tracked == nullptr)
    {
        DravikClass* setClass = dravik_class_inflate(UIClassIn("VorlaEngine.UI.Collections", "IndexedSet`1"),
                                                     std::array<DravikClass*, 1>{UIClass("Text")});
        statics.m_Tracked = dravik_dictionary_new(FontClass(), setClass);
    }
    return statics.m_Tracked;
}

// Font.textureRebuilt with the tracker's handler; equal delegates remove each other.
void ChangeSubscription(bool add)
{
    static DravikClass* const actionClass =
        dravik_class_from_type(dravik_type_from_name("System.Action`1<VorlaEngine.Font>", nullptr));
    // A fresh delegate is made for each call, and none is stored: removal relies on delegate
    // equality, which holds because target (null, as the method is static) and method are the same
    // both times.
    DravikObject* handler = dravik_delegate_new(actionClass, nullptr, dravik_class_get_method_from_name(TrackerClass(), "RebuildForFont", 1));
    DravikMethod* accessor = dravik_class_get_method_from_name(FontClass(), add ? "add_textureRebuilt" : "remove_textureRebuilt", 1);
    void* params[] = {handler};
    dravik_runtime_invoke(accessor, nullptr, params, nullptr);
}

// Answers null for a font that has no entry, which the callers take as "nothing tracked".
IndexedSetScript* SetOf(FontScript* font)
{
    IndexedSetScript* set = nullptr;
    return dravik_dictionary_try_get(Tracked(), font, &set) ? set : nullptr;
}

const DravikFieldDefinition kFields[] = {
    {"m_Tracked",
     "System.Collections.Generic.Dictionary`2<VorlaEngine.Font,VorlaEngine.UI.Collections.IndexedSet`1<VorlaEngine.UI.Text>>",
     offsetof(TrackerStatics, m_Tracked), kDravikFieldPrivate | kDravikFieldStatic},
};
constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic;
const DravikMethodDefinition kMethods[] = {
    {"TrackText", "System.Void", "VorlaEngine.UI.Text", kPublicStatic, DravikThunkFor<&FontUpdateTrackerTrackText>},
    {"UntrackText", "System.Void", "VorlaEngine.UI.Text", kPublicStatic, DravikThunkFor<&FontUpdateTrackerUntrackText>},
    {"RebuildForFont", "System.Void", "VorlaEngine.Font", kDravikMethodPrivate | kDravikMethodStatic,
     DravikThunkFor<&FontUpdateTrackerRebuildForFont>},
};
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "FontUpdateTracker", nullptr, kDravikClassPublic | kDravikClassAbstract | kDravikClassSealed, sizeof(DravikObject), kFields,
     kMethods, {}, {}, nullptr, sizeof(TrackerStatics)},
};
} // namespace

void FontUpdateTrackerTrackText(TextScript* text)
{
    FontScript* font = TextFont(text);
    if (IsNullObject(font))
        return;
    IndexedSetScript* set = SetOf(font);
    if (set == nullptr)
    {
        // Tested before the new entry goes in: a count of zero means this is the first font. With
        // two fonts tracked in turn, only the first subscribes, so the handler is never added
        // twice.
        if (dravik_dictionary_count(Tracked()) == 0)
            ChangeSubscription(true);
        set = NewIndexedSet(UIClass("Text"));
        dravik_dictionary_set(Tracked(), font, set);
    }
    IndexedSetAddUnique(set, reinterpret_cast<DravikObject*>(text));
}

void FontUpdateTrackerUntrackText(TextScript* text)
{
    FontScript* font = TextFont(text);
    if (IsNullObject(font))
        return;
    IndexedSetScript* set = SetOf(font);
    if (set == nullptr)
        return;
    // An entry lives only while its set has members. Dropping the emptied set keeps the dictionary
    // count equal to the number of fonts in use, which the unsubscribe test below depends on.
    IndexedSetRemove(set, reinterpret_cast<DravikObject*>(text));
    if (IndexedSetCount(set) != 0)
        return;
    dravik_dictionary_remove(Tracked(), font);
    if (dravik_dictionary_count(Tracked()) == 0)
        ChangeSubscription(false);
}

void FontUpdateTrackerRebuildForFont(FontScript* font)
{
    IndexedSetScript* set = font != nullptr ? SetOf(font) : nullptr;
    if (set == nullptr)
        return;
    // The count is read again at each step, because the called text could change the set while the
    // loop runs.
    for (int32_t i = 0; i < IndexedSetCount(set); ++i)
        TextFontTextureChanged(reinterpret_cast<TextScript*>(IndexedSetGet(set, i)));
}

int32_t FontUpdateTrackerCount(FontScript* font)
{
    IndexedSetScript* set = font != nullptr ? SetOf(font) : nullptr;
    return set != nullptr ? IndexedSetCount(set) : 0;
}

std::span<const DravikClassDefinition> GetFontUpdateTrackerScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
