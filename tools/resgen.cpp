// Draws the program's images at build time and writes them as resource files.
// Runs on the build machine: plain C++, no Windows headers.
//
//   resgen OUTDIR   writes OUTDIR/trails.ico (icon 100: 32 x 32 and 16 x 16)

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
    if (!WriteFile(dir + "/trails.ico", IconFile({DrawTrailsIcon(32), DrawTrailsIcon(16)}))) {
        std::fprintf(stderr, "resgen: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
