/*
 * Encodes pixels as PNG and stores the result in files. Each entry point checks the size, lays the
 * pixels out in one buffer with a table of row pointers into it, and passes the table to a shared
 * libpng routine that gathers the whole encoding in a string. A target file is opened only after
 * encoding has succeeded, so a libpng error leaves an older file untouched.
 */
#include "output/png.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "os/write_all.h"

namespace orb {

namespace {

// An image ready for libpng: its size, colour type (palette or RGBA) and rows.
struct PngImage {
    int width, height, colourType;
    png_bytepp rows;
};

// libpng forbids its error handler to return, so this saves the message in the caller's string and
// jumps back to the setjmp in writeRows.
void onError(png_structp png, png_const_charp message) {
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    *error = message;
    png_longjmp(png, 1);
}

// Must be given even though it does nothing: with a null handler libpng prints warnings to
// standard error.
void onWarning(png_structp, png_const_charp) {}

void appendBytes(png_structp png, png_bytep data, png_size_t size) {
    static_cast<std::string*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char*>(data), size);
}

// With a null flush function libpng would treat the I/O pointer as a FILE, but here it is a
// string.
void flushNothing(png_structp) {}

// Kept apart from the callers so that no C++ object with a destructor lives across the setjmp.
bool writeRows(std::string* bytes, const PngImage& image, std::string& error) {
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
    // Nonzero only when onError has jumped back, with the message already stored. png and info are
    // not changed between the setjmp and such a jump, so both can still be released here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, bytes, appendBytes, flushNothing);
    // Eight bits per sample also for the palette, so each index fills one byte and the rows need
    // no packing.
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
    // Only the pointers are stored, so the row table and the pixels must outlive the write on the
    // next line.
    png_set_rows(png, info, image.rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Writes the encoded bytes to `path`; false with `error` set to the cause.
bool writeBytes(const std::string& path, const std::string& bytes, std::string& error) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    int failure = fd < 0 ? errno : writeAllBounded(fd, bytes, {});
    // close can report a late write error; it counts only when nothing failed before, so the first
    // cause is kept.
    if (fd >= 0 && close(fd) != 0 && failure == 0) failure = errno;
    if (failure != 0) error = std::strerror(failure);
    return failure == 0;
}

} // namespace

bool encodePng(const Framebuffer& frame, std::string& bytes, std::string& error) {
    // Surplus pixels are allowed and ignored. The cast makes the product size_t, since int could
    // overflow.
    if (frame.width <= 0 || frame.height <= 0 ||
        frame.pixels.size() < static_cast<size_t>(frame.width) * frame.height) {
        error = "empty frame";
        return false;
    }
    // Colour numbers above 15 would fall outside the palette.
    std::vector<uint8_t> indices(frame.pixels.begin(),
                                 frame.pixels.begin() +
                                     static_cast<size_t>(frame.width) * frame.height);
    // Keeps the low four bits, in the copy only: 23 becomes 7.
    for (uint8_t& p : indices)
        p &= 15;
    std::vector<png_bytep> rows(static_cast<size_t>(frame.height));
    for (int y = 0; y < frame.height; ++y)
        rows[y] = indices.data() + static_cast<size_t>(y) * frame.width;
    // appendBytes only adds to the string, so old contents would end up before the PNG signature.
    bytes.clear();
    return writeRows(&bytes, {frame.width, frame.height, PNG_COLOR_TYPE_PALETTE, rows.data()},
                     error);
}

bool writePng(const Framebuffer& frame, const std::string& path, std::string& error) {
    std::string bytes;
    return encodePng(frame, bytes, error) && writeBytes(path, bytes, error);
}

bool writeArgbPng(int width, int height, const std::vector<uint32_t>& argb, const std::string& path,
                  std::string& error) {
    if (width <= 0 || height <= 0 || argb.size() < static_cast<size_t>(width) * height) {
        error = "empty image";
        return false;
    }
    std::vector<uint8_t> pixels;
    pixels.reserve(static_cast<size_t>(width) * height * 4);
    // The low byte after each shift is kept: 0x80FF4020 gives FF, 40, 20, 80.
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i)
        for (int shift : {16, 8, 0, 24}) // R, G, B, then alpha
            pixels.push_back(static_cast<uint8_t>(argb[i] >> shift));
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[y] = pixels.data() + static_cast<size_t>(y) * width * 4;
    std::string bytes;
    return writeRows(&bytes, {width, height, PNG_COLOR_TYPE_RGBA, rows.data()}, error) &&
           writeBytes(path, bytes, error);
}

} // namespace orb
