/*
 * Maps each C++ value type to its stored type name and to the transfer call that handles it, all
 * at compile time. A transfer calls SerializeTraits<T>::Transfer, which either hands a basic value
 * or container back to the transfer or enters the class's own Transfer; that one calls the
 * transfer again for each member, so the two sides recurse until basic values are reached. The
 * static flags tell a transfer whether block copies, references or a differing stored type have to
 * be considered. TransferBase supplies the flags and default answers that concrete transfers
 * inherit and hide.
 */
#pragma once
// How each stored value type is named and transferred. Every transfer kind
// calls SerializeTraits<T>::Transfer(value, transfer) for a named field; the
// traits pick TransferBasicData, TransferSTLStyleArray, TransferSTLStyleMap or
// the class's own Transfer member.
//
// A class or struct declares its stored form with
//     DECLARE_SERIALIZE(Vector3f)                  read field by field
//     DECLARE_SERIALIZE_OPTIMIZE_TRANSFER(Vector3f) a fixed layout of basic values that arrays may block-copy
// and defines template<class TransferFunction> void Transfer(TransferFunction&).

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/sorted_vector.h"
#include "Runtime/Containers/static_vector.h"
#include "Runtime/Containers/vector_map.h"
#include "Runtime/Core/String.h"
#include "Runtime/Serialize/TransferFlags.h"

#include <cstdint>
#include <map>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

