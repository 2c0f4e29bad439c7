#include "Scripts/Engine/AttributeScripts.h"

#include <string>

namespace VorlaEngineScripts
{
namespace
{
// System.AttributeTargets
enum : int32_t
{
    kTargetClass = 4,
    kTargetStruct = 8,
    kTargetEnum = 16,
    kTargetConstructor = 32,
    kTargetMethod = 64,
    kTargetProperty = 128,
    kTargetField = 256,
    kTargetInterface = 1024,
    kTargetParameter = 2048,
    kTargetReturnValue = 8192,
    kTargetGenericParameter = 16384,
    kTargetAll = 32767,
};

template<int32_t Targets, bool AllowMultiple, bool Inherited>
void InitUsage(DravikObject* attribute)
{
    auto* usage = reinterpret_cast<CorlibAttributeUsage*>(attribute);
    usage->validOn = Targets;
    usage->allowMultiple = AllowMultiple;
    usage->inherited = Inherited;
}

template<int32_t Targets, bool AllowMultiple, bool Inherited>
constexpr DravikAttributeDefinition kUsage[] = {{"System.AttributeUsageAttribute", &InitUsage<Targets, AllowMultiple, Inherited>}};

constexpr int32_t kLinkerTargets =
    kTargetClass | kTargetStruct | kTargetEnum | kTargetConstructor | kTargetMethod | kTargetProperty | kTargetField | kTargetInterface;
const DravikAttributeDefinition kLinkerMarkerUsage[] = {{"System.AttributeUsageAttribute", &InitUsage<kLinkerTargets, false, false>}};
const DravikAttributeDefinition kRequiredByNativeCodeUsage[] = {{"VorlaEngine.RequiredByNativeCodeAttribute"}};
const DravikAttributeDefinition kFormerlySerializedAsOn[] = {{"System.AttributeUsageAttribute", &InitUsage<kTargetField, true, false>},
                                                             {"VorlaEngine.RequiredByNativeCodeAttribute"}};

constexpr uint32_t kCtor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kGetter = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kOverride = kDravikMethodPublic | kDravikMethodVirtual;
constexpr uint32_t kAttributeClass = kDravikClassPublic | kDravikClassSealed;

void RefuseNullOrReserved(DravikString* text, const char* parameter)
{
    if (text == nullptr)
        dravik_raise_exception(dravik_get_exception_argument_null(parameter));
    if (dravik_string_length(text) == 0)
        dravik_raise_exception(dravik_get_exception_argument(parameter, "The text cannot be empty."));
}

// ---- component and serialization attributes ----

void RequireComponentCtor(RequireComponentScript* self, DravikObject* requiredComponent)
{
    self->m_Type0 = requiredComponent;
}

void DefaultExecutionOrderCtor(DefaultExecutionOrderScript* self, int32_t order)
{
    self->m_Order = order;
}

int32_t DefaultExecutionOrderGetOrder(DefaultExecutionOrderScript* self)
{
    return self->m_Order;
}

struct OneStringAttribute
{
    DravikObject header;
    DravikString* text;
};

void OneStringCtor(OneStringAttribute* self, DravikString* text)
{
    self->text = text;
}

DravikString* OneStringGet(OneStringAttribute* self)
{
    return self->text;
}

void EmptyCtor(DravikObject*) {}

const DravikFieldDefinition kRequireComponentFields[] = {
    {"m_Type0", "System.Type", offsetof(RequireComponentScript, m_Type0)},
    {"m_Type1", "System.Type", offsetof(RequireComponentScript, m_Type1)},
    {"m_Type2", "System.Type", offsetof(RequireComponentScript, m_Type2)},
};
const DravikMethodDefinition kRequireComponentMethods[] = {
    {".ctor", "System.Void", "System.Type", kCtor, DravikInstanceThunkFor<&RequireComponentCtor>},
};
const DravikFieldDefinition kDefaultExecutionOrderFields[] = {
    {"m_Order", "System.Int32", offsetof(DefaultExecutionOrderScript, m_Order), kDravikFieldPrivate},
};
const DravikMethodDefinition kDefaultExecutionOrderMethods[] = {
    {".ctor", "System.Void", "System.Int32", kCtor, DravikInstanceThunkFor<&DefaultExecutionOrderCtor>},
    {"get_order", "System.Int32", "", kGetter, DravikInstanceThunkFor<&DefaultExecutionOrderGetOrder>},
};
const DravikMethodDefinition kEmptyCtorMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&EmptyCtor>},
};
const DravikFieldDefinition kFormerlySerializedAsFields[] = {
    {"m_oldName", "System.String", offsetof(OneStringAttribute, text), kDravikFieldPrivate},
};
const DravikMethodDefinition kFormerlySerializedAsMethods[] = {
    {".ctor", "System.Void", "System.String", kCtor, DravikInstanceThunkFor<&OneStringCtor>},
    {"get_oldName", "System.String", "", kGetter, DravikInstanceThunkFor<&OneStringGet>},
};
const DravikFieldDefinition kContextMenuFields[] = {
    {"menuItem", "System.String", offsetof(OneStringAttribute, text), kDravikFieldPublic | kDravikFieldInitOnly},
};
const DravikMethodDefinition kOneStringCtorMethods[] = {
    {".ctor", "System.Void", "System.String", kCtor, DravikInstanceThunkFor<&OneStringCtor>},
};
const DravikFieldDefinition kHelpURLFields[] = {
    {"m_Url", "System.String", offsetof(OneStringAttribute, text), kDravikFieldPrivate},
};

