// Label pictures: every finished print job drawn as the printer would print it, one PNG per
// label, in a folder the user names. Drawing takes milliseconds to tens of them, so it runs on a
// thread of its own: the thread that serves the tool only queues the job and answers at once.
// The queue is drained before the printer goes, so no label taken is lost on exit.
#include "printer_state.h"

#include "labelrender.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>
#include <system_error>
#include <thread>

namespace virtualprinter {

struct LabelWriter {
    struct Queued {
        PrintJob job;
        int number = 0;
        std::string stamp;  // when the printer took the job, UTC, sortable
        std::map<std::string, std::vector<uint8_t>> pictures;
    };

    LabelWriter(std::string folder, std::string name, int dpi)
        : folder(std::move(folder)), name(std::move(name)), dpi(dpi), thread([this] { Run(); }) {}

    ~LabelWriter()
    {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }

    void Enqueue(Queued queued)
    {
        {
            std::lock_guard lock(mutex);
            queue.push_back(std::move(queued));
        }
        wake.notify_all();
    }

    void WaitIdle()
    {
        std::unique_lock lock(mutex);
        idle.wait(lock, [this] { return queue.empty() && !busy; });
    }

    void Run()
    {
        std::unique_lock lock(mutex);
        while (true) {
            wake.wait(lock, [this] { return stopping || !queue.empty(); });
            if (queue.empty()) return;  // stopping, and everything taken is written
            Queued next = std::move(queue.front());
            queue.pop_front();
            busy = true;
            lock.unlock();
            Write(next);
            lock.lock();
            busy = false;
            if (queue.empty()) idle.notify_all();
        }
    }

    // A printer serving for months keeps only the latest names and problems in memory.
    static constexpr size_t kKept = 1000;
    static void Keep(std::vector<std::string>& list, std::string entry)
    {
        if (list.size() >= kKept) list.erase(list.begin(), list.begin() + std::ptrdiff_t(list.size() - kKept + 1));
        list.push_back(std::move(entry));
    }

    void Note(std::string line)
    {
        std::fprintf(stderr, "tagsmith-virtual-printer: %s\n", line.c_str());
        std::lock_guard lock(mutex);
        Keep(problems, std::move(line));
    }

    void Write(const Queued& queued)
    {
        char jobPart[32];
        std::snprintf(jobPart, sizeof jobPart, "job%04d", queued.number);
        const std::string stem = queued.stamp + "-" + name + "-" + jobPart;
        const auto language = labelrender::LanguageFromName(queued.job.language);
        if (!language) {
            Note(stem + ": no picture: the printer does not draw " + queued.job.language + " data");
            return;
        }
        labelrender::Request request;
        request.language = *language;
        request.dpi = dpi;
        request.storedFiles = queued.pictures;
        const labelrender::Result result = labelrender::Render(queued.job.bytes, request);
        for (size_t i = 0; i < result.labels.size(); ++i) {
            char labelPart[16];
            std::snprintf(labelPart, sizeof labelPart, "-%03zu", i + 1);
            const std::string path = (std::filesystem::path(folder) / (stem + labelPart + ".png")).string();
            std::string error;
            if (labelrender::WritePng(result.labels[i], dpi, path, error)) {
                std::lock_guard lock(mutex);
                Keep(files, path);
            } else {
                Note(stem + ": " + error);
            }
        }
        for (const labelrender::NotDrawn& item : result.notDrawn)
            Note(stem + ": not drawn: " + item.command + " (line " + std::to_string(item.line) + "): " + item.reason);
        if (result.error)
            Note(stem + ": stopped at line " + std::to_string(result.error->line) + " (byte " +
                 std::to_string(result.error->offset) + "): " + result.error->message);
        if (result.labels.empty() && !result.error) Note(stem + ": the job printed no label");
    }

    const std::string folder;
    const std::string name;
    const int dpi;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<Queued> queue;
    bool busy = false;
    bool stopping = false;
    int jobs = 0;  // jobs numbered so far (under the printer's lock)
    std::vector<std::string> files;
    std::vector<std::string> problems;
    std::thread thread;  // last: starts once everything above is set up
};

namespace {

std::string Stamp(std::chrono::system_clock::time_point when)
{
    const auto since = when.time_since_epoch();
    const std::time_t seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    const int millis = int(std::chrono::duration_cast<std::chrono::milliseconds>(since).count() % 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[40];
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d.%03d", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, millis);
    return text;
}

}  // namespace

void QueueLabels(PrinterState& state, const PrintJob& job)
{
    if (!state.labels) return;
    LabelWriter::Queued queued;
    queued.job = job;
    queued.number = ++state.labels->jobs;
    queued.stamp = Stamp(std::chrono::system_clock::now());
    queued.pictures = StoredPictures(state);
    state.labels->Enqueue(std::move(queued));
}

bool VirtualPrinter::saveLabels(const std::string& folder, const std::string& name, std::string* error)
{
    std::error_code failure;
    std::filesystem::create_directories(folder, failure);
    if (failure || !std::filesystem::is_directory(folder)) {
        if (error)
            *error = "cannot make the label folder " + folder + ": " +
                     (failure ? failure.message() : std::string("a file of that name is in the way"));
        return false;
    }
    std::shared_ptr<LabelWriter> previous;
    {
        std::lock_guard lock(mutex_);
        previous = std::move(state_->labels);
        // The heads are 203, 300 or 600 dpi; the picture says the resolution it is drawn at.
        const int dpi = state_->profile.dpi == 300 || state_->profile.dpi == 600 ? state_->profile.dpi : 203;
        state_->labels = std::make_shared<LabelWriter>(folder, name.empty() ? "printer" : name, dpi);
    }
    return true;  // previous (if any) finishes its queue as it goes, outside the lock
}

void VirtualPrinter::waitForLabels()
{
    std::shared_ptr<LabelWriter> writer;
    {
        std::lock_guard lock(mutex_);
        writer = state_->labels;
    }
    if (writer) writer->WaitIdle();
}

std::vector<std::string> VirtualPrinter::labelFiles() const
{
    std::shared_ptr<LabelWriter> writer;
    {
        std::lock_guard lock(mutex_);
        writer = state_->labels;
    }
    if (!writer) return {};
    std::lock_guard lock(writer->mutex);
    return writer->files;
}

std::vector<std::string> VirtualPrinter::labelProblems() const
{
    std::shared_ptr<LabelWriter> writer;
    {
        std::lock_guard lock(mutex_);
        writer = state_->labels;
    }
    if (!writer) return {};
    std::lock_guard lock(writer->mutex);
    return writer->problems;
}

}  // namespace virtualprinter
