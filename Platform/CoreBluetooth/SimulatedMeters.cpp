/*
 * Simulates Bluetooth meters behind the CoreBluetooth-style classes, so that centrals can scan,
 * connect, discover, read and write without hardware. One shared world holds the meters, their
 * peripherals, the adapter's power and weak references to the centrals. Install fills it and
 * starts a repeating advertisement for each meter, next to timers for link losses and power
 * changes. Requests from a central reach a SimulatedMeter, which queues the matching delegate
 * callback instead of calling back at once. Queued work holds weak pointers and compares a counter
 * when it runs: the world's generation for timelines, the meter's link for connection work. Work
 * that outlived its setup or its connection therefore does nothing.
 */
#include "Platform/CoreBluetooth/SimulatedMeters.h"

#include "Platform/CoreBluetooth/CBCentralManager.h"
#include "Platform/CoreBluetooth/CBPeripheral.h"
#include "Platform/CoreBluetooth/MeterProtocol.h"

#include "Platform/UIKit/RunLoop.h"

#include <algorithm>
#include <cmath>

namespace corebluetooth
{
namespace
{
// Shared state of the simulation. Meters and peripherals are filled together by Install and own
// their objects, while centrals are only observed, so being listed here does not keep a central
// alive.
struct World
{
    // Raised by each Install. Timers capture the value they were started under and stop once it
    // differs, which keeps an old timeline from acting on the new set.
    uint64_t generation = 0;
    // Run loop time at the last Install; SimulatedMeter::Now subtracts it, so timeline times start
    // near 0.
    double origin = 0.0;
    CBManagerState power = CBManagerStatePoweredOn;
    std::vector<std::shared_ptr<SimulatedMeter>> meters;
    std::vector<std::shared_ptr<CBPeripheral>> peripherals;
    std::vector<std::weak_ptr<CBCentralManager>> centrals;
    // The emptied list of an earlier advertisement, so the next one
    // allocates none.
    std::vector<std::shared_ptr<CBCentralManager>> spareLive;
};

World& TheWorld()
{
    static World world;
    return world;
}

// Returns strong references, so a central cannot be destroyed while the caller walks the list, and
// a callback that adds or removes centrals does not disturb the loop. The spare buffer is taken by
// swap: a nested call finds it empty and simply builds its own list.
std::vector<std::shared_ptr<CBCentralManager>> LiveCentrals()
{
    std::vector<std::shared_ptr<CBCentralManager>> live;
    live.swap(TheWorld().spareLive);
    for (const std::weak_ptr<CBCentralManager>& weak : TheWorld().centrals)
        if (std::shared_ptr<CBCentralManager> central = weak.lock())
            live.push_back(central);
    return live;
}

// Writes the low `size` bytes of value, highest first: 0x0102 with size 2 gives 01 02. Higher
// bytes are dropped, and out must already reach offset + size because nothing is grown or checked
// here.
void PutBigEndian(Data& out, size_t offset, uint64_t value, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        out[offset + i] = static_cast<uint8_t>(value >> (8 * (size - 1 - i)));
}

// The meter's raw step count; negative values wrap as the meter sends them.
uint64_t Raw(double value, double step)
{
    // Rounds to the nearest step, halves away from zero. For example -5.0 with step 0.1 becomes
    // -50, and a two-byte field then holds FF CE. Going through int64_t keeps the sign bits that
    // the cast to unsigned turns into two's complement.
    return static_cast<uint64_t>(static_cast<int64_t>(std::llround(value / step)));
}

// Cuts or pads to exactly kLabelLength bytes. FillManufacturerData indexes the label up to that
// length without a check, so a new label has to pass through here first.
std::string PaddedLabel(std::string label)
{
    label.resize(meterprotocol::kLabelLength, meterprotocol::kNameFill);
    return label;
}

CBError MakeError(int code, const char* text)
{
    CBError error;
    error.code = code;
    error.description = text;
    return error;
}

// A null filter accepts every UUID, while an empty list accepts none.
bool Wanted(const std::vector<CBUUID>* uuids, const char* uuid)
{
    if (uuids == nullptr)
        return true;
    return std::find(uuids->begin(), uuids->end(), CBUUID::UUIDWithString(uuid)) != uuids->end();
}

// Searches by identity when wanted is given, otherwise by UUID. The wanted pointer is compared but
// never dereferenced, so queued work may pass one whose object has since been replaced by a new
// discovery; uuid may be null in that case.
std::shared_ptr<CBCharacteristic> FindCharacteristic(CBPeripheral& peripheral, const CBCharacteristic* wanted, const char* uuid)
{
    for (const std::shared_ptr<CBService>& service : peripheral.services())
        for (const std::shared_ptr<CBCharacteristic>& characteristic : service->characteristics())
            if (characteristic.get() == wanted || (wanted == nullptr && characteristic->UUID() == CBUUID::UUIDWithString(uuid)))
                return characteristic;
    return nullptr;
}

// Keeps its own schedule, so the interval does not drift by the frame
// the timer waits for.
void Advertise(std::weak_ptr<SimulatedMeter> weak, uint64_t generation, double due)
{
    std::shared_ptr<SimulatedMeter> meter = weak.lock();
    // Returning before the timer is armed again ends this meter's advertising for good. A silent
    // span or a powered-off adapter only skips the body below, so the chain goes on and
    // advertising resumes by itself.
    if (meter == nullptr || TheWorld().generation != generation)
        return;
    const double t = meter->Now();
    if (TheWorld().power == CBManagerStatePoweredOn && meter->AdvertisingAt(t))
    {
        static const std::vector<std::string> kAdvertisedServices{meterprotocol::kServiceUuid};
        // This refers to a buffer inside the meter, kept alive by the strong pointer above.
        // Another AdvertisementAt call on the same meter may overwrite it, so a delegate that
        // needs the data later has to copy it.
        const AdvertisementData& advertisement = meter->AdvertisementAt(t);
        const std::shared_ptr<CBPeripheral> peripheral = SimulatedMeters::PeripheralOf(*meter);
        std::vector<std::shared_ptr<CBCentralManager>> centrals = LiveCentrals();
        for (const std::shared_ptr<CBCentralManager>& central : centrals)
        {
            if (!central->isScanning() || !central->PassesScanFilter(kAdvertisedServices))
                continue;
            if (std::shared_ptr<CBCentralManagerDelegate> delegate = central->delegate())
                delegate->didDiscoverPeripheral(*central, peripheral, advertisement, meter->config.rssi);
        }
        // Emptied before it is handed back: the strong references must go, or the spare list would
        // keep centrals alive between advertisements. The swap saves only the capacity.
        centrals.clear();
        TheWorld().spareLive.swap(centrals);
    }
    // The next time counts from the planned time, not from the actual one. With an interval of
    // 0.1, a call due at 0.1 that runs at 0.116 plans 0.2 and waits 0.084.
    const double next = due + meter->config.interval;
    DispatchQueue::Main().AsyncAfter(next - t, [weak, generation, next] { Advertise(weak, generation, next); });
}
} // namespace

double SimulatedMeter::Now() const
{
    return uikit::RunLoop::Main().Now() - TheWorld().origin;
}

bool SimulatedMeter::AdvertisingAt(double t) const
{
    // Spans include their start and exclude their end: with a span from 2 to 5 the meter is quiet
    // at 2 and advertises again at 5. Without spans it always advertises.
    return std::none_of(config.silent.begin(), config.silent.end(), [t](const TimeSpan& span) { return span.Contains(t); });
}

// A mute meter still accepts and records writes; only the protocol's answers to commands are held
// back, see Write.
bool SimulatedMeter::AnsweringAt(double t) const
{
    return std::none_of(config.mute.begin(), config.mute.end(), [t](const TimeSpan& span) { return span.Contains(t); });
}

std::optional<Data> SimulatedMeter::ManufacturerDataAt(double t) const
{
    if (!config.manufacturerData)
        return std::nullopt;
    Data bytes;
    FillManufacturerData(t, bytes);
    return bytes;
}

// Picks the packet and the reading that began last, then lets the later of the two decide. With
// readings at 0 and 5 and a packet at 3, t = 4 sends the packet's bytes and t = 6 encodes the
// reading from 5. The lists need not be sorted.
void SimulatedMeter::FillManufacturerData(double t, Data& bytes) const
{
    const MeterPacket* packet = nullptr;
    for (const MeterPacket& p : config.packets)
        if (p.at <= t && (packet == nullptr || p.at >= packet->at))
            packet = &p;
    const MeterReading* reading = nullptr;
    for (const MeterReading& r : config.readings)
        if (r.at <= t && (reading == nullptr || r.at >= reading->at))
            reading = &r;
    // On a tie between a packet and a reading the packet wins. Its bytes go out as they are, so
    // its length may differ from the encoded form.
    if (packet != nullptr && (reading == nullptr || packet->at >= reading->at))
    {
        bytes.assign(packet->bytes.begin(), packet->bytes.end());
        return;
    }

    // Before the first reading begins, the measured fields are sent as zeros, while number, label,
    // model and flags are still filled in.
    const MeterReading none;
    const MeterReading& r = reading != nullptr ? *reading : none;
    bytes.assign(meterprotocol::kManufacturerDataLength, 0);
    PutBigEndian(bytes, meterprotocol::kNumberOffset, config.number, 4);
    for (size_t i = 0; i < meterprotocol::kLabelLength; ++i)
        bytes[meterprotocol::kLabelOffset + i] = static_cast<uint8_t>(label[i]);
    bytes[meterprotocol::kModelOffset] = config.model;
    // Uses the live flags, not those in config, because a parameter write can change the unit bit
    // while the meter runs.
    bytes[meterprotocol::kFlagsOffset] = flags;
    PutBigEndian(bytes, meterprotocol::kVelocityOffset, Raw(r.velocity, 0.01), 4);
    PutBigEndian(bytes, meterprotocol::kFlowOffset, Raw(r.flow, 0.1), 4);
    PutBigEndian(bytes, meterprotocol::kTemperatureOffset, Raw(r.temperature, 0.1), 2);
    PutBigEndian(bytes, meterprotocol::kHumidityOffset, Raw(r.humidity, 0.1), 2);
    // Widened through a signed type so that a negative value keeps its two's complement in the low
    // two bytes: -1 is sent as FF FF.
    PutBigEndian(bytes, meterprotocol::kCo2Offset, static_cast<uint64_t>(static_cast<int64_t>(r.co2)), 2);
}

const AdvertisementData& SimulatedMeter::AdvertisementAt(double t)
{
    // Tests may change the settings between advertisements.
    if (!m_AdvertisementBuilt || m_AdvertisedName != config.name || m_AdvertisedData != config.manufacturerData)
    {
        // The list is rebuilt only when the name or the presence of manufacturer data changes. Any
        // further setting that shapes the list must join the condition above, or its change would
        // not show.
        m_Advertisement.clear();
        if (config.name)
        {
            AdvertisementValue name;
            name.kind = AdvertisementValue::kText;
            name.text = *config.name;
            m_Advertisement.emplace_back(CBAdvertisementDataLocalNameKey, name);
        }
        AdvertisementValue services;
        services.kind = AdvertisementValue::kList;
        services.list = {meterprotocol::kServiceUuid};
        m_Advertisement.emplace_back(CBAdvertisementDataServiceUUIDsKey, services);
        if (config.manufacturerData)
        {
            AdvertisementValue manufacturer;
            manufacturer.kind = AdvertisementValue::kData;
            // Added without bytes; they are filled in at the end of each call. This entry must
            // stay second to last, since it is found again by its position.
            m_Advertisement.emplace_back(CBAdvertisementDataManufacturerDataKey, manufacturer);
        }
        AdvertisementValue connectable;
        connectable.kind = AdvertisementValue::kNumber;
        connectable.number = 1;
        m_Advertisement.emplace_back(CBAdvertisementDataIsConnectable, connectable);
        m_AdvertisementBuilt = true;
        m_AdvertisedName = config.name;
        m_AdvertisedData = config.manufacturerData;
    }
    if (config.manufacturerData)
        FillManufacturerData(t, m_Advertisement[m_Advertisement.size() - 2].second.data);
    return m_Advertisement;
}

// Starts one attempt and reports the result after the latency. A call while the adapter is off, or
// while a link is up or pending, is ignored: it is not counted and brings no callback.
void SimulatedMeter::Connect(const std::shared_ptr<CBCentralManager>& by)
{
    if (TheWorld().power != CBManagerStatePoweredOn || connected || connecting)
        return;
    ++connectAttempts;
    connecting = true;
    central = by;
    const uint64_t at = link;
    // Decided when the attempt starts. With connectFailures at 2, attempts 1 and 2 fail and the
    // third succeeds.
    const bool fails = connectAttempts <= config.connectFailures;
    std::weak_ptr<SimulatedMeter> weak = shared_from_this();
    by->queue().AsyncAfter(config.latency, [weak, at, fails] {
        std::shared_ptr<SimulatedMeter> self = weak.lock();
        // A cancel, a dropped link or the removal of the central has raised link in the meantime,
        // so this attempt must not report or connect.
        if (self == nullptr || self->link != at || !self->connecting)
            return;
        std::shared_ptr<CBCentralManager> c = self->central.lock();
        std::shared_ptr<CBPeripheral> p = SimulatedMeters::PeripheralOf(*self);
        // State is settled before the delegate runs, so the delegate may start discovery or
        // connect again from inside the callback.
        self->connecting = false;
        if (fails)
            ++self->link;
        else
            self->connected = true;
        std::shared_ptr<CBCentralManagerDelegate> d = c != nullptr ? c->delegate() : nullptr;
        if (d == nullptr)
            return;
        if (fails)
        {
            const CBError error = MakeError(1, "Connection attempt failed");
            d->didFailToConnectPeripheral(*c, p, &error);
        }
        else
        {
            d->didConnectPeripheral(*c, p);
        }
    });
}

// The link ends at once, which voids pending work, but the disconnect callback comes after the
// latency and without an error. That callback does not check link, which has already moved on
// here.
void SimulatedMeter::Cancel(const std::shared_ptr<CBCentralManager>& by)
{
    if (!connected && !connecting)
        return;
    ++link;
    connected = connecting = false;
    std::weak_ptr<SimulatedMeter> weak = shared_from_this();
    std::weak_ptr<CBCentralManager> weakCentral = by;
    by->queue().AsyncAfter(config.latency, [weak, weakCentral] {
        std::shared_ptr<SimulatedMeter> self = weak.lock();
        std::shared_ptr<CBCentralManager> c = weakCentral.lock();
        if (self == nullptr || c == nullptr)
            return;
        if (std::shared_ptr<CBCentralManagerDelegate> d = c->delegate())
            d->didDisconnectPeripheral(*c, SimulatedMeters::PeripheralOf(*self), nullptr);
    });
}

// Ends a link from the meter's side, for link losses, power-off and Install. Unlike Cancel it adds
// no latency, though the callback is still queued, so the caller never sees the delegate run
// inside this call.
void SimulatedMeter::DropLink(const CBError* error)
{
    if (!connected && !connecting)
        return;
    ++link;
    connected = connecting = false;
    std::shared_ptr<CBCentralManager> c = central.lock();
    if (c == nullptr)
        return;
    std::weak_ptr<SimulatedMeter> weak = shared_from_this();
    std::weak_ptr<CBCentralManager> weakCentral = c;
    // Callers pass the address of a local error that is gone when the queued callback runs, hence
    // the copy. An empty copy becomes a null error again.
    std::optional<CBError> copy;
    if (error != nullptr)
        copy = *error;
    c->queue().Async([weak, weakCentral, copy] {
        std::shared_ptr<SimulatedMeter> self = weak.lock();
        std::shared_ptr<CBCentralManager> central = weakCentral.lock();
        if (self == nullptr || central == nullptr)
            return;
        if (std::shared_ptr<CBCentralManagerDelegate> d = central->delegate())
            d->didDisconnectPeripheral(*central, SimulatedMeters::PeripheralOf(*self), copy ? &*copy : nullptr);
    });
}

// Common path for requests that need a connection. Without one the work is dropped silently and no
// delegate call follows.
void SimulatedMeter::Later(std::function<void(CBPeripheral&)> work)
{
    if (!connected)
        return;
    const uint64_t at = link;
    std::weak_ptr<SimulatedMeter> weak = shared_from_this();
    DispatchQueue::Main().AsyncAfter(config.latency, [weak, at, work = std::move(work)] {
        std::shared_ptr<SimulatedMeter> self = weak.lock();
        // Being connected is not enough: after a drop and a quick reconnect connected is true
        // again, but link has grown, so work asked for on the old link is still discarded.
        if (self == nullptr || self->link != at || !self->connected)
            return;
        std::shared_ptr<CBPeripheral> p = SimulatedMeters::PeripheralOf(*self);
        if (p != nullptr)
            work(*p);
    });
}

void SimulatedMeter::DiscoverServices(const std::vector<CBUUID>* uuids)
{
    // The caller's list is copied because the work runs after this call has returned. No value
    // stands for no filter, as the null pointer did.
    std::optional<std::vector<CBUUID>> filter;
    if (uuids != nullptr)
        filter = *uuids;
    const bool fails = config.discoveryError == MeterConfig::kServicesError;
    Later([filter, fails](CBPeripheral& p) {
        std::shared_ptr<CBPeripheralDelegate> d = p.delegate();
        if (fails)
        {
            const CBError error = MakeError(2, "Service discovery failed");
            if (d != nullptr)
                d->didDiscoverServices(p, &error);
            return;
        }
        // Every successful discovery creates new service objects. Pointers from an earlier one no
        // longer match, and requests made with them end without a callback.
        p.m_Services.clear();
        for (const char* uuid : {meterprotocol::kServiceUuid, meterprotocol::kDeviceInformationUuid})
            if (Wanted(filter ? &*filter : nullptr, uuid))
                p.m_Services.push_back(std::make_shared<CBService>(CBUUID::UUIDWithString(uuid), &p));
        if (d != nullptr)
            d->didDiscoverServices(p, nullptr);
    });
}

void SimulatedMeter::DiscoverCharacteristics(const std::vector<CBUUID>* uuids, CBService& service)
{
    std::optional<std::vector<CBUUID>> filter;
    if (uuids != nullptr)
        filter = *uuids;
    // Kept only as an address to compare with the peripheral's current services, so it is not
    // dereferenced if the service has been replaced by then.
    const CBService* wanted = &service;
    // The settings are copied as they stand at the request; a change made during the latency
    // affects the next discovery, not this one.
    const MeterConfig settings = config;
    Later([filter, wanted, settings](CBPeripheral& p) {
        std::shared_ptr<CBService> found;
        for (const std::shared_ptr<CBService>& s : p.services())
            if (s.get() == wanted)
                found = s;
        // The service was replaced by a newer discovery, so there is nothing to fill and no
        // callback is made.
        if (found == nullptr)
            return;
        std::shared_ptr<CBPeripheralDelegate> d = p.delegate();
        if (settings.discoveryError == MeterConfig::kCharacteristicsError)
        {
            const CBError error = MakeError(3, "Characteristic discovery failed");
            if (d != nullptr)
                d->didDiscoverCharacteristicsForService(p, *found, &error);
            return;
        }
        const std::vector<CBUUID>* uuidFilter = filter ? &*filter : nullptr;
        // The characteristics are created anew, so a value or notification state set on the old
        // objects is not carried over.
        found->m_Characteristics.clear();
        auto add = [&](const char* uuid, uint32_t properties) {
            if (Wanted(uuidFilter, uuid))
                found->m_Characteristics.push_back(
                    std::make_shared<CBCharacteristic>(CBUUID::UUIDWithString(uuid), properties, found.get()));
        };
        if (found->UUID() == CBUUID::UUIDWithString(meterprotocol::kServiceUuid))
        {
            // Leaving out the notify characteristic also silences the command answers, since
            // Answer has nowhere to deliver them.
            if (!settings.missingNotify)
                add(meterprotocol::kNotifyUuid, CBCharacteristicPropertyNotify);
            if (!settings.missingWrite)
                add(meterprotocol::kWriteUuid, CBCharacteristicPropertyWrite |
                                                   (settings.writeWithoutResponse ? CBCharacteristicPropertyWriteWithoutResponse : 0u));
        }
        else if (found->UUID() == CBUUID::UUIDWithString(meterprotocol::kDeviceInformationUuid))
        {
            add(meterprotocol::kSystemIdUuid, CBCharacteristicPropertyRead);
        }
        if (d != nullptr)
            d->didDiscoverCharacteristicsForService(p, *found, nullptr);
    });
}

// Takes effect after the latency, not at the call. Answer looks at the state when it delivers, so
// a command sent right after this call can still get its answer if notifications are on by then.
void SimulatedMeter::SetNotify(bool enabled, CBCharacteristic& characteristic)
{
    const CBCharacteristic* wanted = &characteristic;
    Later([wanted, enabled](CBPeripheral& p) {
        std::shared_ptr<CBCharacteristic> c = FindCharacteristic(p, wanted, nullptr);
        if (c == nullptr)
            return;
        c->m_Notifying = enabled;
        if (std::shared_ptr<CBPeripheralDelegate> d = p.delegate())
            d->didUpdateNotificationStateForCharacteristic(p, *c, nullptr);
    });
}

void SimulatedMeter::Read(CBCharacteristic& characteristic)
{
    const CBCharacteristic* wanted = &characteristic;
    const Data systemId = config.systemId;
    Later([wanted, systemId](CBPeripheral& p) {
        std::shared_ptr<CBCharacteristic> c = FindCharacteristic(p, wanted, nullptr);
        if (c == nullptr)
            return;
        // Only the System ID gets a fresh value. Reading another characteristic reports whatever
        // value it already holds.
        if (c->UUID() == CBUUID::UUIDWithString(meterprotocol::kSystemIdUuid))
            c->m_Value = systemId;
        if (std::shared_ptr<CBPeripheralDelegate> d = p.delegate())
            d->didUpdateValueForCharacteristic(p, *c, nullptr);
    });
}

// Records the write, queues the confirmation if one was asked for, then lets the meter act on the
// command. The confirmation is queued ahead of the answer and is sent even in a mute span.
void SimulatedMeter::Write(const Data& data, CBCharacteristic& characteristic, CBCharacteristicWriteType type)
{
    if (!connected)
        return;
    writes.push_back(data);
    if (type == CBCharacteristicWriteWithResponse)
    {
        const CBCharacteristic* wanted = &characteristic;
        Later([wanted, data](CBPeripheral& p) {
            std::shared_ptr<CBCharacteristic> c = FindCharacteristic(p, wanted, nullptr);
            if (c == nullptr)
                return;
            c->m_Value = data;
            if (std::shared_ptr<CBPeripheralDelegate> d = p.delegate())
                d->didWriteValueForCharacteristic(p, *c, nullptr);
        });
    }
    // Muteness is judged at the moment of writing, so a command received just before a mute span
    // is still answered inside it.
    if (characteristic.UUID() == CBUUID::UUIDWithString(meterprotocol::kWriteUuid) && AnsweringAt(Now()))
        HandleCommand(data);
}

// Commands are told apart by first byte and length; one that fits no branch is ignored without an
// answer. Changes to the meter apply at once, while the answers are copies of the bytes delivered
// later.
void SimulatedMeter::HandleCommand(const Data& data)
{
    if (data.empty())
        return;
    Data answer;
    if (data[0] == meterprotocol::kReadParametersCode && data.size() == 1)
    {
        answer.push_back(meterprotocol::kReadParametersCode);
        answer.insert(answer.end(), parameters.begin(), parameters.end());
        Answer(answer, config.latency);
        Data name{meterprotocol::kNameAnswerCode};
        name.insert(name.end(), label.begin(), label.end());
        // The name follows the parameters as a second notification, at twice the latency: with
        // 0.02 the two arrive about 0.02 and 0.04 seconds after the command.
        Answer(name, 2 * config.latency);
    }
    else if (data[0] == meterprotocol::kWriteParametersCode && data.size() == 1 + meterprotocol::kParameterBlockLength)
    {
        parameters.assign(data.begin() + 1, data.end());
        // Clears the unit bit and sets it again only for imperial, leaving the other flags alone.
        // The next encoded advertisement then shows the unit just written.
        flags = static_cast<uint8_t>((flags & ~meterprotocol::kFlagImperial) |
                                     (parameters[0] == meterprotocol::kUnitImperial ? meterprotocol::kFlagImperial : 0));
        answer.push_back(meterprotocol::kWrittenParametersCode);
        answer.insert(answer.end(), parameters.begin(), parameters.end());
        Answer(answer, config.latency);
    }
    else if (data[0] == meterprotocol::kWriteNameCode && data.size() > 1)
    {
        // The min keeps the range inside data when the name is short; a longer name is cut at
        // kLabelLength. The answer returns the padded label, so it can differ from the bytes that
        // were written.
        label = PaddedLabel(std::string(data.begin() + 1, data.begin() + std::min<size_t>(data.size(), 1 + meterprotocol::kLabelLength)));
        Data name{meterprotocol::kNameAnswerCode};
        name.insert(name.end(), label.begin(), label.end());
        Answer(name, config.latency);
    }
}

// Delivers bytes as a notification if the same link still stands and notifications are on at
// delivery time. Otherwise the answer is lost; it is neither kept nor sent again.
void SimulatedMeter::Answer(const Data& bytes, double delay)
{
    const uint64_t at = link;
    std::weak_ptr<SimulatedMeter> weak = shared_from_this();
    DispatchQueue::Main().AsyncAfter(delay, [weak, at, bytes] {
        std::shared_ptr<SimulatedMeter> self = weak.lock();
        if (self == nullptr || self->link != at || !self->connected)
            return;
        std::shared_ptr<CBPeripheral> p = SimulatedMeters::PeripheralOf(*self);
        std::shared_ptr<CBCharacteristic> notify = p != nullptr ? FindCharacteristic(*p, nullptr, meterprotocol::kNotifyUuid) : nullptr;
        if (notify == nullptr || !notify->isNotifying())
            return;
        // The value is stored before the callback because the delegate receives the
        // characteristic, not the bytes.
        notify->m_Value = bytes;
        if (std::shared_ptr<CBPeripheralDelegate> d = p->delegate())
            d->didUpdateValueForCharacteristic(*p, *notify, nullptr);
    });
}

namespace SimulatedMeters
{
// Ends the old links, moves to a new generation and resets clock and power before it creates
// meters. The drop comes first because it walks the old list, which is cleared a few lines later.
void Install(const MetersConfig& config)
{
    World& world = TheWorld();
    for (const std::shared_ptr<SimulatedMeter>& meter : world.meters)
        meter->DropLink(nullptr);
    const uint64_t generation = ++world.generation;
    world.origin = uikit::RunLoop::Main().Now();
    world.power = CBManagerStatePoweredOn;
    world.meters.clear();
    world.peripherals.clear();
    for (const MeterConfig& settings : config.meters)
    {
        std::shared_ptr<SimulatedMeter> meter = std::make_shared<SimulatedMeter>();
        meter->config = settings;
        // The label, flags and parameters are copied out of the settings since commands change
        // them; config keeps the starting values.
        meter->label = PaddedLabel(settings.label);
        meter->flags = settings.flags;
        meter->parameters = settings.parameters;
        std::shared_ptr<CBPeripheral> peripheral = std::make_shared<CBPeripheral>(meter);
        // A plain pointer without ownership; world.peripherals holds the object. PeripheralOf uses
        // it as the key to find the shared pointer.
        meter->peripheral = peripheral.get();
        world.meters.push_back(meter);
        world.peripherals.push_back(peripheral);
        std::weak_ptr<SimulatedMeter> weak = meter;
        // Queued rather than called, so the first advertisement comes after Install has returned
        // and the whole set is in place.
        DispatchQueue::Main().Async([weak, generation] { Advertise(weak, generation, 0.0); });
        for (double at : settings.linkLosses)
            DispatchQueue::Main().AsyncAfter(at, [weak, generation] {
                std::shared_ptr<SimulatedMeter> m = weak.lock();
                // The generation is checked as well as the pointer, since a meter from an earlier
                // set may still be held elsewhere.
                if (m != nullptr && TheWorld().generation == generation)
                {
                    const CBError error = MakeError(6, "The connection has timed out unexpectedly.");
                    m->DropLink(&error);
                }
            });
    }
    for (const PowerChange& change : config.power)
        DispatchQueue::Main().AsyncAfter(change.at, [change, generation] {
            if (TheWorld().generation == generation)
                SetPowerState(change.state);
        });
}

// Goes through Install, so existing links are dropped and running timelines stop as with any other
// replacement.
void Clear()
{
    Install(MetersConfig());
}

CBManagerState PowerState()
{
    return TheWorld().power;
}

// Setting the current state again does nothing. Leaving the powered-on state drops links and
// pending attempts; powering on again does not bring them back, so a central has to reconnect.
void SetPowerState(CBManagerState state)
{
    World& world = TheWorld();
    if (world.power == state)
        return;
    // Stored before the links are dropped, so that Connect already refuses new attempts from here
    // on.
    world.power = state;
    if (state != CBManagerStatePoweredOn)
    {
        const CBError error = MakeError(7, "Bluetooth is not powered on.");
        // Disconnects are queued before the state change below, so they stand ahead of it on a
        // central's queue.
        for (const std::shared_ptr<SimulatedMeter>& meter : world.meters)
            meter->DropLink(&error);
    }
    for (const std::shared_ptr<CBCentralManager>& central : LiveCentrals())
    {
        std::weak_ptr<CBCentralManager> weak = central;
        central->queue().Async([weak] {
            if (std::shared_ptr<CBCentralManager> c = weak.lock())
                if (std::shared_ptr<CBCentralManagerDelegate> d = c->delegate())
                    d->centralManagerDidUpdateState(*c);
        });
    }
}

const std::vector<std::shared_ptr<SimulatedMeter>>& Meters()
{
    return TheWorld().meters;
}

// Null for a meter that is not part of the current set, for example one still held after a later
// Install.
std::shared_ptr<CBPeripheral> PeripheralOf(const SimulatedMeter& meter)
{
    for (const std::shared_ptr<CBPeripheral>& peripheral : TheWorld().peripherals)
        if (peripheral.get() == meter.peripheral)
            return peripheral;
    return nullptr;
}

// Stores a weak reference and makes no callback. Duplicates are not filtered, so a central added
// twice would be told of everything twice.
void AddCentral(const std::shared_ptr<CBCentralManager>& central)
{
    TheWorld().centrals.push_back(central);
}

void RemoveCentral(const CBCentralManager* central)
{
    World& world = TheWorld();
    // A central that goes takes its links with it, without callbacks.
    for (const std::shared_ptr<SimulatedMeter>& meter : world.meters)
    {
        // A central under destruction can no longer be locked from a weak pointer, so comparing
        // addresses alone would miss it. The expired test covers that case.
        if ((meter->connected || meter->connecting) && (meter->central.expired() || meter->central.lock().get() == central))
        {
            // Raising link also voids a pending connection attempt and any queued answers.
            ++meter->link;
            meter->connected = meter->connecting = false;
        }
    }
    world.centrals.erase(std::remove_if(world.centrals.begin(), world.centrals.end(),
                                        [central](const std::weak_ptr<CBCentralManager>& w) {
                                            std::shared_ptr<CBCentralManager> c = w.lock();
                                            // Entries whose central is already gone are swept out
                                            // along with the one being removed.
                                            return c == nullptr || c.get() == central;
                                        }),
                         world.centrals.end());
}
} // namespace SimulatedMeters
} // namespace corebluetooth
