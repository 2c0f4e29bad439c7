// Collections: List`1, Dictionary`2, ArrayList, Hashtable, their interfaces and enumerators.

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibRegistration.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibTypes.h"
#include "Platform/ManagedRuntime/DravikInternal.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"

#include <array>
#include <cstring>

namespace
{
constexpr uint32_t kPublic = kDravikMethodPublic | kDravikMethodHideBySig;
constexpr uint32_t kCtor = kPublic | kDravikMethodSpecialName;
// Flags of methods that fill interface slots: virtual in a slot of their own, and final so that a
// derived class cannot override them.
constexpr uint32_t kMember = kPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;
constexpr uint32_t kAccessor = kMember | kDravikMethodSpecialName;
constexpr uint32_t kAbstract = kPublic | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodAbstract;
constexpr uint32_t kAbstractAccessor = kAbstract | kDravikMethodSpecialName;
constexpr uint32_t kClass = kDravikClassPublic | kDravikClassSerializable;
constexpr uint32_t kInterface = kDravikClassPublic | kDravikClassInterface | kDravikClassAbstract;

// Type argument i of a collection's class; the non-generic ones hold objects.
DravikClass* ArgClass(DravikClass* k, size_t i)
{
    // ArrayList and Hashtable have no type arguments, so they fall through to object and can share
    // all the code written for List`1 and Dictionary`2.
    return i < k->genericArgs.size() ? k->genericArgs[i] : DravikCorlib().object;
}

// The overload is chosen by the C++ type of the argument, so it has to agree with the return type
// in the method table: ListContains passes a comparison and gets a Boolean, ListIndexOf passes an
// int32_t and gets an Int32.
DravikObject* Box(bool value)
{
    return dravik_value_box(DravikCorlib().boolean, &value);
}
DravikObject* Box(int32_t value)
{
    return dravik_value_box(DravikCorlib().int32, &value);
}

// Reads an element slot as a managed result (boxed for values).
DravikObject* Load(DravikClass* e, void* slot)
{
    // A value is boxed into a new object, while a reference is read out of the slot and returned
    // as it is.
    return DravikReady(e)->valueType ? dravik_value_box(e, slot) : *static_cast<DravikObject**>(slot);
}

// Stores an argument (reference, or the value's address) into a slot.
[[gnu::always_inline]] inline void Store(DravikClass* e, void* slot, void* arg)
{
    // The argument convention used throughout: for a value type arg points at the bytes, for a
    // reference type arg is the object pointer itself. Passing the address of a reference would
    // store that address as an object.
    if (DravikReady(e)->valueType)
        std::memcpy(slot, arg, size_t(dravik_class_value_size(e)));
    else
        *static_cast<DravikObject**>(slot) = static_cast<DravikObject*>(arg);
}

DravikMethod* ObjectMethod(const char* name)
{
    return dravik_class_get_method_from_name(DravikCorlib().object, name, -1);
}

// Tries the cheap answers first: the same object, then a null on one side, then string contents.
// Only other pairs pay for a virtual call of Equals, and by then a is known not to be null and can
// be its receiver.
bool ReferencesEqual(DravikObject* a, DravikObject* b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    if (a->klass == DravikCorlib().string && b->klass == DravikCorlib().string)
        return dravik_string_equal(reinterpret_cast<DravikString*>(a), reinterpret_cast<DravikString*>(b));
    // Looked up once on first use and kept; the virtual invoke picks the override that belongs to
    // a's class.
    static DravikMethod* equals = ObjectMethod("Equals");
    void* args[] = {b};
    return dravik_runtime_invoke_virtual_result<uint8_t>(equals, a, args) != 0;
}

// A slot against an argument.
bool SlotEquals(DravikClass* e, void* slot, void* arg)
{
    // Values are compared byte by byte, and HashOf hashes the same bytes, so keys that match here
    // also have equal hashes. Change one and the other has to follow.
    if (DravikReady(e)->valueType)
        return std::memcmp(slot, arg, size_t(dravik_class_value_size(e))) == 0;
    return ReferencesEqual(*static_cast<DravikObject**>(slot), static_cast<DravikObject*>(arg));
}

// Has to agree with SlotEquals: whatever compares equal there must hash alike here, or lookups
// miss stored keys. Value bytes and string characters are mixed by xor and multiply in unsigned
// arithmetic, where overflow wraps by definition.
int32_t HashOf(DravikClass* e, void* arg)
{
    uint32_t h = 2166136261u;
    if (DravikReady(e)->valueType)
    {
        auto* p = static_cast<const uint8_t*>(arg);
        for (int32_t i = 0; i < dravik_class_value_size(e); ++i)
            h = (h ^ p[i]) * 16777619u;
        return int32_t(h);
    }
    auto* o = static_cast<DravikObject*>(arg);
    // Find, Insert and Remove hash the key before anything else, so a null key raises here even
    // when the dictionary is empty.
    if (!o)
        dravik_raise_exception(dravik_get_exception_argument_null("key"));
    if (o->klass == DravikCorlib().string)
    {
        auto* s = reinterpret_cast<DravikString*>(o);
        for (int32_t i = 0; i < s->length; ++i)
            h = (h ^ s->chars[i]) * 16777619u;
        return int32_t(h);
    }
    // Other objects supply their own hash, the partner of the virtual Equals in ReferencesEqual; a
    // class that overrides one needs the other to work as a key.
    static DravikMethod* getHashCode = ObjectMethod("GetHashCode");
    return dravik_runtime_invoke_virtual_result<int32_t>(getHashCode, o, nullptr);
}

[[noreturn]] void RaiseIndex()
{
    // The exception is created for the parameter name and its message is then replaced by the
    // fixed text, so get, set, insert and remove all report a bad index alike.
    DravikObject* e = dravik_get_exception_argument_out_of_range("index");
    reinterpret_cast<CorlibException*>(e)->message =
        dravik_string_new("Index was out of range. Must be non-negative and less than the size of the collection.");
    dravik_raise_exception(e);
}

// ---- List`1 and ArrayList -----------------------------------------------------

CorlibList* AsList(void* o)
{
    return static_cast<CorlibList*>(o);
}

DravikClass* ListElement(CorlibList* list)
{
    return ArgClass(list->header.klass, 0);
}

// The distance between array slots: memory moves and copies count in it, while Store copies the
// size of the value.
size_t ElementSize(DravikClass* e)
{
    return size_t(dravik_class_array_element_size(e));
}

// The items array's own slot size: its class is ready, as it has an instance.
void* Slot(CorlibList* list, int32_t index)
{
    // Needs a non-null items array and checks nothing against size. Append and ListInsert rely on
    // that to address the slot just past the last element, after making sure there is room.
    return dravik_array_addr(list->items, size_t(list->items->object.klass->elementSize), uint32_t(index));
}

// Room for minimum elements: twice the room, at least 4 and at least minimum.
[[gnu::noinline]] void Grow(CorlibList* list, int32_t minimum)
{
    uint32_t capacity = list->items ? list->items->length : 0;
    // No array and minimum 1 gives 4, a full array of 4 with minimum 5 gives 8, and no array with
    // minimum 20 gives 20.
    uint32_t grown = std::max<uint32_t>({4u, capacity * 2, uint32_t(minimum)});
    DravikClass* e = ListElement(list);
    DravikArray* items = dravik_array_new(e, grown);
    if (!items)
        dravik_raise_exception(
            dravik_exception_from_name_msg(dravik_get_corlib(), "System", "OutOfMemoryException", nullptr));
    // Slot would read a null items array on a list that never had one; size is zero then, so the
    // copy is skipped.
    if (list->size)
        std::memcpy(dravik_array_addr(items, ElementSize(e), 0), Slot(list, 0), size_t(list->size) * ElementSize(e));
    // Replaced only after the allocation and the copy, so a failed allocation leaves the list as
    // it was. Slot addresses taken earlier still point into the old array.
    list->items = items;
}

// The list's room grown to hold minimum elements; the check alone inline, as
// most appends find room.
inline void EnsureCapacity(CorlibList* list, int32_t minimum)
{
    uint32_t capacity = list->items ? list->items->length : 0;
    if (capacity < uint32_t(minimum))
        Grow(list, minimum);
}

// Nothing to do: a list without an items array and with size zero is a valid empty list, and the
// first append allocates.
void ListCtor(CorlibList*) {}
void ListCtorCapacity(CorlibList* self, int32_t capacity)
{
    if (capacity < 0)
        dravik_raise_exception(dravik_get_exception_argument_out_of_range("capacity"));
    // Capacity 0 allocates nothing, and a small request is rounded up by Grow, so asking for 3
    // yields 4 slots.
    if (capacity > 0)
        EnsureCapacity(self, capacity);
}
int32_t ListCount(CorlibList* self)
{
    return self->size;
}
int32_t ListCapacity(CorlibList* self)
{
    return self->items ? int32_t(self->items->length) : 0;
}
DravikObject* ListGetItem(const DravikMethod*, void* target, void** args)
{
    CorlibList* list = AsList(target);
    int32_t index = *static_cast<int32_t*>(args[0]);
    // Checked against size, not against the length of the array, whose spare slots hold no
    // elements.
    if (index < 0 || index >= list->size)
        RaiseIndex();
    return Load(ListElement(list), Slot(list, index));
}
DravikObject* ListSetItem(const DravikMethod*, void* target, void** args)
{
    CorlibList* list = AsList(target);
    int32_t index = *static_cast<int32_t*>(args[0]);
    if (index < 0 || index >= list->size)
        RaiseIndex();
    Store(ListElement(list), Slot(list, index), args[1]);
    // Replacing an element counts as a modification too and ends the enumerations in progress.
    ++list->version;
    return nullptr;
}
// Room is made before the slot address is taken, as growing replaces the array. Size goes up only
// after the store, which is why Slot is asked for the index equal to the old size.
void Append(CorlibList* list, void* arg)
{
    EnsureCapacity(list, list->size + 1);
    Store(ListElement(list), Slot(list, list->size), arg);
    ++list->size;
    ++list->version;
}
DravikObject* ListAdd(const DravikMethod*, void* target, void** args)
{
    Append(AsList(target), args[0]);
    return nullptr;
}
DravikObject* ArrayListAdd(const DravikMethod*, void* target, void** args)
{
    Append(AsList(target), args[0]);
    // ArrayList's Add returns the index of the new element, which is the size after the append
    // less one; List`1's Add returns nothing.
    return Box(AsList(target)->size - 1);
}
DravikObject* ListInsert(const DravikMethod*, void* target, void** args)
{
    CorlibList* list = AsList(target);
    int32_t index = *static_cast<int32_t*>(args[0]);
    // An index equal to size is allowed and appends.
    if (index < 0 || index > list->size)
        RaiseIndex();
    EnsureCapacity(list, list->size + 1);
    size_t size = ElementSize(ListElement(list));
    // The ranges overlap, so memmove is required. With size 3 and index 1, the two elements in
    // slots 1 and 2 move to 2 and 3, and slot 1 is free for the new one.
    std::memmove(Slot(list, index + 1), Slot(list, index), size_t(list->size - index) * size);
    Store(ListElement(list), Slot(list, index), args[1]);
    ++list->size;
    ++list->version;
    return nullptr;
}
void RemoveAt(CorlibList* list, int32_t index)
{
    if (index < 0 || index >= list->size)
        RaiseIndex();
    size_t size = ElementSize(ListElement(list));
    // With size 4 and index 1, slots 2 and 3 move down to 1 and 2. Removing the last element moves
    // zero bytes.
    std::memmove(Slot(list, index), Slot(list, index + 1), size_t(list->size - index - 1) * size);
    --list->size;
    // After the move the old last slot still holds a copy; zeroing it keeps the array from holding
    // on to an object that left the list.
    std::memset(Slot(list, list->size), 0, size);
    ++list->version;
}
void ListRemoveAt(CorlibList* self, int32_t index)
{
    RemoveAt(self, index);
}
// A linear search from the front, so with duplicates the first one is found; ListRemove therefore
// takes out only that one.
int32_t IndexOf(CorlibList* list, void* arg)
{
    DravikClass* e = ListElement(list);
    for (int32_t i = 0; i < list->size; ++i)
        if (SlotEquals(e, Slot(list, i), arg))
            return i;
    return -1;
}
DravikObject* ListIndexOf(const DravikMethod*, void* target, void** args)
{
    return Box(IndexOf(AsList(target), args[0]));
}
DravikObject* ListContains(const DravikMethod*, void* target, void** args)
{
    return Box(IndexOf(AsList(target), args[0]) >= 0);
}
DravikObject* ListRemove(const DravikMethod*, void* target, void** args)
{
    int32_t index = IndexOf(AsList(target), args[0]);
    // An absent element is no error: RemoveAt is not reached, nothing is raised and the version
    // stays the same.
    if (index >= 0)
        RemoveAt(AsList(target), index);
    return Box(index >= 0);
}
DravikObject* ArrayListRemove(const DravikMethod*, void* target, void** args)
{
    int32_t index = IndexOf(AsList(target), args[0]);
    if (index >= 0)
        RemoveAt(AsList(target), index);
    return nullptr;
}
void ListClear(CorlibList* self)
{
    // Only the used slots need zeroing, as the ones beyond size are cleared when elements leave.
    // The test also keeps Slot away from a null items array. The array itself is kept for reuse.
    if (self->size)
        std::memset(Slot(self, 0), 0, size_t(self->size) * ElementSize(ListElement(self)));
    self->size = 0;
    ++self->version;
}
// Returns a new array of exactly size elements, never the backing array; an empty list gives an
// array of length zero.
DravikArray* ListToArray(CorlibList* self)
{
    DravikClass* e = ListElement(self);
    DravikArray* a = dravik_array_new(e, uint32_t(self->size));
    if (a && self->size)
        std::memcpy(dravik_array_addr(a, ElementSize(e), 0), Slot(self, 0), size_t(self->size) * ElementSize(e));
    return a;
}

// Enumerator of a list: a class of its own so it can be held as IEnumerator.
struct ListEnumerator
{
    DravikObject header;
    // Holds the list itself, not a copy of its elements, so the enumerator sees the list's present
    // state and needs the version to notice changes.
    CorlibList* list;
    // -1 before the first element, and the list's size once the end is reached.
    int32_t index;
    // The list's version when the enumerator was made.
    int32_t version;
};
static_assert(offsetof(ListEnumerator, list) == 16);

// The generic definition is looked up once; each element class gets its own inflated enumerator
// class.
DravikClass* EnumeratorClassFor(DravikClass* element)
{
    static DravikClass* definition =
        dravik_class_from_name(dravik_get_corlib(), "System.Collections.Generic", "ListEnumerator`1");
    return dravik_class_inflate(definition, std::array<DravikClass*, 1>{element});
}

// Also serves ArrayList, whose element class is object, so its enumerator is a ListEnumerator`1 of
// object.
DravikObject* ListGetEnumerator(CorlibList* self)
{
    auto* e = reinterpret_cast<ListEnumerator*>(dravik_object_new(EnumeratorClassFor(ListElement(self))));
    e->list = self;
    e->index = -1;
    e->version = self->version;
    return &e->header;
}
// Adding, inserting, replacing, removing and clearing all raise the list's version, so any of them
// makes the next MoveNext or Reset fail.
void CheckVersion(ListEnumerator* self)
{
    if (self->version != self->list->version)
        dravik_raise_exception(
            dravik_get_exception_invalid_operation("Collection was modified; enumeration operation may not execute."));
}
bool EnumeratorMoveNext(ListEnumerator* self)
{
    CheckVersion(self);
    // The index stops at size, so calls after the end go on returning false. For two elements it
    // runs -1, 0, 1, 2 and then stays at 2.
    if (self->index < self->list->size)
        ++self->index;
    return self->index < self->list->size;
}
DravikObject* EnumeratorCurrent(const DravikMethod*, void* target, void**)
{
    auto* self = static_cast<ListEnumerator*>(target);
    // Tests the position only; the version is left to MoveNext and Reset. Both ends fail, as -1
    // and size are not elements.
    if (self->index < 0 || self->index >= self->list->size)
        dravik_raise_exception(dravik_get_exception_invalid_operation("Enumeration has either not started or has already finished."));
    return Load(ListElement(self->list), Slot(self->list, self->index));
}
void EnumeratorReset(ListEnumerator* self)
{
    CheckVersion(self);
    self->index = -1;
}
// There is nothing to release; the method is here because IEnumerator`1 brings in IDisposable.
void EnumeratorDispose(ListEnumerator*) {}

// The backing array is the second declared field, as serializers expect.
const DravikFieldDefinition kListFields[] = {
    {"s_emptyArray", "!0[]", 0, kDravikFieldPrivate | kDravikFieldStatic},
    {"_items", "!0[]", offsetof(CorlibList, items), kDravikFieldPrivate},
    {"_size", "System.Int32", offsetof(CorlibList, size), kDravikFieldPrivate},
    {"_version", "System.Int32", offsetof(CorlibList, version), kDravikFieldPrivate},
};
// Here !0 stands for the first type argument. Methods that take or return a single !0 use the raw
// target and args form, since the size of the element is known only at run time; those with fixed
// native types go through the thunk templates.
const DravikMethodDefinition kListMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&ListCtor>},
    {".ctor", "System.Void", "System.Int32", kCtor, DravikInstanceThunkFor<&ListCtorCapacity>},
    {"get_Count", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&ListCount>},
    {"get_Capacity", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&ListCapacity>},
    {"get_Item", "!0", "System.Int32", kAccessor, ListGetItem},
    {"set_Item", "System.Void", "System.Int32,!0", kAccessor, ListSetItem},
    {"Add", "System.Void", "!0", kMember, ListAdd},
    {"Insert", "System.Void", "System.Int32,!0", kMember, ListInsert},
    {"RemoveAt", "System.Void", "System.Int32", kMember, DravikInstanceThunkFor<&ListRemoveAt>},
    {"Remove", "System.Boolean", "!0", kMember, ListRemove},
    {"IndexOf", "System.Int32", "!0", kMember, ListIndexOf},
    {"Contains", "System.Boolean", "!0", kMember, ListContains},
    {"Clear", "System.Void", "", kMember, DravikInstanceThunkFor<&ListClear>},
    {"ToArray", "!0[]", "", kPublic, DravikInstanceThunkFor<&ListToArray>},
    {"GetEnumerator", "System.Collections.Generic.ListEnumerator`1<!0>", "", kMember,
     DravikInstanceThunkFor<&ListGetEnumerator>},
};
const DravikFieldDefinition kArrayListFields[] = {
    {"_items", "System.Object[]", offsetof(CorlibList, items), kDravikFieldPrivate},
    {"_size", "System.Int32", offsetof(CorlibList, size), kDravikFieldPrivate},
    {"_version", "System.Int32", offsetof(CorlibList, version), kDravikFieldPrivate},
};
// Shares its code with List`1 except for Add, which returns an index here, and Remove, which
// returns nothing.
const DravikMethodDefinition kArrayListMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&ListCtor>},
    {".ctor", "System.Void", "System.Int32", kCtor, DravikInstanceThunkFor<&ListCtorCapacity>},
    {"get_Count", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&ListCount>},
    {"get_Item", "System.Object", "System.Int32", kAccessor, ListGetItem},
    {"set_Item", "System.Void", "System.Int32,System.Object", kAccessor, ListSetItem},
    {"Add", "System.Int32", "System.Object", kMember, ArrayListAdd},
    {"Insert", "System.Void", "System.Int32,System.Object", kMember, ListInsert},
    {"RemoveAt", "System.Void", "System.Int32", kMember, DravikInstanceThunkFor<&ListRemoveAt>},
    {"Remove", "System.Void", "System.Object", kMember, ArrayListRemove},
    {"IndexOf", "System.Int32", "System.Object", kMember, ListIndexOf},
    {"Contains", "System.Boolean", "System.Object", kMember, ListContains},
    {"Clear", "System.Void", "", kMember, DravikInstanceThunkFor<&ListClear>},
    {"ToArray", "System.Object[]", "", kPublic, DravikInstanceThunkFor<&ListToArray>},
    {"GetEnumerator", "System.Collections.IEnumerator", "", kMember, DravikInstanceThunkFor<&ListGetEnumerator>},
};
// The list is declared as Object because the same enumerator class holds a List`1 or an ArrayList.
const DravikFieldDefinition kEnumeratorFields[] = {
    {"_list", "System.Object", offsetof(ListEnumerator, list), kDravikFieldPrivate},
    {"_index", "System.Int32", offsetof(ListEnumerator, index), kDravikFieldPrivate},
    {"_version", "System.Int32", offsetof(ListEnumerator, version), kDravikFieldPrivate},
};
const DravikMethodDefinition kEnumeratorMethods[] = {
    {"MoveNext", "System.Boolean", "", kMember, DravikInstanceThunkFor<&EnumeratorMoveNext>},
    {"get_Current", "!0", "", kAccessor, EnumeratorCurrent},
    {"Reset", "System.Void", "", kMember, DravikInstanceThunkFor<&EnumeratorReset>},
    {"Dispose", "System.Void", "", kMember, DravikInstanceThunkFor<&EnumeratorDispose>},
};

