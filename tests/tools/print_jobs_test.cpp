// The virtual printer gathers the print data it receives into whole jobs, one language each,
// however the data was cut into writes and whatever requests came between.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include "virtual_printer.h"

namespace {

using virtualprinter::PrintJob;
using virtualprinter::Profile;
using virtualprinter::VirtualPrinter;

// The key protocol is off and the version is three bytes, so the plain ZZZGETVERSION request has
// something to answer and only the language differs from case to case.
Profile WithLanguage(const char* language)
{
    Profile profile;
    profile.language = language;
    profile.keyProtocol = false;
    profile.version = {1, 2, 3};
    return profile;
}

// Holds a print job with its bytes as a string, so that expected jobs can be written as literals.
// The defaulted comparison covers both members: the right bytes under the wrong language still
// fail.
struct Job {
    std::string language;
    std::string bytes;
    bool operator==(const Job&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Job.
// Without it a failed comparison would dump the raw memory of the struct.
void PrintTo(const Job& job, std::ostream* out) { *out << job.language << ": \"" << job.bytes << "\""; }

// Keeps the printer's own order, so comparing the result with a list also checks which job
// finished first.
std::vector<Job> Jobs(const VirtualPrinter& printer)
{
    std::vector<Job> jobs;
    for (const PrintJob& job : printer.printJobs())
        jobs.push_back({job.language, std::string(job.bytes.begin(), job.bytes.end())});
    return jobs;
}

struct JobCase {
    const char* name;
    const char* language;             // of the profile
    std::vector<std::string> writes;  // one session, in this order
    // Empty when nothing in the data marks an end. "PRINT 1" without its line end could still grow
    // into "PRINT 10", so that job is missing here and appears only in afterEnd.
    std::vector<Job> beforeEnd;       // finished while the connection is still open
    // Includes the jobs of beforeEnd again, because the printer keeps finished jobs in its list.
    std::vector<Job> afterEnd;        // all jobs once it has ended
};

// These strings are built at run time and copied into Cases. Within one source file that happens
// in order of definition, so they must stay above the table.
const std::string Tspl = "CLS\r\nSIZE 30 mm,30 mm\r\nTEXT 10,10,\"0\",0,1,1,\"A\"\r\nPRINT 1\r\n";
const std::string Zpl = "^XA\r\n^FO0,10^CI14^A@N,24,24,SIMSUN.TTF^FDA^FS\r\n^XZ\r\n";
const std::string Epl = "N\r\nA10,10,0,1,2,2,N,\"A\"\r\nP1\r\n";

// The expected ESC bytes are split into two literals because a hex escape takes every hex digit
// that follows: in one literal, the A would become part of \x53.
const JobCase Cases[] = {
    {"tspl_in_pieces_ends_with_print", "TSPL", {"CLS\r\n", "SIZE 30 mm,30 mm\r\n", "TEXT 10,10,\"0\",0,1,1,\"A\"\r\n", "PRINT 1\r\n"}, {{"tspl", Tspl}}, {{"tspl", Tspl}}},
    {"print_line_still_arriving", "TSPL", {"CLS\r\nPRI", "NT 1"}, {}, {{"tspl", "CLS\r\nPRINT 1"}}},
    {"two_jobs_in_one_write", "TSPL", {Tspl + Tspl}, {{"tspl", Tspl}, {"tspl", Tspl}}, {{"tspl", Tspl}, {"tspl", Tspl}}},
    {"requests_between_are_not_print_data", "TSPL", {"CLS\r\n", "ZZZGETVERSION\r\n", "PRINT 1\r\n"}, {{"tspl", "CLS\r\nPRINT 1\r\n"}}, {{"tspl", "CLS\r\nPRINT 1\r\n"}}},
    {"zpl_ends_with_xz", "ZPL", {Zpl}, {{"zpl", Zpl}}, {{"zpl", Zpl}}},
    {"epl_ends_with_p", "EPL", {Epl}, {{"epl", Epl}}, {{"epl", Epl}}},
    {"esc_ends_with_the_connection", "ESC", {"\x1B\x53", "A\nB\n"}, {}, {{"esc",
                                                                          "\x1B\x53"
                                                                          "A\nB\n"}}},
    {"cpcl_text_ends_with_the_connection", "CPCL", {"A\r\nB\r\n"}, {}, {{"cpcl", "A\r\nB\r\n"}}},
    {"another_language_starts_a_new_job", "any", {"\x1B@", Zpl}, {{"esc", "\x1B@"}, {"zpl", Zpl}}, {{"esc", "\x1B@"}, {"zpl", Zpl}}},
    {"nothing_printed", "TSPL", {"ZZZGETVERSION\r\n"}, {}, {}},
};

TEST(PrintJobs, PrintDataIsGatheredIntoWholeJobsPerLanguage)
{
    for (const JobCase& c : Cases) {
        SCOPED_TRACE(c.name);
        // A new printer for each case, since finished jobs stay in the list and would show up in
        // the next case.
        VirtualPrinter printer(WithLanguage(c.language));
        auto session = printer.openSession();
        for (const std::string& write : c.writes)
            session->receive(reinterpret_cast<const uint8_t*>(write.data()), write.size());
        EXPECT_EQ(Jobs(printer), c.beforeEnd);
        // Dropping the session ends the connection, which finishes a job that its data left open.
        session.reset();
        EXPECT_EQ(Jobs(printer), c.afterEnd);
    }
}

TEST(PrintJobs, EachConnectionHasItsOwnJob)
{
    VirtualPrinter printer(WithLanguage("ESC"));
    auto first = printer.openSession();
    auto second = printer.openSession();
    const std::string a = "first\n", b = "second\n";
    first->receive(reinterpret_cast<const uint8_t*>(a.data()), a.size());
    second->receive(reinterpret_cast<const uint8_t*>(b.data()), b.size());
    first->receive(reinterpret_cast<const uint8_t*>(a.data()), a.size());
    second.reset();
    first.reset();
    // Jobs stand in the order they finished: second was closed first, so its job leads although
    // first wrote earlier. The two writes of first join into "first\nfirst\n" despite the write
    // between them.
    EXPECT_EQ(Jobs(printer), (std::vector<Job>{{"esc", b}, {"esc", a + a}}));
    printer.clearPrintJobs();
    EXPECT_TRUE(printer.printJobs().empty());
}

TEST(PrintJobs, TheTranscriptFileGetsALinePerJob)
{
    // Declared before the printer and the stream, so it is destroyed after them and the folder is
    // removed once both have let go of the file.
    QTemporaryDir folder;
    const std::string path = folder.filePath(QStringLiteral("transcript.log")).toStdString();
    VirtualPrinter printer(WithLanguage("EPL"));
    ASSERT_TRUE(printer.openTranscriptFile(path));
    // Seven bytes: N, CR, LF, P, 1, CR, LF. The P1 line finishes the job, and the file is read
    // while the printer still exists, so the line must already have been written out.
    printer.receive(reinterpret_cast<const uint8_t*>("N\r\nP1\r\n"), 7);
    std::ifstream file(path);
    std::stringstream content;
    content << file.rdbuf();
    EXPECT_NE(content.str().find("job epl 4E 0D 0A 50 31 0D 0A\n"), std::string::npos) << content.str();
}

TEST(PrinterStatusWord, TheStatusSetIsTheNextReply)
{
    // Not built by WithLanguage, which turns the key protocol off: the request below asks by key.
    VirtualPrinter printer;
    std::array<uint8_t, virtualprinter::kStatusSize> status{};
    status[17] = 0x20;
    status[18] = 0x05;
    printer.setStatus(status);
    const std::string request = "\x1B\x1C& V1 getval \"printer_status\"\r\n";
    const auto reply = printer.receive(reinterpret_cast<const uint8_t*>(request.data()), request.size());
    EXPECT_EQ(reply, std::vector<uint8_t>(status.begin(), status.end()));
}

}  // namespace