// ---- inspector and authoring attributes ----

struct AddComponentMenuAttribute
{
    DravikObject header;
    DravikString* m_AddComponentMenu;
    int32_t m_Ordering;
};

void AddComponentMenuCtor(AddComponentMenuAttribute* self, DravikString* menuName)
{
    self->m_AddComponentMenu = menuName;
    self->m_Ordering = 0;
}

void AddComponentMenuCtorOrdered(AddComponentMenuAttribute* self, DravikString* menuName, int32_t order)
{
    self->m_AddComponentMenu = menuName;
    self->m_Ordering = order;
}

struct RangeAttribute
{
    DravikObject header;
    float min;
    float max;
};

void RangeCtor(RangeAttribute* self, float min, float max)
{
    self->min = min;
    self->max = max;
}

struct SpaceAttribute
{
    DravikObject header;
    float height;
};

void SpaceCtor(SpaceAttribute* self)
{
    self->height = 8.0f;
}

void SpaceCtorHeight(SpaceAttribute* self, float height)
{
    self->height = height;
}

struct TextAreaAttribute
{
    DravikObject header;
    int32_t minLines;
    int32_t maxLines;
};

void TextAreaCtor(TextAreaAttribute* self, int32_t minLines, int32_t maxLines)
{
    self->minLines = minLines;
    self->maxLines = maxLines;
}

struct DefaultValueAttribute
{
    DravikObject header;
    DravikObject* DefaultValue;
    static constexpr const char* kScriptClassName = "VorlaEngine.DefaultValueAttribute";
};

void DefaultValueCtor(DefaultValueAttribute* self, DravikString* value)
{
    self->DefaultValue = reinterpret_cast<DravikObject*>(value);
}

DravikObject* DefaultValueGet(DefaultValueAttribute* self)
{
    return self->DefaultValue;
}

// System.Object's method, through the target's override or (not virtual) its own.
DravikObject* CallObjectMethod(const char* name, DravikObject* target, DravikObject* argument, bool isVirtual = true)
{
    DravikClass* object = dravik_class_from_name(dravik_get_corlib(), "System", "Object");
    DravikMethod* method = dravik_class_get_method_from_name(object, name, argument != nullptr ? 1 : 0);
    void* arguments[] = {argument};
    void** parameters = argument != nullptr ? arguments : nullptr;
    return isVirtual ? dravik_runtime_invoke_virtual(method, target, parameters, nullptr) : dravik_runtime_invoke(method, target, parameters, nullptr);
}

bool DefaultValueEquals(DefaultValueAttribute* self, DravikObject* other)
{
    auto* that = reinterpret_cast<DefaultValueAttribute*>(dravik_object_isinst(other, ScriptClassOf<DefaultValueAttribute>()));
    if (that == nullptr)
        return false;
    if (self->DefaultValue == nullptr)
        return that->DefaultValue == nullptr;
    return *static_cast<bool*>(dravik_object_unbox(CallObjectMethod("Equals", self->DefaultValue, that->DefaultValue)));
}

int32_t DefaultValueGetHashCode(DefaultValueAttribute* self)
{
    DravikObject* hash = self->DefaultValue != nullptr ? CallObjectMethod("GetHashCode", self->DefaultValue, nullptr)
                                                       : CallObjectMethod("GetHashCode", &self->header, nullptr, false);
    return *static_cast<int32_t*>(dravik_object_unbox(hash));
}

void TypeInferenceRuleCtorEnum(OneStringAttribute* self, int32_t rule)
{
    static DravikClass* const rules = dravik_class_from_name(dravik_image_loaded("VorlaEngine.CoreModule.dll"), "VorlaEngine", "TypeInferenceRules");
    for (DravikField* field : dravik_class_get_fields(rules))
        if ((dravik_field_get_flags(field) & kDravikFieldLiteral) != 0 && dravik_field_get_literal(field) == rule)
            self->text = dravik_string_new(dravik_field_get_name(field));
}

