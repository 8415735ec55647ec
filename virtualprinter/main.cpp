// tagsmith-virtual-printer: serves a virtual label printer on TCP or a pseudo terminal until
// SIGINT or SIGTERM. Prints the port string to reach it as one line on stdout.
#include "virtual_printer.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The caller picks the stream: --help writes to stdout and exits with 0, while an unknown argument
// writes to stderr and exits with 2, so stdout stays free for the port string.
void Usage(std::FILE* out)
{
    std::fprintf(out,
                 "usage: tagsmith-virtual-printer [--listen HOST:PORT] [--profile FILE]\n"
                 "                                [--transcript FILE] [--pty]\n"
                 "                                [--link serial:BAUD] [--answer-ms N]\n"
                 "                                [--labels DIR] [--set KEY=VALUE]...\n"
                 "\n"
                 "Serves a virtual label printer until SIGINT or SIGTERM and prints the port\n"
                 "string that reaches it on one line of stdout.\n"
                 "\n"
                 "  --listen HOST:PORT  TCP address (default 127.0.0.1:9100; port 0 = any free port)\n"
                 "  --profile FILE      key=value profile of the printer (default: answers every format)\n"
                 "  --transcript FILE   append every exchange to FILE\n"
                 "  --pty               serve on a pseudo terminal instead of TCP\n"
                 "  --link serial:BAUD  take and send bytes at that serial rate (8N1: ten bit\n"
                 "                      times a byte, both ways); \"none\" for the transport's own\n"
                 "  --answer-ms N       the printer's own time before each reply, in ms\n"
                 "  --labels DIR        save every printed label as a PNG in DIR, named\n"
                 "                      <UTC time>-<profile name>-job<N>-<label>.png\n"
                 "  --set KEY=VALUE     a profile line laid over the profile, such as\n"
                 "                      fault.late_key.density=300 (may be repeated)\n"
                 "  --help              this text\n");
}

// Splits HOST:PORT and strips the brackets of an IPv6 host: "[::1]:9100" gives host "::1" and port
// 9100. On false, host may already be overwritten, but port is untouched.
bool SplitAddress(const std::string& text, std::string& host, uint16_t& port)
{
    // The last colon separates the port, because an IPv6 host has colons of its own.
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    const std::string digits = text.substr(colon + 1);
    // strtoul would accept leading blanks and a sign, so anything but digits is refused first.
    // Five digits reach at most 99999, which cannot overflow the conversion and leaves the range
    // check below to decide.
    if (digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const unsigned long value = std::strtoul(digits.c_str(), nullptr, 10);
    if (value > 65535) return false;
    port = static_cast<uint16_t>(value);
    return true;
}

}  // namespace

