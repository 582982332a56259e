// Exported constants of the busy overlay: the network-activity notification
// that the wallet service client posts around its calls, and the overlay's
// colour.
#pragma once

// Posted with the key below: "start" before a call that wants the overlay,
// "stop" after every call.
inline constexpr const char* kTRQNetworkCommunicationNotification = "kTRQNetworkCommunicationNotification";
inline constexpr const char* kTRQNetworkCommunicationNotificationKey = "kTRQNetworkCommunicationNotificationKey";
inline constexpr const char* kTRQNetworkCommunicationStart = "kTRQNetworkCommunicationStart";
inline constexpr const char* kTRQNetworkCommunicationStop = "kTRQNetworkCommunicationStop";

// The overlay's colour: components out of kTRQActivityIndicatorBackgroundViewWhiteColor.
inline constexpr double kTRQActivityIndicatorBackgroundViewRedColor = 22;
inline constexpr double kTRQActivityIndicatorBackgroundViewGreenColor = 22;
inline constexpr double kTRQActivityIndicatorBackgroundViewBlueColor = 22;
inline constexpr double kTRQActivityIndicatorBackgroundViewWhiteColor = 255;
inline constexpr double kTRQActivityIndicatorBackgroundViewAlpha = 0.8;
