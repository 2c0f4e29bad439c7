/*
 * Turns static definition tables into class, field, method and type records, resolves type names
 * against them, and answers reflection, dispatch and cast questions. Registering an image and
 * adding classes makes bare records; kind set-up then fills parent and type code, and full set-up
 * fills sizes, fields, the virtual table and static storage before running the static constructor.
 * Queries that need those members go through DravikReady first. One recursive metadata lock guards
 * the registry and set-up, while ready flags, cached pointers and lookup caches are published with
 * release stores so that readers can skip the lock. Equal types share one record, so the code
 * compares types and classes by pointer.
 */
#include "Platform/ManagedRuntime/DravikInternal.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>

namespace
{
// Looked up by views: the scripts look classes up by name every frame, and a
// key string each would be an allocation each.
struct NameHash
{
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
// The hash and the comparison must both be transparent for find to take a string_view; std::hash
// gives a string and a view of the same characters the same value.
template<class T>
using NameMap = std::unordered_map<std::string, T, NameHash, std::equal_to<>>;

// Process-wide tables, used under DravikMetadataLock. The image list owns the images, and the maps
// hold plain pointers.
struct Registry
{
    std::vector<std::unique_ptr<DravikImage>> images;
    NameMap<DravikImage*> imagesByName;
    // Top-level classes by image, namespace and name.
    NameMap<DravikClass*> topLevel;
    // Arrays of rank 2 and up, keyed by element class and rank; a rank 1 array hangs on its
    // element class instead. A map node keeps its address while others are added, which
    // dravik_array_class_get relies on.
    std::map<std::pair<DravikClass*, uint32_t>, DravikClass*> multiRankArrays;
};

// How many DravikClassSetup calls are running on this thread. While it is above zero, a lookup may
// have seen half-built classes, so its result is not cached.
thread_local int t_SetupDepth = 0;

// Inserts take no other lock and call nothing, so any thread may wait on it.
std::mutex& LookupCacheLock()
{
    // Allocated once and not deleted, so that code running during static destruction can still
    // take it.
    static std::mutex* lock = new std::mutex();
    return *lock;
}

size_t SlotOf(const void* key, size_t mask)
{
    // Pointers share zero low bits through alignment, so the multiplication spreads the address
    // upwards and the slot comes from the upper half of the product. The mask must be a power of
    // two minus one: mask 7 gives slots 0 to 7.
    uintptr_t h = reinterpret_cast<uintptr_t>(key);
    h ^= h >> 17;
    h *= 0x9E3779B97F4A7C15ull;
    return size_t(h >> 32) & mask;
}

Registry& GetRegistry()
{
    static Registry* registry = new Registry();
    return *registry;
}

// The key of a top-level class: image, namespace and name apart by 0x1f.
struct TopLevelKey
{
    TopLevelKey(const DravikImage* image, std::string_view ns, std::string_view name)
    {
        // Two separators are added to the three parts: "mscorlib.dll", "System" and "Int32" need
        // 12 + 6 + 5 + 2 = 25 characters. Without separators "A" with "BC" would give the same key
        // as "AB" with "C".
        const size_t length = image->name.size() + ns.size() + name.size() + 2;
        // Keys of up to 192 characters stay in the inline buffer and need no heap; a longer one
        // sizes the string first and then writes into it.
        char* out = length <= sizeof(m_Inline) ? m_Inline : (m_Spill.resize(length), m_Spill.data());
        out = std::copy(image->name.begin(), image->name.end(), out);
        *out++ = '\x1f';
        out = std::copy(ns.begin(), ns.end(), out);
        *out++ = '\x1f';
        std::copy(name.begin(), name.end(), out);
        // The write pointer has moved to the end by now, so the buffer is picked again by the same
        // length test.
        m_View = std::string_view(length <= sizeof(m_Inline) ? m_Inline : m_Spill.data(), length);
    }
    // The view points into the object's own buffer, so a copy would keep pointing at the buffer of
    // its source.
    TopLevelKey(const TopLevelKey&) = delete;
    TopLevelKey& operator=(const TopLevelKey&) = delete;
    // Valid for as long as the key object lives. A temporary key lasts to the end of the full
    // expression, which is enough for a find call.
    std::string_view View() const { return m_View; }

private:
    char m_Inline[192];
    std::string m_Spill;
    std::string_view m_View;
};

// Generic parameter types "!N", shared by every generic definition.
constexpr int kMaxGenericParams = 8;
// The index must lie in 0 to 7, which ResolveType checks before it calls. One record per index and
// by-ref state means that two signatures naming "!0" hold the same pointer, as SameSignature
// needs.
DravikType* GenericParamType(int index, bool byRef)
{
    static DravikType types[2][kMaxGenericParams];
    DravikType& t = types[byRef ? 1 : 0][index];
    // Records are filled on first use without a lock of their own; ResolveType gets here with the
    // metadata lock held. The class pointer is not set, so an open parameter has to be recognised
    // by its code.
    if (t.code == kDravikTypeEnd)
    {
        t.code = kDravikTypeVar;
        t.byRef = byRef;
        t.genericParam = index;
    }
    return &t;
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// Splits at top-level commas (generic argument lists nest).
std::vector<std::string_view> SplitTypeList(std::string_view list)
{
    // "A, Map<B,C>, D" gives "A", "Map<B,C>" and "D": the comma inside the angle brackets is seen
    // at depth 1 and skipped. The parts are views into the caller's text, which must outlive them.
    std::vector<std::string_view> parts;
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < list.size(); ++i)
    {
        char c = list[i];
        if (c == '<')
            ++depth;
        else if (c == '>')
            --depth;
        else if (c == ',' && depth == 0)
        {
            parts.push_back(Trim(list.substr(start, i - start)));
            start = i + 1;
        }
    }
    std::string_view last = Trim(list.substr(start));
    // A blank list yields no parts, so a method without parameters gets none. Once a comma has
    // been seen the last part is kept even when empty: "A," gives two parts.
    if (!last.empty() || !parts.empty())
        parts.push_back(last);
    return parts;
}

// Takes no lock; the caller holds the metadata lock. The match is exact, including case.
DravikClass* FindTopLevel(DravikImage* image, std::string_view ns, std::string_view name)
{
    Registry& r = GetRegistry();
    auto it = r.topLevel.find(TopLevelKey(image, ns, name).View());
    return it == r.topLevel.end() ? nullptr : it->second;
}

// Looks at directly nested classes, not at those nested in a base class.
DravikClass* FindNested(DravikClass* outer, std::string_view name)
{
    for (DravikClass* n : outer->nested)
        if (n->name == name)
            return n;
    return nullptr;
}

// "Ns.Outer/Inner" in one image.
DravikClass* FindInImage(DravikImage* image, std::string_view ns, std::string_view path)
{
    // Without a slash the position is npos, so substr takes the whole path and the loop below is
    // skipped.
    size_t slash = path.find('/');
    DravikClass* k = FindTopLevel(image, ns, path.substr(0, slash));
    while (k && slash != std::string_view::npos)
    {
        size_t next = path.find('/', slash + 1);
        // For "Outer/Mid/Inner" the first slash is at 5 and the next at 9, so the part has 9 - 5 -
        // 1 = 3 characters, "Mid". On the last part npos takes the rest of the text.
        std::string_view part = path.substr(slash + 1, next == std::string_view::npos ? next : next - slash - 1);
        // A doubled or trailing slash gives an empty part, which counts as not found.
        if (part.empty())
            return nullptr;
        k = FindNested(k, part);
        slash = next;
    }
    return k;
}

DravikClass* FindByFullName(std::string_view fullName, DravikImage* context)
{
    size_t slash = fullName.find('/');
    std::string_view head = fullName.substr(0, slash);
    // The dot is looked for ahead of the first slash, so dots in nested names do not move the
    // split. "A.B.Outer/Inner" has its last such dot at 3, giving namespace "A.B" and path
    // "Outer/Inner".
    size_t dot = head.rfind('.');
    std::string_view ns = dot == std::string_view::npos ? std::string_view() : fullName.substr(0, dot);
    std::string_view path = dot == std::string_view::npos ? fullName : fullName.substr(dot + 1);
    if (context)
        if (DravikClass* k = FindInImage(context, ns, path))
            return k;
    // The search order decides which of several equally named classes wins: the context image,
    // then corlib, then the others in order of registration.
    DravikImage* corlib = dravik_get_corlib();
    if (corlib != context)
        if (DravikClass* k = FindInImage(corlib, ns, path))
            return k;
    for (auto& image : GetRegistry().images)
        if (image.get() != context && image.get() != corlib)
            if (DravikClass* k = FindInImage(image.get(), ns, path))
                return k;
    return nullptr;
}

// Returns the address of a record inside the class, so asking twice gives the same pointer.
DravikType* TypeOfClass(DravikClass* k, bool byRef)
{
    // Only the kind is needed for a type record; members may wait.
    if (!k->kindReady.load(std::memory_order_acquire))
        DravikClassSetupKind(k);
    return byRef ? &k->byrefType : &k->byvalType;
}

// Resolves a type name; `owner` gives the generic context and the image,
// `methodArgs` the type arguments of a generic method's instantiation.
DravikType* ResolveType(std::string_view name, DravikClass* owner, bool fatal, std::span<DravikClass* const> methodArgs = {})
{
    // Suffixes are peeled from the outside in, and each step resolves the rest by recursion.
    // "!0[]&" loses "&", then "[]", then "!0" is looked up, and the array and by-ref forms are
    // built on the way back.
    name = Trim(name);
    DravikImage* context = owner ? owner->image : nullptr;
    if (!name.empty() && name.back() == '&')
    {
        DravikType* inner = ResolveType(name.substr(0, name.size() - 1), owner, fatal, methodArgs);
        if (!inner)
            return nullptr;
        // An open parameter has no class to take a by-ref record from, so the shared by-ref
        // parameter record is used.
        if (inner->code == kDravikTypeVar)
            return GenericParamType(inner->genericParam, true);
        return TypeOfClass(inner->klass, true);
    }
    if (name.size() > 2 && name.substr(name.size() - 2) == "[]")
    {
        DravikType* element = ResolveType(name.substr(0, name.size() - 2), owner, fatal, methodArgs);
        if (!element)
            return nullptr;
        // Inside a generic definition an open type stands for its parameter.
        if (element->code == kDravikTypeVar)
            return element;
        // Kind set-up is enough to name an array, so a class may have a field that is an array of
        // itself while its own set-up is still running.
        return TypeOfClass(dravik_array_class_get(element->klass, 1), false);
    }
    // Has to be tested ahead of the single "!" form, which would match these names too.
    if (name.size() > 2 && name.substr(0, 2) == "!!")
    {
        // A generic method's parameter: its argument once instantiated; in
        // the definition it stands open like a class's parameter.
        const int index = std::atoi(std::string(name.substr(2)).c_str());
        if (index < 0 || index >= kMaxGenericParams)
            DravikFatal("generic parameter '%.*s' out of range", int(name.size()), name.data());
        if (!methodArgs.empty())
        {
            // Fatal whatever the fatal argument says: the instantiation has fewer arguments than
            // the signature uses.
            if (index >= int(methodArgs.size()))
                DravikFatal("generic parameter '%.*s' out of range", int(name.size()), name.data());
            return TypeOfClass(methodArgs[size_t(index)], false);
        }
        return GenericParamType(index, false);
    }
    if (!name.empty() && name.front() == '!')
    {
        int index = std::atoi(std::string(name.substr(1)).c_str());
        // Inside an instantiated class the parameter is replaced by its argument: with arguments
        // (Int32, String), "!1" gives String. An owner without arguments leaves the parameter
        // open.
        if (owner && !owner->genericArgs.empty())
        {
            if (index >= int(owner->genericArgs.size()))
                DravikFatal("generic parameter '%.*s' out of range", int(name.size()), name.data());
            return TypeOfClass(owner->genericArgs[index], false);
        }
        if (index < 0 || index >= kMaxGenericParams)
            DravikFatal("generic parameter '%.*s' out of range", int(name.size()), name.data());
        return GenericParamType(index, false);
    }
    size_t lt = name.find('<');
    // Reached after "&" and "[]" have been stripped, so a generic instance ends in ">" here. The
    // first "<" ends the name of the definition; later ones belong to nested arguments.
    if (lt != std::string_view::npos && name.back() == '>')
    {
        DravikClass* definition = FindByFullName(name.substr(0, lt), context);
        if (!definition)
        {
            if (fatal)
                DravikFatal("cannot resolve type '%.*s'", int(name.size()), name.data());
            return nullptr;
        }
        std::vector<DravikClass*> args;
        for (std::string_view part : SplitTypeList(name.substr(lt + 1, name.size() - lt - 2)))
        {
            DravikType* t = ResolveType(part, owner, fatal, methodArgs);
            if (!t)
                return nullptr;
            // One open argument makes the whole name open, and the definition itself stands for
            // it. "List<!0>" used inside a generic definition therefore gives the type of the List
            // definition, not a new instantiation.
            if (t->code == kDravikTypeVar)
                return TypeOfClass(definition, false);
            args.push_back(t->klass);
        }
        // The same definition and arguments give the same class as before, so type pointers stay
        // comparable.
        DravikClass* inflated = dravik_class_inflate(definition, args);
        return inflated ? TypeOfClass(inflated, false) : nullptr;
    }
    DravikClass* k = FindByFullName(name, context);
    if (!k)
    {
        if (fatal)
            DravikFatal("cannot resolve type '%.*s'%s%s", int(name.size()), name.data(), owner ? " used by " : "",
                        owner ? dravik_class_get_full_name(owner).c_str() : "");
        return nullptr;
    }
    return TypeOfClass(k, false);
}

// Bytes that a value of this type takes in a field or static slot. A by-ref type takes a pointer
// whatever it refers to, so that is tested ahead of the code.
int32_t TypeSlotSize(const DravikType* t)
{
    if (t->byRef)
        return int32_t(sizeof(void*));
    switch (t->code)
    {
    case kDravikTypeBoolean:
    case kDravikTypeI1:
    case kDravikTypeU1:
        return 1;
    case kDravikTypeChar:
    case kDravikTypeI2:
    case kDravikTypeU2:
        return 2;
    case kDravikTypeI4:
    case kDravikTypeU4:
    case kDravikTypeR4:
        return 4;
    case kDravikTypeI8:
    case kDravikTypeU8:
    case kDravikTypeR8:
        return 8;
    // The size of a struct is known after its full set-up, which dravik_class_value_size starts if
    // needed.
    case kDravikTypeValueType:
        return dravik_class_value_size(t->klass);
    // The code does not tell whether an instantiation is a class or a struct, so the class has to
    // be asked.
    case kDravikTypeGenericInst:
        return t->klass->valueType ? dravik_class_value_size(t->klass) : int32_t(sizeof(void*));
    // Object references, native integers and open parameters take one pointer.
    default:
        return int32_t(sizeof(void*));
    }
}

// Decides which field offsets are recorded as object references. A by-ref slot holds an address
// rather than an object reference and does not count; neither does an open parameter.
bool IsReferenceType(const DravikType* t)
{
    if (t->byRef)
        return false;
    switch (t->code)
    {
    case kDravikTypeString:
    case kDravikTypeClass:
    case kDravikTypeObject:
    case kDravikTypeSZArray:
    case kDravikTypeArray:
        return true;
    case kDravikTypeGenericInst:
        return !t->klass->valueType;
    default:
        return false;
    }
}

DravikTypeCode PrimitiveCode(const DravikClass* k)
{
    // The image is checked as well as the namespace, so a class called System.Int32 in another
    // image does not become a primitive.
    if (k->nameSpace != "System" || k->image != dravik_get_corlib())
        return kDravikTypeEnd;
    static const std::pair<const char*, DravikTypeCode> kCodes[] = {
        {"Void", kDravikTypeVoid},   {"Boolean", kDravikTypeBoolean}, {"Char", kDravikTypeChar},
        {"SByte", kDravikTypeI1},    {"Byte", kDravikTypeU1},         {"Int16", kDravikTypeI2},
        {"UInt16", kDravikTypeU2},   {"Int32", kDravikTypeI4},        {"UInt32", kDravikTypeU4},
        {"Int64", kDravikTypeI8},    {"UInt64", kDravikTypeU8},       {"Single", kDravikTypeR4},
        {"Double", kDravikTypeR8},   {"String", kDravikTypeString},   {"IntPtr", kDravikTypeI},
        {"UIntPtr", kDravikTypeU},   {"Object", kDravikTypeObject},
    };
    for (auto& [n, c] : kCodes)
        if (k->name == n)
            return c;
    return kDravikTypeEnd;
}

// An attribute class that cannot be found stops the process. The class and its init function are
// recorded here; attribute objects are made later, when asked for.
void ResolveAttributes(std::span<const DravikAttributeDefinition> defs, DravikClass* owner,
                       std::vector<DravikAttributeRecord>& out)
{
    for (const DravikAttributeDefinition& a : defs)
    {
        DravikClass* k = FindByFullName(a.type, owner->image);
        if (!k)
            DravikFatal("cannot resolve attribute '%s' used by %s", a.type, dravik_class_get_full_name(owner).c_str());
        out.push_back({k, a.init});
    }
}

// Parameter types are compared by pointer, which works because equal types share one record. The
// return type takes no part.
bool SameSignature(const DravikMethod* a, const DravikMethod* b)
{
    return a->name == b->name && a->params == b->params && a->genericArity == b->genericArity;
}

// First part of set-up: parent and kind, so that type codes are known even
// while the rest of a class's set-up is still running.
void SetupKind(DravikClass* k)
{
    const DravikCorlibClasses& c = DravikCorlib();
    // Array classes have no definition to read, so their parent is System.Array and their code
    // follows from the rank.
    if (k->rank > 0)
    {
        k->parent = c.array;
        k->byvalType.code = k->rank == 1 ? kDravikTypeSZArray : kDravikTypeArray;
    }
    else
    {
        const DravikClassDefinition* d = k->definition;
        k->isInterface = (k->flags & kDravikClassInterface) != 0;
        if (d->parent)
        {
            DravikType* p = ResolveType(d->parent, k, true);
            // An open generic parameter has no class, so "!0" cannot serve as a parent.
            if (!p->klass)
                DravikFatal("the parent of %s cannot be a generic parameter", k->name.c_str());
            k->parent = p->klass;
        }
        else if (!k->isInterface && k != c.object)
            k->parent = c.object;
        // The parent's kind must be known first, because a struct or enum is recognised through it
        // below.
        if (k->parent)
            DravikClassSetupKind(k->parent);
        // An enum derives directly from System.Enum. It counts as a value type even though
        // System.Enum itself does not.
        k->enumType = k->parent && k->parent == c.enumClass;
        // System.Enum itself, like System.ValueType, is a reference type.
        k->valueType = k->parent && k != c.enumClass &&
                       (k->enumType || k->parent->valueType || k->parent == c.valueType);
        DravikTypeCode code = PrimitiveCode(k);
        // An instantiation is marked as such whether it is a class or a struct, and primitives
        // keep their own code. Thus System.Int32 gets I4, an enum or plain struct gets ValueType,
        // and the rest get Class.
        if (!k->genericArgs.empty())
            code = kDravikTypeGenericInst;
        else if (code == kDravikTypeEnd)
            code = k->valueType ? kDravikTypeValueType : kDravikTypeClass;
        k->byvalType.code = code;
    }
    k->byvalType.klass = k;
    // Copied after code and class are filled in, so that the two records differ in the by-ref flag
    // alone.
    k->byrefType = k->byvalType;
    k->byrefType.byRef = true;
}

void SetupArrayClass(DravikClass* k)
{
    DravikReady(k->parent);
    DravikClass* e = DravikReady(k->elementClass);
    // Distance between elements: an array of Int32 steps by 4 bytes, an array of strings by one
    // pointer.
    k->elementSize = e->valueType ? dravik_class_value_size(e) : int32_t(sizeof(void*));
    // Covers the header alone; the space for the elements depends on the length of each array.
    k->instanceSize = int32_t(kDravikArrayHeaderSize);
    // Elements hold references if they are object references themselves or structs with references
    // inside. An Int32 array has none and is marked pointer-free.
    k->hasReferences = !e->valueType || e->hasReferences;
    k->pointerFree = !k->hasReferences;
    // An array adds no virtual methods, so dispatch on it uses the entries of System.Array.
    k->vtable = k->parent->vtable;
    k->interfaces = k->parent->interfaces;
}

void SetupMembers(DravikClass* k)
{
    const DravikClassDefinition* d = k->definition;
    DravikClass* owner = k;   // generic context for "!N"
    const DravikCorlibClasses& c = DravikCorlib();
    // The parent has to be finished first: its instance size, reference offsets and virtual table
    // are copied below.
    if (k->parent)
        DravikReady(k->parent);

    // Holds the directly listed interfaces. Inherited ones are found by ImplementsInterface, which
    // also walks the parents.
    for (const char* iface : d->interfaces)
    {
        DravikType* t = ResolveType(iface, owner, true);
        k->interfaces.push_back(t->klass);
    }

    // Sizes.
    if (k->valueType)
    {
        int32_t dataSize = int32_t(d->size);
        if (k->enumType)
        {
            // An enum takes its size from its base type, with Int32 when none is named. One based
            // on System.Byte has a data size of 1 and an instance size of the header plus 1.
            const char* base = d->enumBaseType ? d->enumBaseType : "System.Int32";
            DravikType* bt = ResolveType(base, owner, true);
            k->elementClass = DravikReady(bt->klass);
            dataSize = dravik_class_value_size(k->elementClass);
        }
        // The instance size of a value type describes its boxed form, header included; the element
        // size is the bare data as stored in an array.
        k->instanceSize = int32_t(kDravikObjectHeaderSize) + dataSize;
        k->elementSize = dataSize;
    }
    else
    {
        int32_t parentSize = k->parent ? k->parent->instanceSize : 0;
        // For a class the size in the definition counts from the start of the object, so it is not
        // added to the parent's. The largest of own size, parent size and header wins, which lets
        // a class without new fields give a smaller size.
        k->instanceSize = std::max<int32_t>({int32_t(d->size), parentSize, int32_t(kDravikObjectHeaderSize)});
        k->elementSize = int32_t(sizeof(void*));
        if (k->isInterface)
            k->instanceSize = int32_t(kDravikObjectHeaderSize);
    }
    // Inherited references sit at the same offsets in the derived object, so the list starts from
    // the parent's.
    if (k->parent && !k->valueType)
        k->referenceOffsets = k->parent->referenceOffsets;

    // Fields.
    for (const DravikFieldDefinition& fd : d->fields)
    {
        DravikField* f = new DravikField();
        f->name = fd.name;
        f->parent = k;
        f->type = ResolveType(fd.type, owner, true);
        f->flags = fd.flags;
        f->literal = fd.literal;
        // Points into the caller's table, which therefore has to outlive the class.
        f->definition = &fd;
        bool isStatic = (fd.flags & kDravikFieldStatic) != 0;
        if (isStatic)
        {
            f->offset = int32_t(fd.offset);
            // A static field must end within the static block: a 4-byte field at offset 8 needs a
            // static size of at least 12. Literals have no storage and are exempt.
            if (!(fd.flags & kDravikFieldLiteral) && fd.offset + uint32_t(TypeSlotSize(f->type)) > d->staticSize)
                DravikFatal("static field %s.%s lies outside the static storage", k->name.c_str(), fd.name);
        }
        else
        {
            // Offsets in a struct's definition count from its data, those in a class's from the
            // start of the object. The header is added for structs so that stored instance offsets
            // count from the object start in both cases.
            f->offset = int32_t(fd.offset) + (k->valueType ? int32_t(kDravikObjectHeaderSize) : 0);
            int32_t size = TypeSlotSize(f->type);
            // A class's own fields may begin where the parent's instance ends, so an offset that
            // would overlap inherited data is caught here.
            int32_t start = k->valueType ? int32_t(kDravikObjectHeaderSize)
                                         : (k->parent ? k->parent->instanceSize : int32_t(kDravikObjectHeaderSize));
            if (f->offset < start || f->offset + size > k->instanceSize)
                DravikFatal("field %s.%s at offset %d (size %d) lies outside the instance [%d, %d)", k->name.c_str(),
                            fd.name, f->offset, size, start, k->instanceSize);
            if (IsReferenceType(f->type))
                k->referenceOffsets.push_back(uint32_t(f->offset));
            else if (f->type->klass && f->type->klass->valueType && !f->type->byRef)
            {
                DravikClass* vk = DravikReady(f->type->klass);
                // Inner offsets count from the boxed struct's start, so the header is taken off
                // again. With the struct field at 24 and an inner reference 8 bytes into the data,
                // the sum gives 24 + 8 = 32.
                for (uint32_t inner : vk->referenceOffsets)
                    k->referenceOffsets.push_back(uint32_t(f->offset) + inner - uint32_t(kDravikObjectHeaderSize));
            }
        }
        ResolveAttributes(fd.attributes, k, f->attributes);
        k->fields.push_back(f);
    }
    k->hasReferences = !k->referenceOffsets.empty();
    // Set for value types alone; a class without any reference fields does not get this mark here.
    k->pointerFree = k->valueType && !k->hasReferences;

    // Methods and the virtual table.
    if (k->parent)
        k->vtable = k->parent->vtable;
    // Each method is appended in definition order. The virtual table starts as a copy of the
    // parent's, so an inherited slot number means the same method family in derived classes.
    for (const DravikMethodDefinition& md : d->methods)
    {
        DravikMethod* m = new DravikMethod();
        m->name = md.name;
        m->klass = k;
        m->returnType = ResolveType(md.returnType, owner, true);
        // A null parameter string means no parameters.
        for (std::string_view p : SplitTypeList(md.parameters ? md.parameters : ""))
            m->params.push_back(ResolveType(p, owner, true));
        m->flags = md.flags;
        m->thunk = md.thunk;
        m->genericArity = md.genericArity;
        m->definition = &md;
        ResolveAttributes(md.attributes, k, m->attributes);
        if (!md.thunk && !(md.flags & kDravikMethodAbstract))
            DravikFatal("method %s.%s has no body and is not abstract", k->name.c_str(), md.name);
        // An override would have to be found per instantiation, which dispatch does not do.
        if (md.genericArity > 0 && (md.flags & kDravikMethodVirtual))
            DravikFatal("generic method %s.%s cannot be virtual", k->name.c_str(), md.name);
        if (md.flags & kDravikMethodVirtual)
        {
            int slot = -1;
            // Searches from the end, so that when a new-slot method has hidden an older one of the
            // same signature, the newer slot is overridden. With four inherited entries, an
            // override of entry 2 replaces index 2, while an unmatched virtual method becomes slot
            // 4.
            if (!(md.flags & kDravikMethodNewSlot))
                for (int i = int(k->vtable.size()) - 1; i >= 0; --i)
                    if (SameSignature(k->vtable[i], m))
                    {
                        slot = i;
                        break;
                    }
            if (slot < 0)
            {
                slot = int(k->vtable.size());
                k->vtable.push_back(m);
            }
            else
                k->vtable[slot] = m;
            m->slot = slot;
        }
        k->methods.push_back(m);
        // Kept in step with the method list: index i in both belongs to the same method, as
        // dravik_class_get_method_from_name expects.
        k->methodNameHashes.push_back(DravikMethodNameHash(m->name));
    }

    // A finalizer is an override of System.Object.Finalize.
    if (k != c.object && c.object && c.object->ready.load())
    {
        // In a class derived from Object the table begins with Object's slots, so another method
        // in the slot of Finalize means that it was overridden.
        for (DravikMethod* om : c.object->methods)
            if (om->name == "Finalize" && om->slot >= 0 && om->slot < int(k->vtable.size()))
                k->hasFinalizer = k->vtable[om->slot] != om;
    }

    // Must exist before the static constructor, which runs after this function and may write
    // static fields.
    if (d->staticSize)
        k->staticData = DravikAllocateUncollectable(d->staticSize);
    ResolveAttributes(d->attributes, k, k->attributes);
}

// Makes a bare record that keeps a pointer to the definition; the caller links it into the lists
// where it is to be found. Flags and arity are copied here, so queries on them need no set-up.
DravikClass* NewClass(DravikImage* image, const DravikClassDefinition* d)
{
    DravikClass* k = new DravikClass();
    k->image = image;
    k->definition = d;
    k->name = d->name;
    k->nameSpace = d->nameSpace ? d->nameSpace : "";
    k->flags = d->flags;
    k->genericArity = d->genericArity;
    return k;
}

void AppendFullName(const DravikClass* k, std::string& out)
{
    if (k->rank > 0)
    {
        // The element's name comes first, then the brackets with rank - 1 commas: rank 3 of A.B
        // gives "A.B[,,]".
        AppendFullName(k->elementClass, out);
        out += k->rank == 1 ? "[]" : "[" + std::string(size_t(k->rank - 1), ',') + "]";
        return;
    }
    // A nested class carries the namespace of its outer class, so the namespace is written by the
    // outermost one alone: "Ns.Outer/Inner".
    if (k->declaringType)
    {
        AppendFullName(k->declaringType, out);
        out += '/';
    }
    else if (!k->nameSpace.empty())
    {
        out += k->nameSpace;
        out += '.';
    }
    out += k->name;
    // Arguments are written with full names and without spaces, as in
    // "Ns.Map<System.Int32,System.String>".
    if (!k->genericArgs.empty())
    {
        out += '<';
        for (size_t i = 0; i < k->genericArgs.size(); ++i)
        {
            if (i)
                out += ',';
            AppendFullName(k->genericArgs[i], out);
        }
        out += '>';
    }
}

bool ImplementsInterface(DravikClass* k, DravikClass* iface)
{
    // Covers interfaces of base classes through this loop and interfaces that extend other
    // interfaces through the recursion.
    for (DravikClass* c = k; c; c = c->parent)
    {
        DravikReady(c);
        for (DravikClass* i : c->interfaces)
            if (i == iface || ImplementsInterface(i, iface))
                return true;
    }
    return false;
}

// An attribute derived from the wanted class counts too; interfaces are not considered.
bool HasAttribute(const std::vector<DravikAttributeRecord>& records, DravikClass* attributeClass)
{
    for (const DravikAttributeRecord& a : records)
        if (dravik_class_is_subclass_of(a.klass, attributeClass, false))
            return true;
    return false;
}

// Makes new attribute objects on each call, so callers do not share them. Returns null as soon as
// one allocation fails.
DravikArray* MakeAttributes(const std::vector<DravikAttributeRecord>& records)
{
    DravikArray* array = dravik_array_new(DravikCorlib().attribute, uint32_t(records.size()));
    if (!array)
        return nullptr;
    for (uint32_t i = 0; i < records.size(); ++i)
    {
        DravikObject* a = dravik_object_new(records[i].klass);
        if (!a)
            return nullptr;
        if (records[i].init)
            records[i].init(a);
        dravik_array_data<DravikObject*>(array)[i] = a;
    }
    return array;
}
} // namespace

std::recursive_mutex& DravikMetadataLock()
{
    // Recursive because set-up of one class sets up parents and field types, and static
    // constructors run with the lock held and may come back into this code.
    static std::recursive_mutex* lock = new std::recursive_mutex();
    return *lock;
}

// Does not return, so callers go on without handling the failed case.
void DravikFatal(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::fputs("Dravik: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
    std::abort();
}

void DravikClassSetupKind(DravikClass* k)
{
    std::lock_guard<std::recursive_mutex> lock(DravikMetadataLock());
    // Checked again under the lock, since another thread may have finished while this one waited.
    // A relaxed load is enough here because the lock already orders the two.
    if (k->kindReady.load(std::memory_order_relaxed))
        return;
    SetupKind(k);
    // The release store pairs with the acquire load in TypeOfClass: whoever sees the flag also
    // sees the parent, kind and type records.
    k->kindReady.store(true, std::memory_order_release);
}

namespace
{
void RunStaticConstructor(DravikClass* k)
{
    for (DravikMethod* m : k->methods)
    {
        // Needs the exact name, the static flag and an empty parameter list; other methods are
        // passed over, and the search ends after the first match.
        if (m->name != ".cctor" || !(m->flags & kDravikMethodStatic) || !m->params.empty())
            continue;
        DravikObject* exception = nullptr;
        dravik_runtime_invoke(m, nullptr, nullptr, &exception);
        if (exception)
        {
            // The thrown exception is kept as the inner one of a TypeInitializationException, and
            // the wrapper is reported as unhandled.
            std::string message = "The type initializer for '" + dravik_class_get_full_name(k) + "' threw an exception.";
            DravikObject* wrapper = dravik_exception_from_name_msg(dravik_get_corlib(), "System",
                                                                   "TypeInitializationException", message.c_str());
            dravik_exception_set_inner(wrapper, exception);
            dravik_unhandled_exception(wrapper);
        }
        return;
    }
}
} // namespace

bool DravikLookupCache::Find(const void* key, const void*& value) const
{
    // Takes no lock. Tables that were replaced stay in the list of tables, so a reader still
    // probing an older one reads valid memory and at worst misses a newer entry.
    const Table* table = m_Table.load(std::memory_order_acquire);
    if (!table)
        return false;
    for (size_t i = SlotOf(key, table->mask);; i = (i + 1) & table->mask)
    {
        // The acquire load pairs with the release store of the key in Insert, so the value read
        // after a match is the one stored with it. The wanted key must not be null, because null
        // marks an empty slot.
        const void* k = table->slots[i].key.load(std::memory_order_acquire);
        if (k == key)
        {
            // The value may itself be null, as for a cached "no"; the return value tells a hit
            // from a miss.
            value = table->slots[i].value.load(std::memory_order_relaxed);
            return true;
        }
        // Entries are not removed, so an empty slot ends the probe chain.
        if (!k)
            return false;
    }
}

void DravikLookupCache::Insert(const void* key, const void* value)
{
    // Writers of all caches share this one lock; readers do not take it.
    std::lock_guard<std::mutex> lock(LookupCacheLock());
    Table* table = m_Table.load(std::memory_order_relaxed);
    const void* existing = nullptr;
    // Another thread may have stored the answer in the meantime. The first value stays, which is
    // why callers must insert settled results alone.
    if (Find(key, existing))
        return;
    // At most half full, so that a probe always meets an empty slot.
    if (!table || (table->used + 1) * 2 > table->mask + 1)
    {
        // The first table has 8 slots and takes four entries: for the fifth, (4 + 1) * 2 = 10
        // exceeds 8 and the capacity doubles to 16.
        auto grown = std::make_unique<Table>();
        const size_t capacity = table ? (table->mask + 1) * 2 : 8;
        grown->mask = capacity - 1;
        grown->slots = std::make_unique<Slot[]>(capacity);
        if (table)
            for (size_t i = 0; i <= table->mask; ++i)
                if (const void* k = table->slots[i].key.load(std::memory_order_relaxed))
                {
                    // Slots depend on the mask, so entries are placed anew rather than copied
                    // across.
                    size_t j = SlotOf(k, grown->mask);
                    while (grown->slots[j].key.load(std::memory_order_relaxed))
                        j = (j + 1) & grown->mask;
                    // Relaxed stores are enough while no other thread can see the new table.
                    grown->slots[j].value.store(table->slots[i].value.load(std::memory_order_relaxed), std::memory_order_relaxed);
                    grown->slots[j].key.store(k, std::memory_order_relaxed);
                    ++grown->used;
                }
        table = grown.get();
        m_Tables.push_back(std::move(grown));
        // Published after the old entries are in place, so readers do not see a table that lacks
        // them.
        m_Table.store(table, std::memory_order_release);
    }
    size_t i = SlotOf(key, table->mask);
    while (table->slots[i].key.load(std::memory_order_relaxed))
        i = (i + 1) & table->mask;
    // The value goes in ahead of the key. In the other order a reader could match the key and pick
    // up an empty value.
    table->slots[i].value.store(value, std::memory_order_relaxed);
    table->slots[i].key.store(key, std::memory_order_release);
    ++table->used;
}

// Tells whether a lookup on this class may be cached. During set-up, interface and method lists
// can be incomplete, and a wrong entry would stay, since Insert does not replace one.
bool DravikLookupsSettled(const DravikClass* klass)
{
    return t_SetupDepth == 0 && klass->ready.load(std::memory_order_acquire);
}

void DravikClassSetup(DravikClass* k)
{
    std::lock_guard<std::recursive_mutex> lock(DravikMetadataLock());
    // The lock is recursive, so a class reached again from its own set-up or static constructor
    // gets here on the same thread and returns at once, partly built. This is what ends cycles
    // between classes that refer to each other.
    if (k->ready.load(std::memory_order_relaxed) || k->settingUp || k->initializing)
        return;
    struct DepthScope
    {
        // Counted in a scope object so that leaving the function lowers it again, including when
        // an exception passes through.
        DepthScope() { ++t_SetupDepth; }
        ~DepthScope() { --t_SetupDepth; }
    } depth;
    k->settingUp = true;
    // The generic definition is set up ahead of its instantiations.
    if (k->genericDefinition)
        DravikReady(k->genericDefinition);
    DravikClassSetupKind(k);
    if (k->rank > 0)
        SetupArrayClass(k);
    else
        SetupMembers(k);
    k->settingUp = false;
    // Other threads wait on the lock until the static constructor is done; this
    // thread may use the class from inside it.
    k->initializing = true;
    RunStaticConstructor(k);
    k->initializing = false;
    // Set after the static constructor, so a thread that sees the flag without the lock finds both
    // the members and the initialised statics.
    k->ready.store(true, std::memory_order_release);
}

void DravikForEachClass(const std::function<void(DravikClass*)>& visit)
{
    // The lock is held while visit runs. The callback must not add classes or instantiations to
    // the lists being walked, as growing them can invalidate the iteration.
    std::lock_guard<std::recursive_mutex> lock(DravikMetadataLock());
    for (auto& image : GetRegistry().images)
        for (DravikClass* k : image->classes)
        {
            // Nested classes come up here as well, since the image list holds them beside the
            // top-level ones. Instantiations hang on their definition, and array classes are not
            // visited.
            visit(k);
            for (DravikClass* inflated : k->inflations)
                visit(inflated);
        }
}

// ---- images ----------------------------------------------------------------

DravikImage* dravik_image_register(const char* assemblyName)
{
    std::lock_guard<std::recursive_mutex> lock(DravikMetadataLock());
    Registry& r = GetRegistry();
    auto it = r.imagesByName.find(assemblyName);
    // Registering a name again returns the existing image, so callers may repeat it.
    if (it != r.imagesByName.end())
        return it->second;
    auto image = std::make_unique<DravikImage>();
    image->name = assemblyName;
    DravikImage* raw = image.get();
    // The image sits behind its own pointer, so the raw pointer stays valid when the list grows.
    r.images.push_back(std::move(image));
    r.imagesByName[assemblyName] = raw;
    return raw;
}

bool dravik_image_add_classes(DravikImage* image, std::span<const DravikClassDefinition> classes)
{
    std::lock_guard<std::recursive_mutex> lock(DravikMetadataLock());
    Registry& r = GetRegistry();
    // Parents and field types are not resolved here, so definitions may name classes that come
    // later. An enclosing class is the exception: it must already be in this image.
    for (const DravikClassDefinition& d : classes)
    {
        DravikClass* outer = nullptr;
        if (d.declaringType)
        {
            std::string_view full = d.declaringType;
            size_t slash = full.find('/');
            std::string_view head = full.substr(0, slash);
            size_t dot = head.rfind('.');
            std::string_view ns = dot == std::string_view::npos ? std::string_view() : full.substr(0, dot);
            std::string_view path = dot == std::string_view::npos ? full : full.substr(dot + 1);
            outer = FindInImage(image, ns, path);
            if (!outer)
            {
                std::fprintf(stderr, "Dravik: enclosing class '%s' of '%s' is not in %s\n", d.declaringType, d.name,
                             image->name.c_str());
                // Classes added earlier in the loop stay registered.
                return false;
            }
            // A name that exists already is skipped, so the first definition stays in force and
            // adding the same table twice changes nothing.
            if (FindNested(outer, d.name))
                continue;
        }
        else if (FindTopLevel(image, d.nameSpace ? d.nameSpace : "", d.name))
            continue;
        // Keeps the address of the table entry, so the caller's table must stay in place for as
        // long as the class is used.
        DravikClass* k = NewClass(image, &d);
        if (outer)
        {
            k->declaringType = outer;
            // The namespace comes from the outer class, whatever the nested definition says.
            k->nameSpace = outer->nameSpace;
            outer->nested.push_back(k);
        }
        else
            r.topLevel[std::string(TopLevelKey(image, k->nameSpace, k->name).View())] = k;
        image->classes.push_back(k);
    }
    return true;
}

DravikImage* dravik_image_loaded(const char* assemblyName)
{
    // Called ahead of the lock because creating corlib takes that lock itself: one thread inside
    // the static's initialisation and another holding the lock could otherwise wait for each
    // other.
    dravik_get_corlib();
    std::lock_guard<std::recursive_mutex> lock(DravikMetadataLock());
    Registry& r = GetRegistry();
    auto it = r.imagesByName.find(std::string_view(assemblyName));
    if (it != r.imagesByName.end())
        return it->second;
    // "Name" finds "Name.dll" too.
    it = r.imagesByName.find(std::string(assemblyName) + ".dll");
    return it == r.imagesByName.end() ? nullptr : it->second;
}

const char* dravik_image_get_name(DravikImage* image)
{
    return image->name.c_str();
}

DravikImage* dravik_get_corlib()
{
    // The static runs its initialiser once, even with several threads calling. Nothing inside that
    // initialiser may call this function again, as re-entering it is undefined.
    static DravikImage* corlib = [] {
        DravikRegisterCorlib();
        return dravik_image_register("mscorlib.dll");
    }();
    return corlib;
}

int dravik_image_get_class_count(DravikImage* image)
{
    return int(image->classes.size());
}

// ---- classes ---------------------------------------------------------------

DravikClass* dravik_class_from_name(DravikImage* image, const char* nameSpace, const char* name)
{
    if (!image || !name)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(DravikMetadataLock());
    // Looks in this image alone and takes nested paths such as "Outer/Inner". The class is
    // returned without being set up.
    return FindInImage(image, nameSpace ? nameSpace : "", name);
}

DravikType* dravik_type_from_name(const char* typeName, DravikImage* context)
{
    dravik_get_corlib();
    std::lock_guard<std::recursive_mutex> lock(DravikMetadataLock());
    if (!context)
        return ResolveType(typeName, nullptr, false);
    // The context image stands in for an owner without generic arguments.
    DravikClass scope;
    // The scope lives on the stack, which works because resolving reads its image and its empty
    // argument list and keeps no pointer to it. "!0" thus gives the open parameter.
    scope.image = context;
    return ResolveType(typeName, &scope, false);
}

const char* dravik_class_get_name(DravikClass* klass)
{
    return klass->name.c_str();
}
const char* dravik_class_get_namespace(DravikClass* klass)
{
    return klass->nameSpace.c_str();
}
DravikImage* dravik_class_get_image(DravikClass* klass)
{
    return klass->image;
}
DravikClass* dravik_class_get_parent(DravikClass* klass)
{
    // The parent is unknown until set-up has read the definition, so a bare record cannot be asked
    // directly.
    return DravikReady(klass)->parent;
}
DravikClass* dravik_class_get_nesting_type(DravikClass* klass)
{
    return klass->declaringType;
}
DravikType* dravik_class_get_type(DravikClass* klass)
{
    return &DravikReady(klass)->byvalType;
}
DravikType* dravik_class_get_byref_type(DravikClass* klass)
{
    return &DravikReady(klass)->byrefType;
}
DravikClass* dravik_class_from_type(DravikType* type)
{
    // Null for an open generic parameter.
    return type->klass;
}
uint32_t dravik_class_get_flags(DravikClass* klass)
{
    return klass->flags;
}
bool dravik_class_is_valuetype(DravikClass* klass)
{
    return DravikReady(klass)->valueType;
}
bool dravik_class_is_enum(DravikClass* klass)
{
    return DravikReady(klass)->enumType;
}
bool dravik_class_is_interface(DravikClass* klass)
{
    return (klass->flags & kDravikClassInterface) != 0;
}
bool dravik_class_is_abstract(DravikClass* klass)
{
    return (klass->flags & kDravikClassAbstract) != 0;
}
bool dravik_class_is_generic(DravikClass* klass)
{
    // True for the open definition alone: an instantiation keeps the arity but has arguments.
    return klass->genericArity > 0 && klass->genericArgs.empty();
}
bool dravik_class_is_inflated(DravikClass* klass)
{
    return !klass->genericArgs.empty();
}
DravikClass* dravik_class_get_generic_definition(DravikClass* klass)
{
    return klass->genericDefinition;
}
std::span<DravikClass* const> dravik_class_get_generic_arguments(DravikClass* klass)
{
    return klass->genericArgs;
}

DravikClass* dravik_class_inflate(DravikClass* definition, std::span<DravikClass* const> arguments)
{
    if (!definition || definition->genericArity == 0 || arguments.size() != definition->genericArity)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(DravikMetadataLock());
    // Classes are compared by pointer across the code, so equal arguments must lead back to the
    // same instantiation.
    for (DravikClass* k : definition->inflations)
        if (std::equal(k->genericArgs.begin(), k->genericArgs.end(), arguments.begin(), arguments.end()))
            return k;
    // Shares the definition with the open class; set-up reads the same type strings again and puts
    // the arguments in place of "!N".
    DravikClass* k = NewClass(definition->image, definition->definition);
    k->declaringType = definition->declaringType;
    k->nameSpace = definition->nameSpace;
    k->genericDefinition = definition;
    k->genericArgs.assign(arguments.begin(), arguments.end());
    // Listed before any set-up takes place, so a class whose field names its own instantiation
    // finds this record instead of making another.
    definition->inflations.push_back(k);
    return k;
}

bool dravik_class_is_subclass_of(DravikClass* klass, DravikClass* other, bool checkInterfaces)
{
    if (!klass || !other)
        return false;
    if (klass == other)
        return true;
    if (checkInterfaces && dravik_class_is_interface(other))
    {
        const void* cached = nullptr;
        // A stored null means "does not implement", and any other value means "does".
        if (klass->interfaceChecks.Find(other, cached))
            return cached != nullptr;
        bool implements = false;
        for (DravikClass* c = klass; c && !implements; c = dravik_class_get_parent(c))
            implements = c == other;
        // The interface list is searched after the cheaper walk along the parents has failed.
        implements = implements || ImplementsInterface(klass, other);
        if (DravikLookupsSettled(klass))
            klass->interfaceChecks.Insert(other, implements ? other : nullptr);
        return implements;
    }
    // Each step sets up the class it reads, so the chain is complete even for classes not used
    // before.
    for (DravikClass* c = klass; c; c = dravik_class_get_parent(c))
        if (c == other)
            return true;
    return false;
}

// Also true when both arguments are the same class.
bool dravik_class_has_parent(DravikClass* klass, DravikClass* parent)
{
    return dravik_class_is_subclass_of(klass, parent, false);
}

bool dravik_class_is_assignable_from(DravikClass* target, DravikClass* source)
{
    if (!target || !source)
        return false;
    // Object accepts any source class, including value types and interfaces.
    if (target == source || target == DravikCorlib().object)
        return true;
    DravikReady(target);
    DravikReady(source);
    // Arrays of equal rank follow their elements when both are reference types: a String array
    // fits an Object array. With a value type on either side the elements must be the same class,
    // so an Int32 array does not fit an Object array.
    if (target->rank > 0 && source->rank == target->rank)
    {
        DravikClass* te = target->elementClass;
        DravikClass* se = source->elementClass;
        if (DravikReady(te)->valueType || DravikReady(se)->valueType)
            return te == se;
        return dravik_class_is_assignable_from(te, se);
    }
    return dravik_class_is_subclass_of(source, target, true);
}

int32_t dravik_class_instance_size(DravikClass* klass)
{
    return DravikReady(klass)->instanceSize;
}
int32_t dravik_class_value_size(DravikClass* klass)
{
    DravikReady(klass);
    // Size of the bare value: a struct whose boxed form takes the header plus 12 bytes gives 12. A
    // reference type gives the size of a pointer.
    return klass->valueType ? klass->instanceSize - int32_t(kDravikObjectHeaderSize) : int32_t(sizeof(void*));
}
int32_t dravik_class_array_element_size(DravikClass* klass)
{
    // For a class this is the size it takes as an array element; for an array class it is the size
    // of one of its own elements.
    return DravikReady(klass)->elementSize;
}
DravikType* dravik_class_enum_basetype(DravikClass* klass)
{
    DravikReady(klass);
    return klass->enumType ? &DravikReady(klass->elementClass)->byvalType : nullptr;
}
DravikClass* dravik_class_get_element_class(DravikClass* klass)
{
    // The element of an array or the base type of an enum, as both are kept in the same member.
    return DravikReady(klass)->elementClass;
}
int dravik_class_get_rank(DravikClass* klass)
{
    return klass->rank;
}

DravikClass* dravik_array_class_get(DravikClass* elementClass, uint32_t rank)
{
    if (!elementClass || rank == 0)
        return nullptr;
    if (rank == 1)
    {
        // Lock-free path for the common one-dimensional case; it pairs with the release store
        // below.
        DravikClass* cached = __atomic_load_n(&elementClass->arrayClass, __ATOMIC_ACQUIRE);
        if (cached)
            return cached;
    }
    std::lock_guard<std::recursive_mutex> lock(DravikMetadataLock());
    // The slot stays valid through kind set-up, whether it lies in the element class or in a map
    // node.
    DravikClass** slot = nullptr;
    if (rank == 1)
        slot = &elementClass->arrayClass;
    else
        slot = &GetRegistry().multiRankArrays[{elementClass, rank}];
    // Checked again under the lock, so that two threads asking at once end up with one class.
    if (*slot)
        return *slot;
    DravikClass* k = new DravikClass();
    k->image = elementClass->image;
    k->name = elementClass->name + (rank == 1 ? "[]" : "[" + std::string(size_t(rank - 1), ',') + "]");
    k->nameSpace = elementClass->nameSpace;
    k->flags = kDravikClassPublic | kDravikClassSealed | kDravikClassSerializable;
    k->elementClass = elementClass;
    k->rank = int(rank);
    // Sets up the kind alone, as the element class may itself be in the middle of set-up; sizes
    // follow when they are needed.
    DravikClassSetupKind(k);
    // Stored last, so that a thread reading the pointer without the lock sees the finished record.
    __atomic_store_n(slot, k, __ATOMIC_RELEASE);
    return k;
}

int32_t dravik_array_element_size(DravikClass* arrayClass)
{
    return DravikReady(arrayClass)->elementSize;
}

bool dravik_class_has_references(DravikClass* klass)
{
    return DravikReady(klass)->hasReferences;
}

std::span<DravikField* const> dravik_class_get_fields(DravikClass* klass)
{
    return DravikReady(klass)->fields;
}
std::span<DravikMethod* const> dravik_class_get_methods(DravikClass* klass)
{
    return DravikReady(klass)->methods;
}
std::span<DravikClass* const> dravik_class_get_nested_types(DravikClass* klass)
{
    // Filled while classes are added, so no set-up is needed. Adding further nested classes may
    // invalidate the span.
    return klass->nested;
}
std::span<DravikClass* const> dravik_class_get_interfaces(DravikClass* klass)
{
    return DravikReady(klass)->interfaces;
}

DravikField* dravik_class_get_field_from_name(DravikClass* klass, const char* name)
{
    // Goes from the class up to its parents, so a field that hides an inherited one of the same
    // name is found first.
    for (DravikClass* c = klass; c; c = dravik_class_get_parent(c))
        for (DravikField* f : DravikReady(c)->fields)
            if (f->name == name)
                return f;
    return nullptr;
}

DravikMethod* dravik_class_get_method_from_name(DravikClass* klass, const char* name, int paramCount)
{
    if (!name)
        return nullptr;
    const std::string_view wanted(name);
    const uint32_t hash = DravikMethodNameHash(wanted);
    for (DravikClass* c = klass; c; c = dravik_class_get_parent(c))
    {
        // Comparing numbers first skips most names cheaply; index i leads to the method with that
        // hash.
        const std::vector<uint32_t>& hashes = DravikReady(c)->methodNameHashes;
        for (size_t i = 0; i < hashes.size(); ++i)
        {
            if (hashes[i] != hash)
                continue;
            DravikMethod* m = c->methods[i];
            // Different names can share a hash, so the name is still compared. A negative count
            // takes the first method of that name.
            if (m->name == wanted && (paramCount < 0 || int(m->params.size()) == paramCount))
                return m;
        }
    }
    return nullptr;
}

void* dravik_class_get_static_data(DravikClass* klass)
{
    return DravikReady(klass)->staticData;
}

std::string dravik_class_get_full_name(DravikClass* klass)
{
    std::string out;
    AppendFullName(klass, out);
    return out;
}

namespace
{
bool NameMatches(const std::string& a, const char* b, bool ignoreCase)
{
    if (!ignoreCase)
        return a == b;
    // The length test comes first because strncasecmp looks at a.size() characters alone and would
    // accept "Get" against "GetAll".
    return a.size() == std::strlen(b) && strncasecmp(a.c_str(), b, a.size()) == 0;
}
} // namespace

DravikMethod* dravik_class_get_method_by_binding(DravikClass* klass, const char* name, uint32_t bindingFlags,
                                                 DravikClass* const* paramClasses, int paramCount)
{
    // Remembers the first overload that accepts the arguments, while the search goes on for an
    // exact one. Given a String, F(Object) is kept here, but a later F(String) is returned, even
    // if it sits in a base class.
    DravikMethod* compatible = nullptr;
    bool ignoreCase = (bindingFlags & kDravikBindingIgnoreCase) != 0;
    for (DravikClass* c = klass; c; c = dravik_class_get_parent(c))
    {
        for (DravikMethod* m : DravikReady(c)->methods)
        {
            if (!NameMatches(m->name, name, ignoreCase))
                continue;
            bool isStatic = (m->flags & kDravikMethodStatic) != 0;
            // The flags must name both a kind (static or instance) and an access (public or
            // non-public); with one of the two missing nothing matches.
            if (!(bindingFlags & (isStatic ? kDravikBindingStatic : kDravikBindingInstance)))
                continue;
            uint32_t access = m->flags & kDravikMethodAccessMask;
            if (!(bindingFlags & (access == kDravikMethodPublic ? kDravikBindingPublic : kDravikBindingNonPublic)))
                continue;
            // Private methods of base classes are left out, and inherited static ones are seen
            // only with FlattenHierarchy.
            if (c != klass && (access == kDravikMethodPrivate ||
                               (isStatic && !(bindingFlags & kDravikBindingFlattenHierarchy))))
                continue;
            if (paramCount < 0)
                return m;
            if (int(m->params.size()) != paramCount)
                continue;
            bool exact = true;
            bool accepts = true;
            for (int i = 0; i < paramCount && accepts; ++i)
            {
                DravikType* p = m->params[size_t(i)];
                DravikClass* given = paramClasses[i];
                // A by-ref parameter rules out an exact match but accepts any class given for it.
                if (p->byRef || p->klass != given)
                    exact = false;
                if (!p->byRef && !dravik_class_is_assignable_from(p->klass, given))
                    accepts = false;
            }
            if (exact)
                return m;
            if (accepts && !compatible)
                compatible = m;
        }
        // Checked after the first class has been searched, so DeclaredOnly covers klass itself and
        // none of its parents.
        if (bindingFlags & kDravikBindingDeclaredOnly)
            break;
    }
    return compatible;
}

// ---- methods ---------------------------------------------------------------

const char* dravik_method_get_name(const DravikMethod* method)
{
    return method->name.c_str();
}
DravikClass* dravik_method_get_class(const DravikMethod* method)
{
    return method->klass;
}
uint32_t dravik_method_get_flags(const DravikMethod* method)
{
    return method->flags;
}
DravikType* dravik_method_get_return_type(const DravikMethod* method)
{
    return method->returnType;
}
int dravik_method_get_param_count(const DravikMethod* method)
{
    return int(method->params.size());
}
DravikType* dravik_method_get_param_type(const DravikMethod* method, int index)
{
    // An index out of range gives null.
    return index >= 0 && index < int(method->params.size()) ? method->params[size_t(index)] : nullptr;
}
bool dravik_method_is_static(const DravikMethod* method)
{
    return (method->flags & kDravikMethodStatic) != 0;
}
bool dravik_method_is_virtual(const DravikMethod* method)
{
    return (method->flags & kDravikMethodVirtual) != 0;
}
bool dravik_method_is_generic(const DravikMethod* method)
{
    return method->genericArity > 0 && method->genericMethodArgs.empty();
}
bool dravik_method_is_inflated(const DravikMethod* method)
{
    return !method->genericMethodArgs.empty();
}
std::span<DravikClass* const> dravik_method_get_generic_arguments(const DravikMethod* method)
{
    return method->genericMethodArgs;
}
DravikMethod* dravik_method_get_generic_definition(const DravikMethod* method)
{
    return method->genericMethodDefinition;
}

DravikMethod* dravik_method_inflate(DravikMethod* definition, std::span<DravikClass* const> arguments)
{
    // A null argument is refused here, because resolving the signature would read through it.
    if (!definition || !dravik_method_is_generic(definition) || arguments.size() != definition->genericArity ||
        std::find(arguments.begin(), arguments.end(), nullptr) != arguments.end())
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(DravikMetadataLock());
    // Equal arguments return the earlier record, so method pointers can serve as identity.
    for (DravikMethod* m : definition->inflations)
        if (std::equal(m->genericMethodArgs.begin(), m->genericMethodArgs.end(), arguments.begin(), arguments.end()))
            return m;
    // The same body and flags; the signature read again with the arguments.
    const DravikMethodDefinition& md = *definition->definition;
    DravikMethod* m = new DravikMethod();
    m->name = definition->name;
    m->klass = definition->klass;
    // "!!N" is replaced by the given arguments and "!N" by those of the declaring class: with
    // String as argument, "!!0[]" becomes a String array. A name that cannot be resolved is fatal.
    m->returnType = ResolveType(md.returnType, definition->klass, true, arguments);
    for (std::string_view p : SplitTypeList(md.parameters ? md.parameters : ""))
        m->params.push_back(ResolveType(p, definition->klass, true, arguments));
    m->flags = definition->flags;
    m->thunk = definition->thunk;
    m->genericArity = definition->genericArity;
    m->attributes = definition->attributes;
    m->definition = definition->definition;
    m->genericMethodDefinition = definition;
    m->genericMethodArgs.assign(arguments.begin(), arguments.end());
    // Reached through its definition; the method list of the class does not change, so its hash
    // list still fits.
    definition->inflations.push_back(m);
    return m;
}
DravikMethodThunk dravik_method_get_thunk(const DravikMethod* method)
{
    return method->thunk;
}

std::string dravik_method_get_full_name(const DravikMethod* method)
{
    // Gives names such as "Ns.Type:Run (System.Int32,System.String)".
    std::string out = dravik_class_get_full_name(method->klass);
    out += ':';
    out += method->name;
    out += " (";
    for (size_t i = 0; i < method->params.size(); ++i)
    {
        if (i)
            out += ',';
        out += dravik_type_get_name(method->params[i]);
    }
    out += ')';
    return out;
}

DravikMethod* dravik_class_get_virtual_method(DravikClass* klass, DravikMethod* method)
{
    // Static methods are not dispatched and come back as they are.
    if (!klass || !method || (method->flags & kDravikMethodStatic))
        return method;
    DravikReady(klass);
    if (dravik_class_is_interface(method->klass))
    {
        const void* cached = nullptr;
        if (klass->interfaceMethods.Find(method, cached))
            return const_cast<DravikMethod*>(static_cast<const DravikMethod*>(cached));
        // The interface method itself stands for "not found", ends the loop when replaced, and is
        // the result when no class has a match.
        DravikMethod* found = method;
        // Interface methods are matched by name and signature, not by slot, starting at the most
        // derived class so that its version wins over an inherited one.
        for (DravikClass* c = klass; c && found == method; c = c->parent)
            for (DravikMethod* m : DravikReady(c)->methods)
                if (!(m->flags & kDravikMethodStatic) && SameSignature(m, method))
                {
                    found = m;
                    break;
                }
        if (DravikLookupsSettled(klass))
            klass->interfaceMethods.Insert(method, found);
        return found;
    }
    if (method->slot < 0 || method->slot >= int(klass->vtable.size()))
        return method;
    // A slot number has meaning only within the hierarchy that assigned it; in an unrelated class
    // the same index would name another method.
    if (!dravik_class_has_parent(klass, method->klass))
        return method;
    return klass->vtable[size_t(method->slot)];
}

DravikMethod* dravik_object_get_virtual_method(DravikObject* object, DravikMethod* method)
{
    // Without an object there is nothing to dispatch on, so the method comes back unchanged.
    return object ? dravik_class_get_virtual_method(object->klass, method) : method;
}

// ---- fields ----------------------------------------------------------------

const char* dravik_field_get_name(const DravikField* field)
{
    return field->name.c_str();
}
uint32_t dravik_field_get_flags(const DravikField* field)
{
    return field->flags;
}
DravikClass* dravik_field_get_parent(const DravikField* field)
{
    return field->parent;
}
DravikType* dravik_field_get_type(const DravikField* field)
{
    return field->type;
}
int32_t dravik_field_get_offset(const DravikField* field)
{
    // Counts from the start of the object for instance fields, header included, and from the start
    // of the static block for static ones.
    return field->offset;
}
int64_t dravik_field_get_literal(const DravikField* field)
{
    return field->literal;
}

void dravik_field_get_value(DravikObject* object, DravikField* field, void* out)
{
    // The caller's buffer must hold the slot size of the type. A reference field copies the
    // pointer, not the object, and a struct must be passed boxed, since the offset includes the
    // header.
    std::memcpy(out, reinterpret_cast<char*>(object) + field->offset, size_t(TypeSlotSize(field->type)));
}

void dravik_field_set_value(DravikObject* object, DravikField* field, const void* value)
{
    std::memcpy(reinterpret_cast<char*>(object) + field->offset, value, size_t(TypeSlotSize(field->type)));
}

void dravik_field_static_get_value(DravikField* field, void* out)
{
    size_t size = size_t(TypeSlotSize(field->type));
    if (field->flags & kDravikFieldLiteral)
    {
        // A literal has no storage and is copied from the 64-bit value in the field record, at
        // most 8 bytes of it. An Int32 literal copies the first 4 bytes, which hold its low half
        // on a little-endian machine.
        std::memcpy(out, &field->literal, std::min(size, sizeof(field->literal)));
        return;
    }
    // The class is made ready first, as its static block is allocated during set-up.
    std::memcpy(out, static_cast<char*>(DravikReady(field->parent)->staticData) + field->offset, size);
}

void dravik_field_static_set_value(DravikField* field, const void* value)
{
    // A literal has no slot to write to, so the call has no effect.
    if (field->flags & kDravikFieldLiteral)
        return;
    std::memcpy(static_cast<char*>(DravikReady(field->parent)->staticData) + field->offset, value,
                size_t(TypeSlotSize(field->type)));
}

// ---- types -----------------------------------------------------------------

DravikTypeCode dravik_type_get_type(DravikType* type)
{
    return type->code;
}
bool dravik_type_is_byref(DravikType* type)
{
    return type->byRef;
}
DravikClass* dravik_type_get_class(DravikType* type)
{
    return type->klass;
}
DravikClass* dravik_type_get_class_or_element_class(DravikType* type)
{
    // An array type gives its element's class and other types give their own; an open parameter
    // gives null.
    if (type->klass && type->klass->rank > 0)
        return type->klass->elementClass;
    return type->klass;
}
bool dravik_type_is_reference(DravikType* type)
{
    return IsReferenceType(type);
}
std::string dravik_type_get_name(DravikType* type)
{
    // An open parameter is written as "!0", by its index, and a by-ref type gets a trailing "&",
    // so the text can be read back by ResolveType.
    std::string out = type->klass ? dravik_class_get_full_name(type->klass) : "!" + std::to_string(type->genericParam);
    if (type->byRef)
        out += '&';
    return out;
}
int dravik_type_get_generic_param_index(DravikType* type)
{
    return type->genericParam;
}

// ---- attributes ------------------------------------------------------------

bool dravik_class_has_attribute(DravikClass* klass, DravikClass* attributeClass)
{
    // Looks at attributes on the class itself, not at those of its parents.
    return HasAttribute(DravikReady(klass)->attributes, attributeClass);
}
bool dravik_method_has_attribute(const DravikMethod* method, DravikClass* attributeClass)
{
    return HasAttribute(method->attributes, attributeClass);
}
bool dravik_field_has_attribute(const DravikField* field, DravikClass* attributeClass)
{
    return HasAttribute(field->attributes, attributeClass);
}
DravikArray* dravik_class_get_custom_attributes(DravikClass* klass)
{
    return MakeAttributes(DravikReady(klass)->attributes);
}
DravikArray* dravik_method_get_custom_attributes(const DravikMethod* method)
{
    return MakeAttributes(method->attributes);
}
DravikArray* dravik_field_get_custom_attributes(const DravikField* field)
{
    return MakeAttributes(field->attributes);
}

// ---- method objects --------------------------------------------------------

namespace
{
// Laid over an instance of corlib's method info class, so the instance size of that class must
// leave room for the pointer behind the header.
struct MethodObject
{
    DravikObject header;
    DravikMethod* method;
};
} // namespace

DravikObject* dravik_method_get_object(DravikMethod* method)
{
    if (!method)
        return nullptr;
    // Each method has one object, so managed code can compare them by reference. The acquire load
    // sees the object complete once the pointer is there.
    DravikObject* cached = __atomic_load_n(&method->methodObject, __ATOMIC_ACQUIRE);
    if (cached)
        return cached;
    std::lock_guard<std::recursive_mutex> lock(DravikMetadataLock());
    if (method->methodObject)
        return method->methodObject;
    DravikClass* k = DravikReady(DravikCorlib().methodInfo);
    // Not collected, since the method record goes on handing out this pointer.
    auto* o = static_cast<MethodObject*>(DravikAllocateUncollectable(size_t(k->instanceSize)));
    o->header.klass = k;
    o->method = method;
    // Stored after header and method pointer are written, as other threads may read it without the
    // lock.
    __atomic_store_n(&method->methodObject, &o->header, __ATOMIC_RELEASE);
    return &o->header;
}

DravikMethod* dravik_method_object_get_method(DravikObject* methodInfo)
{
    // The object is not checked for its class; it must come from dravik_method_get_object.
    return methodInfo ? reinterpret_cast<MethodObject*>(methodInfo)->method : nullptr;
}

// ---- type objects ----------------------------------------------------------

namespace
{
// Same arrangement as the method object: the instance size of corlib's type class must cover the
// class pointer.
struct TypeObject
{
    DravikObject header;
    DravikClass* klass;
};
} // namespace

DravikObject* dravik_class_get_type_object(DravikClass* klass)
{
    if (!klass)
        return nullptr;
    // One type object per class, looked up without the lock at first and checked again once the
    // lock is held.
    DravikObject* cached = __atomic_load_n(&klass->typeObject, __ATOMIC_ACQUIRE);
    if (cached)
        return cached;
    std::lock_guard<std::recursive_mutex> lock(DravikMetadataLock());
    if (klass->typeObject)
        return klass->typeObject;
    DravikClass* typeClass = DravikReady(DravikCorlib().type);
    // The size comes from the managed class, not from this struct, so fields declared there have
    // their room too.
    auto* t = static_cast<TypeObject*>(DravikAllocateUncollectable(size_t(typeClass->instanceSize)));
    t->header.klass = typeClass;
    t->klass = klass;
    __atomic_store_n(&klass->typeObject, &t->header, __ATOMIC_RELEASE);
    return &t->header;
}

DravikClass* dravik_type_object_get_class(DravikObject* typeObject)
{
    if (!typeObject)
        return nullptr;
    // Reads the class pointer without a check of the object's own class; null is the one input
    // that is caught.
    return reinterpret_cast<TypeObject*>(typeObject)->klass;
}
