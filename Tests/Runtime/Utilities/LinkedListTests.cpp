#include "Runtime/Utilities/LinkedList.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
typedef ListNode<int> Node;

std::vector<int> Walk(List<Node>& list)
{
    std::vector<int> values;
    for (auto it = list.begin(); it != list.end() && values.size() < 10; ++it)
        values.push_back(**it);
    return values;
}

TEST(LinkedList, InsertingANodeWhereItAlreadyStandsKeepsTheList)
{
    int a = 1, b = 2;
    Node first(&a), second(&b);
    List<Node> list;
    list.push_back(first);
    list.push_back(second);

    list.push_front(first);
    EXPECT_EQ((std::vector<int>{1, 2}), Walk(list));
    list.push_back(second);
    EXPECT_EQ((std::vector<int>{1, 2}), Walk(list));

    // Moving a node still works.
    list.push_front(second);
    EXPECT_EQ((std::vector<int>{2, 1}), Walk(list));
    list.push_back(second);
    EXPECT_EQ((std::vector<int>{1, 2}), Walk(list));
}

TEST(LinkedList, ALoneNodeInsertedAgainStaysTheOnlyOne)
{
    int a = 1;
    Node only(&a);
    List<Node> list;
    list.push_front(only);
    list.push_front(only);
    EXPECT_EQ((std::vector<int>{1}), Walk(list));
    list.push_back(only);
    EXPECT_EQ((std::vector<int>{1}), Walk(list));
    only.RemoveFromList();
    EXPECT_TRUE(list.empty());
}
} // namespace
