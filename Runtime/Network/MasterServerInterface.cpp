/*
 * Lists a running game on a master server and fetches the games listed there. Registration goes
 * through the network manager's game peer, queries through a peer owned here. When a connection is
 * missing, the request starts one, leaves a flag and its strings behind and returns; the accepted
 * message in ProcessPacket clears the flag and repeats the request. NetworkUpdate resends a
 * changed row, closes an idle query peer and takes that peer's packets. Progress and failures are
 * broadcast as engine messages that carry an int.
 */
#include "Runtime/Network/MasterServerInterface.h"

#include "Platform/RakNet/DataTable.h"
#include "Platform/RakNet/MessageIdentifiers.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/Word.h"

#include <arpa/inet.h>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ifaddrs.h>
#include <limits>
#include <net/if.h>
#include <netinet/in.h>
#include <string>

namespace
{
const int32_t kPersistentTypeID = 155;
const char* const kDefaultMasterServerHost = "localhost";
// Messages of the master server itself, after the engine's own.
const uint8_t kIdMasterServerIdentifier = 200;
const uint8_t kIdMasterServerRedirect = 201;
const uint8_t kIdMasterServerMessage = 202;
// Seconds that must pass after a sent row before RegisterHost does anything; earlier calls return
// silently.
const double kRegistrationInterval = 2.0;
// Seconds after the last query before NetworkUpdate closes the query peer.
const double kQueryPeerIdleSeconds = 20.0;

const char* const kColumnNames[MasterServerInterface::kHostColumnCount] = {
    "NAT", "Game name", "Connected players", "Player limit", "Password protected", "IP address", "Port", "Comment",
};
const RakNet::CellType kColumnTypes[MasterServerInterface::kHostColumnCount] = {
    RakNet::CellType::kNumeric, RakNet::CellType::kString, RakNet::CellType::kNumeric, RakNet::CellType::kNumeric,
    RakNet::CellType::kNumeric, RakNet::CellType::kBinary, RakNet::CellType::kNumeric, RakNet::CellType::kString,
};
// Indexes kColumnNames, kColumnTypes and m_HostUpdate alike, so a new or moved column must change
// in all of them together.
enum HostColumn
{
    kColumnNat,
    kColumnGameName,
    kColumnConnectedPlayers,
    kColumnPlayerLimit,
    kColumnPasswordProtected,
    kColumnAddresses,
    kColumnPort,
    kColumnComment,
};

// Cells of a host list row as the master server lays them out (0 to 3 are its own).
enum HostListCell
{
    // Each cell is four past its HostColumn: the game name is sent as column 1 and comes back as
    // cell 5. The identifier has no column, since the master server gives it out.
    kCellNat = 4,
    kCellGameName = 5,
    kCellConnectedPlayers = 6,
    kCellPlayerLimit = 7,
    kCellPasswordProtected = 8,
    kCellAddresses = 9,
    kCellPort = 10,
    kCellComment = 11,
    kCellIdentifier = 12,
};

// Not gated by the debug level.
void LogToSink(uint32_t flags, const char* format, ...) __attribute__((format(printf, 2, 3)));
void LogToSink(uint32_t flags, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    core::string text = VFormat(format, args);
    va_end(args);
    DebugStringToFile(text.c_str(), 0, __FILE__, __LINE__, flags, 0);
}
#define MS_ERROR(...) LogToSink(kLogMessageFlagError, __VA_ARGS__)
#define MS_LOG(...) LogToSink(kLogMessageFlagLog, __VA_ARGS__)

// A cell's number as an int; numbers from the wire may be anything, NaN included.
int CellInt(const RakNet::DataTableCell* cell)
{
    // A missing, empty or non-numeric cell counts as 0, which ReadHostList uses to spot a missing
    // port.
    if (cell == nullptr || cell->IsEmpty() || cell->GetType() != RakNet::CellType::kNumeric)
        return 0;
    double value = cell->GetNumeric();
    if (std::isnan(value))
        return 0;
    // Converting a double outside the range of int is undefined, so it is clamped first: 3e9
    // becomes 2147483647.
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(value);
}

bool CellHasText(const RakNet::DataTableCell* cell)
{
    // Binary cells pass as well as strings, which the address cell needs because it is sent as
    // binary.
    return cell != nullptr && !cell->IsEmpty() && cell->GetType() != RakNet::CellType::kNumeric;
}

core::string CellText(const RakNet::DataTableCell* cell)
{
    // Copied by length and not up to a terminator, as the bytes come from the wire.
    return CellHasText(cell) ? core::string(cell->GetBytes(), cell->GetLength()) : core::string();
}

std::string AddressText(const RakNet::SystemAddress& address)
{
    return address.ToString(true);
}

bool IsServer(const NetworkManager* manager)
{
    return manager != nullptr && manager->GetPeerType() == kNetworkServer;
}
} // namespace

