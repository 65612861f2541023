// Replays inputs through a fuzz target without libFuzzer: every file named
// on the command line, and every file inside each directory named, in name
// order. A failed property aborts (see FuzzCheck.h), so a regression in a
// parser fails the test that replays the corpus. Built with the normal
// compiler, so every build checks the corpora, the sanitizer builds too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Bytes, size_t Size);

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> Inputs(const char* Arg) {
    std::vector<fs::path> files;
    if (fs::is_directory(Arg)) {
        for (const fs::directory_entry& e : fs::directory_iterator(Arg))
            if (e.is_regular_file()) files.push_back(e.path());
        std::sort(files.begin(), files.end());
    } else {
        files.emplace_back(Arg);
    }
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    size_t replayed = 0;
    for (int i = 1; i < argc; ++i) {
        for (const fs::path& file : Inputs(argv[i])) {
            std::ifstream in(file, std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "cannot read %s\n", file.c_str());
                return 1;
            }
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // A copy of exactly the input's size, so that reading past its
            // end shows under AddressSanitizer as it would under libFuzzer.
            std::vector<uint8_t> data(bytes.begin(), bytes.end());
            LLVMFuzzerTestOneInput(data.empty() ? nullptr : data.data(), data.size());
            ++replayed;
        }
    }
    if (replayed == 0) {
        std::fprintf(stderr, "no inputs replayed\n");
        return 1;
    }
    std::printf("replayed %zu inputs\n", replayed);
    return 0;
}
