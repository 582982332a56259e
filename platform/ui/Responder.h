// The common base of views and view controllers, as on the platform: what
// a nib's owner is (Nib.h), so a nib can connect its outlets to either.
//
// Thread-safety: main thread only, like everything built on it.
#pragma once

namespace platform::ui {

class Responder {
public:
    Responder() = default;
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;
    virtual ~Responder() = default;
};

}  // namespace platform::ui