// ---- Dictionary`2 and Hashtable ---------------------------------------------

// Entries live in parallel arrays; buckets hold entry index + 1 (0: empty).
struct Dictionary
{
    DravikObject header;
    // Null until the first insert. Its length is also the capacity of the other four arrays, as
    // Resize makes them all the same size.
    DravikArray* buckets;     // Int32[]
    DravikArray* hashes;      // Int32[], -1 for a free entry
    // The index of the next entry in the same bucket, -1 at the end. In a free entry it links to
    // the next free one instead.
    DravikArray* next;        // Int32[]
    DravikArray* keys;        // K[]
    DravikArray* values;      // V[]
    int32_t count;            // entries used so far, free ones included
    // The entry freed last, and the first to be reused; it counts only while freeCount is above
    // zero.
    int32_t freeList;
    int32_t freeCount;
    int32_t version;
};
static_assert(offsetof(Dictionary, buckets) == 16);

Dictionary* AsDictionary(void* o)
{
    return static_cast<Dictionary*>(o);
}
DravikClass* KeyClass(Dictionary* d)
{
    return ArgClass(d->header.klass, 0);
}
DravikClass* ValueClass(Dictionary* d)
{
    return ArgClass(d->header.klass, 1);
}
int32_t* Ints(DravikArray* a)
{
    return dravik_array_data<int32_t>(a);
}
// The index is not checked; it has to be an entry index below the capacity, and the arrays have to
// exist.
void* KeySlot(Dictionary* d, int32_t i)
{
    return dravik_array_addr(d->keys, ElementSize(KeyClass(d)), uint32_t(i));
}
void* ValueSlot(Dictionary* d, int32_t i)
{
    return dravik_array_addr(d->values, ElementSize(ValueClass(d)), uint32_t(i));
}

