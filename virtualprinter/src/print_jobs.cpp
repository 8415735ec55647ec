// Print jobs: the print data of one connection gathered into whole jobs, one language each.
// A job ends with the line that prints it (TSPL and CPCL "PRINT", ZPL "^XZ", EPL "P" with an
// optional count), when print data of another language follows, or when the connection ends.
// The printer's status word lives here too: the reply to getval "printer_status".
#include "printer_state.h"

#include <algorithm>
#include <cctype>

namespace virtualprinter {

struct PrintJobs {
    struct Open {
        std::string language;
        std::vector<uint8_t> bytes;
        size_t scanned = 0;  // bytes already searched for the line that ends the job
    };
    std::map<const void*, Open> open;  // by session
    std::vector<PrintJob> done;
};

namespace {

using std::string_view_literals::operator""sv;

PrintJobs& JobsOf(PrinterState& state)
{
    if (!state.printJobs) state.printJobs = std::make_shared<PrintJobs>();
    return *state.printJobs;
}

std::string_view Trimmed(std::string_view line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    return line;
}

// Whether a whole line (without its line feed) is the one that prints a job of the language.
bool EndsJob(const std::string& language, std::string_view line)
{
    line = Trimmed(line);
    if (language == "tspl" || language == "cpcl") return line.starts_with("PRINT"sv);
    if (language == "zpl") return line.find("^XZ"sv) != std::string_view::npos;
    if (language == "epl")
        return line.starts_with("P"sv) &&
               std::all_of(line.begin() + 1, line.end(),
                           [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
    return false;  // ESC data has no such line: its job ends with the connection
}

void WriteJobLine(PrinterState& state, const PrintJob& job)
{
    if (!state.transcriptFile) return;
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (size_t i = 0; i < job.bytes.size(); ++i) {
        if (i) hex += ' ';
        hex += digits[job.bytes[i] >> 4];
        hex += digits[job.bytes[i] & 0x0F];
    }
    std::fprintf(state.transcriptFile, "job %s %s\n", job.language.c_str(), hex.c_str());
    std::fflush(state.transcriptFile);
}

void Finish(PrinterState& state, PrintJobs::Open& job, size_t length)
{
    PrintJob finished;
    finished.language = job.language;
    finished.bytes.assign(job.bytes.begin(), job.bytes.begin() + static_cast<std::ptrdiff_t>(length));
    job.bytes.erase(job.bytes.begin(), job.bytes.begin() + static_cast<std::ptrdiff_t>(length));
    job.scanned = 0;
    WriteJobLine(state, finished);
    QueueLabels(state, finished);
    JobsOf(state).done.push_back(std::move(finished));
}

}  // namespace

void NotePrintRun(PrinterState& state, const void* session, const std::string& kind, Bytes run)
{
    if (run.empty()) return;
    PrintJobs& jobs = JobsOf(state);
    const std::string language = kind.starts_with("print-") ? kind.substr(6) : kind;
    PrintJobs::Open& job = jobs.open[session];
    if (!job.bytes.empty() && job.language != language) Finish(state, job, job.bytes.size());
    job.language = language;
    job.bytes.insert(job.bytes.end(), run.begin(), run.end());
    // Whole lines only: the line that prints may still be arriving.
    while (true) {
        const auto begin = job.bytes.begin() + static_cast<std::ptrdiff_t>(job.scanned);
        const auto feed = std::find(begin, job.bytes.end(), uint8_t('\n'));
        if (feed == job.bytes.end()) break;
        const std::string_view line(reinterpret_cast<const char*>(&*begin),
                                    static_cast<size_t>(feed - begin));
        const size_t lineEnd = static_cast<size_t>(feed - job.bytes.begin()) + 1;
        if (EndsJob(language, line))
            Finish(state, job, lineEnd);
        else
            job.scanned = lineEnd;
    }
}

void EndPrintJob(PrinterState& state, const void* session)
{
    if (!state.printJobs) return;
    PrintJobs& jobs = *state.printJobs;
    auto found = jobs.open.find(session);
    if (found == jobs.open.end()) return;
    if (!found->second.bytes.empty()) Finish(state, found->second, found->second.bytes.size());
    jobs.open.erase(found);
}

std::vector<PrintJob> VirtualPrinter::printJobs() const
{
    std::lock_guard lock(mutex_);
    if (!state_->printJobs) return {};
    return state_->printJobs->done;
}

void VirtualPrinter::clearPrintJobs()
{
    std::lock_guard lock(mutex_);
    if (state_->printJobs) state_->printJobs->done.clear();
}

void VirtualPrinter::setStatus(const std::array<uint8_t, kStatusSize>& status)
{
    std::lock_guard lock(mutex_);
    state_->profile.status = status;
}

}  // namespace virtualprinter