const DravikFieldDefinition kAddComponentMenuFields[] = {
    {"m_AddComponentMenu", "System.String", offsetof(AddComponentMenuAttribute, m_AddComponentMenu), kDravikFieldPrivate},
    {"m_Ordering", "System.Int32", offsetof(AddComponentMenuAttribute, m_Ordering), kDravikFieldPrivate},
};
const DravikMethodDefinition kAddComponentMenuMethods[] = {
    {".ctor", "System.Void", "System.String", kCtor, DravikInstanceThunkFor<&AddComponentMenuCtor>},
    {".ctor", "System.Void", "System.String,System.Int32", kCtor, DravikInstanceThunkFor<&AddComponentMenuCtorOrdered>},
};
const DravikFieldDefinition kRangeFields[] = {
    {"min", "System.Single", offsetof(RangeAttribute, min), kDravikFieldPublic | kDravikFieldInitOnly},
    {"max", "System.Single", offsetof(RangeAttribute, max), kDravikFieldPublic | kDravikFieldInitOnly},
};
const DravikMethodDefinition kRangeMethods[] = {
    {".ctor", "System.Void", "System.Single,System.Single", kCtor, DravikInstanceThunkFor<&RangeCtor>},
};
const DravikFieldDefinition kSpaceFields[] = {
    {"height", "System.Single", offsetof(SpaceAttribute, height), kDravikFieldPublic | kDravikFieldInitOnly},
};
const DravikMethodDefinition kSpaceMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&SpaceCtor>},
    {".ctor", "System.Void", "System.Single", kCtor, DravikInstanceThunkFor<&SpaceCtorHeight>},
};
const DravikFieldDefinition kTooltipFields[] = {
    {"tooltip", "System.String", offsetof(OneStringAttribute, text), kDravikFieldPublic | kDravikFieldInitOnly},
};
const DravikFieldDefinition kTextAreaFields[] = {
    {"minLines", "System.Int32", offsetof(TextAreaAttribute, minLines), kDravikFieldPublic | kDravikFieldInitOnly},
    {"maxLines", "System.Int32", offsetof(TextAreaAttribute, maxLines), kDravikFieldPublic | kDravikFieldInitOnly},
};
const DravikMethodDefinition kTextAreaMethods[] = {
    {".ctor", "System.Void", "System.Int32,System.Int32", kCtor, DravikInstanceThunkFor<&TextAreaCtor>},
};
const DravikFieldDefinition kDefaultValueFields[] = {
    {"DefaultValue", "System.Object", offsetof(DefaultValueAttribute, DefaultValue), kDravikFieldPrivate},
};
const DravikMethodDefinition kDefaultValueMethods[] = {
    {".ctor", "System.Void", "System.String", kCtor, DravikInstanceThunkFor<&DefaultValueCtor>},
    {"get_Value", "System.Object", "", kGetter, DravikInstanceThunkFor<&DefaultValueGet>},
    {"Equals", "System.Boolean", "System.Object", kOverride, DravikInstanceThunkFor<&DefaultValueEquals>},
    {"GetHashCode", "System.Int32", "", kOverride, DravikInstanceThunkFor<&DefaultValueGetHashCode>},
};
const DravikFieldDefinition kTypeInferenceRuleFields[] = {
    {"_rule", "System.String", offsetof(OneStringAttribute, text), kDravikFieldPrivate | kDravikFieldInitOnly},
};
const DravikMethodDefinition kTypeInferenceRuleMethods[] = {
    {".ctor", "System.Void", "System.String", kCtor, DravikInstanceThunkFor<&OneStringCtor>},
    {".ctor", "System.Void", "VorlaEngine.TypeInferenceRules", kCtor, DravikInstanceThunkFor<&TypeInferenceRuleCtorEnum>},
    {"ToString", "System.String", "", kOverride, DravikInstanceThunkFor<&OneStringGet>},
};
const DravikFieldDefinition kTypeInferenceRulesFields[] = {
    VORLA_ENUM_MEMBER("VorlaEngine.TypeInferenceRules", "TypeReferencedByFirstArgument", 0),
    VORLA_ENUM_MEMBER("VorlaEngine.TypeInferenceRules", "TypeReferencedBySecondArgument", 1),
    VORLA_ENUM_MEMBER("VorlaEngine.TypeInferenceRules", "ArrayOfTypeReferencedByFirstArgument", 2),
    VORLA_ENUM_MEMBER("VorlaEngine.TypeInferenceRules", "TypeOfFirstArgument", 3),
};

// ---- binding attributes ----

