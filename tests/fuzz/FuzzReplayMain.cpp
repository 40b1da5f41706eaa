// The main of a fuzz target in the ordinary build: runs the target over every file of its seed
// corpus, then over a fixed number of mutations of them made from a fixed seed, so every run of the
// test sees the same inputs. Files named on the command line are run as they are (to replay a crash).
//
//   fuzz_<target> [--mutations N] [--seed S] [--max-size BYTES] PATH...
//
// PATH is a folder (every regular file in it) or a file. When an input crashes the target, it is
// written to "fuzz-crash-<target>" in the working folder before the process dies, so
// `fuzz_<target> fuzz-crash-<target>` replays it. In a sanitizer build a report ends the process
// with abort() (see the default options below), so a finding is kept like any other crash.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

// Read by the sanitizer runtimes of a sanitizer build (and by nothing otherwise). By default a
// report ends the process with exit(1), which no signal handler sees; abort_on_error raises
// SIGABRT instead, so the input that caused the report is written out. ASAN_OPTIONS and
// UBSAN_OPTIONS still override these.
extern "C" __attribute__((visibility("default"), used)) const char *__asan_default_options()
{
    return "abort_on_error=1";
}
extern "C" __attribute__((visibility("default"), used)) const char *__ubsan_default_options()
{
    return "abort_on_error=1:print_stacktrace=1";
}

namespace {

using Bytes = std::vector<std::uint8_t>;

// The input being run, for the crash handler.
const Bytes *g_current = nullptr;
char g_crashPath[512] = "fuzz-crash";

void writeAll(int fd, const void *data, std::size_t size)
{
    const auto *bytes = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written <= 0)
            return;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

void onFatalSignal(int signal)
{
    // Only async-signal-safe calls here.
    if (g_current) {
        const int fd = ::open(g_crashPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            writeAll(fd, g_current->data(), g_current->size());
            ::close(fd);
        }
        const char note[] = "\nfuzz replay: the crashing input was written to ";
        writeAll(STDERR_FILENO, note, sizeof note - 1);
        writeAll(STDERR_FILENO, g_crashPath, std::strlen(g_crashPath));
        writeAll(STDERR_FILENO, "\n", 1);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void run(const Bytes &input)
{
    g_current = &input;
    // A copy of exactly the input's size, so that a read past its end is a read past an allocation.
    const std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[input.size()]);
    std::copy(input.begin(), input.end(), exact.get());
    LLVMFuzzerTestOneInput(exact.get(), input.size());
    g_current = nullptr;
}

bool readFile(const std::filesystem::path &path, Bytes &out)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

// Byte values that matter to the parsers: JSON punctuation, the record separator, digits, line
// ends, the extremes.
constexpr std::string_view kInterestingBytes{"\x00\x1e\xff\x7f\x80{}[]\":,\\/ \n\r\t0123456789-+.eE%?&=TF"
                                             "RBtnfu",
                                             46};
// Pieces that often reach the edges of number and text readers.
const std::string_view kInterestingPieces[] = {
    "null",
    "true",
    "false",
    "-1",
    "0",
    "2147483648",
    "-9223372036854775809",
    "1e999",
    "1.5",
    "\"\"",
    "\\u0000",
    "\\ud800",
    "18446744073709551615",
    "{}",
    "[]",
    "%",
    "%ff",
    "0001-01-01T00:00:00",
    "\xc3\xa9",
    "\xed\xa0\x80",
};

class Mutator
{
public:
    Mutator(std::uint64_t seed, std::size_t maxSize) : m_random(seed), m_maxSize(maxSize) {}

    Bytes mutate(const std::vector<Bytes> &corpus)
    {
        Bytes out = corpus[below(corpus.size())];
        const std::size_t steps = 1 + below(4);
        for (std::size_t i = 0; i < steps; ++i)
            step(out, corpus);
        if (out.size() > m_maxSize)
            out.resize(m_maxSize);
        return out;
    }

private:
    std::size_t below(std::size_t n)
    {
        return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(m_random);
    }

    void insert(Bytes &out, std::string_view piece)
    {
        const std::size_t at = below(out.size() + 1);
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), piece.begin(), piece.end());
    }

