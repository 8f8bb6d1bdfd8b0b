// JPEG reading and writing through libjpeg.
//
// libjpeg reports errors by calling error_exit, which must not return; the
// default one ends the process. Ours prints the message and jumps back to the
// export, which then releases the coder and the file and returns false. The
// code between setjmp and a possible longjmp keeps all its state in plain
// structs owned by the caller and creates no objects with destructors.
#include <csetjmp>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>
#include <sys/stat.h>

#include "../engine/engine.h"
#include "../engine/vyx.h"

namespace {

struct ErrorManager {
    jpeg_error_mgr base;  // first, so the library's pointer converts back
    std::jmp_buf escape;
};

void PrintMessage(j_common_ptr coder) {
    char text[JMSG_LENGTH_MAX];
    coder->err->format_message(coder, text);
    std::fprintf(stderr, "JPEG Error: %s\n", text);
}

[[noreturn]] void LeaveOnError(j_common_ptr coder) {
    coder->err->output_message(coder);
    std::longjmp(reinterpret_cast<ErrorManager*>(coder->err)->escape, 1);
}

// The standard emit_message shows only the first warning of a coder and
// counts the rest; decoding goes on after a warning.
jpeg_error_mgr* InstallErrorManager(ErrorManager& err) {
    jpeg_std_error(&err.base);
    err.base.error_exit = LeaveOnError;
    err.base.output_message = PrintMessage;
    return &err.base;
}

struct Decoder {
    jpeg_decompress_struct info;
    ErrorManager err;
    std::FILE* file;
};

struct Encoder {
    jpeg_compress_struct info;
    ErrorManager err;
    std::FILE* file;
};

// Creating the coder may already fail, so it happens inside the jump region;
// destroying a coder that was never created does nothing.
void CreateDecoder(Decoder& d) {
    jpeg_create_decompress(&d.info);
    jpeg_stdio_src(&d.info, d.file);
}

bool ReadSize(Decoder& d, int32_t* width, int32_t* height) {
    if (setjmp(d.err.escape)) return false;
    CreateDecoder(d);
    jpeg_read_header(&d.info, TRUE);
    // A frame header holds 16-bit dimensions, so both fit.
    *width = static_cast<int32_t>(d.info.image_width);
    *height = static_cast<int32_t>(d.info.image_height);
    return true;
}

// Colour and greyscale files decode to RGB; four-component ones are refused.
bool ChooseRgbOutput(jpeg_decompress_struct& info) {
    switch (info.jpeg_color_space) {
        case JCS_GRAYSCALE:
        case JCS_YCbCr:
        case JCS_RGB:
            info.out_color_space = JCS_RGB;
            return true;
        default:
            return false;
    }
}

// Scanlines are R, G, B; pixels are B, G, R and a fourth byte left as it was.
void StoreScanline(const JSAMPLE* samples, uint8_t* row, JDIMENSION width) {
    for (JDIMENSION x = 0; x < width; ++x) {
        row[x * 4 + 0] = samples[x * 3 + 2];
        row[x * 4 + 1] = samples[x * 3 + 1];
        row[x * 4 + 2] = samples[x * 3 + 0];
    }
}

bool Decode(Decoder& d, uint8_t* pixels) {
    if (setjmp(d.err.escape)) return false;
    CreateDecoder(d);
    jpeg_read_header(&d.info, TRUE);
    // The caller's array must be addressable as an engine image.
    if (!vyx::IsUsableImageSize(d.info.image_width, d.info.image_height)) return false;
    if (!ChooseRgbOutput(d.info)) return false;
    jpeg_start_decompress(&d.info);
    if (d.info.output_components != 3) return false;
    const JDIMENSION width = d.info.output_width;
    // The scanline lives in the library's image pool, released with the coder.
    JSAMPARRAY scanline = d.info.mem->alloc_sarray(reinterpret_cast<j_common_ptr>(&d.info), JPOOL_IMAGE, width * 3, 1);
    while (d.info.output_scanline < d.info.output_height) {
        jpeg_read_scanlines(&d.info, scanline, 1);
        const size_t y = d.info.output_scanline - 1;
        StoreScanline(scanline[0], pixels + y * width * 4, width);
    }
    jpeg_finish_decompress(&d.info);
    return true;
}

void ApplyEncoderSettings(jpeg_compress_struct& info, int32_t width, int32_t height) {
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    for (int c = 0; c < 3; ++c) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }
    info.optimize_coding = TRUE;
    jpeg_set_quality(&info, 100, TRUE);
}