// Address 0 is what ResolveAddress takes as not set, and database ID -1 is what SendRow takes as
// no row yet. The last query time starts at the present, so the idle limit counts from creation.
MasterServerInterface::MasterServerInterface(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_QueryPeer(RakNet::PeerFactory::GetInstance()), m_ConnectingForRegistration(false),
      m_QueryPending(false), m_HostDatabaseID(-1), m_Registered(false), m_LastHostUpdateTime(0.0),
      m_MasterServerAddress(0u, kDefaultPort), m_ProtocolVersion{2, 0, 0}, m_UpdateRate(10), m_DedicatedServer(false),
      m_LastQueryTime(RealtimeSeconds())
{
    for (int i = 0; i < kHostColumnCount; ++i)
    {
        // Names and types are filled in once here; PopulateUpdate changes only the cell values.
        m_HostUpdate[i].columnName = kColumnNames[i];
        m_HostUpdate[i].columnType = kColumnTypes[i];
    }
}

MasterServerInterface::~MasterServerInterface()
{
    // The game peer outlives us: it must not call a plug-in that is gone.
    if (RakNet::PeerInterface* peer = m_RegistrationClient.GetPeer())
        peer->DetachPlugin(&m_RegistrationClient);
    // The pointer is null if MainThreadCleanup has run, so the peer is not destroyed twice.
    if (m_QueryPeer != nullptr)
        RakNet::PeerFactory::DestroyInstance(m_QueryPeer);
    m_QueryPeer = nullptr;
}

// The value tells receivers what happened. For kMasterServerEvent it is 0 for an empty game type,
// 1 for an empty name, 2 for no running server, 3 for a received identifier and 4 for a new host
// list. For the connection messages it is a negative code from this code or the kit's message ID.
void MasterServerInterface::Announce(const MessageIdentifier& message, int value)
{
    MessageData data;
    data.SetData(value, TypeOf<int>());
    SendMessageToEveryone(message, data);
}

void MasterServerInterface::TellManagerAddress()
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->SetMasterServerAddress(m_MasterServerAddress);
}

void MasterServerInterface::SetMasterServerAddress(const RakNet::SystemAddress& address)
{
    m_MasterServerAddress = address;
    TellManagerAddress();
}

bool MasterServerInterface::ResolveAddress()
{
    // The lookup runs only while no address is set; its result is stored and later calls skip it.
    // The port is left as it is.
    if (m_MasterServerAddress.binaryAddress == 0)
    {
        uint32_t binary = 0;
        if (!RakNet::ResolveHostName(kDefaultMasterServerHost, &binary))
        {
            MS_ERROR("Cannot resolve master server address, you must be connected to the internet before using it or "
                     "set the address to something accessible to you.");
            return false;
        }
        m_MasterServerAddress.binaryAddress = binary;
    }
    // Runs also when the address was known already, so the manager's copy is brought up to date on
    // each use.
    TellManagerAddress();
    return true;
}

void MasterServerInterface::ClientConnect()
{
    ResolveAddress();
    RakNet::SocketDescriptor descriptor;
    RakNet::StartupResult started = m_QueryPeer->Startup(1, 30, &descriptor, 1, -99999);
    // A peer still up from an earlier query is as good as a fresh one.
    if (started != RakNet::StartupResult::kStarted && started != RakNet::StartupResult::kAlreadyStarted)
        Announce(kFailedToConnectToMasterServer, -2);
    m_QueryPeer->AttachPlugin(&m_QueryClient);
    // The text leaves out the port, which Connect takes separately.
    std::string host = m_MasterServerAddress.ToString(false);
    if (m_QueryPeer->Connect(host.c_str(), m_MasterServerAddress.port, "", 0) != RakNet::ConnectResult::kStarted)
    {
        // A peer whose connections are all in use is only logged; other failures are also
        // announced with -3.
        if (m_QueryPeer->NumberOfConnections() >= m_QueryPeer->GetMaximumNumberOfPeers())
            MS_ERROR("Internal error while connecting to master server. Too many connected peers.");
        else
        {
            MS_ERROR("Internal error while attempting to connect to master server.");
            Announce(kFailedToConnectToMasterServer, -3);
        }
    }
}