// Only called when no entry is free.
void Resize(Dictionary* d, uint32_t size)
{
    // All five arrays are allocated before any field changes, so running out of memory leaves the
    // dictionary intact.
    DravikArray* buckets = dravik_array_new(DravikCorlib().int32, size);
    DravikArray* hashes = dravik_array_new(DravikCorlib().int32, size);
    DravikArray* next = dravik_array_new(DravikCorlib().int32, size);
    DravikArray* keys = dravik_array_new(KeyClass(d), size);
    DravikArray* values = dravik_array_new(ValueClass(d), size);
    if (!buckets || !hashes || !next || !keys || !values)
        dravik_raise_exception(
            dravik_exception_from_name_msg(dravik_get_corlib(), "System", "OutOfMemoryException", nullptr));
    // On the first insert there are no old arrays to copy from. The next links are not copied, as
    // they are rebuilt below.
    if (d->count)
    {
        std::memcpy(Ints(hashes), Ints(d->hashes), size_t(d->count) * 4);
        std::memcpy(dravik_array_addr(keys, ElementSize(KeyClass(d)), 0), KeySlot(d, 0),
                    size_t(d->count) * ElementSize(KeyClass(d)));
        std::memcpy(dravik_array_addr(values, ElementSize(ValueClass(d)), 0), ValueSlot(d, 0),
                    size_t(d->count) * ElementSize(ValueClass(d)));
    }
    // Entries keep their index, but their bucket depends on the size: hash 6 lies in bucket 2 of 4
    // and in bucket 6 of 8. So every chain is linked anew from the stored hashes, without calling
    // GetHashCode again.
    for (int32_t i = 0; i < d->count; ++i)
    {
        int32_t h = Ints(hashes)[i];
        if (h < 0)
            continue;
        uint32_t b = uint32_t(h) % size;
        // This counts on new arrays starting as zeros: an empty bucket's 0 becomes -1, the end of
        // the chain.
        Ints(next)[i] = Ints(buckets)[b] - 1;
        Ints(buckets)[b] = i + 1;
    }
    d->buckets = buckets;
    d->hashes = hashes;
    d->next = next;
    d->keys = keys;
    d->values = values;
}

