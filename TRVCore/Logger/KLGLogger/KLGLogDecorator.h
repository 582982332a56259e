// A step a channel runs each message through before writing it (see
// KLGBaseChannel::applyMessageDecoration).
//
// Thread-safety: a decorator may be called from any channel's queue, several
// at once; implementations keep no state of their own between calls or
// guard it.
#pragma once

#include <memory>

#include "TRVCore/Logger/KLGLogger/KLGLogMessage.h"
#include "platform/foundation/Error.h"

class KLGLogDecorator {
public:
    virtual ~KLGLogDecorator() = default;

    // Answers the decorated message: `message` itself (changed or not) or
    // another one. On failure sets `error`; the channel then keeps the
    // message as it was before this decorator. REQUIRES: `error` is null.
    virtual std::shared_ptr<KLGLogMessage> decorateMessage(const std::shared_ptr<KLGLogMessage>& message,
                                                           platform::ErrorPtr& error) = 0;
};