struct NativeMethodAttribute
{
    DravikObject header;
    DravikString* Name;
    bool IsThreadSafe;
    bool IsFreeFunction;
    bool HasExplicitThis;
};

void NativeMethodSetName(NativeMethodAttribute* self, DravikString* name)
{
    RefuseNullOrReserved(name, "value");
    self->Name = name;
}

void NativeMethodCtorNamed(NativeMethodAttribute* self, DravikString* name)
{
    NativeMethodSetName(self, name);
}

void NativeMethodCtorNamedFree(NativeMethodAttribute* self, DravikString* name, bool isFreeFunction)
{
    NativeMethodSetName(self, name);
    self->IsFreeFunction = isFreeFunction;
}

void NativeMethodSetThreadSafe(NativeMethodAttribute* self, bool value) { self->IsThreadSafe = value; }
void NativeMethodSetFreeFunction(NativeMethodAttribute* self, bool value) { self->IsFreeFunction = value; }
void NativeMethodSetExplicitThis(NativeMethodAttribute* self, bool value) { self->HasExplicitThis = value; }

void FreeFunctionCtor(NativeMethodAttribute* self)
{
    self->IsFreeFunction = true;
}

void FreeFunctionCtorNamed(NativeMethodAttribute* self, DravikString* name)
{
    NativeMethodSetName(self, name);
    self->IsFreeFunction = true;
}

struct NativeTypeAttribute
{
    DravikObject header;
    DravikString* Header;
    int32_t CodegenOptions;
};

void HeaderSet(OneStringAttribute* self, DravikString* header)
{
    RefuseNullOrReserved(header, "value");
    self->text = header;
}

void NativeTypeSetOptions(NativeTypeAttribute* self, int32_t options) { self->CodegenOptions = options; }

struct NativeConditionalAttribute
{
    DravikObject header;
    DravikString* Condition;
    bool Enabled;
};

void NativeConditionalCtor(NativeConditionalAttribute* self) { self->Enabled = true; }
void NativeConditionalCtorNamed(NativeConditionalAttribute* self, DravikString* condition)
{
    self->Condition = condition;
    self->Enabled = true;
}
void NativeConditionalSetCondition(NativeConditionalAttribute* self, DravikString* condition) { self->Condition = condition; }
void NativeConditionalSetEnabled(NativeConditionalAttribute* self, bool enabled) { self->Enabled = enabled; }

struct NativeThrowsAttribute
{
    DravikObject header;
    bool ThrowsException;
};

void NativeThrowsCtor(NativeThrowsAttribute* self) { self->ThrowsException = true; }
void NativeThrowsSet(NativeThrowsAttribute* self, bool value) { self->ThrowsException = value; }

struct StaticAccessorAttribute
{
    DravikObject header;
    DravikString* Name;
    int32_t Type;
};

void StaticAccessorCtor(StaticAccessorAttribute* self, DravikString* name, int32_t type)
{
    self->Name = name;
    self->Type = type;
}
void StaticAccessorSetName(StaticAccessorAttribute* self, DravikString* name) { self->Name = name; }
void StaticAccessorSetType(StaticAccessorAttribute* self, int32_t type) { self->Type = type; }