int32_t Find(Dictionary* d, void* key)
{
    // The sign bit is cleared because -1 in hashes marks a free entry, so a live hash has to be
    // non-negative. Insert and Remove apply the same mask and would otherwise miss each other's
    // entries.
    int32_t h = HashOf(KeyClass(d), key) & 0x7fffffff;
    if (!d->buckets)
        return -1;
    // Subtracting one turns the stored bucket value into an entry index, and an empty bucket into
    // -1, which ends the loop at once. Comparing hashes first spares most needless key
    // comparisons.
    for (int32_t i = Ints(d->buckets)[uint32_t(h) % d->buckets->length] - 1; i >= 0; i = Ints(d->next)[i])
        if (Ints(d->hashes)[i] == h && SlotEquals(KeyClass(d), KeySlot(d, i), key))
            return i;
    return -1;
}

// With add set an existing key raises; without it the value is replaced and the stored key stays
// as it was.
void Insert(Dictionary* d, void* key, void* value, bool add)
{
    int32_t found = Find(d, key);
    if (found >= 0)
    {
        if (add)
            dravik_raise_exception(
                dravik_get_exception_argument(nullptr, "An item with the same key has already been added."));
        Store(ValueClass(d), ValueSlot(d, found), value);
        ++d->version;
        return;
    }
    int32_t h = HashOf(KeyClass(d), key) & 0x7fffffff;
    int32_t index;
    // Freed entries are used up before count advances, so a dictionary with steady adds and
    // removes does not grow.
    if (d->freeCount > 0)
    {
        index = d->freeList;
        d->freeList = Ints(d->next)[index];
        --d->freeCount;
    }
    else
    {
        // Growth waits until every entry is taken, so capacities run 4, 8, 16 and so on. Reaching
        // this branch means there are no free entries, as Resize expects.
        if (!d->buckets || uint32_t(d->count) == d->buckets->length)
            Resize(d, d->buckets ? d->buckets->length * 2 : 4);
        index = d->count++;
    }
    // Computed only now, since Resize may have changed the number of buckets.
    uint32_t b = uint32_t(h) % d->buckets->length;
    Ints(d->hashes)[index] = h;
    // The new entry becomes the head of its chain. If the bucket holds 3, meaning entry 2, then
    // adding entry 5 sets next[5] to 2 and the bucket to 6.
    Ints(d->next)[index] = Ints(d->buckets)[b] - 1;
    Ints(d->buckets)[b] = index + 1;
    Store(KeyClass(d), KeySlot(d, index), key);
    Store(ValueClass(d), ValueSlot(d, index), value);
    ++d->version;
}

