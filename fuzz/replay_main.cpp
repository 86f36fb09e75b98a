// SPDX-License-Identifier: GPL-3.0-or-later
// A fuzz target as a plain program of the test build: it runs the target
// over files as libFuzzer runs it over its corpus, every file of the folders
// named when it was built (its seeds, and fuzz/regressions/<target>, the
// inputs that once failed) and of those on its command line. A failure ends
// it as it ends a fuzzer: a sanitizer's report, or the target's own check.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char *argv[])
{
    std::vector<std::string> folders;
    std::string named = PARVANE_REPLAY_FOLDERS;
    for (size_t start = 0; start <= named.size();) {
        const size_t end = std::min(named.find('|', start), named.size());
        if (end > start)
            folders.push_back(named.substr(start, end - start));
        start = end + 1;
    }
    for (int i = 1; i < argc; ++i)
        folders.emplace_back(argv[i]);

    std::vector<std::filesystem::path> files;
    for (const std::string &folder : folders) {
        if (!std::filesystem::is_directory(folder))
            continue;
        for (const auto &entry : std::filesystem::directory_iterator(folder)) {
            if (entry.is_regular_file())
                files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path &file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // A buffer of exactly the input's size, as libFuzzer hands it over,
        // so that a read past its end is caught.
        const auto data = std::make_unique<uint8_t[]>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), data.get());
        LLVMFuzzerTestOneInput(data.get(), bytes.size());
    }
    std::printf("%zu inputs replayed\n", files.size());
    return files.empty() ? 1 : 0;
}