const DravikFieldDefinition kNativeMethodFields[] = {
    {"<Name>k__BackingField", "System.String", offsetof(NativeMethodAttribute, Name), kDravikFieldPrivate},
    {"<IsThreadSafe>k__BackingField", "System.Boolean", offsetof(NativeMethodAttribute, IsThreadSafe), kDravikFieldPrivate},
    {"<IsFreeFunction>k__BackingField", "System.Boolean", offsetof(NativeMethodAttribute, IsFreeFunction), kDravikFieldPrivate},
    {"<HasExplicitThis>k__BackingField", "System.Boolean", offsetof(NativeMethodAttribute, HasExplicitThis), kDravikFieldPrivate},
};
const DravikMethodDefinition kNativeMethodMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&EmptyCtor>},
    {".ctor", "System.Void", "System.String", kCtor, DravikInstanceThunkFor<&NativeMethodCtorNamed>},
    {".ctor", "System.Void", "System.String,System.Boolean", kCtor, DravikInstanceThunkFor<&NativeMethodCtorNamedFree>},
    {"set_Name", "System.Void", "System.String", kGetter, DravikInstanceThunkFor<&NativeMethodSetName>},
    {"set_IsThreadSafe", "System.Void", "System.Boolean", kGetter, DravikInstanceThunkFor<&NativeMethodSetThreadSafe>},
    {"set_IsFreeFunction", "System.Void", "System.Boolean", kGetter, DravikInstanceThunkFor<&NativeMethodSetFreeFunction>},
    {"set_HasExplicitThis", "System.Void", "System.Boolean", kGetter, DravikInstanceThunkFor<&NativeMethodSetExplicitThis>},
};
const DravikMethodDefinition kFreeFunctionMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&FreeFunctionCtor>},
    {".ctor", "System.Void", "System.String", kCtor, DravikInstanceThunkFor<&FreeFunctionCtorNamed>},
};
const DravikMethodDefinition kNativePropertyMethods[] = {
    {".ctor", "System.Void", "System.String", kCtor, DravikInstanceThunkFor<&NativeMethodCtorNamed>},
};
const DravikFieldDefinition kHeaderFields[] = {
    {"<Header>k__BackingField", "System.String", offsetof(OneStringAttribute, text), kDravikFieldPrivate},
};
const DravikMethodDefinition kNativeHeaderMethods[] = {
    {".ctor", "System.Void", "System.String", kCtor, DravikInstanceThunkFor<&HeaderSet>},
    {"set_Header", "System.Void", "System.String", kGetter, DravikInstanceThunkFor<&HeaderSet>},
};
const DravikFieldDefinition kNativeTypeFields[] = {
    {"<Header>k__BackingField", "System.String", offsetof(NativeTypeAttribute, Header), kDravikFieldPrivate},
    {"<CodegenOptions>k__BackingField", "VorlaEngine.CodegenOptions", offsetof(NativeTypeAttribute, CodegenOptions), kDravikFieldPrivate},
};
const DravikMethodDefinition kNativeTypeMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&EmptyCtor>},
    {".ctor", "System.Void", "System.String", kCtor, DravikInstanceThunkFor<&HeaderSet>},
    {"set_Header", "System.Void", "System.String", kGetter, DravikInstanceThunkFor<&HeaderSet>},
    {"set_CodegenOptions", "System.Void", "VorlaEngine.CodegenOptions", kGetter, DravikInstanceThunkFor<&NativeTypeSetOptions>},
};
const DravikFieldDefinition kCodegenOptionsFields[] = {
    VORLA_ENUM_MEMBER("VorlaEngine.CodegenOptions", "Auto", 0),
    VORLA_ENUM_MEMBER("VorlaEngine.CodegenOptions", "Custom", 1),
    VORLA_ENUM_MEMBER("VorlaEngine.CodegenOptions", "Force", 2),
};
const DravikFieldDefinition kNativeClassFields[] = {
    {"<QualifiedNativeName>k__BackingField", "System.String", offsetof(OneStringAttribute, text), kDravikFieldPrivate},
};
const DravikMethodDefinition kNativeClassMethods[] = {
    {".ctor", "System.Void", "System.String", kCtor, DravikInstanceThunkFor<&OneStringCtor>},
    {"set_QualifiedNativeName", "System.Void", "System.String", kGetter, DravikInstanceThunkFor<&OneStringCtor>},
};
const DravikFieldDefinition kNativeConditionalFields[] = {
    {"<Condition>k__BackingField", "System.String", offsetof(NativeConditionalAttribute, Condition), kDravikFieldPrivate},
    {"<Enabled>k__BackingField", "System.Boolean", offsetof(NativeConditionalAttribute, Enabled), kDravikFieldPrivate},
};
const DravikMethodDefinition kNativeConditionalMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&NativeConditionalCtor>},
    {".ctor", "System.Void", "System.String", kCtor, DravikInstanceThunkFor<&NativeConditionalCtorNamed>},
    {"set_Condition", "System.Void", "System.String", kGetter, DravikInstanceThunkFor<&NativeConditionalSetCondition>},
    {"set_Enabled", "System.Void", "System.Boolean", kGetter, DravikInstanceThunkFor<&NativeConditionalSetEnabled>},
};
const DravikFieldDefinition kNativeThrowsFields[] = {
    {"<ThrowsException>k__BackingField", "System.Boolean", offsetof(NativeThrowsAttribute, ThrowsException), kDravikFieldPrivate},
};
const DravikMethodDefinition kNativeThrowsMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&NativeThrowsCtor>},
    {"set_ThrowsException", "System.Void", "System.Boolean", kGetter, DravikInstanceThunkFor<&NativeThrowsSet>},
};
const DravikFieldDefinition kStaticAccessorFields[] = {
    {"<Name>k__BackingField", "System.String", offsetof(StaticAccessorAttribute, Name), kDravikFieldPrivate},
    {"<Type>k__BackingField", "VorlaEngine.StaticAccessorType", offsetof(StaticAccessorAttribute, Type), kDravikFieldPrivate},
};
const DravikMethodDefinition kStaticAccessorMethods[] = {
    {".ctor", "System.Void", "System.String,VorlaEngine.StaticAccessorType", kCtor, DravikInstanceThunkFor<&StaticAccessorCtor>},
    {"set_Name", "System.Void", "System.String", kGetter, DravikInstanceThunkFor<&StaticAccessorSetName>},
    {"set_Type", "System.Void", "VorlaEngine.StaticAccessorType", kGetter, DravikInstanceThunkFor<&StaticAccessorSetType>},
};
const DravikFieldDefinition kStaticAccessorTypeFields[] = {
    VORLA_ENUM_MEMBER("VorlaEngine.StaticAccessorType", "Dot", 0),
    VORLA_ENUM_MEMBER("VorlaEngine.StaticAccessorType", "Arrow", 1),
    VORLA_ENUM_MEMBER("VorlaEngine.StaticAccessorType", "DoubleColon", 2),
    VORLA_ENUM_MEMBER("VorlaEngine.StaticAccessorType", "ArrowWithDefaultReturnIfNull", 3),
};

