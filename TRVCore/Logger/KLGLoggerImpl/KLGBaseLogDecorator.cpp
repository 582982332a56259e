/*
 * Passes messages through untouched and leaves the error null, so a subclass overrides only what
 * it changes.
 */
#include "TRVCore/Logger/KLGLoggerImpl/KLGBaseLogDecorator.h"

std::shared_ptr<KLGLogMessage> KLGBaseLogDecorator::decorateMessage(const std::shared_ptr<KLGLogMessage>& message,
                                                                    platform::ErrorPtr& error) {
    (void)error;
    return message;
}
