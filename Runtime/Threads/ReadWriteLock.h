#pragma once
// Reader-writer lock: any number of readers or one writer. Not recursive: a
// thread holding the write lock must not take the read lock. Any thread.

#include <pthread.h>

class ReadWriteLock
{
public:
    ReadWriteLock() { pthread_rwlock_init(&m_Lock, nullptr); }
    ~ReadWriteLock() { pthread_rwlock_destroy(&m_Lock); }
    ReadWriteLock(const ReadWriteLock&) = delete;
    ReadWriteLock& operator=(const ReadWriteLock&) = delete;

    void ReadLock() { pthread_rwlock_rdlock(&m_Lock); }
    void ReadUnlock() { pthread_rwlock_unlock(&m_Lock); }
    void WriteLock() { pthread_rwlock_wrlock(&m_Lock); }
    void WriteUnlock() { pthread_rwlock_unlock(&m_Lock); }

private:
    pthread_rwlock_t m_Lock;
};

// Scope guards for any lock with ReadLock/ReadUnlock and WriteLock/WriteUnlock.
template<class TLock = ReadWriteLock>
class AutoReadLockT
{
public:
    explicit AutoReadLockT(TLock& lock) : m_Lock(lock) { m_Lock.ReadLock(); }
    ~AutoReadLockT() { m_Lock.ReadUnlock(); }
    AutoReadLockT(const AutoReadLockT&) = delete;
    AutoReadLockT& operator=(const AutoReadLockT&) = delete;

private:
    TLock& m_Lock;
};

template<class TLock = ReadWriteLock>
class AutoWriteLockT
{
public:
    explicit AutoWriteLockT(TLock& lock) : m_Lock(lock) { m_Lock.WriteLock(); }
    ~AutoWriteLockT() { m_Lock.WriteUnlock(); }
    AutoWriteLockT(const AutoWriteLockT&) = delete;
    AutoWriteLockT& operator=(const AutoWriteLockT&) = delete;

private:
    TLock& m_Lock;
};
