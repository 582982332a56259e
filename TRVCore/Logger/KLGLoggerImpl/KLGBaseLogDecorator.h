// The base decorator: answers the message unchanged. Subclasses format.
//
// Thread-safety: stateless; may be called from any thread.
#pragma once

#include "TRVCore/Logger/KLGLogger/KLGLogDecorator.h"

class KLGBaseLogDecorator : public KLGLogDecorator {
public:
    std::shared_ptr<KLGLogMessage> decorateMessage(const std::shared_ptr<KLGLogMessage>& message,
                                                   platform::ErrorPtr& error) override;
};
