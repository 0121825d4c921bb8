#include "output/png.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace orb {

namespace {

struct FileCloser {
    std::FILE* f;
    ~FileCloser() {
        if (f) std::fclose(f);
    }
};

void onError(png_structp png, png_const_charp message) {
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    *error = message;
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// An image ready for libpng: its size, colour type (palette or RGBA) and rows.
struct PngImage {
    int width, height, colourType;
    png_bytepp rows;
};

// Kept apart from writeFile so that no C++ object with a destructor lives across the setjmp.
bool writeRows(std::FILE* file, const PngImage& image, std::string& error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, onError, onWarning);
    if (!png) {
        error = "cannot create the PNG writer";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        error = "cannot create the PNG writer";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8, image.colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (image.colourType == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[16];
        for (int i = 0; i < 16; ++i)
            palette[i] = {kEgaPalette[i].r, kEgaPalette[i].g, kEgaPalette[i].b};
        png_set_PLTE(png, info, palette, 16);
    }
    // Frames are mostly flat colour: fast compression is nearly as small as the best.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_rows(png, info, image.rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool writeFile(const std::string& path, const PngImage& image, std::string& error) {
    FileCloser file{std::fopen(path.c_str(), "wb")};
    if (!file.f) {
        error = std::strerror(errno);
        return false;
    }
    errno = 0;
    if (!writeRows(file.f, image, error)) {
        // The writer's own "Write Error" says less than the system's cause.
        if (std::ferror(file.f) && errno != 0) error = std::strerror(errno);
        return false;
    }
    int closed = std::fclose(file.f);
    file.f = nullptr;
    if (closed != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace

bool writePng(const Framebuffer& frame, const std::string& path, std::string& error) {
    if (frame.width <= 0 || frame.height <= 0 ||
        frame.pixels.size() < static_cast<size_t>(frame.width) * frame.height) {
        error = "empty frame";
        return false;
    }
    // Colour numbers above 15 would fall outside the palette.
    std::vector<uint8_t> indices(frame.pixels.begin(),
                                 frame.pixels.begin() +
                                     static_cast<size_t>(frame.width) * frame.height);
    for (uint8_t& p : indices)
        p &= 15;
    std::vector<png_bytep> rows(static_cast<size_t>(frame.height));
    for (int y = 0; y < frame.height; ++y)
        rows[y] = indices.data() + static_cast<size_t>(y) * frame.width;
    return writeFile(path, {frame.width, frame.height, PNG_COLOR_TYPE_PALETTE, rows.data()}, error);
}

bool writeArgbPng(int width, int height, const std::vector<uint32_t>& argb, const std::string& path,
                  std::string& error) {
    if (width <= 0 || height <= 0 || argb.size() < static_cast<size_t>(width) * height) {
        error = "empty image";
        return false;
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i)
        for (int shift : {16, 8, 0, 24}) // R, G, B, then alpha
            bytes.push_back(static_cast<uint8_t>(argb[i] >> shift));
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[y] = bytes.data() + static_cast<size_t>(y) * width * 4;
    return writeFile(path, {width, height, PNG_COLOR_TYPE_RGBA, rows.data()}, error);
}

} // namespace orb
