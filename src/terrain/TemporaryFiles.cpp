#include "terrain/TemporaryFiles.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <string_view>
#include <unistd.h>

namespace {

constexpr std::string_view kPrefix = ".hillscape-tmp-";

// A fixed table the signal handler can walk without allocating or locking.
struct Slot {
    std::atomic<int> state{0}; // free, being filled, or holding a path
    char path[PATH_MAX];
};
enum : int { kFree = 0, kFilling = 1, kHeld = 2 };
std::array<Slot, 64> gSlots;

void RemoveHeldTemporaries(int signal) {
    for (Slot& slot : gSlots) {
        if (slot.state.load(std::memory_order_acquire) == kHeld) {
            ::unlink(slot.path);
        }
    }
    // SA_RESETHAND has put the default action back: the process ends as the signal meant.
    ::raise(signal);
}

// The process id in a temporary's name, or 0 when the name is not one of ours.
pid_t WriterOf(std::string_view name) {
    if (name.substr(0, kPrefix.size()) != kPrefix) {
        return 0;
    }
    name.remove_prefix(kPrefix.size());
    long id = 0;
    size_t digits = 0;
    for (; digits < name.size() && digits < 10 && name[digits] >= '0' && name[digits] <= '9'; digits++) {
        id = id * 10 + (name[digits] - '0');
    }
    if (digits == 0 || digits == name.size() || name[digits] != '-' || id <= 0 || id > INT_MAX) {
        return 0;
    }
    return static_cast<pid_t>(id);
}

} // namespace

std::string TemporaryFileName(const std::string& folder) {
    static std::atomic<unsigned> counter{0};
    const std::string name =
        std::string(kPrefix) + std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1));
    return folder.empty() ? name : folder + "/" + name;
}

void RememberTemporary(const std::string& path) {
    if (path.size() >= PATH_MAX) {
        return; // left to a later run's clean-up
    }
    for (Slot& slot : gSlots) {
        int expected = kFree;
        if (slot.state.compare_exchange_strong(expected, kFilling, std::memory_order_acquire)) {
            std::memcpy(slot.path, path.c_str(), path.size() + 1);
            slot.state.store(kHeld, std::memory_order_release);
            return;
        }
    }
}

void ForgetTemporary(const std::string& path) {
    for (Slot& slot : gSlots) {
        int expected = kHeld;
        if (slot.state.load(std::memory_order_acquire) == kHeld && path == slot.path &&
            slot.state.compare_exchange_strong(expected, kFilling, std::memory_order_acquire)) {
            slot.state.store(kFree, std::memory_order_release);
            return;
        }
    }
}

void RemoveTemporariesOnTermination() {
    struct sigaction action {};
    action.sa_handler = RemoveHeldTemporaries;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT}) {
        ::sigaction(signal, &action, nullptr);
    }
}

int RemoveDeadRunsTemporaries(const std::string& folder) {
    DIR* directory = ::opendir(folder.empty() ? "." : folder.c_str());
    if (directory == nullptr) {
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(directory)) {
        const pid_t writer = WriterOf(entry->d_name);
        // A process we may not signal still runs (EPERM): only a vanished one's files go.
        if (writer != 0 && writer != getpid() && ::kill(writer, 0) != 0 && errno == ESRCH &&
            ::unlinkat(::dirfd(directory), entry->d_name, 0) == 0) {
            removed++;
        }
    }
    ::closedir(directory);
    return removed;
}
