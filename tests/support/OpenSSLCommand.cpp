/*
 * Runs the openssl program as a child process and exchanges data with it through files. runOpenSSL
 * writes the input, has run start the command and wait for it, then reads the output file back.
 */
#include "tests/support/OpenSSLCommand.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <atomic>

#include "platform/foundation/FileUtils.h"

extern char** environ;

namespace testsupport {

namespace {

// The exit status of `argv`, or -1 when it could not run.
int run(const std::vector<std::string>& argv) {
    std::vector<char*> pointers;
    for (const auto& argument : argv) {
        // posix_spawnp wants mutable pointers but does not change the strings; they point into
        // argv, which must outlive the call.
        pointers.push_back(const_cast<char*>(argument.c_str()));
    }
    // The argument array must end with a null pointer.
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    // A child killed by a signal has no exit status, so it counts as not run.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

}  // namespace

bool hasOpenSSLCommand() {
    // Probed once per process, so later calls start no child.
    static const bool present = run({"openssl", "version"}) == 0;
    return present;
}

std::optional<platform::Bytes> runOpenSSL(const std::vector<std::string>& arguments, const platform::Bytes& input,
                                          const std::filesystem::path& folder) {
    // Numbers the files so that calls sharing a folder, even from several threads, do not
    // overwrite each other's.
    static std::atomic<int> counter{0};
    const std::string stem = "openssl-" + std::to_string(counter++);
    const auto in = folder / (stem + ".in");
    const auto out = folder / (stem + ".out");
    if (!platform::writeFileAtomically(in, input)) {
        return std::nullopt;
    }
    std::vector<std::string> argv = {"openssl"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.insert(argv.end(), {"-in", in.string(), "-out", out.string()});
    if (run(argv) != 0) {
        return std::nullopt;
    }
    return platform::readFile(out);
}

std::string hex(const platform::Bytes& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (auto byte : bytes) {
        // High digit first: 0x0a becomes "0a", keeping two digits per byte.
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0f]);
    }
    return text;
}

}  // namespace testsupport
