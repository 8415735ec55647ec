// A fleet run: 64 virtual printers on loopback answering every request after 30 ms, read with
// `tagsmith-cli --all --jobs 16 block read`, each printer in a process of its own. Prints the
// wall time, 4 x the time of one printer alone (64 printers in 16 lanes), the CPU time of every
// process of the run (from getrusage of the children) per printer, and the CPU time of one run
// of `tagsmith-cli -p 1 block read`, and of `tagsmith-cli --version`: the start-up alone (loading
// the libraries, the configuration), which most of a run's CPU time is.
//
//   bench_fleet [printers] [jobs]
//
// Goals: wall time <= 1.3 x the larger of 4 x one printer's time and all runs' CPU time divided
// by the cores; CPU time per run <= 8 ms.
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "virtual_printer.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double CpuMs(const rusage& usage)
{
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

struct RunResult {
    int status = -1;
    double wallMs = 0;
    double cpuMs = 0;  // of the process and everything it waited for
};

// Runs tagsmith-cli with the arguments, output to /dev/null.
RunResult RunCli(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    std::string program = TAGSMITH_CLI;
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    rusage before{};
    getrusage(RUSAGE_CHILDREN, &before);
    RunResult result;
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    if (spawned != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", program.c_str(), std::strerror(spawned));
        posix_spawn_file_actions_destroy(&actions);
        return result;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);
    result.cpuMs = CpuMs(after) - CpuMs(before);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 64;
    const int jobs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 16;
    constexpr int kAnswerMs = 30;
    constexpr int kSingleRounds = 10;

    // A program folder of its own: the shipped configuration and a list of the fleet.
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("bench_fleet_" + std::to_string(getpid()));
    std::filesystem::create_directories(home / "files");
    for (const auto& entry : std::filesystem::directory_iterator(TAGSMITH_SHIPPED_CONFIG_DIR "files"))
        if (entry.is_regular_file()) std::filesystem::copy_file(entry.path(), home / "files" / entry.path().filename());

    virtualprinter::Profile profile = virtualprinter::LoadProfile(VIRTUALPRINTER_PROFILE_DIR "demo-k31.profile");
    profile.link.answerMs = kAnswerMs;
    std::vector<std::unique_ptr<virtualprinter::VirtualPrinter>> printers;
    std::vector<std::unique_ptr<virtualprinter::TcpServer>> servers;
    {
        std::ofstream list(home / "files" / "PrinterList.txt", std::ios::binary | std::ios::trunc);
        for (int i = 0; i < count; ++i) {
            printers.push_back(std::make_unique<virtualprinter::VirtualPrinter>(profile));
            servers.push_back(std::make_unique<virtualprinter::TcpServer>(*printers.back()));
            std::string error;
            if (!servers.back()->Listen("127.0.0.1", 0, &error)) {
                std::fprintf(stderr, "cannot listen on loopback: %s\n", error.c_str());
                return 1;
            }
            list << "K31|NET|NET,127.0.0.1:" << servers.back()->port() << "\r\n";
        }
    }
    // Files written in the last seconds are read afresh on every lookup (they may still be
    // changing); an installed configuration is older than that.
    for (const auto& entry : std::filesystem::directory_iterator(home / "files"))
        std::filesystem::last_write_time(entry.path(),
                                         std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    setenv("TAGSMITH_HOME", home.c_str(), 1);
    setenv("LC_ALL", "C.UTF-8", 1);

    // One printer alone: the first run warms the caches and is not counted.
    RunCli({"-p", "1", "block", "read"});
    double singleWallMs = 0;
    double singleCpuMs = 0;
    for (int round = 0; round < kSingleRounds; ++round) {
        const RunResult run = RunCli({"-p", "1", "block", "read"});
        if (run.status != 0) {
            std::fprintf(stderr, "tagsmith-cli -p 1 block read ended with %d\n", run.status);
            return 1;
        }
        singleWallMs += run.wallMs / kSingleRounds;
        singleCpuMs += run.cpuMs / kSingleRounds;
    }

    double startupCpuMs = 0;
    for (int round = 0; round < kSingleRounds; ++round) startupCpuMs += RunCli({"--version"}).cpuMs / kSingleRounds;

    const RunResult fleet = RunCli({"--all", "--jobs", std::to_string(jobs), "block", "read"});
    std::filesystem::remove_all(home);
    if (fleet.status != 0) {
        std::fprintf(stderr, "the fleet run ended with %d\n", fleet.status);
        return 1;
    }
    const double lanes = std::ceil(static_cast<double>(count) / jobs);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const double lanesMs = lanes * singleWallMs;
    const double cpuBoundMs = fleet.cpuMs / cores;
    const double goalMs = 1.3 * std::max(lanesMs, cpuBoundMs);
    const double cpuPerRun = fleet.cpuMs / count;
    std::printf("one printer alone:   %8.1f ms wall, %5.2f ms CPU (mean of %d runs)\n", singleWallMs, singleCpuMs,
                kSingleRounds);
    std::printf("start-up alone:      %5.2f ms CPU (tagsmith-cli --version, mean of %d runs)\n", startupCpuMs,
                kSingleRounds);
    std::printf("%d printers, --jobs %d: %8.1f ms wall; %.0f x one printer %.1f ms; CPU %.1f ms / %u cores = %.1f ms\n",
                count, jobs, fleet.wallMs, lanes, lanesMs, fleet.cpuMs, cores, cpuBoundMs);
    std::printf("wall time ratio %.3f of the larger bound (goal <= 1.3%s)\n", fleet.wallMs / std::max(lanesMs, cpuBoundMs),
                fleet.wallMs <= goalMs ? "" : ", MISSED");
    std::printf("CPU time per run %.2f ms, the fleet's own process included (goal <= 8 ms%s)\n", cpuPerRun,
                cpuPerRun <= 8.0 ? "" : ", MISSED");
    return 0;
}
