#pragma once
// What the RPC tests share: a network manager in slot 13 and game objects
// held by instance ID (both gone with the fixture), and argument streams
// written by the Python writer of the wire forms.

#include "Platform/RakNet/BitStream.h"
#include "Runtime/Network/NetworkManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The bits the Python writer gives for one of its commands ("plain:b=1,u32=7,...").
RakNet::BitStream ReferenceStream(const std::string& command);
std::string Hex(const uint8_t* bytes, size_t length);

class NetworkRPCTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    NetworkManager& Manager();
    // A new game object with a transform, destroyed with the fixture.
    GameObject& Object(const char* name);
    // Marks an object made elsewhere (a clone) for destruction with the fixture.
    void Keep(int32_t instanceID) { m_Objects.push_back(instanceID); }

    int32_t m_ManagerID = 0;
    std::vector<int32_t> m_Objects;
};