// True means a row can be sent right now. Otherwise a connection is started and the caller has to
// give up; the accepted message later runs RegisterHost with the stored strings.
bool MasterServerInterface::CheckServerConnection()
{
    ResolveAddress();
    NetworkManager* manager = GetNetworkManagerPtr();
    RakNet::PeerInterface* peer = manager != nullptr ? manager->GetPeer() : nullptr;
    if (peer != nullptr && peer->IsConnected(m_MasterServerAddress) && peer->IsActive())
        return true;
    ServerConnect();
    return false;
}

void MasterServerInterface::ServerConnect()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    RakNet::PeerInterface* peer = manager != nullptr ? manager->GetPeer() : nullptr;
    std::string host = m_MasterServerAddress.ToString(false);
    // This must be the game peer and not the query peer, because the registration client is
    // attached to the game peer.
    if (peer == nullptr || peer->Connect(host.c_str(), m_MasterServerAddress.port, "", 0) != RakNet::ConnectResult::kStarted)
    {
        MS_ERROR("Internal error while attempting to connect to master server\n");
        Announce(kFailedToConnectToMasterServer, -5);
    }
    NetworkInfo(nullptr, "Attempting to connect to master server at %s:%d", host.c_str(), int(m_MasterServerAddress.port));
    // While this is set, RegisterHost and the periodic update hold back; the accepted and the
    // failed message clear it.
    m_ConnectingForRegistration = true;
}

int MasterServerInterface::CollectAddresses(char (&slots)[kMaxAddresses][kAddressSlotSize])
{
    // The slots are sent and compared whole, so stray bytes after a short address would travel
    // along and make an unchanged row look changed.
    std::memset(slots, 0, sizeof(slots));
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
    {
        perror("Error getting interface addresses");
        return 0;
    }
    int count = 0;
    for (ifaddrs* entry = interfaces; entry != nullptr && count < kMaxAddresses; entry = entry->ifa_next)
    {
        // An interface without an address has a null ifa_addr, so that is tested before the
        // family.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET || (entry->ifa_flags & IFF_UP) == 0)
            continue;
        const sockaddr_in* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        char text[kAddressSlotSize] = {};
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof(text)) == nullptr)
        {
            printf_console("%s: inet_ntop failed!\n", entry->ifa_name);
            continue;
        }
        if (std::strcmp(text, "127.0.0.1") == 0)
            continue;
        std::memcpy(slots[count++], text, kAddressSlotSize);
    }
    freeifaddrs(interfaces);
    return count;
}