// Exit codes: 0 after --help or a stop signal, 1 when a file, folder or server cannot be used, 2
// for a bad command line. Options are collected first and applied afterwards, so their order does
// not matter: a --set placed before --profile still overrides the file.
int main(int argc, char** argv)
{
    std::string listen = "127.0.0.1:9100";
    std::string profilePath;
    std::string transcriptPath;
    bool pty = false;
    std::string linkText;
    std::string answerText;
    std::string labelsFolder;
    std::vector<std::string> settings;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Captures i by reference, so taking a value also moves the loop past it. The next
        // argument is taken whatever it looks like: "--listen --pty" makes "--pty" the address.
        const auto value = [&](std::string& target) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "tagsmith-virtual-printer: %s needs a value\n", argv[i]);
                std::exit(2);
            }
            target = argv[++i];
        };
        if (argument == "--help" || argument == "-h") {
            Usage(stdout);
            return 0;
        } else if (argument == "--listen")
            value(listen);
        else if (argument == "--profile")
            value(profilePath);
        else if (argument == "--transcript")
            value(transcriptPath);
        else if (argument == "--pty")
            pty = true;
        else if (argument == "--link")
            value(linkText);
        else if (argument == "--answer-ms")
            value(answerText);
        else if (argument == "--labels")
            value(labelsFolder);
        else if (argument == "--set")
            value(settings.emplace_back());
        else {
            std::fprintf(stderr, "tagsmith-virtual-printer: unknown argument %s\n", argv[i]);
            Usage(stderr);
            return 2;
        }
    }

    virtualprinter::Profile profile;
    if (!profilePath.empty()) {
        std::string error;
        if (!virtualprinter::LoadProfile(profilePath, profile, error)) {
            std::fprintf(stderr, "tagsmith-virtual-printer: %s\n", error.c_str());
            return 1;
        }
    }

    // The command line wins over the profile.
    for (const std::string& setting : settings) {
        // Splits at the first '=', so a value may contain more of them: "key.note=a=b" sets
        // key.note to "a=b".
        const size_t equals = setting.find('=');
        if (equals == std::string::npos ||
            !virtualprinter::SetProfileKey(profile, setting.substr(0, equals), setting.substr(equals + 1))) {
            std::fprintf(stderr, "tagsmith-virtual-printer: bad profile line %s (want a profile KEY=VALUE)\n",
                         setting.c_str());
            return 2;
        }
    }
    // Applied after the --set lines, so --link and --answer-ms win over link and answer_ms given
    // there. An empty value counts as not given.
    if (!linkText.empty() && !virtualprinter::ParseLink(linkText, profile.link)) {
        std::fprintf(stderr, "tagsmith-virtual-printer: bad link %s (want serial:BAUD or none)\n",
                     linkText.c_str());
        return 2;
    }
    if (!answerText.empty()) {
        char* end = nullptr;
        // strtol sets errno on overflow but never clears it, so an old error would otherwise make
        // a good number look bad.
        errno = 0;
        const long ms = std::strtol(answerText.c_str(), &end, 10);
        // The end pointer catches text without digits and trailing characters, so "20ms" is
        // refused. The upper limit also keeps the cast to int below lossless.
        if (errno != 0 || end == answerText.c_str() || *end != '\0' || ms < 0 || ms > 600000) {
            std::fprintf(stderr,
                         "tagsmith-virtual-printer: bad answer time %s (want 0 to 600000 ms)\n",
                         answerText.c_str());
            return 2;
        }
        profile.link.answerMs = static_cast<int>(ms);
    }

    // Block the stop signals before any thread starts, so only sigwait below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // New threads inherit this mask, so it must be set before the printer and the servers are
    // created.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the peer has closed then fails with an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    std::string error;
    // Declared before the servers, which hold references to it, so it is destroyed after them. It
    // receives a copy of the profile; the local one is still read below.
    virtualprinter::VirtualPrinter printer(profile);
    if (!transcriptPath.empty() && !printer.openTranscriptFile(transcriptPath)) {
        std::fprintf(stderr, "tagsmith-virtual-printer: cannot write transcript %s: %s\n",
                     transcriptPath.c_str(), std::strerror(errno));
        return 1;
    }
    // The profile's folder is used when --labels gave none; if both are empty, no pictures are
    // saved.
    if (labelsFolder.empty()) labelsFolder = profile.labelsFolder;
    if (!labelsFolder.empty()) {
        // The profile's name tells the printers apart that save into one folder.
        const std::string name =
            profilePath.empty() ? "printer" : std::filesystem::path(profilePath).stem().string();
        if (!printer.saveLabels(labelsFolder, name, &error)) {
            std::fprintf(stderr, "tagsmith-virtual-printer: %s\n", error.c_str());
            return 1;
        }
    }

    // Both servers are constructed, but just the one chosen by --pty is started.
    virtualprinter::TcpServer tcp(printer);
    virtualprinter::PtyServer terminal(printer);
    if (pty) {
        if (!terminal.Start(&error)) {
            std::fprintf(stderr, "tagsmith-virtual-printer: %s\n", error.c_str());
            return 1;
        }
        // A paced link puts its own rate into the port string: serial:19200 ends it in
        // ",BAUDRATE_19200". Without pacing the string says 9600.
        const int baud = profile.link.paced() ? profile.link.baudRate : 9600;
        std::printf("%s\n", terminal.portString(baud).c_str());
    } else {
        std::string host;
        uint16_t port = 0;
        if (!SplitAddress(listen, host, port)) {
            std::fprintf(stderr, "tagsmith-virtual-printer: bad address %s (want HOST:PORT)\n",
                         listen.c_str());
            return 2;
        }
        if (!tcp.Listen(host, port, &error)) {
            std::fprintf(stderr, "tagsmith-virtual-printer: %s\n", error.c_str());
            return 1;
        }
        // SplitAddress removed the brackets, so a host with a colon gets them back. The port comes
        // from the server because port 0 asks for any free one.
        const bool v6 = host.find(':') != std::string::npos;
        std::printf("NET,%s%s%s:%u\n", v6 ? "[" : "", host.c_str(), v6 ? "]" : "",
                    static_cast<unsigned>(tcp.port()));
    }
    // Stdout to a pipe is fully buffered, so without the flush a program waiting for the port
    // string would not see it while sigwait blocks.
    std::fflush(stdout);

    int received = 0;
    // A stop signal that arrived since the mask was set is still pending and ends the wait at
    // once.
    sigwait(&stopSignals, &received);
    // Leaving main stops the servers, which finishes their connections' jobs, and then the
    // printer, which writes the label pictures still queued.
    return 0;
}
