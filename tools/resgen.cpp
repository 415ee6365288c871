// Draws the program's and the framework's images at build time and writes
// them as resource files. Runs on the build machine: plain C++, no Windows
// headers.
//
//   resgen OUTDIR   writes into OUTDIR:
//     trails.ico          icon 100, the program's: 32 x 32 and 16 x 16
//     framework_icon.bin      icon 199, the framework's (32 x 32), as its two
//     framework_icon_dir.bin  raw resources: the image and the icon's directory
//     monitor.bmp         bitmap 3010: the monitor picture and its mask side by side
//     corner_default.bmp  bitmaps 3011 to 3013: the corner buttons for Default,
//     corner_now.bmp      Now and Never
//     corner_never.bmp

#include "../resources/zorvik_res.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

class Canvas {
public:
    explicit Canvas(int size) : size_(size), pixels_(static_cast<size_t>(size * size)) {}

    int Size() const { return size_; }
    Rgba& At(int x, int y) { return pixels_[static_cast<size_t>(y * size_ + x)]; }
    const Rgba& At(int x, int y) const { return pixels_[static_cast<size_t>(y * size_ + x)]; }

    // Additive soft dot, as the effect blends its points.
    void AddDot(float cx, float cy, float radius, Rgba colour)
    {
        for (int y = 0; y < size_; ++y) {
            for (int x = 0; x < size_; ++x) {
                const float dx = x + 0.5f - cx;
                const float dy = y + 0.5f - cy;
                const float d = std::sqrt(dx * dx + dy * dy);
                const float cover = std::clamp(radius + 0.5f - d, 0.0f, 1.0f) * colour.a;
                Rgba& p = At(x, y);
                p.r = std::min(1.0f, p.r + colour.r * cover);
                p.g = std::min(1.0f, p.g + colour.g * cover);
                p.b = std::min(1.0f, p.b + colour.b * cover);
            }
        }
    }

private:
    int size_;
    std::vector<Rgba> pixels_;
};

// A dark rounded tile with three fading trails, red, green and blue, curling
// in towards the centre, each ending in a bright, whitish head.
Canvas DrawTrailsIcon(int size)
{
    Canvas canvas(size);
    const float s = static_cast<float>(size);
    const float corner = s * 0.18f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            const float qx = std::max({corner - px, px - (s - corner), 0.0f});
            const float qy = std::max({corner - py, py - (s - corner), 0.0f});
            const float outside = std::sqrt(qx * qx + qy * qy) - corner;
            Rgba& p = canvas.At(x, y);
            p = {0.02f, 0.02f, 0.07f, std::clamp(0.5f - outside, 0.0f, 1.0f)};
        }
    }
    const Rgba channel[3] = {{1, 0.15f, 0.15f, 1}, {0.15f, 1, 0.15f, 1}, {0.2f, 0.35f, 1, 1}};
    const int points = size >= 32 ? 40 : 18;
    const float pi = 3.14159265f;
    for (int c = 0; c < 3; ++c) {
        for (int i = points - 1; i >= 0; --i) {
            const float t = static_cast<float>(i) / (points - 1);  // 0 head, 1 tail
            const float angle = c * 2.0f * pi / 3.0f + t * 1.6f * pi;
            const float radius = s * (0.12f + 0.30f * t);
            const float x = s * 0.5f + radius * std::cos(angle);
            const float y = s * 0.5f + radius * std::sin(angle);
            Rgba colour = channel[c];
            colour.a = 0.85f * (1.0f - t) + 0.1f;
            canvas.AddDot(x, y, s * (i == 0 ? 0.075f : 0.04f), colour);
        }
        const float x = s * 0.5f + s * 0.12f * std::cos(c * 2.0f * pi / 3.0f);
        const float y = s * 0.5f + s * 0.12f * std::sin(c * 2.0f * pi / 3.0f);
        canvas.AddDot(x, y, s * 0.03f, {0.8f, 0.8f, 0.8f, 1});
    }
    return canvas;
}

