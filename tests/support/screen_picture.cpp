/*
 * Captures screen or window pixels into a ScreenPicture and writes them out as a PNG. Each Take
 * function gets a device context and hands it to Copy, which blits into a top-down 32-bit DIB
 * section and keeps each pixel as 0x00RRGGBB. The ScreenPicture methods count, fingerprint or read
 * those values. EncodePng builds the file by hand from the same layout: filtered rows, a zlib
 * stream of stored blocks, and chunks that PutChunk closes with Crc32.
 */
#include "support/screen_picture.h"

#include "framework/owned.h"

#include <array>
#include <cstdio>

namespace {

// Copies `width` x `height` pixels at (x, y) of `source` into a picture.
ScreenPicture Copy(HDC source, int x, int y, int width, int height)
{
    ScreenPicture picture;
    // A zero or negative size, as an empty rectangle gives, returns an empty picture, and Taken
    // reports false for it.
    if (!source || width <= 0 || height <= 0)
        return picture;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // Rows come from the top, so buffer index i is row i / width and column i % width, the order
    // that ScreenPicture keeps.
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const OwnedBitmap bitmap(CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    const OwnedMemoryDC memory(CreateCompatibleDC(source));
    if (!bitmap || !bits || !memory)
        return picture;
    SelectionSlot selected(memory.Get());
    selected.Select(bitmap.Get());
    if (!BitBlt(memory.Get(), 0, 0, width, height, source, x, y, SRCCOPY))
        return picture;
    // GDI may batch its drawing, and the flush makes sure the BitBlt result is in the buffer
    // before it is read.
    GdiFlush();
    const auto* pixel = static_cast<const std::uint32_t*>(bits);
    picture.width = width;
    picture.height = height;
    picture.pixels.reserve(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i)
        picture.pixels.push_back(pixel[i] & 0x00FFFFFF);
    return picture;
}

// COLORREF keeps red in its low byte; this reorders it to 0x00RRGGBB so that Coloured can compare
// it with pixels directly.
std::uint32_t Rgb(COLORREF colour)
{
    return (static_cast<std::uint32_t>(GetRValue(colour)) << 16) | (static_cast<std::uint32_t>(GetGValue(colour)) << 8) |
           GetBValue(colour);
}

// Runs over the bytes from `from` to the end, with the table built once on the first call.
// PutChunk starts it at the chunk type, so the chunk's length is not covered.
std::uint32_t Crc32(const std::string& bytes, std::size_t from)
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> made{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            made[n] = c;
        }
        return made;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = from; i < bytes.size(); ++i)
        crc = table[(crc ^ static_cast<unsigned char>(bytes[i])) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void PutBigEndian(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void PutChunk(std::string& out, const char* type, const std::string& data)
{
    PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    out += type;
    out += data;
    PutBigEndian(out, Crc32(out, typeAt));
}

}  // namespace

COLORREF ScreenPicture::ColorAt(int x, int y) const
{
    const std::uint32_t p = At(x, y);
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

std::uint64_t ScreenPicture::Fingerprint() const
{
    std::uint64_t fingerprint = 14695981039346656037ull;
    for (std::uint32_t rgb : pixels)
        fingerprint = (fingerprint ^ rgb) * 1099511628211ull;
    return fingerprint;
}

std::size_t ScreenPicture::Black() const
{
    std::size_t black = 0;
    for (std::uint32_t rgb : pixels)
        black += rgb == 0;
    return black;
}

std::size_t ScreenPicture::Coloured(COLORREF plain) const
{
    // CLR_INVALID, the default, means there is no plain colour. Then only greys, black and white
    // among them, are left out of the count.
    const bool hasPlain = plain != CLR_INVALID;
    const std::uint32_t plainRgb = hasPlain ? Rgb(plain) : 0;
    std::size_t coloured = 0;
    for (std::uint32_t rgb : pixels) {
        const std::uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
        const bool grey = r == g && g == b;
        coloured += !grey && !(hasPlain && rgb == plainRgb);
    }
    return coloured;
}

bool ScreenPicture::SavePng(const std::string& path) const
{
    if (!Taken())
        return false;
    const std::string bytes = EncodePng(width, height, pixels);
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && written;
}

ScreenPicture TakeScreenPicture(const RECT& area)
{
    const HDC screen = GetDC(nullptr);
    ScreenPicture picture = Copy(screen, area.left, area.top, area.right - area.left, area.bottom - area.top);
    ReleaseDC(nullptr, screen);
    return picture;
}

ScreenPicture TakeWindowPicture(HWND window)
{
    RECT client = {};
    if (!GetClientRect(window, &client))
        return {};
    const HDC dc = GetDC(window);
    ScreenPicture picture = Copy(dc, 0, 0, client.right, client.bottom);
    ReleaseDC(window, dc);
    return picture;
}

ScreenPicture TakeWindowScreenPicture(HWND window)
{
    RECT area = {};
    return GetWindowRect(window, &area) ? TakeScreenPicture(area) : ScreenPicture{};
}

std::string EncodePng(int width, int height, const std::vector<std::uint32_t>& pixels)
{
    // Each row: filter "none", then R, G, B.
    std::string raw;
    // Each row is one filter byte plus three bytes per pixel: a 2x2 picture gives 2 * (1 + 6) = 14
    // bytes.
    raw.reserve(static_cast<std::size_t>(height) * (1 + 3 * static_cast<std::size_t>(width)));
    for (int y = 0; y < height; ++y) {
        raw.push_back('\0');
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
            raw.push_back(static_cast<char>((p >> 16) & 0xFF));
            raw.push_back(static_cast<char>((p >> 8) & 0xFF));
            raw.push_back(static_cast<char>(p & 0xFF));
        }
    }

    // A zlib stream of stored blocks: no compressor needed, any reader takes it.
    std::string deflated = "\x78\x01";
    // The checksum covers the uncompressed rows and is appended big-endian after the last block.
    std::uint32_t a = 1, b = 0;  // Adler-32
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block's length is a 16-bit field. So 14 raw bytes fit in one block, and 70000 take
    // two, of 65535 and 4465.
    constexpr std::size_t kBlock = 65535;
    std::size_t at = 0;
    // A do-while loop, so that a picture with no rows still gets one final block of length 0.
    do {
        const std::size_t length = raw.size() - at < kBlock ? raw.size() - at : kBlock;
        const bool last = at + length == raw.size();
        deflated.push_back(last ? '\x01' : '\x00');
        deflated.push_back(static_cast<char>(length & 0xFF));
        deflated.push_back(static_cast<char>(length >> 8));
        // Each block header is the final-block flag byte, then the length and its ones'
        // complement, each as two bytes with the low byte first.
        deflated.push_back(static_cast<char>(~length & 0xFF));
        deflated.push_back(static_cast<char>((~length >> 8) & 0xFF));
        deflated.append(raw, at, length);
        at += length;
    } while (at < raw.size());
    PutBigEndian(deflated, (b << 16) | a);

    std::string header;
    PutBigEndian(header, static_cast<std::uint32_t>(width));
    PutBigEndian(header, static_cast<std::uint32_t>(height));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter set, no interlace

    std::string png("\x89PNG\r\n\x1a\n", 8);
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", deflated);
    PutChunk(png, "IEND", {});
    return png;
}
