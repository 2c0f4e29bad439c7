/*
 * Registers the script classes of the IMGUI module with the managed runtime and answers which
 * display mask a script's method carries. The event, style, GUI and attribute tables go into one
 * module image in that order, and the layout classes follow through their own registration call.
 * The mask lookup finds the attribute class by name in that same image, so it depends on the
 * registration having put it there.
 */
#include "Scripts/Engine/ModuleScriptClasses.h"

#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/GUIEventScripts.h"
#include "Scripts/Engine/GUILayoutScripts.h"
#include "Scripts/Engine/IMGUIScripts.h"

#include <cstddef>
#include <string>

namespace VorlaEngineScripts
{
namespace
{
constexpr const char* kIMGUIModule = "VorlaEngine.IMGUIModule.dll";

const DravikFieldDefinition kGUITargetFields[] = {
    {"displayMask", "System.Int32", offsetof(GUITargetAttributeScript, displayMask), kDravikFieldPublic},
};
const DravikMethodDefinition kGUITargetMethods[] = {
    {"GetGUITargetAttrValue", "System.Int32", "System.Type,System.String", kDravikMethodPrivate | kDravikMethodStatic,
     DravikThunkFor<&GUITargetGetAttrValue>},
};

const DravikClassDefinition kGUITargetClasses[] = {
    {"VorlaEngine", "GUITargetAttribute", "System.Attribute", kDravikClassPublic, sizeof(GUITargetAttributeScript),
     kGUITargetFields, kGUITargetMethods},
};

} // namespace

// Walks from the class towards its bases, and the first instance method of the name decides where
// the search goes. If B overrides A's OnGUI and only A's carries a mask of 2, B's method is found
// first, yields nothing, and the walk goes on to A and returns 2.
int32_t GUITargetGetAttrValue(DravikObject* type, DravikString* methodName)
{
    DravikClass* klass = type != nullptr ? dravik_type_object_get_class(type) : nullptr;
    DravikClass* target = dravik_class_from_name(dravik_image_loaded(kIMGUIModule), "VorlaEngine", "GUITargetAttribute");
    if (klass == nullptr || methodName == nullptr || target == nullptr)
        return -1;
    const std::string name = dravik_string_to_utf8(methodName);
    // Once the method is found, an override also carries the attributes of
    // the declarations it overrides further up.
    bool inOverrides = false;
    for (DravikClass* k = klass; k != nullptr; k = dravik_class_get_parent(k))
    {
        for (DravikMethod* method : dravik_class_get_methods(k))
        {
            // Only the name is compared, not the parameters, so among overloads in one class the
            // first one listed is taken.
            const uint32_t flags = dravik_method_get_flags(method);
            if ((flags & kDravikMethodStatic) != 0 || name != dravik_method_get_name(method))
                continue;
            // A non-virtual method further up merely shares the name and is not what the override
            // replaces, so its attributes don't count.
            if (inOverrides && (flags & kDravikMethodVirtual) == 0)
                continue;
            DravikArray* attributes = dravik_method_get_custom_attributes(method);
            for (uint32_t i = 0; attributes != nullptr && i < dravik_array_length(attributes); ++i)
            {
                DravikObject* attribute = dravik_array_get_ref(attributes, i);
                // Compares the class itself, so an attribute of a derived class is passed over.
                if (attribute != nullptr && dravik_object_get_class(attribute) == target)
                    return reinterpret_cast<GUITargetAttributeScript*>(attribute)->displayMask;
            }
            // A method that is not virtual, or that opens a new slot, overrides nothing above it:
            // the chain ends here.
            if ((flags & kDravikMethodVirtual) == 0 || (flags & kDravikMethodNewSlot) != 0)
                return -1;
            inOverrides = true;
            break;
        }
    }
    return -1;
}
} // namespace VorlaEngineScripts

void RegisterModuleScriptClasses()
{
    using namespace VorlaEngineScripts;
    // The static local runs the lambda on the first call only, and the && chain stops at the first
    // table that fails to register.
    static const bool registered = [] {
        DravikImage* image = dravik_image_register(kIMGUIModule);
        // Enclosing classes come before their nested delegates, inside each table.
        return dravik_image_add_classes(image, GetGUIEventScriptClasses()) &&
               dravik_image_add_classes(image, GetGUIStyleScriptClasses()) &&
               dravik_image_add_classes(image, GetGUIScriptClasses()) && dravik_image_add_classes(image, kGUITargetClasses);
    }();
    (void)registered;
    RegisterGUILayoutScriptClasses();
}
