/*
 * Exercises the start-up table on private instances and, in the last test, on the one shared by
 * the process. The callbacks append a line to gOrder, so a comparison with it shows which
 * callbacks ran and in what sequence. gOrder outlives a single test, so a test that compares it
 * clears it first.
 */
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include "Runtime/Logging/LogAssert.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> gOrder;

void Init(void* tag) { gOrder.push_back(std::string("init ") + static_cast<const char*>(tag)); }
void Clean(void* tag) { gOrder.push_back(std::string("clean ") + static_cast<const char*>(tag)); }

// Gives a test its own table, so tokens start at 0 and entries that other objects put in the
// process table cannot disturb the counts.
std::unique_ptr<RuntimeInitializeTable> MakeTable()
{
    auto table = std::make_unique<RuntimeInitializeTable>();
    *table = RuntimeInitializeTable{};
    return table;
}

// Has to be set before the initialisations run, because the callback below reaches its table
// through this pointer and ignores its argument.
RuntimeInitializeTable* gGrowingTable;
void InitRegistersAnother(void*)
{
    gOrder.push_back("init grows");
    // Appends while ExecuteInitializations is still running, so that pass has to notice entries
    // added after it began.
    gGrowingTable->Register(&Init, nullptr, -100, (void*)"late");
}
}

TEST(RuntimeInitializeTable, InitialisesByAscendingOrderAndCleansUpInReverse)
{
    auto table = MakeTable();
    gOrder.clear();
    table->Register(&Init, &Clean, 5, (void*)"5");
    table->Register(&Init, &Clean, -1, (void*)"-1");
    table->Register(&Init, &Clean, 0, (void*)"0");
    // An entry without an initialise callback is skipped at start-up but keeps its place by order:
    // its clean-up falls between those of 5 and 0.
    table->Register(nullptr, &Clean, 3, (void*)"3 without init");
    table->ExecuteInitializations();
    EXPECT_EQ(gOrder, (std::vector<std::string>{"init -1", "init 0", "init 5"}));

    gOrder.clear();
    table->ExecuteInitializations();
    EXPECT_TRUE(gOrder.empty()) << "a second run initialises nothing again";

    table->ExecuteCleanup();
    EXPECT_EQ(gOrder, (std::vector<std::string>{"clean 5", "clean 3 without init", "clean 0", "clean -1"}));

    // Clean-up cleared the flags: the next start-up runs everything again.
    gOrder.clear();
    table->ExecuteInitializations();
    // Three and not four, because the entry with order 3 has nothing to run at start-up.
    EXPECT_EQ(gOrder.size(), 3u);
}

TEST(RuntimeInitializeTable, TokensCountUpAndUnregisterRemovesOnlyThatEntry)
{
    auto table = MakeTable();
    gOrder.clear();
    uint64_t a = table->Register(&Init, nullptr, 1, (void*)"a");
    uint64_t b = table->Register(&Init, nullptr, 2, (void*)"b");
    uint64_t c = table->Register(&Init, nullptr, 3, (void*)"c");
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 1u);
    EXPECT_EQ(c, 2u);
    table->Unregister(a);
    table->Unregister(12345); // unknown: nothing
    EXPECT_EQ(table->count, 2);
    table->ExecuteInitializations();
    EXPECT_EQ(gOrder, (std::vector<std::string>{"init b", "init c"}));
    // Two entries are left, yet the token is 3: it follows the tokens handed out so far, not
    // count.
    EXPECT_EQ(table->Register(nullptr, nullptr, 0, nullptr), 3u) << "tokens are never reused";
}

TEST(RuntimeInitializeTable, EntriesRegisteredDuringStartUpRunInTheSamePass)
{
    auto table = MakeTable();
    gGrowingTable = table.get();
    gOrder.clear();
    table->Register(&InitRegistersAnother, nullptr, 0, nullptr);
    table->Register(&Init, nullptr, 1, (void*)"1");
    table->ExecuteInitializations();
    // The late entry has the lowest order but runs last, unsorted.
    EXPECT_EQ(gOrder, (std::vector<std::string>{"init grows", "init 1", "init late"}));
}

TEST(RuntimeInitializeTableDeathTest, The701stRegistrationEndsTheProcess)
{
    auto table = MakeTable();
    // Fills the table exactly to its limit; these registrations must all succeed, so that the next
    // one is the first to fail.
    for (int i = 0; i < RuntimeInitializeTable::kMaxEntries; ++i)
        table->Register(nullptr, nullptr, i, nullptr);
    EXPECT_EQ(table->count, 700);
    // The block runs in a child process, so its exit leaves this one alive. The expected text is
    // matched against the child's stderr, which is why the console output is sent there before the
    // registration.
    EXPECT_EXIT(
        {
            SetConsoleFile(stderr);
            table->Register(nullptr, nullptr, 0, nullptr);
        },
        ::testing::ExitedWithCode(255), "RegisterRuntimeInitializeAndCleanup::Register has reached the limit 700 MaxLimit 700");
}

TEST(RegisterRuntimeInitializeAndCleanup, ObjectRegistersAndUnregistersInTheProcessTable)
{
    RuntimeInitializeTable& table = RegisterRuntimeInitializeAndCleanup::GetTable();
    // Other static objects may have registered already, so the counts are compared with this
    // baseline and not with zero.
    const int before = table.count;
    {
        RegisterRuntimeInitializeAndCleanup reg(&Init, &Clean, 42, (void*)"obj");
        ASSERT_EQ(table.count, before + 1);
        bool found = false;
        for (int i = 0; i < table.count; ++i)
            found |= table.entries[i].order == 42 && table.entries[i].userData == (void*)"obj";
        EXPECT_TRUE(found);
    }
    // The end of the scope destroyed reg, and its destructor took the entry out again.
    EXPECT_EQ(table.count, before);
}
