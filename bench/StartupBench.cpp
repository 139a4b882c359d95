// Start-up (R5): from process start until the process ends right after presenting its first frame,
// the real viewer (HILLSCAPE_EXIT_AFTER_FRAMES=1) against a bare SDL program that makes the same
// window and context and presents one frame. Both run on SDL's offscreen driver with no display
// in their environment, so nothing can wait for a user; they start in turns.
#include "Figures.h"
#include "PairedTiming.h"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
constexpr int kSamples = 15;
// A start-up that takes this long is hanging, not slow.
constexpr int kTimeoutMs = 30000;

// This process's environment without a display, on SDL's offscreen driver, the frame limit set.
std::vector<std::string> ChildEnvironment() {
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string entry = *variable;
        const std::string name = entry.substr(0, entry.find('='));
        if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "SDL_VIDEODRIVER" &&
            name != "HILLSCAPE_EXIT_AFTER_FRAMES") {
            variables.push_back(entry);
        }
    }
    variables.push_back("SDL_VIDEODRIVER=offscreen");
    variables.push_back("HILLSCAPE_EXIT_AFTER_FRAMES=1");
    return variables;
}

// True once the child has ended, false when it is still running after kTimeoutMs.
bool ExitsInTime(pid_t child) {
    // glibc's <sys/pidfd.h> declares pidfd_open without C linkage, so the system call is made directly.
    const int descriptor = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    if (descriptor < 0) {
        throw std::runtime_error(std::string("cannot watch a child process: ") + std::strerror(errno));
    }
    pollfd watch{descriptor, POLLIN, 0};
    const int ready = poll(&watch, 1, kTimeoutMs);
    close(descriptor);
    return ready > 0;
}

// Starts the program and waits for it; a failed start or a non-zero exit is an error.
void RunToExit(const std::string& program, const std::vector<std::string>& environment) {
    std::vector<char*> argv{const_cast<char*>(program.c_str()), nullptr};
    std::vector<char*> envp;
    for (const std::string& variable : environment) {
        envp.push_back(const_cast<char*>(variable.c_str()));
    }
    envp.push_back(nullptr);
    pid_t child = 0;
    if (int error = posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), envp.data())) {
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(error));
    }
    if (!ExitsInTime(child)) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        throw std::runtime_error(program + " did not exit within " + std::to_string(kTimeoutMs) + " ms");
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(program + " did not exit cleanly after its first frame");
    }
}

void BM_StartUp(benchmark::State& state) {
    const std::vector<std::string> environment = ChildEnvironment();
    auto viewer = [&] { RunToExit(HILLSCAPE_BINARY, environment); };
    auto bare = [&] { RunToExit(BARE_SDL_FRAME_BINARY, environment); };
    PairedTiming timing;
    try {
        timing.sample(viewer, bare); // warm-up: page cache, shader cache
        timing = PairedTiming();
        for (auto _ : state) {
            timing.sample(viewer, bare);
        }
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    RecordRatio(state, "R5", timing, "hillscape", "bare_sdl_frame", ThreadCpu::hidden);
}

BENCHMARK(BM_StartUp)->Iterations(kSamples)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv) {
    return RunBenchmarksAndPrintFigures(argc, argv);
}