constexpr const char* kAttribute = "System.Attribute";
constexpr int32_t kStructural = kTargetClass | kTargetStruct | kTargetEnum;
constexpr uint32_t kObjectSize = sizeof(DravikObject);
constexpr uint32_t kOneStringSize = sizeof(OneStringAttribute);

const DravikClassDefinition kAttributeClasses[] = {
    // Component and serialization attributes.
    {"VorlaEngine", "RequireComponent", kAttribute, kAttributeClass, sizeof(RequireComponentScript), kRequireComponentFields,
     kRequireComponentMethods, kUsage<kTargetClass, true, true>},
    {"VorlaEngine", "DisallowMultipleComponent", kAttribute, kAttributeClass, kObjectSize, {}, kEmptyCtorMethods,
     kUsage<kTargetClass, false, false>},
    {"VorlaEngine", "ExecuteInEditMode", kAttribute, kAttributeClass, kObjectSize, {}, kEmptyCtorMethods},
    {"VorlaEngine", "DefaultExecutionOrder", kAttribute, kAttributeClass, sizeof(DefaultExecutionOrderScript), kDefaultExecutionOrderFields,
     kDefaultExecutionOrderMethods, kUsage<kTargetClass, false, true>},
    {"VorlaEngine", "SerializeField", kAttribute, kAttributeClass, kObjectSize, {}, kEmptyCtorMethods, kRequiredByNativeCodeUsage},
    {"VorlaEngine", "SerializePrivateVariables", kAttribute, kAttributeClass, kObjectSize, {}, kEmptyCtorMethods},
    {"VorlaEngine.Serialization", "FormerlySerializedAsAttribute", kAttribute, kAttributeClass, kOneStringSize, kFormerlySerializedAsFields,
     kFormerlySerializedAsMethods, kFormerlySerializedAsOn},
    {"VorlaEngine", "HideInInspector", kAttribute, kAttributeClass, kObjectSize, {}, kEmptyCtorMethods, kUsage<kTargetField, false, true>},
    {"VorlaEngine", "ContextMenu", kAttribute, kAttributeClass, kOneStringSize, kContextMenuFields, kOneStringCtorMethods,
     kUsage<kTargetMethod, true, true>},
    {"VorlaEngine", "HelpURLAttribute", kAttribute, kAttributeClass, kOneStringSize, kHelpURLFields, kOneStringCtorMethods,
     kUsage<kTargetClass, false, true>},
    {"VorlaEngine", "PreferBinarySerialization", kAttribute, kAttributeClass, kObjectSize, {}, kEmptyCtorMethods,
     kUsage<kTargetClass, false, true>},
    {"VorlaEngine", "ImageEffectOpaque", kAttribute, kAttributeClass, kObjectSize, {}, kEmptyCtorMethods},
    {"VorlaEngine", "ImageEffectTransformsToLDR", kAttribute, kAttributeClass, kObjectSize, {}, kEmptyCtorMethods},
    {"VorlaEngine", "ImageEffectAfterScale", kAttribute, kAttributeClass, kObjectSize, {}, kEmptyCtorMethods},
    // Inspector and authoring attributes.
    {"VorlaEngine", "AddComponentMenu", kAttribute, kAttributeClass, sizeof(AddComponentMenuAttribute), kAddComponentMenuFields,
     kAddComponentMenuMethods},
    {"VorlaEngine", "SelectionBaseAttribute", kAttribute, kAttributeClass, kObjectSize, {}, kEmptyCtorMethods, kUsage<kTargetClass, false, true>},
    {"VorlaEngine", "PropertyAttribute", kAttribute, kDravikClassPublic | kDravikClassAbstract, kObjectSize, {}, {},
     kUsage<kTargetField, false, true>},
    {"VorlaEngine", "RangeAttribute", kAttribute, kAttributeClass, sizeof(RangeAttribute), kRangeFields, kRangeMethods,
     kUsage<kTargetField, false, true>},
    {"VorlaEngine", "SpaceAttribute", kAttribute, kAttributeClass, sizeof(SpaceAttribute), kSpaceFields, kSpaceMethods,
     kUsage<kTargetField, true, true>},
    {"VorlaEngine", "TooltipAttribute", "VorlaEngine.PropertyAttribute", kAttributeClass, kOneStringSize, kTooltipFields, kOneStringCtorMethods,
     kUsage<kTargetField, false, true>},
    {"VorlaEngine", "TextAreaAttribute", "VorlaEngine.PropertyAttribute", kAttributeClass, sizeof(TextAreaAttribute), kTextAreaFields,
     kTextAreaMethods, kUsage<kTargetField, false, true>},
    {"VorlaEngine", "DefaultValueAttribute", kAttribute, kAttributeClass, sizeof(DefaultValueAttribute), kDefaultValueFields,
     kDefaultValueMethods, kUsage<kTargetParameter | kTargetGenericParameter, false, true>},
    {"VorlaEngine", "ExcludeFromDocsAttribute", kAttribute, kAttributeClass, kObjectSize, {}, kEmptyCtorMethods},
    {"VorlaEngine", "TypeInferenceRuleAttribute", kAttribute, kAttributeClass, kOneStringSize, kTypeInferenceRuleFields,
     kTypeInferenceRuleMethods, kUsage<kTargetMethod, false, true>},
    {"VorlaEngine", "TypeInferenceRules", "System.Enum", kAttributeClass, 0, kTypeInferenceRulesFields, {}, {}, {}, nullptr, 0, "System.Int32"},
    // Linker markers.
    {"VorlaEngine", "RequiredByNativeCodeAttribute", kAttribute, kAttributeClass, kObjectSize, {}, kEmptyCtorMethods, kLinkerMarkerUsage},
    {"VorlaEngine", "UsedByNativeCodeAttribute", kAttribute, kAttributeClass, kObjectSize, {}, kEmptyCtorMethods, kLinkerMarkerUsage},
    // Binding attributes.
    {"VorlaEngine", "NativeMethodAttribute", kAttribute, kDravikClassPublic, sizeof(NativeMethodAttribute), kNativeMethodFields,
     kNativeMethodMethods, kUsage<kTargetMethod | kTargetProperty, false, true>},
    {"VorlaEngine", "FreeFunctionAttribute", "VorlaEngine.NativeMethodAttribute", kAttributeClass, sizeof(NativeMethodAttribute), {},
     kFreeFunctionMethods, kUsage<kTargetMethod, false, true>},
    {"VorlaEngine", "NativePropertyAttribute", "VorlaEngine.NativeMethodAttribute", kAttributeClass, sizeof(NativeMethodAttribute), {},
     kNativePropertyMethods, kUsage<kTargetProperty, false, true>},
    {"VorlaEngine", "NativeHeaderAttribute", kAttribute, kAttributeClass, kOneStringSize, kHeaderFields, kNativeHeaderMethods,
     kUsage<kStructural | kTargetMethod | kTargetProperty | kTargetField | kTargetParameter | kTargetReturnValue, true, true>},
    {"VorlaEngine", "NativeTypeAttribute", kAttribute, kAttributeClass, sizeof(NativeTypeAttribute), kNativeTypeFields, kNativeTypeMethods,
     kUsage<kStructural, false, true>},
    {"VorlaEngine", "CodegenOptions", "System.Enum", kAttributeClass, 0, kCodegenOptionsFields, {}, {}, {}, nullptr, 0, "System.Int32"},
    {"VorlaEngine", "NativeClassAttribute", kAttribute, kAttributeClass, kOneStringSize, kNativeClassFields, kNativeClassMethods,
     kUsage<kTargetClass | kTargetStruct, false, false>},
    {"VorlaEngine", "NativeConditionalAttribute", kAttribute, kAttributeClass, sizeof(NativeConditionalAttribute), kNativeConditionalFields,
     kNativeConditionalMethods, kUsage<kTargetClass | kTargetStruct | kTargetMethod | kTargetProperty, false, true>},
    {"VorlaEngine", "NativeThrowsAttribute", kAttribute, kAttributeClass, sizeof(NativeThrowsAttribute), kNativeThrowsFields,
     kNativeThrowsMethods, kUsage<kTargetMethod | kTargetProperty, false, true>},
    {"VorlaEngine", "StaticAccessorAttribute", kAttribute, kAttributeClass, sizeof(StaticAccessorAttribute), kStaticAccessorFields,
     kStaticAccessorMethods, kUsage<kTargetClass | kTargetStruct | kTargetMethod | kTargetProperty, false, true>},
    {"VorlaEngine", "StaticAccessorType", "System.Enum", kAttributeClass, 0, kStaticAccessorTypeFields, {}, {}, {}, nullptr, 0, "System.Int32"},
    {"VorlaEngine", "UnmarshalledAttribute", kAttribute, kAttributeClass, kObjectSize, {}, kEmptyCtorMethods, kUsage<kTargetParameter, false, true>},
    {"VorlaEngine", "WritableAttribute", kAttribute, kAttributeClass, kObjectSize, {}, kEmptyCtorMethods, kUsage<kTargetParameter, false, true>},
    {"VorlaEngine", "GeneratedByOldBindingsGeneratorAttribute", kAttribute, kAttributeClass, kObjectSize, {}, kEmptyCtorMethods},
    {"VorlaEngine", "ThreadAndSerializationSafeAttribute", kAttribute, kAttributeClass, kObjectSize, {}, kEmptyCtorMethods},
    {"VorlaEngine", "AssemblyIsEditorAssembly", kAttribute, kAttributeClass, kObjectSize, {}, kEmptyCtorMethods},
    // Markers of job-safe containers; the script manager looks them up by name at start-up.
    {"VorlaEngine.Collections", "DeallocateOnJobCompletionAttribute", kAttribute, kAttributeClass, kObjectSize, {}, kEmptyCtorMethods},
    {"VorlaEngine.Collections", "NativeContainerAttribute", kAttribute, kAttributeClass, kObjectSize, {}, kEmptyCtorMethods},
    {"VorlaEngine.Collections", "NativeContainerIsAtomicWriteOnlyAttribute", kAttribute, kAttributeClass, kObjectSize, {}, kEmptyCtorMethods},
    {"VorlaEngine.Collections", "NativeContainerSupportsDeallocateOnJobCompletionAttribute", kAttribute, kAttributeClass, kObjectSize, {},
     kEmptyCtorMethods},
    {"VorlaEngine.Collections", "NativeContainerSupportsMinMaxWriteRestrictionAttribute", kAttribute, kAttributeClass, kObjectSize, {},
     kEmptyCtorMethods},
    {"VorlaEngine.Collections", "NativeDisableParallelForRestrictionAttribute", kAttribute, kAttributeClass, kObjectSize, {}, kEmptyCtorMethods},
    {"VorlaEngine.Collections", "NativeFixedLengthAttribute", kAttribute, kAttributeClass, kObjectSize, {}, kEmptyCtorMethods},
    {"VorlaEngine.Collections", "NativeMatchesParallelForLengthAttribute", kAttribute, kAttributeClass, kObjectSize, {}, kEmptyCtorMethods},
    {"VorlaEngine.Collections", "ReadOnlyAttribute", kAttribute, kAttributeClass, kObjectSize, {}, kEmptyCtorMethods},
    {"VorlaEngine.Collections", "WriteOnlyAttribute", kAttribute, kAttributeClass, kObjectSize, {}, kEmptyCtorMethods},
};
} // namespace

