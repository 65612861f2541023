// Writes the palette pictures as <NAME>.bmp files into the directory given
// as the argument, for a design host that reads them from files.
#include <calvane/HttpReg/Pictures.h>

#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s directory\n", argv[0]);
        return 2;
    }
    for (const std::string& name : calvane::PalettePictureNames()) {
        const std::string path = std::string(argv[1]) + "/" + name + ".bmp";
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << calvane::PalettePicture(name);
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
