#include "tests/support/SandboxFixture.h"

#include "platform/foundation/Sandbox.h"

namespace testsupport {

SandboxTest::SandboxTest() : previousRoot_(platform::Sandbox::root()) {
    // UserDefaults::standard() notices the change on its next use.
    platform::Sandbox::setRoot(root_.path());
}

SandboxTest::~SandboxTest() { platform::Sandbox::setRoot(previousRoot_); }

}  // namespace testsupport
