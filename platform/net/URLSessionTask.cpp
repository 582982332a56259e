/*
 * Forwards each call on a task to the transfer it shares ownership of, which holds the request,
 * the state and the locking, so the task itself keeps no state that could disagree with it.
 */
#include "platform/net/URLSessionTask.h"

#include "platform/net/URLTransfer.h"

namespace platform {

URLSessionTask::URLSessionTask(std::shared_ptr<URLTransfer> transfer) : transfer_(std::move(transfer)) {}

URLSessionTask::~URLSessionTask() = default;

std::uint64_t URLSessionTask::taskIdentifier() const { return transfer_->identifier; }

URLSessionTaskState URLSessionTask::state() const { return transfer_->state(); }

void URLSessionTask::resume() { transfer_->resume(); }

void URLSessionTask::cancel() { transfer_->cancel(); }

const URLRequest& URLSessionTask::originalRequest() const { return transfer_->request; }

HTTPURLResponsePtr URLSessionTask::response() const { return transfer_->response(); }

}  // namespace platform
