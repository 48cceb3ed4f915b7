/*
 * Turns the options into a list of jobs, each pairing an input endpoint with an output endpoint,
 * and runs them on a small pool of threads. The threads claim jobs in turn from a shared atomic
 * counter. Each worker builds its own BatchHost, but all workers share one message mutex and one
 * ProgressBar, and the bar is wiped before any message prints. A named file is examined first and,
 * unless it is text, converted whole as a document. Text goes through the conversion stages, with
 * its source format detected per input under -f auto. The exit code is 1 when any job failed.
 */
#include "app/batch.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "app/cli_host.h"
#include "app/detection_report.h"
#include "conversion/format_table.h"
#include "conversion/pipeline.h"
#include "documents/convert_document.h"

namespace kaviron {
namespace {

namespace fs = std::filesystem;

// Shows how far a long run has got, on a terminal only, and not before the
// work has taken a moment.
class ProgressBar {
public:
    // The bar is drawn only when stderr is a terminal. total_bytes counts only named files, so the
    // bar's fraction measures file bytes.
    ProgressBar(std::uintmax_t total_bytes, std::size_t total_files)
        : total_bytes_(total_bytes), total_files_(total_files), enabled_(isatty(STDERR_FILENO) == 1) {}
    ~ProgressBar() { clear(); }

    void add_bytes(std::size_t n) {
        // Workers call this through BatchHost::progress; the counters are atomic, so the mutex is
        // taken only when drawing.
        done_bytes_ += n;
        maybe_draw();
    }
    void file_done() {
        ++done_files_;
        maybe_draw();
    }
    // Messages print on a line of their own, never into the bar.
    void clear() {
        std::lock_guard lock(mutex_);
        // Carriage return plus erase-to-end-of-line removes the drawn bar, so whatever prints next
        // starts on a clean line.
        if (shown_) std::fputs("\r\033[K", stderr);
        shown_ = false;
    }

private:
    void maybe_draw() {
        if (!enabled_) return;
        auto now = std::chrono::steady_clock::now();
        std::lock_guard lock(mutex_);
        // Nothing is drawn in the first half second, and after that at most once per 100 ms. last_
        // starts at the clock's epoch, so the first check after 500 ms passes.
        if (now - start_ < std::chrono::milliseconds(500) || now - last_ < std::chrono::milliseconds(100)) return;
        last_ = now;
        // With 30 MB of 120 MB done, fraction is 0.25. That gives 7 filled columns (7.5 truncated)
        // and "25%". The cap at 1.0 keeps the bar within its 30 columns if more bytes are reported
        // than were counted.
        double fraction = total_bytes_ == 0 ? 0.0 : static_cast<double>(done_bytes_.load()) / static_cast<double>(total_bytes_);
        fraction = std::min(fraction, 1.0);
        int filled = static_cast<int>(fraction * 30);
        // %.*s takes `filled` '=' characters from the 30-character run, and %*s pads the remaining
        // 30 - filled columns with blanks.
        std::fprintf(stderr, "\r\033[Kkaviron: [%.*s%*s] %3d%%", filled, "==============================", 30 - filled, "",
                     static_cast<int>(fraction * 100));
        // The file count appears only when there is more than one file.
        if (total_files_ > 1) std::fprintf(stderr, "  %zu/%zu files", done_files_.load(), total_files_);
        std::fflush(stderr);
        shown_ = true;
    }

