// The `--meters` file: the bytes parsed as meters, whose fields stay within
// the limits the simulator relies on, or one error line.
#include "Platform/CoreBluetooth/SimulatedMeters.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cmath>
#include <cstdlib>

// Parses the input as one meters file and aborts when the result breaks a limit. A refusal must
// carry a message starting with "line ", and a shorter or empty message fails that comparison too.
// Accepted meters are checked one by one, then packet by packet.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corebluetooth::MetersConfig config;
    std::string error;
    if (!corebluetooth::ParseMetersFile(std::string(reinterpret_cast<const char*>(data), size), config, error))
    {
        if (error.compare(0, 5, "line ") != 0)
            std::abort();
        return 0;
    }
    for (const corebluetooth::MeterConfig& meter : config.meters)
    {
        // The negated comparison also catches a NaN interval, which "interval <= 0.0" would let
        // through. Latency only has to be finite, so a negative one passes.
        if (meter.label.size() > 6 || !(meter.interval > 0.0) || !std::isfinite(meter.latency) || meter.parameters.size() != 9)
            std::abort();
        for (const corebluetooth::MeterPacket& packet : meter.packets)
            if (packet.bytes.size() > 64)
                std::abort();
    }
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    // The first seed touches the limits: "AN-100" has exactly the six characters allowed, and its
    // parameters line lists the required nine bytes.
    return SaveFuzzSeed(folder, "seed-every-record",
                        FuzzBytes("power 0 5\npower 2 4\nmeter anemometer\n  number 0000D431\n  label AN-100\n  model 2\n"
                                  "  flags 0F\n  every 0.1\n  latency 0.02\n  rssi -60\n"
                                  "  reading 0 velocity 5.25 flow 120.5 temp 25 rh 50 co2 400\n  packet 3 00 01 02\n"
                                  "  no-data\n  silent 1 2\n  mute 3 4\n  connect-failures 1\n  discovery-error services\n"
                                  "  missing notify\n  write-with-response\n  system-id 01 02\n  link-loss 5\n"
                                  "  parameters 00 00 00 00 64 00 00 03 F5\nmeter a-b|c,d<e\nmeter\n")) &&
           SaveFuzzSeed(folder, "seed-bad-line", FuzzBytes("meter x\nmodel 256\n"));
}
