// The palette pictures: one uncompressed device-independent bitmap per
// component class, named after the class in upper case (THTTPDBGRID).
#pragma once

#include <string>
#include <vector>

namespace calvane {

// The picture of the class as the bytes of a .bmp file (BITMAPFILEHEADER,
// BITMAPINFOHEADER, palette, rows bottom-up); "" when the class has none.
// The name is compared without regard to case.
std::string PalettePicture(const std::string& ClassName);
// The picture names, in upper case and sorted.
std::vector<std::string> PalettePictureNames();

}  // namespace calvane