// The stored type name is the macro argument as text, so renaming the class also changes the name
// written to and looked up in type trees. Access is left public after the macro.
#define DECLARE_SERIALIZE(Name) \
public: \
    static const char* GetTypeString() { return #Name; } \
    static constexpr bool AllowTransferOptimization() { return false; } \
    static constexpr bool MightContainPPtr() { return true; } \
    template<class TransferFunction> void Transfer(TransferFunction& transfer);

// Use it only where memory and stored form agree byte for byte: a member that adds padding, a
// container or an object reference breaks that promise, and the flags here are not checked against
// the members.
#define DECLARE_SERIALIZE_OPTIMIZE_TRANSFER(Name) \
public: \
    static const char* GetTypeString() { return #Name; } \
    static constexpr bool AllowTransferOptimization() { return true; } \
    static constexpr bool MightContainPPtr() { return false; } \
    template<class TransferFunction> void Transfer(TransferFunction& transfer);

// The build target a writer writes for.
struct BuildTargetSelection
{
    int32_t platform = 9;
    int32_t subTarget = 0;
};

// Flags shared by every transfer kind. Version queries answer as for a stream
// that carries no versions; the tolerant reader overrides them.
class TransferBase
{
public:
    explicit TransferBase(uint32_t flags = 0) : m_Flags(flags) {}

    uint32_t GetFlags() const { return m_Flags; }
    // Decides whether object references are stored as file-local identifiers or as plain instance
    // IDs; TransferReference branches on it both when reading and when writing.
    bool NeedsInstanceIDRemapping() const { return (m_Flags & kReadWriteFromSerializedFile) != 0; }
    bool ConvertEndianess() const { return (m_Flags & kSwapEndianess) != 0; }
    bool IgnoresOwnershipFields() const { return (m_Flags & kIgnoreOwnershipFields) != 0; }

    // These are not virtual. A templated Transfer sees the concrete transfer type, so a derived
    // class's own versions hide them; a call made through a TransferBase reference would land
    // here.
    void SetVersion(int) {}
    bool IsOldVersion(int) const { return false; }
    bool IsVersionSmallerOrEqual(int) const { return false; }
    bool IsCurrentVersion() const { return true; }

    // Compile-time constants, so that a Transfer body can select code with if constexpr and the
    // branches for other transfer kinds are not instantiated.
    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsGeneratingTypeTree() { return false; }
    static constexpr bool IsRemapPPtrTransfer() { return false; }
    static constexpr bool IsSafeBinaryRead() { return false; }

protected:
    uint32_t m_Flags;
};

// Class types: their own members.
template<class T, class Enable = void>
struct SerializeTraits
{
    typedef T value_type;
    // The argument lets generic code pass the value's address in one uniform call; the
    // specializations in this header ignore it.
    static const char* GetTypeString(const void* = nullptr) { return T::GetTypeString(); }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool AllowTransferOptimization() { return T::AllowTransferOptimization(); }
    static constexpr bool MightContainPPtr() { return T::MightContainPPtr(); }
    // Handed by SafeBinaryRead to BeginTransfer as allowTypeMismatch. Class and basic types say
    // false, while containers whose element types may have changed say true.
    static constexpr bool AllowTypeMismatch() { return false; }
    template<class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer) { data.Transfer(transfer); }
};

#define VORLA_SERIALIZE_BASIC_TYPE(T, name) \
    template<> \
    struct SerializeTraits<T> \
    { \
        typedef T value_type; \
        static const char* GetTypeString(const void* = nullptr) { return name; } \
        static constexpr bool IsBasicType() { return true; } \
        static constexpr bool AllowTransferOptimization() { return true; } \
        static constexpr bool MightContainPPtr() { return false; } \
        static constexpr bool AllowTypeMismatch() { return false; } \
        template<class TransferFunction> \
        static void Transfer(T& data, TransferFunction& transfer) { transfer.TransferBasicData(data); } \
    };

// char, int8_t and uint8_t are three distinct C++ types, so each needs its own line and stored
// name. An arithmetic type that no line covers falls to the primary template, which does not
// compile for it because it has no members.
VORLA_SERIALIZE_BASIC_TYPE(bool, "bool")
VORLA_SERIALIZE_BASIC_TYPE(char, "char")
VORLA_SERIALIZE_BASIC_TYPE(int8_t, "SInt8")
VORLA_SERIALIZE_BASIC_TYPE(uint8_t, "UInt8")
VORLA_SERIALIZE_BASIC_TYPE(int16_t, "SInt16")
VORLA_SERIALIZE_BASIC_TYPE(uint16_t, "UInt16")
VORLA_SERIALIZE_BASIC_TYPE(int32_t, "int")
VORLA_SERIALIZE_BASIC_TYPE(uint32_t, "unsigned int")
VORLA_SERIALIZE_BASIC_TYPE(int64_t, "SInt64")
VORLA_SERIALIZE_BASIC_TYPE(uint64_t, "UInt64")
VORLA_SERIALIZE_BASIC_TYPE(float, "float")
VORLA_SERIALIZE_BASIC_TYPE(double, "double")
#undef VORLA_SERIALIZE_BASIC_TYPE

// Growable arrays: a count then the elements, aligned after the array.
template<class Container, bool kContiguous>
struct SerializeTraitsForArray
{
    typedef typename Container::value_type value_type;
    static const char* GetTypeString(const void* = nullptr) { return "vector"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return SerializeTraits<value_type>::MightContainPPtr(); }
    // Containers of different element types share the name "vector", so a difference may lie
    // further down in the tree; each element is then looked up and matched by itself.
    static constexpr bool AllowTypeMismatch() { return true; }
    static constexpr bool IsContiguous() { return kContiguous; }
    template<class TransferFunction>
    static void Transfer(Container& data, TransferFunction& transfer)
    {
        // Alignment follows the elements, not the count. Five one-byte elements after a 4-byte
        // count end at offset 9, and a transfer that aligns to four bytes continues at 12.
        transfer.TransferSTLStyleArray(data);
        transfer.Align();
    }
    static void ResizeSTLStyleArray(Container& data, size_t size) { data.resize(size); }
};

template<class T, size_t A>
struct SerializeTraits<dynamic_array<T, A>> : SerializeTraitsForArray<dynamic_array<T, A>, true> {};
// std::vector<bool> packs its values into bits, so it has no element array that could be copied as
// a block and is marked as not contiguous.
template<class T, class Alloc>
struct SerializeTraits<std::vector<T, Alloc>> : SerializeTraitsForArray<std::vector<T, Alloc>, !std::is_same_v<T, bool>> {};

// Fixed-capacity arrays: a count then the elements, with no alignment. A
// stored count above the capacity keeps the first elements; readers pass over
// the rest.
template<class T, size_t N>
struct SerializeTraits<static_vector<T, N>>
{
    typedef T value_type;
    static const char* GetTypeString(const void* = nullptr) { return "staticvector"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return SerializeTraits<T>::MightContainPPtr(); }
    static constexpr bool AllowTypeMismatch() { return true; }
    static constexpr bool IsContiguous() { return true; }
    // Unlike the growable arrays there is no Align call here. Adding one would move each field
    // stored after a fixed-capacity array whose size is not a multiple of the alignment.
    template<class TransferFunction>
    static void Transfer(static_vector<T, N>& data, TransferFunction& transfer) { transfer.TransferSTLStyleArray(data); }
    static void ResizeSTLStyleArray(static_vector<T, N>& data, size_t size) { data.resize(size); }
};

template<>
struct SerializeTraits<core::string>
{
    typedef char value_type;
    static const char* GetTypeString(const void* = nullptr) { return "string"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTypeMismatch() { return false; }
    static constexpr bool IsContiguous() { return true; }
    template<class TransferFunction>
    static void Transfer(core::string& data, TransferFunction& transfer)
    {
        // A string is stored as an array of char under its own type name, with the array's inner
        // fields flagged as internal. The Align call matters because most lengths do not end on a
        // boundary: "abc" takes 4 + 3 bytes.
        transfer.TransferSTLStyleArray(data, kInternalMemberField);
        transfer.Align();
    }
    static void ResizeSTLStyleArray(core::string& data, size_t size) { data.resize(size); }
};

// Sorted containers store their underlying vector as an array.
template<class T, class Compare, class Alloc>
struct SerializeTraits<sorted_vector<T, Compare, Alloc>>
{
    typedef sorted_vector<T, Compare, Alloc> Container;
    typedef typename Container::container_type Vector;
    static const char* GetTypeString(const void* = nullptr) { return "vector"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return SerializeTraits<T>::MightContainPPtr(); }
    static constexpr bool AllowTypeMismatch() { return true; }
    // Goes straight to the underlying vector, so on reading the elements arrive in stored order
    // and nothing here sorts them. The container's lookups therefore depend on data that was
    // stored in Compare order.
    template<class TransferFunction>
    static void Transfer(Container& data, TransferFunction& transfer) { SerializeTraits<Vector>::Transfer(data.get_vector(), transfer); }
};

template<class K, class V, class Compare, class Alloc>
struct SerializeTraits<vector_map<K, V, Compare, Alloc>>
{
    typedef vector_map<K, V, Compare, Alloc> Container;
    typedef typename Container::container_type Vector;
    static const char* GetTypeString(const void* = nullptr) { return "vector"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    // A fixed yes instead of a look at K and V: it can cost an unneeded scan but does not hide a
    // reference.
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTypeMismatch() { return true; }
    // Stored exactly like a vector of pairs, in the order of the underlying vector, which has to
    // be the container's key order.
    template<class TransferFunction>
    static void Transfer(Container& data, TransferFunction& transfer) { SerializeTraits<Vector>::Transfer(data.get_vector(), transfer); }
};

template<class First, class Second>
struct SerializeTraits<std::pair<First, Second>>
{
    typedef std::pair<First, Second> value_type;
    static const char* GetTypeString(const void* = nullptr) { return "pair"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTypeMismatch() { return false; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        // The order is part of the stored form: streamed transfers rely on it, while the tolerant
        // reader finds the two by name.
        transfer.Transfer(data.first, "first");
        transfer.Transfer(data.second, "second");
    }
};

// Ordered maps and sets: a count then the entries; no alignment of their own.
template<class Container, class Entry>
struct SerializeTraitsForMap
{
    // For maps this is a pair with a plain key. The container's own value_type has a const key,
    // which a reader could not fill in.
    typedef Entry value_type;
    static const char* GetTypeString(const void* = nullptr) { return "map"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTypeMismatch() { return true; }
    // No Align call follows, so the next field starts directly after the last entry unless an
    // entry aligned itself.
    template<class TransferFunction>
    static void Transfer(Container& data, TransferFunction& transfer) { transfer.TransferSTLStyleMap(data); }
};

template<class K, class V, class C, class A>
struct SerializeTraits<std::map<K, V, C, A>> : SerializeTraitsForMap<std::map<K, V, C, A>, std::pair<K, V>> {};
template<class K, class V, class C, class A>
struct SerializeTraits<std::multimap<K, V, C, A>> : SerializeTraitsForMap<std::multimap<K, V, C, A>, std::pair<K, V>> {};
// The entry is the key itself, with no pair around it, so a set of int stores bare integers after
// the count.
template<class K, class C, class A>
struct SerializeTraits<std::set<K, C, A>> : SerializeTraitsForMap<std::set<K, C, A>, K>
{
    // Hides the "map" name inherited from the shared base; without it sets would be named as maps
    // in type trees.
    static const char* GetTypeString(const void* = nullptr) { return "set"; }
};

// Inserts one transferred entry; an existing key keeps its first value.
template<class K, class V, class C, class A>
inline void InsertMapEntry(std::map<K, V, C, A>& map, std::pair<K, V>&& entry) { map.insert(std::move(entry)); }
// Multimaps keep every entry, equal keys in stored order.
template<class K, class V, class C, class A>
inline void InsertMapEntry(std::multimap<K, V, C, A>& map, std::pair<K, V>&& entry) { map.insert(std::move(entry)); }
// A duplicate is dropped, so the set may end up smaller than the stored count.
template<class K, class C, class A>
inline void InsertMapEntry(std::set<K, C, A>& set, K&& entry) { set.insert(std::move(entry)); }
// Copies an entry into a pair with a non-const key, because the traits' Transfer takes its value
// by non-const reference even when writing.
template<class K, class V, class C, class A>
inline std::pair<K, V> MapEntryCopy(const std::pair<const K, V>& entry) { return std::pair<K, V>(entry.first, entry.second); }

// The fewest stored bytes of one value of T, used to refuse stored counts
// whose elements cannot fit in what remains of the data.
template<class T>
size_t MinimumStoredSizeOf();