void PutU16(std::vector<uint8_t>& out, unsigned v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

uint8_t ToByte(float v)
{
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// One icon image: a 32-bit DIB (bottom-up, straight alpha) and its AND mask.
std::vector<uint8_t> IconImage(const Canvas& canvas)
{
    const int n = canvas.Size();
    const int maskStride = ((n + 31) / 32) * 4;
    std::vector<uint8_t> out;
    PutU32(out, 40);
    PutU32(out, static_cast<uint32_t>(n));
    PutU32(out, static_cast<uint32_t>(2 * n));  // colour rows plus mask rows
    PutU16(out, 1);
    PutU16(out, 32);
    PutU32(out, 0);
    PutU32(out, static_cast<uint32_t>(n * n * 4 + maskStride * n));
    for (int i = 0; i < 4; ++i)
        PutU32(out, 0);
    for (int y = n - 1; y >= 0; --y) {
        for (int x = 0; x < n; ++x) {
            const Rgba& p = canvas.At(x, y);
            out.push_back(ToByte(p.b));
            out.push_back(ToByte(p.g));
            out.push_back(ToByte(p.r));
            out.push_back(ToByte(p.a));
        }
    }
    for (int y = n - 1; y >= 0; --y) {
        std::vector<uint8_t> row(static_cast<size_t>(maskStride), 0);
        for (int x = 0; x < n; ++x) {
            if (canvas.At(x, y).a < 0.5f)
                row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

std::vector<uint8_t> IconFile(const std::vector<Canvas>& images)
{
    std::vector<uint8_t> out;
    PutU16(out, 0);
    PutU16(out, 1);
    PutU16(out, static_cast<unsigned>(images.size()));
    std::vector<std::vector<uint8_t>> data;
    for (const Canvas& c : images)
        data.push_back(IconImage(c));
    uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        out.push_back(static_cast<uint8_t>(images[i].Size()));
        out.push_back(static_cast<uint8_t>(images[i].Size()));
        out.push_back(0);  // no palette
        out.push_back(0);
        PutU16(out, 1);
        PutU16(out, 32);
        PutU32(out, static_cast<uint32_t>(data[i].size()));
        PutU32(out, offset);
        offset += static_cast<uint32_t>(data[i].size());
    }
    for (const auto& d : data)
        out.insert(out.end(), d.begin(), d.end());
    return out;
}

// A small monitor with a teal screen: the framework's own icon.
Canvas DrawFrameworkIcon()
{
    constexpr int n = 32;
    Canvas canvas(n);
    auto fill = [&](int x0, int y0, int x1, int y1, Rgba colour) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                canvas.At(x, y) = colour;
    };
    const Rgba black{0, 0, 0, 1}, grey{0.75f, 0.75f, 0.75f, 1}, white{1, 1, 1, 1};
    const Rgba dark{0.5f, 0.5f, 0.5f, 1}, teal{0, 0.5f, 0.5f, 1};
    fill(1, 2, 31, 25, black);
    fill(2, 3, 30, 24, grey);
    fill(2, 3, 30, 4, white);
    fill(2, 3, 3, 24, white);
    fill(5, 6, 27, 20, dark);
    fill(6, 7, 27, 20, teal);
    fill(24, 21, 27, 22, {0, 1, 0, 1});
    fill(12, 25, 20, 27, grey);
    fill(7, 27, 25, 30, black);
    fill(8, 27, 24, 29, grey);
    // Three trail dots on the screen, the program's theme.
    canvas.AddDot(11, 15, 1.5f, {1, 0.3f, 0.3f, 1});
    canvas.AddDot(16, 11, 1.5f, {0.3f, 1, 0.3f, 1});
    canvas.AddDot(21, 14, 1.5f, {0.4f, 0.5f, 1, 1});
    return canvas;
}

// The standard 16-colour palette, in the order of the Windows system palette.
enum Colour : uint8_t {
    kBlack, kDarkRed, kDarkGreen, kOlive, kNavy, kPurple, kTeal, kLightGrey,
    kDarkGrey, kRed, kGreen, kYellow, kBlue, kMagenta, kCyan, kWhite,
};
constexpr uint8_t kPalette[16][3] = {
    {0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0}, {0, 0, 128}, {128, 0, 128},
    {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0},
    {255, 255, 0}, {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
};

// A picture in palette indices.
class IndexedImage {
public:
    IndexedImage(int width, int height, Colour background)
        : width_(width), height_(height), pixels_(static_cast<size_t>(width * height), background)
    {
    }

    int Width() const { return width_; }
    int Height() const { return height_; }
    uint8_t At(int x, int y) const { return pixels_[static_cast<size_t>(y * width_ + x)]; }
    void Set(int x, int y, Colour c) { pixels_[static_cast<size_t>(y * width_ + x)] = c; }

    // Fills [x0, x1) x [y0, y1).
    void Fill(int x0, int y0, int x1, int y1, Colour c)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                Set(x, y, c);
    }

    // A raised bevel inside [x0, x1) x [y0, y1): light top and left, dark bottom and right.
    void Raised(int x0, int y0, int x1, int y1, Colour light, Colour dark)
    {
        Fill(x0, y0, x1, y0 + 1, light);
        Fill(x0, y0, x0 + 1, y1, light);
        Fill(x0, y1 - 1, x1, y1, dark);
        Fill(x1 - 1, y0, x1, y1, dark);
    }

private:
    int width_;
    int height_;
    std::vector<uint8_t> pixels_;
};

// A 4-bit bottom-up BMP file with the standard palette.
std::vector<uint8_t> BitmapFile(const IndexedImage& image)
{
    const int stride = ((image.Width() * 4 + 31) / 32) * 4;
    const uint32_t bits = static_cast<uint32_t>(stride * image.Height());
    const uint32_t offset = 14 + 40 + 16 * 4;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    PutU32(out, offset + bits);
    PutU32(out, 0);
    PutU32(out, offset);
    PutU32(out, 40);
    PutU32(out, static_cast<uint32_t>(image.Width()));
    PutU32(out, static_cast<uint32_t>(image.Height()));
    PutU16(out, 1);
    PutU16(out, 4);
    PutU32(out, 0);  // BI_RGB
    PutU32(out, bits);
    PutU32(out, 2835);  // 72 dpi
    PutU32(out, 2835);
    PutU32(out, 16);
    PutU32(out, 16);
    for (const auto& rgb : kPalette) {
        out.push_back(rgb[2]);
        out.push_back(rgb[1]);
        out.push_back(rgb[0]);
        out.push_back(0);
    }
    for (int y = image.Height() - 1; y >= 0; --y) {
        std::vector<uint8_t> row(static_cast<size_t>(stride), 0);
        for (int x = 0; x < image.Width(); ++x)
            row[static_cast<size_t>(x / 2)] |= static_cast<uint8_t>(image.At(x, y) << (x % 2 ? 0 : 4));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// Bitmap 3010: the picture on the left (184 x 170) and its mask on the right.
// The teal screen covers exactly (16, 17)-(169, 130), right and bottom
// exclusive: the monitor control places its corner buttons and previews there.
IndexedImage DrawMonitor()
{
    constexpr int w = 184, h = 170;
    IndexedImage picture(w, h, kBlack);
    IndexedImage mask(w, h, kWhite);
    auto opaque = [&](int x0, int y0, int x1, int y1, Colour c) {
        picture.Fill(x0, y0, x1, y1, c);
        mask.Fill(x0, y0, x1, y1, kBlack);
    };
    // The case: grey with a black outline and a raised bevel.
    opaque(0, 0, w, 148, kBlack);
    picture.Fill(1, 1, w - 1, 147, kLightGrey);
    picture.Raised(1, 1, w - 1, 147, kWhite, kDarkGrey);
    // The screen, sunk into the case: a dark edge, a light rim beyond it.
    picture.Fill(14, 15, 171, 132, kWhite);
    picture.Fill(14, 15, 170, 131, kDarkGrey);
    picture.Fill(16, 17, 169, 130, kTeal);
    // Power light and button below the screen.
    picture.Fill(158, 137, 163, 140, kGreen);
    picture.Fill(146, 137, 154, 141, kDarkGrey);
    picture.Fill(146, 137, 153, 140, kLightGrey);
    // The stand: a neck and a foot.
    opaque(72, 148, 112, 156, kDarkGrey);
    picture.Fill(73, 148, 111, 155, kLightGrey);
    opaque(44, 156, 140, 166, kBlack);
    picture.Fill(45, 157, 139, 165, kLightGrey);
    picture.Raised(45, 157, 139, 165, kWhite, kDarkGrey);

    IndexedImage both(2 * w, h, kBlack);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            both.Set(x, y, static_cast<Colour>(picture.At(x, y)));
            both.Set(w + x, y, static_cast<Colour>(mask.At(x, y)));
        }
    }
    return both;
}

enum class Mark { None, Check, Dot };

// Bitmaps 3011 to 3013: a raised light grey button, 24 x 22, plain, with a
// black check mark, or with a dark red dot.
IndexedImage DrawCornerButton(Mark mark)
{
    constexpr int w = 24, h = 22;
    IndexedImage button(w, h, kLightGrey);
    button.Raised(0, 0, w, h, kWhite, kBlack);
    button.Fill(1, h - 2, w - 1, h - 1, kDarkGrey);
    button.Fill(w - 2, 1, w - 1, h - 1, kDarkGrey);
    if (mark == Mark::Check) {
        // Down from (6, 10) to (10, 14), then up to (17, 7), two pixels thick.
        for (int i = 0; i <= 4; ++i)
            button.Fill(6 + i, 10 + i, 7 + i, 12 + i, kBlack);
        for (int i = 0; i <= 7; ++i)
            button.Fill(10 + i, 14 - i, 11 + i, 16 - i, kBlack);
    } else if (mark == Mark::Dot) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if ((2 * x + 1 - 23) * (2 * x + 1 - 23) + (2 * y + 1 - 21) * (2 * y + 1 - 21) <= 4 * 20)
                    button.Set(x, y, kDarkRed);
    }
    return button;
}

// The framework's icon is linked into client programs beside their own
// icons. An icon file would get its image numbered from 1 by the resource
// compiler, like the client's, and the two would clash when linked; as raw
// resources it keeps an image number of its own.
constexpr unsigned kFrameworkIconImageId = IDI_FRAMEWORK_IMAGE;

// An RT_GROUP_ICON directory naming one 32-bit image by resource number.
std::vector<uint8_t> IconDirectory(const Canvas& image, size_t imageBytes, unsigned imageId)
{
    std::vector<uint8_t> out;
    PutU16(out, 0);
    PutU16(out, 1);
    PutU16(out, 1);
    out.push_back(static_cast<uint8_t>(image.Size()));
    out.push_back(static_cast<uint8_t>(image.Size()));
    out.push_back(0);  // no palette
    out.push_back(0);
    PutU16(out, 1);
    PutU16(out, 32);
    PutU32(out, static_cast<uint32_t>(imageBytes));
    PutU16(out, imageId);
    return out;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: resgen OUTDIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const Canvas frameworkIcon = DrawFrameworkIcon();
    const std::vector<uint8_t> frameworkImage = IconImage(frameworkIcon);
    const bool written =
        WriteFile(dir + "/trails.ico", IconFile({DrawTrailsIcon(32), DrawTrailsIcon(16)})) &&
        WriteFile(dir + "/framework_icon.bin", frameworkImage) &&
        WriteFile(dir + "/framework_icon_dir.bin",
                  IconDirectory(frameworkIcon, frameworkImage.size(), kFrameworkIconImageId)) &&
        WriteFile(dir + "/monitor.bmp", BitmapFile(DrawMonitor())) &&
        WriteFile(dir + "/corner_default.bmp", BitmapFile(DrawCornerButton(Mark::None))) &&
        WriteFile(dir + "/corner_now.bmp", BitmapFile(DrawCornerButton(Mark::Check))) &&
        WriteFile(dir + "/corner_never.bmp", BitmapFile(DrawCornerButton(Mark::Dot)));
    if (!written) {
        std::fprintf(stderr, "resgen: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
