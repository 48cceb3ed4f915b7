// Runs a fuzz target without libFuzzer: every file named on the command line
// (a directory stands for the files in it), then a few deterministic
// mutations of each, so the targets also build with g++ and run their seed
// corpus as ordinary tests.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// The fuzz target linked into this program defines this function.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

// The file is opened in binary mode, so its bytes reach the target without newline translation.
std::vector<std::uint8_t> read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The target's return value is ignored.
void run(const std::vector<std::uint8_t>& input) { LLVMFuzzerTestOneInput(input.data(), input.size()); }

// The kinds of change libFuzzer makes most: a byte changed, inserted or
// removed, a slice repeated, a piece of another input spliced in.
std::vector<std::uint8_t> mutate(std::vector<std::uint8_t> s, const std::vector<std::uint8_t>& other, std::mt19937& rng) {
    // pick(n) returns a value in [0, n), and 0 for n == 0, so an empty vector never leads to a
    // modulo by zero.
    auto pick = [&](std::size_t n) { return n == 0 ? std::size_t{0} : static_cast<std::size_t>(rng() % n); };
    // Each mutation makes between one and four edits.
    for (int edits = 1 + static_cast<int>(rng() % 4); edits > 0; --edits) {
        // The position can equal the size, so an insertion may also go at the end.
        std::size_t at = pick(s.size() + 1);
        switch (rng() % 5) {
            case 0:
                if (!s.empty()) s[pick(s.size())] = static_cast<std::uint8_t>(rng());
                break;
            case 1:
                s.insert(s.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(rng()));
                break;
            case 2: {
                // The erase is clipped to what follows the position. For example, with size 10,
                // position 7 and a pick of 5, n = min(6, 3) = 3. A position at the end erases
                // nothing.
                std::size_t n = std::min(pick(16) + 1, s.size() - std::min(at, s.size()));
                s.erase(s.begin() + static_cast<std::ptrdiff_t>(at), s.begin() + static_cast<std::ptrdiff_t>(at + n));
                break;
            }
            case 3: {
                // The slice is copied out before the insert, because inserting into s would
                // invalidate iterators into s. An empty s gives n = 0.
                std::size_t from = pick(s.size());
                std::size_t n = std::min(pick(32) + 1, s.size() - from);
                std::vector<std::uint8_t> slice(s.begin() + static_cast<std::ptrdiff_t>(from),
                                                s.begin() + static_cast<std::ptrdiff_t>(from + n));
                s.insert(s.begin() + static_cast<std::ptrdiff_t>(at), slice.begin(), slice.end());
                break;
            }
            default: {
                // The splice takes up to 64 bytes of the partner input. An empty partner gives n =
                // 0 and inserts nothing.
                std::size_t from = pick(other.size());
                std::size_t n = std::min(pick(64) + 1, other.size() - from);
                s.insert(s.begin() + static_cast<std::ptrdiff_t>(at), other.begin() + static_cast<std::ptrdiff_t>(from),
                         other.begin() + static_cast<std::ptrdiff_t>(from + n));
                break;
            }
        }
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<fs::path> files;
    int mutations = 32;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // The count after "-mutations=" is read with atoi. Text that is not a number gives 0, and
        // any count of 0 or below runs no mutations.
        if (arg.rfind("-mutations=", 0) == 0) {
            mutations = std::atoi(arg.c_str() + 11);
            continue;
        }
        // A directory contributes only its direct regular files; subdirectories are not entered.
        if (fs::is_directory(arg)) {
            for (const fs::directory_entry& e : fs::directory_iterator(arg)) {
                if (e.is_regular_file()) files.push_back(e.path());
            }
        } else {
            files.emplace_back(arg);
        }
    }
    // Sorting fixes the run order whatever order the directory listing gives, which keeps the
    // mutation sequence repeatable.
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "%s: no inputs to replay\n", argv[0]);
        return 1;
    }
    std::vector<std::vector<std::uint8_t>> inputs;
    for (const fs::path& f : files) {
        // A named path that does not exist was not a directory, so it was added as a file above
        // and is caught here.
        if (!fs::exists(f)) {
            std::fprintf(stderr, "%s: no such input %s\n", argv[0], f.c_str());
            return 1;
        }
        inputs.push_back(read_file(f));
        // Each seed is run unchanged before any mutation is made.
        run(inputs.back());
    }
    // The fixed seed gives the same mutations on every run.
    std::mt19937 rng(2024);
    std::size_t runs = inputs.size();
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        // The splice partner is chosen at random and may be the same input.
        for (int m = 0; m < mutations; ++m, ++runs) run(mutate(inputs[i], inputs[rng() % inputs.size()], rng));
    }
    // The mutation count is runs minus the seeds, for example 3 seeds times 32 mutations gives 96.
    std::printf("replayed %zu inputs and %zu mutations of them\n", inputs.size(), runs - inputs.size());
    return 0;
}
