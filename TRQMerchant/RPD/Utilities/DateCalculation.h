// The one date test of the long-lived token: whether a date has come.
// Pure (reads the injectable clock); any thread.
#pragma once

#include "platform/foundation/Date.h"

class DateCalculation {
public:
    DateCalculation() = delete;

    // True when `date` is not later than now (the time from now to it is
    // zero or negative); false when it lies in the future.
    static bool isGreatherThanNow(platform::Date date) { return date.timeIntervalSinceNow() <= 0; }
};
