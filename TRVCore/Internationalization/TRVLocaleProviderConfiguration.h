// The outcome of a locale selection: whether the selected locale's texts were
// downloaded and loaded, and which locale that was (the empty identifier on
// failure). Plain data handed to the status callback by value.
#pragma once

#include "platform/foundation/Locale.h"

class TRVLocaleProviderConfiguration {
public:
    bool status = false;
    platform::Locale localization{""};
};
