/*
 * Drives the managed collection classes from native code, mixing managed calls made by method name
 * with the native dravik_list_ and dravik_dictionary_ functions, so that both views must agree on
 * one object. The small helpers inflate generic classes, construct instances, invoke methods and
 * read boxed results. Most tests build a collection, change it, compare it with known contents and
 * then provoke the managed exceptions. The last test instead hides a dictionary behind a GC handle
 * and checks that its contents survive heavy allocation and repeated collections.
 */
#include "Tests/Platform/ManagedRuntime/DravikTestSupport.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"

#include <array>
#include <map>

namespace
{
DravikClass* Generic(const char* name, std::initializer_list<DravikClass*> args)
{
    DravikClass* definition = CorlibClass("System.Collections.Generic", name);
    std::vector<DravikClass*> list(args);
    // The arguments bind to the definition's parameters by position, and their number must match
    // the one after the backtick: one class for List`1, key and then value for Dictionary`2.
    return dravik_class_inflate(definition, list);
}

DravikClass* Int32()
{
    return CorlibClass("System", "Int32");
}
DravikClass* String()
{
    return CorlibClass("System", "String");
}

// Invokes a method by name with plain arguments; fails the test on an exception.
DravikObject* Call(DravikObject* target, const char* name, std::initializer_list<void*> args,
                   DravikObject** exception = nullptr)
{
    // The lookup goes by name and argument count alone, so overloads with equally many parameters
    // are not told apart here. Value types are passed as the address of the value, references as
    // the object pointer itself. The helper uses EXPECT rather than ASSERT because the ASSERT
    // macros need a function returning void.
    DravikMethod* m = dravik_class_get_method_from_name(target->klass, name, int(args.size()));
    EXPECT_NE(m, nullptr) << name;
    if (!m)
        return nullptr;
    std::vector<void*> params(args);
    DravikObject* local = nullptr;
    // A caller that passes its own slot takes over checking it. Without one, the local slot
    // receives the exception and the expectation below reports it, but the test carries on.
    DravikObject* result = dravik_runtime_invoke(m, target, params.data(), exception ? exception : &local);
    if (!exception)
    {
        EXPECT_EQ(local, nullptr) << name << " threw";
    }
    return result;
}

int32_t AsInt(DravikObject* boxed)
{
    // The box must hold a four-byte integer, since its class is not checked before the cast.
    return *static_cast<int32_t*>(dravik_object_unbox(boxed));
}
bool AsBool(DravikObject* boxed)
{
    // A managed Boolean occupies one byte, so it is read as a byte and any nonzero value counts as
    // true.
    return *static_cast<uint8_t*>(dravik_object_unbox(boxed)) != 0;
}

DravikObject* NewOf(DravikClass* k)
{
    // Allocation and construction are separate steps; the second call runs the constructor, which
    // the collections need before their first use.
    DravikObject* o = dravik_object_new(k);
    dravik_runtime_object_init(o, nullptr);
    return o;
}

using CollectionsTests = DravikTest;

TEST_F(CollectionsTests, GenericListOfValues)
{
    DravikObject* list = NewOf(Generic("List`1", {Int32()}));
    for (int32_t v : {5, 6, 7})
        Call(list, "Add", {&v});
    int32_t nine = 9, zero = 0;
    // The list goes from 5, 6, 7 to 9, 5, 6, 7. That is why index 2 holds 6 below and the value 7
    // is found at index 3.
    Call(list, "Insert", {&zero, &nine});
    EXPECT_EQ(AsInt(Call(list, "get_Count", {})), 4);
    int32_t two = 2;
    EXPECT_EQ(AsInt(Call(list, "get_Item", {&two})), 6);
    // The signature of the inflated class must name the real element type, Int32, and not the open
    // type parameter of the definition.
    EXPECT_EQ(dravik_type_get_type(dravik_method_get_return_type(
                  dravik_class_get_method_from_name(list->klass, "get_Item", 1))),
              kDravikTypeI4);
    int32_t seven = 7;
    EXPECT_EQ(AsInt(Call(list, "IndexOf", {&seven})), 3);
    EXPECT_TRUE(AsBool(Call(list, "Remove", {&nine})));
    EXPECT_FALSE(AsBool(Call(list, "Remove", {&nine})));
    EXPECT_EQ(dravik_list_count(list), 3);
    EXPECT_EQ(*static_cast<int32_t*>(dravik_list_element_addr(list, 0)), 5);
    // After removing 9 the list is 5, 6, 7, so index 3 is one past the end. The native accessor
    // answers null there, while get_Item with the same index throws further down.
    EXPECT_EQ(dravik_list_element_addr(list, 3), nullptr);

    auto* array = reinterpret_cast<DravikArray*>(Call(list, "ToArray", {}));
    ASSERT_EQ(dravik_array_length(array), 3u);
    EXPECT_EQ(dravik_array_data<int32_t>(array)[2], 7);
    EXPECT_EQ(dravik_class_get_element_class(array->object.klass), Int32());

    DravikObject* exception = nullptr;
    int32_t bad = 3;
    Call(list, "get_Item", {&bad}, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(dravik_class_get_name(exception->klass), "ArgumentOutOfRangeException");
}

TEST_F(CollectionsTests, ListOfStringsComparesByValueAndEnumerates)
{
    DravikObject* list = dravik_list_new(String(), 0);
    for (const char* s : {"alpha", "beta", "gamma"})
        dravik_list_add(list, dravik_string_new(s));
    // The argument is a newly made string object, so comparing references could not find it;
    // Contains has to compare the characters.
    EXPECT_TRUE(AsBool(Call(list, "Contains", {dravik_string_new("beta")})));
    EXPECT_FALSE(AsBool(Call(list, "Contains", {dravik_string_new("delta")})));

    DravikObject* enumerator = Call(list, "GetEnumerator", {});
    ASSERT_NE(enumerator, nullptr);
    EXPECT_TRUE(dravik_class_is_subclass_of(enumerator->klass, CorlibClass("System.Collections", "IEnumerator"), true));
    EXPECT_TRUE(dravik_class_is_subclass_of(enumerator->klass, CorlibClass("System", "IDisposable"), true));
    // Walk it through the non-generic interface, as script coroutines are walked.
    DravikClass* ienumerator = CorlibClass("System.Collections", "IEnumerator");
    // Both methods are looked up on the interface, so invoke_virtual must map them to the
    // implementation in the enumerator's own class. MoveNext has to run before the first
    // get_Current, because an enumerator starts in front of the first element.
    DravikMethod* moveNext = dravik_class_get_method_from_name(ienumerator, "MoveNext", 0);
    DravikMethod* current = dravik_class_get_method_from_name(ienumerator, "get_Current", 0);
    std::string seen;
    DravikObject* exception = nullptr;
    while (AsBool(dravik_runtime_invoke_virtual(moveNext, enumerator, nullptr, &exception)))
        seen += Utf8(dravik_runtime_invoke_virtual(current, enumerator, nullptr, &exception)) + ";";
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(seen, "alpha;beta;gamma;");

    // Changing the list ends the enumeration with an error.
    DravikObject* second = Call(list, "GetEnumerator", {});
    dravik_list_add(list, dravik_string_new("delta"));
    // The second enumerator was made before the Add and has not moved yet, so even its very first
    // step must notice the change.
    dravik_runtime_invoke_virtual(moveNext, second, nullptr, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(dravik_class_get_name(exception->klass), "InvalidOperationException");

    // The list implements IList`1 of its element type.
    DravikClass* ilist = Generic("IList`1", {String()});
    EXPECT_TRUE(dravik_class_is_subclass_of(list->klass, ilist, true));
    EXPECT_TRUE(dravik_class_is_subclass_of(list->klass, CorlibClass("System.Collections", "IEnumerable"), true));
    DravikMethod* getItem = dravik_class_get_method_from_name(ilist, "get_Item", 1);
    int32_t index = 3;
    void* args[] = {&index};
    EXPECT_EQ(Utf8(dravik_runtime_invoke_virtual(getItem, list, args, &exception)), "delta");
}

TEST_F(CollectionsTests, DictionaryAddFindRemoveAndGrow)
{
    DravikObject* d = NewOf(Generic("Dictionary`2", {String(), Int32()}));
    std::map<std::string, int32_t> reference;
    for (int32_t i = 0; i < 200; ++i)
    {
        std::string key = "key" + std::to_string(i);
        Call(d, "Add", {dravik_string_new(key.c_str()), &i});
        reference[key] = i;
    }
    // This removes key0, key3 and so on up to key198, 67 of 200 keys. With the 30 keys set
    // afterwards, 200 - 67 + 30 = 163 entries remain.
    for (int32_t i = 0; i < 200; i += 3)
    {
        std::string key = "key" + std::to_string(i);
        EXPECT_TRUE(AsBool(Call(d, "Remove", {dravik_string_new(key.c_str())})));
        reference.erase(key);
    }
    // Freed entries are reused.
    for (int32_t i = 1000; i < 1030; ++i)
    {
        std::string key = "key" + std::to_string(i);
        Call(d, "set_Item", {dravik_string_new(key.c_str()), &i});
        reference[key] = i;
    }
    EXPECT_EQ(AsInt(Call(d, "get_Count", {})), int32_t(reference.size()));
    for (auto& [key, value] : reference)
    {
        // No stored value is negative, so -1 cannot pass for a found value if TryGetValue fails to
        // write through the address.
        int32_t out = -1;
        EXPECT_TRUE(AsBool(Call(d, "TryGetValue", {dravik_string_new(key.c_str()), &out}))) << key;
        EXPECT_EQ(out, value);
    }
    std::map<std::string, int32_t> walked;
    void* keySlot;
    void* valueSlot;
    // The walk starts at cursor 0, hands the returned cursor back in and stops at a negative one.
    // The slots point at the stored key and value, hence the extra dereference for the string
    // reference. Collecting into a sorted map makes the comparison independent of the walking
    // order.
    for (int32_t cursor = 0; (cursor = dravik_dictionary_next(d, cursor, &keySlot, &valueSlot)) >= 0;)
        walked[dravik_string_to_utf8(*static_cast<DravikString**>(keySlot))] = *static_cast<int32_t*>(valueSlot);
    EXPECT_EQ(walked, reference);

    DravikObject* exception = nullptr;
    // The three failures share one exception variable. Each expects a different class name, so an
    // exception left over from the call before would not satisfy the next check.
    Call(d, "get_Item", {dravik_string_new("key0")}, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(dravik_class_get_name(exception->klass), "KeyNotFoundException");
    int32_t one = 1;
    Call(d, "Add", {dravik_string_new("key1"), &one}, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(dravik_class_get_name(exception->klass), "ArgumentException");
    Call(d, "ContainsKey", {nullptr}, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(dravik_class_get_name(exception->klass), "ArgumentNullException");

    Call(d, "Clear", {});
    EXPECT_EQ(dravik_dictionary_count(d), 0);
    EXPECT_FALSE(AsBool(Call(d, "ContainsKey", {dravik_string_new("key1")})));
}

TEST_F(CollectionsTests, NonGenericCollections)
{
    DravikObject* list = NewOf(CorlibClass("System.Collections", "ArrayList"));
    EXPECT_EQ(AsInt(Call(list, "Add", {dravik_string_new("a")})), 0);
    int32_t seven = 7;
    // The elements are object references, so the integer must be boxed first. Add returns the
    // index of the new element, here 1.
    EXPECT_EQ(AsInt(Call(list, "Add", {dravik_value_box(Int32(), &seven)})), 1);
    int32_t one = 1;
    EXPECT_EQ(AsInt(Call(list, "get_Item", {&one})), 7);
    EXPECT_TRUE(dravik_class_is_subclass_of(list->klass, CorlibClass("System.Collections", "IList"), true));

    DravikObject* table = NewOf(CorlibClass("System.Collections", "Hashtable"));
    Call(table, "set_Item", {dravik_string_new("k"), dravik_string_new("v")});
    EXPECT_EQ(Utf8(Call(table, "get_Item", {dravik_string_new("k")})), "v");
    // A missing key gives null here, whereas the generic dictionary above throws
    // KeyNotFoundException.
    EXPECT_EQ(Call(table, "get_Item", {dravik_string_new("missing")}), nullptr);
    EXPECT_TRUE(dravik_class_is_subclass_of(table->klass, CorlibClass("System.Collections", "IDictionary"), true));
}

// Not inlined, so that the pointers to the dictionary and its arrays stay out of the caller's
// frame, where a conservative collector could take them for roots. The returned strong handle
// keeps the dictionary alive, and the arrays must then live through its storage. The caller frees
// all the handles.
__attribute__((noinline)) uint32_t FillHeldDictionary(std::array<uint32_t, 16>& weak)
{
    DravikObject* d = dravik_dictionary_new(Int32(), CorlibClass("System", "Object"));
    for (int32_t i = 0; i < 16; ++i)
    {
        DravikArray* value = dravik_array_new(Int32(), 4);
        dravik_array_data<int32_t>(value)[0] = i;
        weak[size_t(i)] = dravik_gchandle_new_weakref(&value->object, false);
        dravik_dictionary_set(d, &i, value);
    }
    return dravik_gchandle_new(d, false);
}

__attribute__((noinline)) bool AllValuesPresent(uint32_t handle, const std::array<uint32_t, 16>& weak)
{
    DravikObject* d = dravik_gchandle_get_target(handle);
    for (int32_t i = 0; i < 16; ++i)
    {
        DravikObject* value = nullptr;
        // The order matters: the array is read only after it was found and matched the target of
        // its weak handle. The number stored in element 0 then shows that the memory was not
        // reused.
        if (!dravik_dictionary_try_get(d, &i, &value) || value != dravik_gchandle_get_target(weak[size_t(i)]) ||
            dravik_array_data<int32_t>(reinterpret_cast<DravikArray*>(value))[0] != i)
            return false;
    }
    return true;
}

TEST_F(CollectionsTests, ContentsLiveOnTheCollectedHeap)
{
    std::array<uint32_t, 16> weak{};
    uint32_t handle = FillHeldDictionary(weak);
    for (int i = 0; i < 3; ++i)
    {
        // Each round makes 20000 short-lived arrays with 256 bytes of elements each, about 5 MB,
        // so that wrongly freed values are likely to be overwritten before the check.
        for (int j = 0; j < 20000; ++j)
            dravik_array_new(Int32(), 64);
        CollectThoroughly();
    }
    EXPECT_TRUE(AllValuesPresent(handle, weak));
    dravik_gchandle_free(handle);
    for (uint32_t w : weak)
        dravik_gchandle_free(w);
}
} // namespace
