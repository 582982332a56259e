/*
 * Reads the time through the installed Clock, so intervals from now follow it.
 */
#include "platform/foundation/Date.h"

#include "platform/foundation/Clock.h"

namespace platform {

Date Date::now() { return Clock::current()->now(); }

double Date::timeIntervalSinceNow() const { return timeIntervalSince(now()); }

}  // namespace platform