// Walks the chain with the index of the entry before, as the links run one way only. A missing key
// changes nothing, not even the version.
bool Remove(Dictionary* d, void* key)
{
    int32_t h = HashOf(KeyClass(d), key) & 0x7fffffff;
    if (!d->buckets)
        return false;
    uint32_t b = uint32_t(h) % d->buckets->length;
    int32_t previous = -1;
    for (int32_t i = Ints(d->buckets)[b] - 1; i >= 0; previous = i, i = Ints(d->next)[i])
    {
        if (Ints(d->hashes)[i] != h || !SlotEquals(KeyClass(d), KeySlot(d, i), key))
            continue;
        // Without a predecessor the bucket itself is relinked. The +1 restores its encoding, so a
        // next of -1 makes the bucket 0, which is empty.
        if (previous < 0)
            Ints(d->buckets)[b] = Ints(d->next)[i] + 1;
        else
            Ints(d->next)[previous] = Ints(d->next)[i];
        Ints(d->hashes)[i] = -1;
        // The link may be overwritten only now, after the chain has taken its old value; from here
        // on it belongs to the free list.
        Ints(d->next)[i] = d->freeCount > 0 ? d->freeList : -1;
        // Clearing key and value lets go of the objects they referred to while the entry waits for
        // reuse.
        std::memset(KeySlot(d, i), 0, ElementSize(KeyClass(d)));
        std::memset(ValueSlot(d, i), 0, ElementSize(ValueClass(d)));
        d->freeList = i;
        ++d->freeCount;
        ++d->version;
        return true;
    }
    return false;
}