    void step(Bytes &out, const std::vector<Bytes> &corpus)
    {
        switch (below(out.empty() ? 3 : 10)) {
        case 0:
            insert(out, std::string_view(&kInterestingBytes[below(kInterestingBytes.size())], 1));
            break;
        case 1: {
            const auto &piece = kInterestingPieces[below(std::size(kInterestingPieces))];
            insert(out, piece);
            break;
        }
        case 2: { // a piece of another input
            const Bytes &other = corpus[below(corpus.size())];
            if (other.empty())
                break;
            const std::size_t from = below(other.size());
            const std::size_t length = 1 + below(std::min<std::size_t>(other.size() - from, 64));
            const std::size_t at = below(out.size() + 1);
            out.insert(out.begin() + static_cast<std::ptrdiff_t>(at),
                       other.begin() + static_cast<std::ptrdiff_t>(from),
                       other.begin() + static_cast<std::ptrdiff_t>(from + length));
            break;
        }
        case 3:
            out[below(out.size())] ^= static_cast<std::uint8_t>(1u << below(8));
            break;
        case 4:
            out[below(out.size())] = static_cast<std::uint8_t>(below(256));
            break;
        case 5:
            out[below(out.size())] =
                static_cast<std::uint8_t>(kInterestingBytes[below(kInterestingBytes.size())]);
            break;
        case 6: { // erase a range
            const std::size_t from = below(out.size());
            const std::size_t length = 1 + below(std::min<std::size_t>(out.size() - from, 16));
            out.erase(out.begin() + static_cast<std::ptrdiff_t>(from),
                      out.begin() + static_cast<std::ptrdiff_t>(from + length));
            break;
        }
        case 7: { // repeat a range
            const std::size_t from = below(out.size());
            const std::size_t length = 1 + below(std::min<std::size_t>(out.size() - from, 32));
            const Bytes range(out.begin() + static_cast<std::ptrdiff_t>(from),
                              out.begin() + static_cast<std::ptrdiff_t>(from + length));
            const std::size_t times = 1 + below(8);
            for (std::size_t i = 0; i < times && out.size() < m_maxSize; ++i)
                out.insert(out.begin() + static_cast<std::ptrdiff_t>(from), range.begin(), range.end());
            break;
        }
        case 8:
            out.resize(below(out.size()));
            break;
        case 9: {
            const std::size_t a = below(out.size());
            const std::size_t b = below(out.size());
            std::swap(out[a], out[b]);
            break;
        }
        }
    }

    std::mt19937_64 m_random;
    std::size_t m_maxSize;
};

void usage(const char *program)
{
    std::fprintf(stderr, "usage: %s [--mutations N] [--seed S] [--max-size BYTES] PATH...\n", program);
}

} // namespace

int main(int argc, char **argv)
{
    std::size_t mutations = 0;
    std::uint64_t seed = 1;
    std::size_t maxSize = 64 * 1024;
    std::vector<std::filesystem::path> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if ((arg == "--mutations" || arg == "--seed" || arg == "--max-size") && i + 1 < argc) {
            const unsigned long long value = std::strtoull(argv[++i], nullptr, 10);
            if (arg == "--mutations")
                mutations = value;
            else if (arg == "--seed")
                seed = value;
            else
                maxSize = value;
        } else if (arg.starts_with("--")) {
            usage(argv[0]);
            return 2;
        } else {
            paths.emplace_back(arg);
        }
    }
    if (paths.empty()) {
        usage(argv[0]);
        return 2;
    }
    const std::string name = std::filesystem::path(argv[0]).filename().string();
    std::snprintf(g_crashPath, sizeof g_crashPath, "fuzz-crash-%s", name.c_str());
    for (const int signal : {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL})
        std::signal(signal, onFatalSignal);

    std::vector<Bytes> corpus;
    for (const auto &path : paths) {
        std::vector<std::filesystem::path> files;
        std::error_code error;
        if (std::filesystem::is_directory(path, error)) {
            for (const auto &entry : std::filesystem::directory_iterator(path, error))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
            // Directory order differs between machines; the mutations must not.
            std::sort(files.begin(), files.end());
        } else {
            files.push_back(path);
        }
        for (const auto &file : files) {
            Bytes bytes;
            if (!readFile(file, bytes)) {
                std::fprintf(stderr, "%s: cannot read %s\n", name.c_str(), file.string().c_str());
                return 1;
            }
            corpus.push_back(std::move(bytes));
        }
    }
    if (corpus.empty()) {
        // A corpus that went missing must not pass as a corpus that passed.
        std::fprintf(stderr, "%s: no input files\n", name.c_str());
        return 1;
    }

    const auto start = std::chrono::steady_clock::now();
    for (const Bytes &input : corpus)
        run(input);
    Mutator mutator(seed, maxSize);
    for (std::size_t i = 0; i < mutations; ++i)
        run(mutator.mutate(corpus));
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    std::printf("%s: %zu inputs and %zu mutations (seed %llu) in %lld ms, no failure\n", name.c_str(),
                corpus.size(), mutations, static_cast<unsigned long long>(seed),
                static_cast<long long>(elapsed.count()));
    return 0;
}
