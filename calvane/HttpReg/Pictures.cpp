// The pictures are drawn here with a few primitives on a small canvas and
// encoded on request, so the library carries code rather than files.
#include "Pictures.h"

#include <cstdint>
#include <functional>

#include <calvane/Framework/SysUtils.h>

namespace calvane {

namespace {

// The 16 colours of the classic VGA palette; 256-colour pictures add a
// ramp from white to blue and one from white to green after them.
enum Colour : uint8_t {
    Black, Maroon, Green, Olive, Navy, Purple, Teal, Silver,
    Grey, Red, Lime, Yellow, Blue, Fuchsia, Aqua, White
};
// Rows are red, green, blue, indexed by the Colour values above; PaletteEntry reads them for
// indices 0 to 15.
const uint8_t kVga[16][3] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                             {0, 0, 128},   {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                             {128, 128, 128}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
                             {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

// A grid of palette indices that every Draw function paints on; all primitives go through Set, so
// pixels that fall outside the canvas are dropped.
struct Canvas {
    int W, H;
    std::vector<uint8_t> Px;  // palette indices, top row first
    // Encode passes Silver, which becomes the background of every picture.
    Canvas(int AW, int AH, uint8_t Fill) : W(AW), H(AH), Px(size_t(AW * AH), Fill) {}
    // A point outside 0..W-1 by 0..H-1 is ignored, so the drawing helpers need no bounds checks of
    // their own.
    void Set(int X, int Y, uint8_t C) {
        if (X >= 0 && X < W && Y >= 0 && Y < H) Px[size_t(Y * W + X)] = C;
    }
    // Both ends are inclusive; X0 > X1 or Y0 > Y1 paints nothing.
    void Fill(int X0, int Y0, int X1, int Y1, uint8_t C) {
        for (int y = Y0; y <= Y1; ++y)
            for (int x = X0; x <= X1; ++x) Set(x, y, C);
    }
    void Frame(int X0, int Y0, int X1, int Y1, uint8_t C) {
        for (int x = X0; x <= X1; ++x) Set(x, Y0, C), Set(x, Y1, C);
        for (int y = Y0; y <= Y1; ++y) Set(X0, y, C), Set(X1, y, C);
    }
    // A raised box: light top-left edges, dark bottom-right ones.
    void Raised(int X0, int Y0, int X1, int Y1, uint8_t Face) {
        Fill(X0, Y0, X1, Y1, Face);
        for (int x = X0; x <= X1; ++x) Set(x, Y0, White), Set(x, Y1, Grey);
        for (int y = Y0; y <= Y1; ++y) Set(X0, y, White), Set(X1, y, Grey);
    }
    // A right-pointing arrow with its tip at (X, Y).
    void Arrow(int X, int Y, int Length, uint8_t C) {
        // The shaft covers Length+1 pixels: a tip at 20 with Length 9 covers x 11 to 20.
        for (int x = X - Length; x <= X; ++x) Set(x, Y, C);
        // The head is two diagonals, three pixels long, running back from the tip above and below
        // the shaft.
        for (int i = 1; i <= 3; ++i) Set(X - i, Y - i, C), Set(X - i, Y + i, C);
    }
    // A down-pointing triangle under (X, Y).
    void DropMark(int X, int Y, uint8_t C) {
        // Rows 5, 3 and 1 pixels wide, centred on X, at Y, Y+1 and Y+2.
        for (int i = 0; i < 3; ++i)
            for (int x = X - 2 + i; x <= X + 2 - i; ++x) Set(x, Y + i, C);
    }
    // A small database cylinder with its top at (X, Y).
    void Cylinder(int X, int Y, uint8_t Face, uint8_t Edge) {
        Fill(X, Y + 1, X + 7, Y + 7, Face);
        // Rims one pixel short of each side: the top at Y, the lid's lower edge at Y+2, and the
        // bottom at Y+8, one row below the filled body.
        for (int x = X + 1; x <= X + 6; ++x) Set(x, Y, Edge), Set(x, Y + 2, Edge), Set(x, Y + 8, Edge);
        for (int y = Y + 1; y <= Y + 7; ++y) Set(X, y, Edge), Set(X + 7, y, Edge);
    }
    // Text lines of a page.
    void Lines(int X0, int Y0, int X1, int Y1, uint8_t C) {
        // Every second row gets a line whose right end is pulled in by y mod 3, so with Y0 = 6 the
        // rows 6, 8 and 10 end at X1, X1-2 and X1-1.
        for (int y = Y0; y <= Y1; y += 2) Fill(X0, y, X1 - (y % 3), y, C);
    }
    // A page with a folded top-right corner.
    void Page(int X0, int Y0, int X1, int Y1) {
        Fill(X0, Y0, X1, Y1, White);
        Frame(X0, Y0, X1, Y1, Black);
        // Each step i fills silver from column X1-3+i to X1 down to row Y0+i, and sets one black
        // pixel of the fold's diagonal at (X1-4+i, Y0+i).
        for (int i = 0; i < 4; ++i) Fill(X1 - 3 + i, Y0, X1, Y0 + i, Silver), Set(X1 - 4 + i, Y0 + i, Black);
    }
};

// Body colours the inner box and the arrows; Double draws two arrows at rows 9 and 15 instead of
// one at row 12.
void DrawEngine(Canvas& C, uint8_t Body, bool Double) {
    C.Raised(1, 4, 22, 19, Silver);
    C.Fill(3, 6, 8, 17, Body);
    C.Frame(3, 6, 8, 17, Black);
    C.Arrow(20, Double ? 9 : 12, 9, Body);
    if (Double) C.Arrow(20, 15, 9, Body);
}

void DrawGrid(Canvas& C) {
    C.Fill(1, 3, 22, 20, White);
    C.Fill(1, 3, 22, 7, Navy);
    // Lines fall every 4 rows from 3 to 19 and every 7 columns from 1 to 22; the first row line
    // overdraws the top of the navy band.
    for (int y = 3; y <= 20; y += 4) C.Fill(1, y, 22, y, Black);
    for (int x = 1; x <= 22; x += 7) C.Fill(x, 3, x, 20, Black);
    C.Fill(2, 12, 7, 15, Yellow);
    C.Cylinder(15, 14, Teal, Black);
}

// Used only by 8-bit pictures, because rows 2 to 21 take indices 16 to 111, beyond the 16 VGA
// colours.
void DrawList(Canvas& C, bool WithData) {
    // Ramp colours (16..) shade the list's face from white to blue.
    for (int y = 2; y <= 21; ++y) C.Fill(2, y, 17, y, uint8_t(16 + (y - 2) * 5));
    C.Frame(2, 2, 17, 21, Black);
    C.Raised(17, 2, 22, 7, Silver);
    C.DropMark(19, 4, Black);
    for (int y = 5; y <= 18; y += 4) C.Fill(4, y, 14, y, Navy);
    C.Fill(3, 8, 16, 10, Blue);
    C.Fill(4, 9, 12, 9, White);
    // Index 196 lies in the white-to-green ramp, 60 steps past its start.
    if (WithData) C.Cylinder(14, 13, uint8_t(136 + 60), Black);
}

void DrawFilter(Canvas& C, bool File) {
    C.Page(3, 1, 18, 22);
    C.Lines(5, 6, 15, 20, Grey);
    // A funnel over the page: the filter.
    for (int i = 0; i < 5; ++i) C.Fill(11 + i, 12 + i, 22 - i, 12 + i, File ? Olive : Purple);
    // The funnel's rows narrow by one pixel on each side; File selects olive and a yellow tab at
    // the page's top left, otherwise purple.
    C.Fill(15, 17, 18, 21, File ? Olive : Purple);
    if (File) C.Fill(4, 2, 8, 4, Yellow);
}

void DrawInput(Canvas& C) {
    C.Fill(1, 7, 23, 17, White);
    C.Frame(1, 7, 23, 17, Grey);
    C.Frame(2, 8, 22, 16, Black);
    C.Fill(4, 10, 13, 14, Navy);
    C.Fill(16, 9, 16, 15, Black);
    C.Set(15, 9, Black), C.Set(17, 9, Black), C.Set(15, 15, Black), C.Set(17, 15, Black);
}

void DrawMaster(Canvas& C) {
    C.Fill(1, 2, 22, 21, White);
    C.Frame(1, 2, 22, 21, Black);
    C.Fill(2, 3, 21, 6, Navy);
    C.Fill(18, 4, 20, 5, Silver);
    C.Fill(4, 9, 19, 10, Maroon);
    C.Lines(4, 13, 19, 19, Grey);
}

// Draw paints a Size by Size canvas.
struct Picture {
    const char* Name;
    int Size;
    int Bits;  // 4: 16 colours, 8: 256 colours
    std::function<void(Canvas&)> Draw;
};

// Built on the first call and never destroyed, so the returned reference stays valid to the end of
// the process; entries are in upper-case name order.
const std::vector<Picture>& Pictures() {
    static const std::vector<Picture>* all = new std::vector<Picture>{
        {"TCGISTDENGINE", 24, 4, [](Canvas& c) { DrawEngine(c, Blue, false); }},
        {"TCGIWINENGINE", 24, 4, [](Canvas& c) { DrawEngine(c, Green, false); }},
        {"TGENERALHTTPENGINE", 24, 4, [](Canvas& c) { DrawEngine(c, Purple, true); }},
        {"THTTPDBGRID", 24, 4, DrawGrid},
        {"THTTPDBSELECT", 24, 8, [](Canvas& c) { DrawList(c, true); }},
        {"THTTPFILEFILTER", 24, 4, [](Canvas& c) { DrawFilter(c, true); }},
        {"THTTPINPUT", 25, 4, DrawInput},
        {"THTTPMASTER", 24, 4, DrawMaster},
        {"THTTPMEMOFILTER", 24, 4, [](Canvas& c) { DrawFilter(c, false); }},
        {"THTTPSELECT", 24, 8, [](Canvas& c) { DrawList(c, false); }},
    };
    return *all;
}

// 256-colour palette: VGA, a white-to-blue ramp (16..135), a white-to-green
// ramp (136..255).
void PaletteEntry(int I, uint8_t Rgb[3]) {
    // Index 16 gives t = 0, pure white; index 135 gives t = 255 and so (64, 64, 255).
    if (I < 16) {
        for (int k = 0; k < 3; ++k) Rgb[k] = kVga[I][k];
    } else if (I < 136) {
        const int t = (I - 16) * 255 / 119;
        Rgb[0] = Rgb[1] = uint8_t(255 - t * 3 / 4);
        Rgb[2] = 255;
    } else {
        // Index 255 ends at (64, 192, 64), because green fades a third as fast as red and blue.
        const int t = (I - 136) * 255 / 119;
        Rgb[0] = Rgb[2] = uint8_t(255 - t * 3 / 4);
        Rgb[1] = uint8_t(255 - t / 4);
    }
}

// Appends the low Bytes bytes of V, least significant first: V = 40 with Bytes = 4 gives hex 28 00
// 00 00.
void Le(std::string& Out, uint32_t V, int Bytes) {
    for (int i = 0; i < Bytes; ++i) Out += static_cast<char>((V >> (8 * i)) & 0xFF);
}

// Draws the picture afresh on each call and returns the complete file.
std::string Encode(const Picture& P) {
    Canvas c(P.Size, P.Size, Silver);
    P.Draw(c);
    const int colours = 1 << P.Bits;
    // Rows are padded to a multiple of 4 bytes: 24 pixels at 4 bits take 12 bytes, 25 pixels take
    // 13 padded to 16, and 24 at 8 bits take 24.
    const uint32_t rowBytes = uint32_t((P.Size * P.Bits + 31) / 32 * 4);
    // Pixels start after the 14-byte file header, the 40-byte info header and 4 bytes per palette
    // entry: 118 for 16 colours, 1078 for 256.
    const uint32_t offset = 14 + 40 + uint32_t(colours) * 4;
    const uint32_t imageSize = rowBytes * uint32_t(P.Size);
    std::string out;
    out += "BM";
    // File size: a 24-pixel 4-bit picture takes 118 + 12 * 24 = 406 bytes.
    Le(out, offset + imageSize, 4);
    Le(out, 0, 4);
    Le(out, offset, 4);
    // BITMAPINFOHEADER: positive height (rows bottom-up), one plane, BI_RGB.
    Le(out, 40, 4);
    // Width and height are both Size, so every picture is square.
    Le(out, uint32_t(P.Size), 4);
    Le(out, uint32_t(P.Size), 4);
    Le(out, 1, 2);
    Le(out, uint32_t(P.Bits), 2);
    Le(out, 0, 4);
    Le(out, imageSize, 4);
    Le(out, 2835, 4);  // 72 dpi
    Le(out, 2835, 4);
    Le(out, uint32_t(colours), 4);
    Le(out, 0, 4);
    for (int i = 0; i < colours; ++i) {
        uint8_t rgb[3];
        PaletteEntry(i, rgb);
        out += static_cast<char>(rgb[2]);  // blue, green, red, reserved
        out += static_cast<char>(rgb[1]);
        out += static_cast<char>(rgb[0]);
        out += '\0';
    }
    // The bottom canvas row is written first, as a positive height requires.
    for (int y = P.Size - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < P.Size; ++x) {
            // At 4 bits an even x starts a byte with its index in the high nibble and the next odd
            // x ORs into the low nibble; an odd width leaves the last low nibble zero.
            const uint8_t px = c.Px[size_t(y * P.Size + x)];
            if (P.Bits == 8) row += static_cast<char>(px);
            else if (x % 2 == 0) row += static_cast<char>(px << 4);
            else row.back() = static_cast<char>(static_cast<uint8_t>(row.back()) | (px & 0x0F));
        }
        row.resize(rowBytes, '\0');
        out += row;
    }
    return out;
}

}  // namespace

// The upper-cased name is matched against the table; an unknown name yields an empty string rather
// than an error.
std::string PalettePicture(const std::string& ClassName) {
    const std::string name = AnsiUpperCase(ClassName);
    for (const Picture& p : Pictures())
        if (name == p.Name) return Encode(p);
    return std::string();
}

// The names come in table order.
std::vector<std::string> PalettePictureNames() {
    std::vector<std::string> names;
    for (const Picture& p : Pictures()) names.push_back(p.Name);
    return names;
}

}  // namespace calvane