// Works out the row as it stands now, compares it with the cells of the last call and rewrites
// them all if one differs. The result says whether there is anything new to send.
bool MasterServerInterface::PopulateUpdate(const core::string& gameName, const core::string& comment)
{
    char addresses[kMaxAddresses][kAddressSlotSize];
    int addressCount = CollectAddresses(addresses);
    if (addressCount == 0)
        MS_ERROR("Could not retrieve internal IP address. Host registration failed.");

    NetworkManager* manager = GetNetworkManagerPtr();
    RakNet::PeerInterface* peer = manager != nullptr ? manager->GetPeer() : nullptr;
    // Unless the server is dedicated, its own player is counted too: 3 connected players with a
    // limit of 8 are listed as 4 of 9.
    int extra = m_DedicatedServer ? 0 : 1;
    int numbers[kHostColumnCount] = {};
    numbers[kColumnNat] = manager != nullptr && manager->GetUseNat() ? 1 : 0;
    numbers[kColumnConnectedPlayers] = (manager != nullptr ? int(manager->GetPlayers().size()) : 0) + extra;
    numbers[kColumnPlayerLimit] = (manager != nullptr ? manager->GetMaxConnections() : 0) + extra;
    int passwordLength = 0;
    if (peer != nullptr)
    {
        char password[1];
        passwordLength = int(sizeof(password));
        peer->GetIncomingPassword(password, &passwordLength);
    }
    // The row says only whether a password is set; the password itself is not put in it.
    numbers[kColumnPasswordProtected] = passwordLength > 0 ? 1 : 0;
    numbers[kColumnPort] = manager != nullptr ? int(manager->GetPort()) : 0;
    // Only the filled slots are sent, so two addresses make twice kAddressSlotSize bytes.
    const std::string addressBytes(&addresses[0][0], size_t(addressCount) * kAddressSlotSize);

    bool changed = false;
    // One difference is enough, so the comparison stops there.
    for (int i = 0; i < kHostColumnCount && !changed; ++i)
    {
        const RakNet::DataTableCell& cell = m_HostUpdate[i].cellValue;
        switch (kColumnTypes[i])
        {
            case RakNet::CellType::kNumeric:
                // An empty cell counts as changed, so the first call always fills the row.
                changed = cell.IsEmpty() || CellInt(&cell) != numbers[i];
                break;
            case RakNet::CellType::kString:
            {
                const core::string& text = i == kColumnGameName ? gameName : comment;
                // The lengths are compared first, so memcmp never runs past the stored cell.
                changed = cell.IsEmpty() || cell.GetLength() != text.size() ||
                          std::memcmp(cell.GetBytes(), text.c_str(), text.size()) != 0;
                break;
            }
            case RakNet::CellType::kBinary:
                changed = cell.IsEmpty() || cell.GetLength() != addressBytes.size() ||
                          std::memcmp(cell.GetBytes(), addressBytes.data(), addressBytes.size()) != 0;
                break;
        }
    }
    if (!changed)
        return false;
    for (int i = 0; i < kHostColumnCount; ++i)
    {
        RakNet::DataTableCell& cell = m_HostUpdate[i].cellValue;
        if (i == kColumnGameName)
            cell.SetString(std::string(gameName.c_str(), gameName.size()));
        else if (i == kColumnComment)
            cell.SetString(std::string(comment.c_str(), comment.size()));
        else if (i == kColumnAddresses)
            cell.SetBinary(addressBytes.data(), addressBytes.size());
        else
            cell.SetNumeric(numbers[i]);
    }
    return true;
}

bool MasterServerInterface::SendRow(bool withRowId)
{
    // The row ID is named only if the caller wants it and the master server has given one. An
    // update sent before the identifier message arrives therefore goes out without an ID, like a
    // first registration.
    bool hasRowId = withRowId && m_HostDatabaseID != -1;
    return m_RegistrationClient.UpdateRow(m_ProtocolVersion, m_GameType.c_str(), nullptr, RakNet::kRowUpdateOrAdd,
                                          hasRowId, hasRowId ? uint32_t(m_HostDatabaseID) : 0u, m_HostUpdate,
                                          kHostColumnCount, m_MasterServerAddress, false);
}

// Without a connection to the master server this runs twice: the first call stores the strings,
// starts connecting and returns, and the second, made by ProcessPacket once the connection is
// accepted, sends the row.
void MasterServerInterface::RegisterHost(const char* gameType, const char* gameName, const char* comment)
{
    double now = RealtimeSeconds();
    // The limit is measured from the last row sent, so a call 1.5 seconds after one does nothing
    // and announces nothing.
    if (m_ConnectingForRegistration || now - m_LastHostUpdateTime < kRegistrationInterval)
        return;
    if (gameType == nullptr || gameType[0] == '\0')
    {
        MS_ERROR("Empty game type given during host registration, aborting");
        Announce(kMasterServerEvent, 0);
        return;
    }
    if (gameName == nullptr || gameName[0] == '\0')
    {
        MS_ERROR("Empty game name given during host registration, aborting");
        Announce(kMasterServerEvent, 1);
        return;
    }
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr || manager->GetPort() == 0)
    {
        MS_ERROR("It's not possible to register a host until it is running.");
        Announce(kMasterServerEvent, 2);
        return;
    }
    // The strings may be our own (the resume after connecting): copy before storing.
    core::string type(gameType), name(gameName), text(comment != nullptr ? comment : "");
    // Stored before the connection check, because the resumed call has only these members to work
    // from.
    m_GameType = type;
    m_GameName = name;
    m_Comment = text;
    // Rows go out through the peer the client is attached to, so this has to come before SendRow.
    // UnregisterHost detaches it again on a server.
    manager->GetPeer()->AttachPlugin(&m_RegistrationClient);
    if (!CheckServerConnection())
        return;

    // The result is ignored on purpose of the call: a registration is sent even if the row has not
    // changed.
    PopulateUpdate(m_GameName, m_Comment);
    m_LastHostUpdateTime = now;
    SendRow(false);
    NetworkLog(nullptr, "Sent host registration to master server, registering a %sNAT assisted game as\n \"%s\", %d, %d, %s, \"%s\"",
               manager->GetUseNat() ? "" : "non-", m_GameName.c_str(),
               CellInt(&m_HostUpdate[kColumnConnectedPlayers].cellValue),
               CellInt(&m_HostUpdate[kColumnPlayerLimit].cellValue),
               CellInt(&m_HostUpdate[kColumnPasswordProtected].cellValue) != 0 ? "password protected" : "not password protected",
               m_Comment.c_str());
    // From here on NetworkUpdate sends periodic updates.
    m_Registered = true;
}

