/*
 * Builds the default configuration from the class's own member initialisers.
 */
#include "platform/net/URLSessionConfiguration.h"

namespace platform {

URLSessionConfiguration URLSessionConfiguration::defaultSessionConfiguration() { return URLSessionConfiguration(); }

}  // namespace platform
