#pragma once
// A hash map whose readers take no lock: they read the currently published
// table. Writers hold a mutex; an insertion that would make the table grow
// builds a larger copy, publishes it and frees the old table at the end of
// the frame, so a reader still holding it reads a valid, older table until
// then. Erasures happen in place.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Misc/EndOfFrameCallbacks.h"
#include "Runtime/Threads/Mutex.h"

#include <sparsehash/dense_hash_map>
#include <xxhash.h>

#include <atomic>
#include <cstdint>
#include <functional>

template<class Key>
struct GfxGenericHash
{
    size_t operator()(const Key& key) const { return XXH32(&key, sizeof(Key), 0x8F37154B); }
};

template<class Key>
struct GfxDoubleCacheDefaultEmptyDeletedGenerator
{
    static Key GetEmptyKey() { return Key(0xFEFEFEFE); }
    static Key GetDeletedKey() { return Key(0xFFFFFFFF); }
};

namespace GfxDoubleCacheConcurrencyPolicy
{
struct LocklessGet {};
}

template<class Key, class Value, class Hash, class Equal, class Policy, class KeyGenerator>
class GfxDoubleCache
{
public:
    typedef google::dense_hash_map<Key, Value, Hash, Equal> Table;

    explicit GfxDoubleCache(MemLabelId label) : m_Label(label), m_Table(nullptr), m_Deleted(0) {}
    ~GfxDoubleCache()
    {
        Table* table = m_Table.load(std::memory_order_acquire);
        if (table != nullptr)
            VORLA_DELETE(table, m_Label);
    }

    // Any thread, no lock. The stored value's address, or defaultValue when
    // the key is absent or its value is 0.
    const Value* Find(const Key& key, const Value* defaultValue) const
    {
        return FindIn(m_Table.load(std::memory_order_acquire), key, defaultValue);
    }

    static const Value* FindIn(const Table* table, const Key& key, const Value* defaultValue)
    {
        if (table == nullptr)
            return defaultValue;
        typename Table::const_iterator it = table->find(key);
        if (it == table->end() || it->second == Value())
            return defaultValue;
        return &it->second;
    }

    // Inserts the pair when the key is absent; an existing entry keeps its value.
    const Value* Set(const Key& key, const Value& value)
    {
        Mutex::AutoLock lock(m_Mutex);
        Table* table = m_Table.load(std::memory_order_relaxed);
        if (table == nullptr)
        {
            table = NewTable(nullptr, 0);
            m_Table.store(table, std::memory_order_release);
        }
        typename Table::iterator it = table->find(key);
        if (it != table->end())
            return &it->second;
        if (table->size() + m_Deleted + 1 > static_cast<size_t>(table->bucket_count() * table->max_load_factor()))
        {
            Table* larger = NewTable(table, table->size() + 1);
            m_Deleted = 0;
            m_Table.store(larger, std::memory_order_release);
            EndOfFrameCallbacks::Enqueue(VORLA_NEW(DelayedDelete, m_Label)(table, m_Label), false);
            table = larger;
        }
        return &table->insert(std::make_pair(key, value)).first->second;
    }

    void Erase(const Key& key)
    {
        Mutex::AutoLock lock(m_Mutex);
        Table* table = m_Table.load(std::memory_order_relaxed);
        if (table != nullptr && table->erase(key) != 0)
            ++m_Deleted;
    }

    // The table readers see now (tests and diagnostics).
    const Table* GetCurrentTable() const { return m_Table.load(std::memory_order_acquire); }

private:
    class DelayedDelete : public EndOfFrameCallback
    {
    public:
        DelayedDelete(Table* table, MemLabelId label) : m_Table(table), m_Label(label) {}
        void operator()() override
        {
            MemLabelId label = m_Label;
            VORLA_DELETE(m_Table, label);
            DelayedDelete* self = this;
            VORLA_DELETE(self, label);
        }

    private:
        Table* m_Table;
        MemLabelId m_Label;
    };

    Table* NewTable(const Table* source, size_t wanted)
    {
        Table* table = source != nullptr ? VORLA_NEW(Table, m_Label)(*source) : VORLA_NEW(Table, m_Label)();
        if (source == nullptr)
        {
            table->set_empty_key(KeyGenerator::GetEmptyKey());
            table->set_deleted_key(KeyGenerator::GetDeletedKey());
        }
        // Never shrink in place: readers may be inside the table.
        table->min_load_factor(0.0f);
        if (wanted != 0)
            table->resize(wanted);
        return table;
    }

    MemLabelId m_Label;
    std::atomic<Table*> m_Table;
    size_t m_Deleted;
    Mutex m_Mutex;
};
