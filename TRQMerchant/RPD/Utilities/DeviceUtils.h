// What the device-information event reports about the machine the library
// runs on, and the identifier of this device for the app's vendor.
//
// Thread-safety: every function may be called from any thread.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

inline constexpr const char* kDeviceInfoName = "name";
inline constexpr const char* kDeviceInfoModel = "model";
inline constexpr const char* kDeviceInfoLocalizedModel = "localizedModel";
inline constexpr const char* kDeviceInfoSystemName = "systemName";
inline constexpr const char* kDeviceInfoSystemVersion = "systemVersion";

class DeviceUtils {
public:
    DeviceUtils() = delete;

    // A new object of five strings: "name" (the host name), "model" and
    // "localizedModel" (the machine type), "systemName" and "systemVersion"
    // (the kernel's name and release). A value the system does not give is
    // an empty string.
    static nlohmann::json deviceInfo();

    // The device's identifier for this app's vendor: an upper-case UUID made
    // once per sandbox and kept in its Library/Application Support folder,
    // so it survives restarts. When it cannot be stored, a UUID that lasts
    // for this process.
    static std::string identifierForVendor();
};