void DictionaryCtor(Dictionary* self)
{
    // Entry 0 is a valid index, so a zero left from allocation would not mean an empty free list.
    self->freeList = -1;
}
int32_t DictionaryCount(Dictionary* self)
{
    // Removal leaves count alone and raises freeCount: after five adds and two removes this is 5 -
    // 2 = 3.
    return self->count - self->freeCount;
}
DravikObject* DictionaryGetItem(const DravikMethod*, void* target, void** args)
{
    Dictionary* d = AsDictionary(target);
    int32_t i = Find(d, args[0]);
    if (i < 0)
        dravik_raise_exception(dravik_exception_from_name_msg(dravik_get_corlib(), "System.Collections.Generic",
                                                              "KeyNotFoundException",
                                                              "The given key was not present in the dictionary."));
    return Load(ValueClass(d), ValueSlot(d, i));
}
DravikObject* HashtableGetItem(const DravikMethod*, void* target, void** args)
{
    Dictionary* d = AsDictionary(target);
    int32_t i = Find(d, args[0]);
    // A missing key gives null instead of raising, so the caller cannot tell it from a stored null
    // without ContainsKey. No boxing is needed, as the values are objects.
    return i < 0 ? nullptr : *static_cast<DravikObject**>(ValueSlot(d, i));
}
DravikObject* DictionarySetItem(const DravikMethod*, void* target, void** args)
{
    Insert(AsDictionary(target), args[0], args[1], false);
    return nullptr;
}
DravikObject* DictionaryAdd(const DravikMethod*, void* target, void** args)
{
    Insert(AsDictionary(target), args[0], args[1], true);
    return nullptr;
}
DravikObject* DictionaryContainsKey(const DravikMethod*, void* target, void** args)
{
    return Box(Find(AsDictionary(target), args[0]) >= 0);
}
DravikObject* DictionaryRemove(const DravikMethod*, void* target, void** args)
{
    return Box(Remove(AsDictionary(target), args[0]));
}
DravikObject* HashtableRemove(const DravikMethod*, void* target, void** args)
{
    Remove(AsDictionary(target), args[0]);
    return nullptr;
}
DravikObject* DictionaryTryGetValue(const DravikMethod*, void* target, void** args)
{
    Dictionary* d = AsDictionary(target);
    int32_t i = Find(d, args[0]);
    DravikClass* v = ValueClass(d);
    // args[1] is the address of the caller's variable, which has to have room for one value. It is
    // zeroed when the key is missing, so it is written either way.
    if (i >= 0)
        std::memcpy(args[1], ValueSlot(d, i), ElementSize(v));
    else
        std::memset(args[1], 0, ElementSize(v));
    return Box(i >= 0);
}
void DictionaryClear(Dictionary* self)
{
    if (self->buckets)
    {
        // Zeroed buckets empty every chain. The hashes and next links may stay, since they are
        // read only below count or through a chain, and an insert writes both before it links the
        // entry. The arrays are kept for reuse.
        std::memset(Ints(self->buckets), 0, size_t(self->buckets->length) * 4);
        std::memset(KeySlot(self, 0), 0, size_t(self->count) * ElementSize(KeyClass(self)));
        std::memset(ValueSlot(self, 0), 0, size_t(self->count) * ElementSize(ValueClass(self)));
    }
    self->count = 0;
    self->freeList = -1;
    self->freeCount = 0;
    ++self->version;
}