void LoadScanline(const uint8_t* row, JSAMPLE* samples, int32_t width) {
    for (int32_t x = 0; x < width; ++x) {
        samples[x * 3 + 0] = row[x * 4 + 2];
        samples[x * 3 + 1] = row[x * 4 + 1];
        samples[x * 3 + 2] = row[x * 4 + 0];
    }
}

bool Encode(Encoder& c, const uint8_t* pixels, int32_t width, int32_t height) {
    if (setjmp(c.err.escape)) return false;
    jpeg_create_compress(&c.info);
    jpeg_stdio_dest(&c.info, c.file);
    ApplyEncoderSettings(c.info, width, height);
    jpeg_start_compress(&c.info, TRUE);
    JSAMPARRAY scanline = c.info.mem->alloc_sarray(reinterpret_cast<j_common_ptr>(&c.info), JPOOL_IMAGE,
                                                   static_cast<JDIMENSION>(width) * 3, 1);
    while (c.info.next_scanline < c.info.image_height) {
        const size_t y = c.info.next_scanline;
        LoadScanline(pixels + y * static_cast<size_t>(width) * 4, scanline[0], width);
        jpeg_write_scanlines(&c.info, scanline, 1);
    }
    jpeg_finish_compress(&c.info);
    return true;
}

bool OpenDecoder(Decoder& d, const char* fileName) {
    if (!fileName || !(d.file = std::fopen(fileName, "rb"))) return false;
    d.info.err = InstallErrorManager(d.err);
    return true;
}

bool IsRegularFile(std::FILE* file) {
    struct stat status;
    return fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
}

void CloseDecoder(Decoder& d) {
    jpeg_destroy_decompress(&d.info);
    std::fclose(d.file);
}

}  // namespace

extern "C" {

// Reports the size the frame header names, even one too large for the
// engine; VYX_LoadJPGImage refuses such images.
vyx_bool VYX_GetJPGImageDimensions(const char* fileName, int32_t* width, int32_t* height) {
    if (!width || !height) return 0;
    Decoder d{};
    if (!OpenDecoder(d, fileName)) return 0;
    const bool ok = ReadSize(d, width, height);
    CloseDecoder(d);
    return ok ? 1 : 0;
}

vyx_bool VYX_LoadJPGImage(const char* fileName, void* pixels) {
    if (!pixels) return 0;
    Decoder d{};
    if (!OpenDecoder(d, fileName)) return 0;
    const bool ok = Decode(d, static_cast<uint8_t*>(pixels));
    CloseDecoder(d);
    return ok ? 1 : 0;
}

vyx_bool VYX_SaveJPGImage(const char* fileName, const void* pixels, int32_t width, int32_t height) {
    // Sizes the library would refuse are refused before an existing file is truncated.
    if (!fileName || !pixels || width <= 0 || height <= 0) return 0;
    if (width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION) return 0;
    Encoder c{};
    if (!(c.file = std::fopen(fileName, "wb"))) return 0;
    c.info.err = InstallErrorManager(c.err);
    bool ok = Encode(c, static_cast<const uint8_t*>(pixels), width, height);
    jpeg_destroy_compress(&c.info);
    const bool regular = IsRegularFile(c.file);
    ok = std::fclose(c.file) == 0 && ok;
    // A half-written file is worse than none; devices and pipes stay.
    if (!ok && regular) std::remove(fileName);
    return ok ? 1 : 0;
}

}  // extern "C"
