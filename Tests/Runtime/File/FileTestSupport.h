/*
 * Puts a wrapper around the POSIX file system and installs it for the length of one test. FileTest
 * sets it in SetUp, the code under test then gets its accessors from it, and each accessor reports
 * back to the wrapper while passing the work to a real one. Accessors hold a reference to the
 * fixture's file system, so they must be gone before the fixture is. The counters and switches are
 * atomic because reading threads and the test thread use them together.
 */
#pragma once
// A fresh folder per test under the test HOME, and a file system that counts
// and can stall or fail what goes through it.

#include <gtest/gtest.h>

#include "Runtime/File/FileSystemInterface.h"
#include "Runtime/File/PosixFileSystem.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

class InstrumentedFileSystem : public PosixFileSystem
{
public:
    std::atomic<int> opens{0};
    std::atomic<int> exists{0};
    // Changes only what Close reports; the real file is closed all the same.
    std::atomic<bool> failCloses{false};
    // While set, reads wait here (after raising readEntered).
    std::atomic<bool> holdReads{false};
    // Raised by a held read and not lowered again here, so a test that holds reads twice must
    // clear it in between.
    std::atomic<bool> readEntered{false};
    // Called after an open fails, with the number of opens so far.
    std::function<void(int)> afterFailedOpen;

    bool Exists(const char* path) override
    {
        exists++;
        return PosixFileSystem::Exists(path);
    }

    FileAccessorInterface* CreateAccessor(MemLabelId label) override
    {
        // The same label is used for the wrapper and the accessor inside it, and the wrapper keeps
        // it to free the inner one.
        return VORLA_NEW(Accessor, label)(*this, PosixFileSystem::CreateAccessor(label), label);
    }

private:
    class Accessor : public FileAccessorInterface
    {
    public:
        Accessor(InstrumentedFileSystem& owner, FileAccessorInterface* inner, MemLabelId label)
            : m_Owner(owner), m_Inner(inner), m_Label(label) {}
        ~Accessor() override { VORLA_DELETE(m_Inner, m_Label); }

        bool Open(const char* path, FilePermission permission) override
        {
            // Counted before the attempt, so failed opens are included. The local copy keeps this
            // call's own number even if another thread opens a file meanwhile.
            const int count = ++m_Owner.opens;
            const bool opened = m_Inner->Open(path, permission);
            // Calling an empty std::function throws, so the hook is tested first.
            if (!opened && m_Owner.afterFailedOpen)
                m_Owner.afterFailedOpen(count);
            return opened;
        }
        bool Read(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override
        {
            // Waits before the real read, so the buffer is untouched until the test lets go.
            Hold();
            return m_Inner->Read(position, size, buffer, bytesRead);
        }
        bool Read(uint64_t size, void* buffer, uint64_t* bytesRead) override
        {
            Hold();
            return m_Inner->Read(size, buffer, bytesRead);
        }
        bool Write(uint64_t size, const void* buffer, uint64_t* bytesWritten) override
        {
            return m_Inner->Write(size, buffer, bytesWritten);
        }
        bool Close() override
        {
            bool ok = m_Inner->Close();
            return m_Owner.failCloses.load() ? false : ok;
        }

    private:
        void Hold()
        {
            if (!m_Owner.holdReads.load())
                return;
            // Raised before the wait, so a test that sees it knows a read has arrived and will
            // stay until holdReads is cleared.
            m_Owner.readEntered = true;
            while (m_Owner.holdReads.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }

        InstrumentedFileSystem& m_Owner;
        FileAccessorInterface* m_Inner;
        MemLabelId m_Label;
    };
};

class FileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* home = std::getenv("HOME");
        std::string pattern = std::string(home != nullptr ? home : "/tmp") + "/filetest-XXXXXX";
        // mkdtemp replaces the six X characters in place, so it needs a writable string that ends
        // with them. The finished name is stored afterwards.
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        m_Root = pattern;
        SetFileSystemInterface(&m_FileSystem);
    }

    void TearDown() override
    {
        // The installed pointer refers to a member of this fixture, so it is withdrawn before the
        // fixture is destroyed.
        SetFileSystemInterface(nullptr);
        std::string command = "rm -rf '" + m_Root + "'";
        ASSERT_EQ(0, std::system(command.c_str()));
    }

    std::string PathOf(const std::string& name) const { return m_Root + "/" + name; }

    std::string WriteFile(const std::string& name, const std::string& content) const
    {
        std::string path = PathOf(name);
        // The temporary stream is flushed and closed at the end of this statement, so the content
        // can be read as soon as the path is returned. A file of that name is emptied first.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    InstrumentedFileSystem m_FileSystem;
    std::string m_Root;
};