const DravikFieldDefinition kDictionaryFields[] = {
    {"_buckets", "System.Int32[]", offsetof(Dictionary, buckets), kDravikFieldPrivate},
    {"_hashes", "System.Int32[]", offsetof(Dictionary, hashes), kDravikFieldPrivate},
    {"_next", "System.Int32[]", offsetof(Dictionary, next), kDravikFieldPrivate},
    {"_keys", "!0[]", offsetof(Dictionary, keys), kDravikFieldPrivate},
    {"_values", "!1[]", offsetof(Dictionary, values), kDravikFieldPrivate},
    {"_count", "System.Int32", offsetof(Dictionary, count), kDravikFieldPrivate},
    {"_freeList", "System.Int32", offsetof(Dictionary, freeList), kDravikFieldPrivate},
    {"_freeCount", "System.Int32", offsetof(Dictionary, freeCount), kDravikFieldPrivate},
    {"_version", "System.Int32", offsetof(Dictionary, version), kDravikFieldPrivate},
};
// Here !0 is the key, !1 the value and !1& a by-reference parameter, for which
// DictionaryTryGetValue receives an address.
const DravikMethodDefinition kDictionaryMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&DictionaryCtor>},
    {"get_Count", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&DictionaryCount>},
    {"get_Item", "!1", "!0", kAccessor, DictionaryGetItem},
    {"set_Item", "System.Void", "!0,!1", kAccessor, DictionarySetItem},
    {"Add", "System.Void", "!0,!1", kMember, DictionaryAdd},
    {"ContainsKey", "System.Boolean", "!0", kMember, DictionaryContainsKey},
    {"Remove", "System.Boolean", "!0", kMember, DictionaryRemove},
    {"TryGetValue", "System.Boolean", "!0,!1&", kMember, DictionaryTryGetValue},
    {"Clear", "System.Void", "", kMember, DravikInstanceThunkFor<&DictionaryClear>},
};
const DravikFieldDefinition kHashtableFields[] = {
    {"_buckets", "System.Int32[]", offsetof(Dictionary, buckets), kDravikFieldPrivate},
    {"_hashes", "System.Int32[]", offsetof(Dictionary, hashes), kDravikFieldPrivate},
    {"_next", "System.Int32[]", offsetof(Dictionary, next), kDravikFieldPrivate},
    {"_keys", "System.Object[]", offsetof(Dictionary, keys), kDravikFieldPrivate},
    {"_values", "System.Object[]", offsetof(Dictionary, values), kDravikFieldPrivate},
    {"_count", "System.Int32", offsetof(Dictionary, count), kDravikFieldPrivate},
    {"_freeList", "System.Int32", offsetof(Dictionary, freeList), kDravikFieldPrivate},
    {"_freeCount", "System.Int32", offsetof(Dictionary, freeCount), kDravikFieldPrivate},
    {"_version", "System.Int32", offsetof(Dictionary, version), kDravikFieldPrivate},
};
// Contains and ContainsKey are two names for one function; get_Item and Remove differ from
// Dictionary`2 in what they return.
const DravikMethodDefinition kHashtableMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&DictionaryCtor>},
    {"get_Count", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&DictionaryCount>},
    {"get_Item", "System.Object", "System.Object", kAccessor, HashtableGetItem},
    {"set_Item", "System.Void", "System.Object,System.Object", kAccessor, DictionarySetItem},
    {"Add", "System.Void", "System.Object,System.Object", kMember, DictionaryAdd},
    {"ContainsKey", "System.Boolean", "System.Object", kMember, DictionaryContainsKey},
    {"Contains", "System.Boolean", "System.Object", kMember, DictionaryContainsKey},
    {"Remove", "System.Void", "System.Object", kMember, HashtableRemove},
    {"Clear", "System.Void", "", kMember, DravikInstanceThunkFor<&DictionaryClear>},
};

// ---- generic interfaces ---------------------------------------------------------

const DravikMethodDefinition kIEnumerable1Methods[] = {
    {"GetEnumerator", "System.Collections.Generic.IEnumerator`1<!0>", "", kAbstract, nullptr},
};
// MoveNext and Reset are not listed, as they belong to the non-generic IEnumerator named as a
// parent.
const DravikMethodDefinition kIEnumerator1Methods[] = {
    {"get_Current", "!0", "", kAbstractAccessor, nullptr},
};
const DravikMethodDefinition kICollection1Methods[] = {
    {"get_Count", "System.Int32", "", kAbstractAccessor, nullptr},
    {"Add", "System.Void", "!0", kAbstract, nullptr},
    {"Clear", "System.Void", "", kAbstract, nullptr},
    {"Contains", "System.Boolean", "!0", kAbstract, nullptr},
    {"Remove", "System.Boolean", "!0", kAbstract, nullptr},
};
const DravikMethodDefinition kIList1Methods[] = {
    {"get_Item", "!0", "System.Int32", kAbstractAccessor, nullptr},
    {"set_Item", "System.Void", "System.Int32,!0", kAbstractAccessor, nullptr},
    {"IndexOf", "System.Int32", "!0", kAbstract, nullptr},
    {"Insert", "System.Void", "System.Int32,!0", kAbstract, nullptr},
    {"RemoveAt", "System.Void", "System.Int32", kAbstract, nullptr},
};
const DravikMethodDefinition kIDictionary2Methods[] = {
    {"get_Item", "!1", "!0", kAbstractAccessor, nullptr},
    {"set_Item", "System.Void", "!0,!1", kAbstractAccessor, nullptr},
    {"Add", "System.Void", "!0,!1", kAbstract, nullptr},
    {"ContainsKey", "System.Boolean", "!0", kAbstract, nullptr},
    {"Remove", "System.Boolean", "!0", kAbstract, nullptr},
    {"TryGetValue", "System.Boolean", "!0,!1&", kAbstract, nullptr},
};
const char* const kIEnumerator1Parents[] = {"System.Collections.IEnumerator", "System.IDisposable"};
const char* const kICollection1Parents[] = {"System.Collections.Generic.IEnumerable`1<!0>"};
const char* const kIList1Parents[] = {"System.Collections.Generic.ICollection`1<!0>"};
const char* const kIEnumerable1Parents[] = {"System.Collections.IEnumerable"};
const char* const kListInterfaces[] = {"System.Collections.Generic.IList`1<!0>", "System.Collections.IList"};
const char* const kArrayListInterfaces[] = {"System.Collections.IList"};
const char* const kEnumeratorInterfaces[] = {"System.Collections.Generic.IEnumerator`1<!0>"};
const char* const kDictionaryInterfaces[] = {"System.Collections.Generic.IDictionary`2<!0,!1>"};
const char* const kHashtableInterfaces[] = {"System.Collections.IDictionary"};

