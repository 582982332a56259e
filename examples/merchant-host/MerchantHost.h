// The merchant host's work, apart from argument parsing: it embeds the
// library the way a merchant app does (a configuration, a status callback,
// the main run loop), starts the sandbox content host on loopback unless
// another host is given, initializes, and prints each state and error.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace merchanthost {

enum class SandboxFailure { none, offline, brokenConfig };

struct Options {
    std::filesystem::path bundle;
    // Another content host ("host[:port]"); no sandbox is started and only
    // the system's roots are trusted.
    std::optional<std::string> host;
    SandboxFailure failure = SandboxFailure::none;
    // Calls initialize a second time while the first start-up runs.
    bool secondInitialize = false;
    // The app sandbox root; a temporary folder when none.
    std::optional<std::filesystem::path> sandboxRoot;
};

// Runs one start-up and prints its states to `out` and problems to `err`.
// Answers the exit status: 0 after state 2, 1 after state 3 or a set-up
// failure.
int run(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace merchanthost