void MasterServerInterface::SendHostUpdate()
{
    // The connection is checked first, so a lost one is started again even if the row is the same.
    // An unchanged row sends nothing and leaves the update time alone, so once the interval has
    // passed the next change goes out without another wait.
    if (!CheckServerConnection() || !PopulateUpdate(m_GameName, m_Comment))
        return;
    m_LastHostUpdateTime = RealtimeSeconds();
    SendRow(true);
    if (m_HostDatabaseID != -1)
        NetworkInfo(nullptr, "Sent host update to master server with identifier %d", m_HostDatabaseID);
    else
        NetworkInfo(nullptr, "Sent new host update to master server");
    m_Registered = true;
}

void MasterServerInterface::UnregisterHost()
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
    {
        RakNet::PeerInterface* peer = manager->GetPeer();
        // The row can be removed only over a live connection, and before the lines below clear the
        // game type and ID that name it.
        if (peer != nullptr && peer->IsConnected(m_MasterServerAddress))
            m_RegistrationClient.RemoveRow(m_GameType.c_str(), nullptr, uint32_t(m_HostDatabaseID), m_MasterServerAddress, false);
        if (IsServer(manager) && peer != nullptr)
            peer->DetachPlugin(&m_RegistrationClient);
    }
    m_HostDatabaseID = -1;
    // Queries share this string, so a query after unregistering has to name its game type.
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Registered = false;
}

