/*
 * Hands every caller the same instance; C++ guarantees its creation is race-free, but not later
 * field writes.
 */
#include "TRVCore/ServiceInfrastructure/Models/TRVServiceConfiguration.h"

std::shared_ptr<TRVServiceConfiguration> TRVServiceConfiguration::sharedInstance() {
    static const auto instance = std::make_shared<TRVServiceConfiguration>();
    return instance;
}