DravikObject* GetCustomAttributeOfType(DravikClass* klass, DravikClass* attributeClass)
{
    for (DravikClass* k = klass; k != nullptr; k = dravik_class_get_parent(k))
    {
        if (!dravik_class_has_attribute(k, attributeClass))
            continue;
        DravikArray* attributes = dravik_class_get_custom_attributes(k);
        for (uint32_t i = 0; attributes != nullptr && i < dravik_array_length(attributes); ++i)
            if (DravikObject* a = dravik_object_isinst(dravik_array_get_ref(attributes, i), attributeClass))
                return a;
    }
    return nullptr;
}

DravikObject* TypeObjectNamed(const char* fullName)
{
    DravikType* type = dravik_type_from_name(fullName, nullptr);
    return type != nullptr ? dravik_class_get_type_object(dravik_class_from_type(type)) : nullptr;
}

namespace
{
// Marks a state-machine behaviour that every animator of a controller shares.
const DravikClassDefinition kAnimationModuleAttributeClasses[] = {
    {"VorlaEngine", "SharedBetweenAnimatorsAttribute", kAttribute, kAttributeClass, kObjectSize, {}, kEmptyCtorMethods,
     kUsage<kTargetClass, false, false>},
};
} // namespace

std::span<const DravikClassDefinition> GetAnimationModuleAttributeClasses()
{
    return kAnimationModuleAttributeClasses;
}

std::span<const DravikClassDefinition> GetAttributeScriptClasses()
{
    return kAttributeClasses;
}
} // namespace VorlaEngineScripts