    std::uintmax_t total_bytes_;
    std::size_t total_files_;
    bool enabled_;
    std::atomic<std::uintmax_t> done_bytes_{0};
    std::atomic<std::size_t> done_files_{0};
    // Guards shown_, last_ and the drawing itself, since several workers may draw.
    std::mutex mutex_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point last_{};
};

// One conversion's host: messages go through one lock so lines never mix.
class BatchHost : public CliHost {
public:
    BatchHost(std::mutex& lock, ProgressBar& bar) : lock_(lock), bar_(bar) {}
    void show_message(std::string_view text) override { say(text); }
    void report_error(std::string_view text) override { say(text); }
    void progress(std::size_t bytes) override { bar_.add_bytes(bytes); }

private:
    void say(std::string_view text) {
        // The bar is cleared under its own mutex before this host's shared lock is taken, so the
        // message starts at the beginning of a line.
        bar_.clear();
        std::lock_guard guard(lock_);
        print_error(text);
    }
    std::mutex& lock_;
    ProgressBar& bar_;
};

struct Job {
    Endpoint from;
    Endpoint to;
    OpenInput open;  // -f auto: a pipe named as input, whose start was taken to detect its format
};

// Builds one job per source. A clipboard input takes precedence over named inputs. No inputs means
// standard input to standard output, and "-" names standard input. With a directory, each output
// keeps the input's file name: "x/b.txt" with directory "out" goes to "out/b.txt".
std::vector<Job> plan(const Options& o) {
    std::vector<Job> jobs;
    if (o.from_clipboard) {
        jobs.push_back({Endpoint::clipboard(clipboard_format_of(o.from)), Endpoint::standard(), nullptr});
    } else if (o.inputs.empty()) {
        jobs.push_back({Endpoint::standard(), Endpoint::standard(), nullptr});
    } else {
        for (const std::string& in : o.inputs) {
            Endpoint from = in == "-" ? Endpoint::standard() : Endpoint::file(in);
            Endpoint to = Endpoint::standard();
            if (!o.directory.empty()) to = Endpoint::file((fs::path(o.directory) / fs::path(in).filename()).string());
            jobs.push_back({from, to, nullptr});
        }
    }
    // A clipboard output or a single output file then replaces every job's output, including the
    // directory outputs built above.
    for (Job& j : jobs) {
        if (o.to_clipboard) j.to = Endpoint::clipboard(clipboard_format_of(o.to));
        else if (!o.output.empty()) j.to = Endpoint::file(o.output);
    }
    return jobs;
}

}  // namespace

int run_options(const Options& o) {
    std::vector<Job> jobs = plan(o);
    if (!o.directory.empty()) {
        // Two inputs with the same name would overwrite each other's output.
        std::map<std::string, std::string> seen;
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            // For example, "x/a.txt" and "y/a.txt" both map to "out/a.txt". The second is refused
            // before anything is written or any directory is created.
            auto [it, fresh] = seen.emplace(jobs[i].to.name, o.inputs[i]);
            if (!fresh) {
                print_error("'" + it->second + "' and '" + o.inputs[i] + "' would both be written to '" +
                            jobs[i].to.name + "'");
                return 1;
            }
        }
        std::error_code ec;
        // No error is reported when the directory already exists.
        fs::create_directories(o.directory, ec);
        if (ec) {
            print_error("cannot create directory '" + o.directory + "': " + ec.message());
            return 1;
        }
    }

    std::uintmax_t total = 0;
    for (const Job& j : jobs) {
        std::error_code ec;
        // Standard input and the clipboard add nothing to the total.
        if (j.from.kind == Endpoint::Kind::File) total += fs::file_size(j.from.name, ec);
    }
    ProgressBar bar(total, jobs.size());
    std::mutex lock;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    // A lone text gets a second thread for its output; several texts are
    // spread over the cores instead, one thread each, as -j says.
    const ConversionPolicy policy{o.strict, o.lenient, jobs.size() == 1};
    DocumentOptions document(o.from, o.to, o.style);
    document.auto_source = o.detect_from;
    document.to_font = o.to_font;
    for (const auto& [name, format] : o.fonts) document.fonts.add(name, format);
    // Each call of next++ hands out a distinct index, so each job runs once. A worker stops when
    // the index it draws is past the end.
    auto worker = [&] {
        BatchHost host(lock, bar);
        for (std::size_t i = next++; i < jobs.size(); i = next++) {
            if (jobs[i].from.kind == Endpoint::Kind::File) {
                // Documents convert whole, in their own kind; text streams as always.
                std::optional<DocumentInput> input = examine_input(jobs[i].from.name, host);
                // A failed examination counts as a failure. Any kind other than text goes to
                // document conversion, which signals failure by returning 0.
                if (!input || input->kind != DocumentKind::Text) {
                    if (!input || convert_document_input(jobs[i].from.name, *input, jobs[i].to, document, host, policy) == 0) {
                        failed = true;
                    }
                    // file_done is called on every path, including failures, so the file count
                    // reaches the total.
                    bar.file_done();
                    continue;
                }
            }
            FormatCode source = o.from;
            if (o.detect_from) {
                // Each input on its own: a folder may hold files of several formats.
                std::optional<FormatCode> detected = detect_source(jobs[i].from, jobs[i].open, host);
                if (!detected) {
                    failed = true;
                    bar.file_done();
                    continue;
                }
                source = *detected;
            }
            // A format pair with no conversion stages counts as a failure.
            std::optional<Stages> stages = conversion_stages(source, o.to, o.style);
            if (!stages || convert_between(std::move(*stages), jobs[i].from, jobs[i].to, host, policy) == 0) failed = true;
            bar.file_done();
        }
    };
    // When -j is 0, the hardware thread count is used, and at least 1 since that count may be 0.
    // The result is capped at the job count: 8 cores and 3 jobs give 3 threads, two spawned plus
    // this one.
    unsigned threads = o.jobs != 0 ? o.jobs : std::max(1u, std::thread::hardware_concurrency());
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, jobs.size()));
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(worker);
    // The calling thread works too, so one job needs no extra thread.
    worker();
    for (std::thread& t : pool) t.join();
    // Leaves no bar on the terminal after the run.
    bar.clear();
    return failed ? 1 : 0;
}

}  // namespace kaviron