constexpr const char* kGeneric = "System.Collections.Generic";
// The last number of a generic entry is its count of type parameters and matches the suffix of the
// name, 1 for List`1 and 2 for Dictionary`2. The pointer size in the List`1 entry gives room for
// its one static field.
const DravikClassDefinition kCollectionClasses[] = {
    {kGeneric, "IEnumerable`1", nullptr, kInterface, 0, {}, kIEnumerable1Methods, {}, kIEnumerable1Parents, nullptr, 0,
     nullptr, 1},
    {kGeneric, "IEnumerator`1", nullptr, kInterface, 0, {}, kIEnumerator1Methods, {}, kIEnumerator1Parents, nullptr, 0,
     nullptr, 1},
    {kGeneric, "ICollection`1", nullptr, kInterface, 0, {}, kICollection1Methods, {}, kICollection1Parents, nullptr, 0,
     nullptr, 1},
    {kGeneric, "IList`1", nullptr, kInterface, 0, {}, kIList1Methods, {}, kIList1Parents, nullptr, 0, nullptr, 1},
    {kGeneric, "IDictionary`2", nullptr, kInterface, 0, {}, kIDictionary2Methods, {}, {}, nullptr, 0, nullptr, 2},
    {kGeneric, "List`1", nullptr, kClass, sizeof(CorlibList), kListFields, kListMethods, {}, kListInterfaces, nullptr, sizeof(DravikArray*),
     nullptr, 1},
    {kGeneric, "ListEnumerator`1", nullptr, kClass | kDravikClassSealed, sizeof(ListEnumerator), kEnumeratorFields,
     kEnumeratorMethods, {}, kEnumeratorInterfaces, nullptr, 0, nullptr, 1},
    {kGeneric, "Dictionary`2", nullptr, kClass, sizeof(Dictionary), kDictionaryFields, kDictionaryMethods, {},
     kDictionaryInterfaces, nullptr, 0, nullptr, 2},
    {"System.Collections", "ArrayList", nullptr, kClass, sizeof(CorlibList), kArrayListFields, kArrayListMethods, {},
     kArrayListInterfaces},
    {"System.Collections", "Hashtable", nullptr, kClass, sizeof(Dictionary), kHashtableFields, kHashtableMethods, {},
     kHashtableInterfaces},
};

DravikClass* GenericClass(const char* name)
{
    return dravik_class_from_name(dravik_get_corlib(), kGeneric, name);
}
} // namespace

// Has to run before the name lookups in this code, which keep their first answer in statics.
void corlib_register_collections(DravikImage* corlib)
{
    dravik_image_add_classes(corlib, kCollectionClasses);
}

DravikObject* dravik_list_new(DravikClass* elementClass, int32_t capacity)
{
    static DravikClass* definition = GenericClass("List`1");
    // Callers make lists of one element class over and over; an inflated
    // class lives as long as its definition, so the last one is kept.
    thread_local DravikClass* lastElement = nullptr;
    // Kept per thread, so the pair needs no lock and one thread cannot see another's half-updated
    // pair.
    thread_local DravikClass* lastList = nullptr;
    if (lastList == nullptr || lastElement != elementClass)
    {
        lastList = dravik_class_inflate(definition, std::array<DravikClass*, 1>{elementClass});
        lastElement = elementClass;
    }
    DravikClass* k = lastList;
    auto* list = reinterpret_cast<CorlibList*>(dravik_object_new(k));
    if (list && capacity > 0)
    {
        // Allocates exactly the capacity asked for, unlike the managed constructor, which goes
        // through Grow. If it fails the caller gets null, not an exception.
        list->items = dravik_array_new(elementClass, uint32_t(capacity));
        if (!list->items)
            return nullptr;
    }
    return &list->header;
}

DravikClass* dravik_list_element_class(DravikObject* list)
{
    return ListElement(AsList(list));
}

int32_t dravik_list_count(DravikObject* list)
{
    return AsList(list)->size;
}

// The value follows the convention of Store: the object itself for a reference type, the address
// of the bytes for a value type.
void dravik_list_add(DravikObject* list, void* value)
{
    Append(AsList(list), value);
}

void dravik_list_clear(DravikObject* list)
{
    ListClear(AsList(list));
}

void* dravik_list_element_addr(DravikObject* list, int32_t index)
{
    CorlibList* l = AsList(list);
    // Null for an index outside the list. The address points into the present backing array, so it
    // should not be kept across calls that add elements.
    return index >= 0 && index < l->size ? Slot(l, index) : nullptr;
}

DravikArray* dravik_list_get_items(DravikObject* list)
{
    // The live backing array, not a copy: null before the first allocation, and its length is the
    // capacity, so use dravik_list_count for the number of elements.
    return AsList(list)->items;
}

DravikObject* dravik_dictionary_new(DravikClass* keyClass, DravikClass* valueClass)
{
    static DravikClass* definition = GenericClass("Dictionary`2");
    DravikClass* k = dravik_class_inflate(definition, std::array<DravikClass*, 2>{keyClass, valueClass});
    DravikObject* d = dravik_object_new(k);
    if (d)
        DictionaryCtor(AsDictionary(d));
    return d;
}

int32_t dravik_dictionary_count(DravikObject* dictionary)
{
    return DictionaryCount(AsDictionary(dictionary));
}

void dravik_dictionary_set(DravikObject* dictionary, void* key, void* value)
{
    // An existing key has its value replaced, as in the managed indexer; the version rises either
    // way.
    Insert(AsDictionary(dictionary), key, value, false);
}

bool dravik_dictionary_try_get(DravikObject* dictionary, void* key, void* out)
{
    Dictionary* d = AsDictionary(dictionary);
    int32_t i = Find(d, key);
    // On a miss out is left untouched, unlike in the managed TryGetValue, which zeroes it.
    if (i < 0)
        return false;
    std::memcpy(out, ValueSlot(d, i), ElementSize(ValueClass(d)));
    return true;
}

bool dravik_dictionary_remove(DravikObject* dictionary, void* key)
{
    return Remove(AsDictionary(dictionary), key);
}

// Start with cursor 0 and pass each result back in until it is -1. With entries 0 and 2 live and 1
// free, the calls return 1, 3 and -1. The slots point into the dictionary's arrays, so an insert
// that resizes leaves them pointing at the old ones.
int32_t dravik_dictionary_next(DravikObject* dictionary, int32_t cursor, void** keySlot, void** valueSlot)
{
    Dictionary* d = AsDictionary(dictionary);
    for (int32_t i = cursor; i < d->count; ++i)
        if (Ints(d->hashes)[i] >= 0)
        {
            *keySlot = KeySlot(d, i);
            *valueSlot = ValueSlot(d, i);
            return i + 1;
        }
    return -1;
}