void MasterServerInterface::QueryHostList(const char* gameType)
{
    // Set before the returns below, so that calls that send nothing also keep the query peer from
    // idling out.
    m_LastQueryTime = RealtimeSeconds();
    // A connection attempt for an earlier query is still under way. That query is sent once it is
    // accepted; this call is dropped along with its game type.
    if (m_QueryPending)
        return;
    if (gameType == nullptr || gameType[0] == '\0')
    {
        MS_ERROR("Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    // The argument may be our own type: copy first.
    core::string type(gameType);
    // Registration and queries share one game type, and ReadHostList puts it on each host it
    // reads.
    m_GameType = type;
    ResolveAddress();
    if (m_QueryPeer->IsActive() && m_QueryPeer->IsConnected(m_MasterServerAddress))
    {
        m_QueryClient.QueryTable(m_ProtocolVersion, m_GameType.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, 0,
                                 m_MasterServerAddress, false);
        return;
    }
    ClientConnect();
    // Setting this after connecting loses nothing, because the accepted message is only seen when
    // NetworkUpdate next takes packets.
    m_QueryPending = true;
}

void MasterServerInterface::QueryHostList()
{
    QueryHostList(m_GameType.c_str());
}

void MasterServerInterface::NetworkUpdate()
{
    // The peer is gone once MainThreadCleanup has run.
    if (m_QueryPeer == nullptr)
        return;
    double now = RealtimeSeconds();
    // A rate of 0 or less turns periodic updates off; at 10 a row is compared and resent once more
    // than 10 seconds have passed since the last one sent.
    if (m_UpdateRate > 0 && m_Registered && now - m_LastHostUpdateTime > double(m_UpdateRate) && m_GameName.size() >= 2 &&
        !m_ConnectingForRegistration)
        SendHostUpdate();
    // Host updates use the game peer, so they are handled above this test, which returns early
    // while no query peer is running.
    if (!m_QueryPeer->IsActive())
        return;
    // Closes the peer once nobody has queried for 20 seconds and no registration is in place or
    // being connected; the next query starts it again through ClientConnect.
    if (!m_Registered && !m_ConnectingForRegistration && now - m_LastQueryTime > kQueryPeerIdleSeconds)
        m_QueryPeer->Shutdown(50);
    while (RakNet::Packet* packet = m_QueryPeer->Receive())
    {
        ProcessPacket(packet);
        // A redirect may have shut the peer down and started it again; the packet is still ours.
        m_QueryPeer->DeallocatePacket(packet);
    }
}

// Replaces m_HostList with the rows of a reply. A malformed row is logged and skipped, and the
// others are kept.
void MasterServerInterface::ReadHostList(const uint8_t* bytes, size_t length)
{
    NetworkInfo(nullptr, "Incoming host list query response from master server.");
    RakNet::DataTable table;
    bool read = table.Deserialize(bytes, length);
    // Cleared even if the reply could not be read: the list is then empty, and the event below
    // still tells listeners that the query is over.
    m_HostList.clear();
    for (unsigned r = 0; read && r < table.GetRowCount(); ++r)
    {
        const RakNet::DataTable::Row& row = *table.GetRowByIndex(r);
        const RakNet::DataTableCell* addresses = row.GetCell(kCellAddresses);
        const RakNet::DataTableCell* port = row.GetCell(kCellPort);
        // Name, addresses, port and identifier are required. A missing player count or comment is
        // accepted and becomes 0 or an empty text.
        if (!CellHasText(row.GetCell(kCellGameName)) || !CellHasText(addresses) || addresses->GetLength() == 0 ||
            CellInt(port) == 0 || !CellHasText(row.GetCell(kCellIdentifier)))
        {
            MS_ERROR("Received malformed data in the host list from the master server\n");
            continue;
        }
        HostData host;
        host.useNat = CellInt(row.GetCell(kCellNat));
        host.gameType = m_GameType;
        host.gameName = CellText(row.GetCell(kCellGameName));
        host.connectedPlayers = CellInt(row.GetCell(kCellConnectedPlayers));
        host.playerLimit = CellInt(row.GetCell(kCellPlayerLimit));
        host.passwordProtected = CellInt(row.GetCell(kCellPasswordProtected)) != 0;
        host.hostIdentifier = CellText(row.GetCell(kCellIdentifier));
        size_t addressLength = addresses->GetLength();
        // The cell must consist of whole slots. Any other length keeps the host in the list, but
        // without addresses.
        if (addressLength % kAddressSlotSize != 0)
            MS_ERROR("Malformed data inside IP information packet. Size was %f", double(addressLength));
        else
        {
            const char* slots = addresses->GetBytes();
            for (size_t slot = 0; slot < addressLength / kAddressSlotSize; ++slot)
            {
                const char* text = slots + slot * kAddressSlotSize;
                // The bytes come from the wire and a slot may lack its terminator, so the search
                // stops at the slot's end.
                size_t textLength = strnlen(text, kAddressSlotSize);
                // CollectAddresses fills slots from the front, so the first empty one ends the
                // list.
                if (textLength == 0)
                    break;
                host.ip.push_back(core::string(text, textLength));
            }
        }
        host.port = CellInt(port);
        host.comment = CellText(row.GetCell(kCellComment));
        m_HostList.push_back(host);
    }
    Announce(kMasterServerEvent, 4);
}

// The packet is the ID byte, the new master server's address and the new facilitator's. Nothing
// changes unless both addresses can be read.
void MasterServerInterface::Redirect(RakNet::Packet* packet)
{
    RakNet::BitStream stream(packet->data, packet->length, false);
    stream.IgnoreBytes(1);
    RakNet::SystemAddress masterServer, facilitator;
    if (!NetworkManager::ReadAddress(stream, masterServer) || !NetworkManager::ReadAddress(stream, facilitator))
        return;
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager != nullptr)
    {
        manager->SwapFacilitatorID(facilitator);
        manager->SetPreviousMasterServerAddress(m_MasterServerAddress);
    }
    // Kept because the next line overwrites the member, and a server still has to close its
    // connection to the old address.
    RakNet::SystemAddress previous = m_MasterServerAddress;
    SetMasterServerAddress(masterServer);
    m_ConnectingForRegistration = false;
    m_Registered = false;
    if (IsServer(manager))
    {
        if (RakNet::PeerInterface* peer = manager->GetPeer())
            peer->CloseConnection(previous, true);
        NetworkInfo(nullptr, "Redirecting master server host updates to %s", AddressText(masterServer).c_str());
        NetworkInfo(nullptr, "Changing facilitator location to %s", AddressText(facilitator).c_str());
        // With no connection to the new address yet, this starts one, and the accepted message
        // then registers the game there.
        SendHostUpdate();
        return;
    }
    NetworkInfo(nullptr, "Redirecting master server host list queries to %s", AddressText(masterServer).c_str());
    NetworkInfo(nullptr, "Changing facilitator location to %s", AddressText(facilitator).c_str());
    // The query peer is started with room for one connection, so it is shut down to free that
    // before the query is repeated at the new address. ClientConnect attaches the client again.
    m_QueryPeer->Shutdown(200);
    m_QueryPeer->DetachPlugin(&m_QueryClient);
    QueryHostList();
}

void MasterServerInterface::MessageText(RakNet::Packet* packet)
{
    RakNet::BitStream stream(packet->data, packet->length, false);
    stream.IgnoreBytes(1);
    int32_t declared = 0;
    // A negative length must stop here, since as a size_t it would turn into a huge number.
    if (!stream.Read(declared) || declared < 1)
        return;
    // The length comes from the sender: never read past the packet.
    size_t left = stream.GetNumberOfUnreadBits() / 8;
    // A packet that declares 100 bytes but has 20 left gives a text of 20.
    size_t length = std::min(size_t(declared), left);
    core::string text(length, '\0');
    if (length > 0)
        stream.Read(&text[0], length);
    MS_LOG("Message from master server: %s", text.c_str());
}

// Serves messages about registration and about queries alike, so the flags tell which request an
// accepted connection belongs to.
void MasterServerInterface::ProcessPacket(RakNet::Packet* packet)
{
    if (packet == nullptr || packet->data == nullptr || packet->length == 0)
        return;
    NetworkManager* manager = GetNetworkManagerPtr();
    const std::string sender = AddressText(packet->systemAddress);
    uint8_t id = packet->data[0];
    switch (id)
    {
        case RakNet::kIdConnectionRequestAccepted:
            NetworkInfo(nullptr, "Connected to master server at %s", sender.c_str());
            if (m_ConnectingForRegistration)
            {
                // Cleared before the call, because RegisterHost returns at once while it is set.
                m_ConnectingForRegistration = false;
                core::string type(m_GameType), name(m_GameName), comment(m_Comment);
                RegisterHost(type.c_str(), name.c_str(), comment.c_str());
            }
            if (m_QueryPending)
            {
                // Cleared before the call, because QueryHostList drops its request while one is
                // pending.
                m_QueryPending = false;
                QueryHostList();
            }
            break;
        case RakNet::kIdConnectionAttemptFailed:
            MS_ERROR("Failed to connect to master server at %s", sender.c_str());
            Announce(kFailedToConnectToMasterServer, RakNet::kIdConnectionAttemptFailed);
            m_ConnectingForRegistration = false;
            m_Registered = false;
            break;
        case RakNet::kIdAlreadyConnected:
            NetworkError(nullptr, "Already connected to the master server, the server probably hasn't cleaned up because of "
                                  "an abrupt disconnection.");
            Announce(kFailedToConnectToMasterServer, RakNet::kIdAlreadyConnected);
            m_QueryPending = false;
            break;
        case RakNet::kIdDisconnectionNotification:
            NetworkInfo(nullptr, "Disconnected from master server");
            Announce(kDisconnectedFromMasterServer, RakNet::kIdDisconnectionNotification);
            m_QueryPending = false;
            break;
        case RakNet::kIdConnectionLost:
            // Only a server has a row to keep alive. Its strings are still stored, so
            // SendHostUpdate can reconnect and the accepted message registers it again; for others
            // the loss is announced.
            if (IsServer(manager))
            {
                NetworkInfo(nullptr, "Lost connection to master server, reconnecting and resending host info");
                m_ConnectingForRegistration = false;
                m_Registered = false;
                SendHostUpdate();
            }
            else
            {
                MS_ERROR("Connection with master server lost");
                Announce(kDisconnectedFromMasterServer, RakNet::kIdConnectionLost);
                m_QueryPending = false;
            }
            break;
        case RakNet::kIdConnectionBanned:
            MS_ERROR("Temporarily banned from the master server");
            Announce(kFailedToConnectToMasterServer, RakNet::kIdConnectionBanned);
            break;
        case RakNet::kIdDatabaseQueryReply:
            // Leaves out the ID byte. The length is at least 1 after the check at the top, so the
            // subtraction cannot wrap.
            ReadHostList(packet->data + 1, packet->length - 1);
            break;
        case RakNet::kIdDatabaseUnknownTable:
            MS_ERROR("Unkown game type");
            break;
        case RakNet::kIdDatabaseIncorrectPassword:
            MS_ERROR("Incorrect master server password");
            break;
        case kIdMasterServerIdentifier:
        {
            RakNet::BitStream stream(packet->data, packet->length, false);
            stream.IgnoreBytes(1);
            uint32_t identifier = 0;
            // A packet too short for an identifier leaves the known one in place.
            if (!stream.Read(identifier))
                break;
            NetworkInfo(nullptr, "Received identifier %u from master server", identifier);
            Announce(kMasterServerEvent, 3);
            // Later updates name this row, and UnregisterHost removes it.
            m_HostDatabaseID = int(identifier);
            break;
        }
        case kIdMasterServerRedirect:
            Redirect(packet);
            break;
        case kIdMasterServerMessage:
            MessageText(packet);
            break;
        default:
            NetworkError(nullptr, "Unknown message from master server (%s) %d", sender.c_str(), int(id));
            break;
    }
}

// Takes settings, strings and flags back to their starting values but keeps the peer object, so
// the interface can be used again. With the address back at 0, the next use looks up the default
// host.
void MasterServerInterface::NetworkOnApplicationQuit()
{
    if (m_QueryPeer != nullptr)
        m_QueryPeer->Shutdown(100);
    m_HostList.clear();
    SetMasterServerAddress(RakNet::SystemAddress(0u, kDefaultPort));
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_ConnectingForRegistration = false;
    m_QueryPending = false;
    m_Registered = false;
    m_HostDatabaseID = -1;
    m_UpdateRate = 10;
    m_DedicatedServer = false;
}

void MasterServerInterface::ShutDownQueryPeer(unsigned blockMs)
{
    if (m_QueryPeer == nullptr)
        return;
    m_QueryPeer->Shutdown(blockMs);
    // The next query attaches the client again in ClientConnect.
    m_QueryPeer->DetachPlugin(&m_QueryClient);
}

// Does the destructor's work ahead of it. The pointer is set to null so that the destructor,
// NetworkUpdate and the shutdown methods skip the destroyed peer.
void MasterServerInterface::MainThreadCleanup()
{
    if (RakNet::PeerInterface* peer = m_RegistrationClient.GetPeer())
        peer->DetachPlugin(&m_RegistrationClient);
    if (m_QueryPeer != nullptr)
        RakNet::PeerFactory::DestroyInstance(m_QueryPeer);
    m_QueryPeer = nullptr;
    Super::MainThreadCleanup();
}

// Dereferences without a check, so it may be called only while the manager exists; the pointer
// form below is for callers that cannot be sure.
MasterServerInterface& GetMasterServerInterface()
{
    return *GetMasterServerInterfacePtr();
}

MasterServerInterface* GetMasterServerInterfacePtr()
{
    Object* manager = GetManagerPtrFromContext(kMasterServerInterface);
    // A manager of another type in this slot also gives null, so the cast is made only on a
    // matching object.
    return manager != nullptr && manager->Is<MasterServerInterface>() ? static_cast<MasterServerInterface*>(manager)
                                                                      : nullptr;
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(MasterServerInterface)

void RegisterClass_MasterServerInterface()
{
    // The braces zero the whole description, so fields not set below are zero and not
    // indeterminate.
    TypeRegistrationDesc desc{};
    desc.init.base = TypeOf<GlobalGameManager>();
    desc.init.factory = &detail::ProduceObject<MasterServerInterface>;
    desc.init.className = MasterServerInterface::GetClassNameStatic();
    desc.init.classNamespace = "";
    desc.init.persistentTypeID = kPersistentTypeID;
    desc.init.size = static_cast<int32_t>(sizeof(MasterServerInterface));
    desc.type = &TypeContainer<MasterServerInterface>::rtti;
    GlobalRegisterType(desc);
}
