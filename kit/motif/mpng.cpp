// A small PNG writer for screenshots: 8-bit RGB, no filtering.
#include "kit/motif/mbackend.h"

#include <cstdio>

#ifdef KIT_HAVE_ZLIB
#include <zlib.h>
#endif

namespace kitmotif {

#ifdef KIT_HAVE_ZLIB
namespace {

void Put32(std::vector<unsigned char>& out, uint32_t v) {
    out.push_back(static_cast<unsigned char>(v >> 24));
    out.push_back(static_cast<unsigned char>(v >> 16));
    out.push_back(static_cast<unsigned char>(v >> 8));
    out.push_back(static_cast<unsigned char>(v));
}

void Chunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data) {
    Put32(out, static_cast<uint32_t>(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    Put32(out, static_cast<uint32_t>(crc));
}

} // namespace

bool WritePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgb) {
    if (width <= 0 || height <= 0 || rgb.size() != static_cast<size_t>(width) * height * 3)
        return false;
    std::vector<unsigned char> raw;
    raw.reserve(static_cast<size_t>(height) * (1 + static_cast<size_t>(width) * 3));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);   // no filter
        auto row = rgb.begin() + static_cast<long>(y) * width * 3;
        raw.insert(raw.end(), row, row + width * 3);
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> packed(size);
    if (compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
        return false;
    packed.resize(size);
    std::vector<unsigned char> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<unsigned char> head;
    Put32(head, static_cast<uint32_t>(width));
    Put32(head, static_cast<uint32_t>(height));
    head.insert(head.end(), {8, 2, 0, 0, 0});   // 8 bits, RGB
    Chunk(out, "IHDR", head);
    Chunk(out, "IDAT", packed);
    Chunk(out, "IEND", {});
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // A full disk often shows only when the buffer is flushed at close.
    return std::fclose(f) == 0 && written;
}
#else
bool WritePng(const std::string&, int, int, const std::vector<unsigned char>&) { return false; }
#endif

} // namespace kitmotif
