#pragma once

#include <QString>

#include <optional>

namespace velk {

// What an advertisement says about the device behind it, from the services it lists.
enum class BluetoothFinderDeviceKind { generic, audio, input, heartRate };

// One advertisement heard by the finder, reduced to what the finder shows.
struct BluetoothFinderReading {
    // The advertising device's id as the central reports it; stable for one device.
    QString id;
    BluetoothFinderDeviceKind kind = BluetoothFinderDeviceKind::generic;
    // The advertised local name, trimmed; none when the advertisement has no name (it may be empty).
    std::optional<QString> name;
    // Received strength in dBm, -127 to 126.
    int rssi = 0;

    bool operator==(const BluetoothFinderReading&) const = default;
};

} // namespace velk
