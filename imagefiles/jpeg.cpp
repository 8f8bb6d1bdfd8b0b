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
#include <cstring>

#include <jpeglib.h>

#include "../engine/engine.h"
#include "../engine/vyx.h"
#include "output_file.h"

namespace {

struct ErrorManager {
    jpeg_error_mgr base;  // first, so the library's pointer converts back
    std::jmp_buf escape;
};

void PrintMessage(j_common_ptr coder) {
    char text[JMSG_LENGTH_MAX];
    coder->err->format_message(coder, text);
    vyx::ReportMessage(vyx::TheEngine(), "JPEG Error", text);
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

// Colour and greyscale files decode to RGB, which the library hands over as
// B, G, R and a filler byte: the pixels' own order, converted by its vector
// code with the same results as R, G, B scanlines. Four-component files are
// refused.
bool ChooseRgbOutput(jpeg_decompress_struct& info) {
    switch (info.jpeg_color_space) {
        case JCS_GRAYSCALE:
        case JCS_YCbCr:
        case JCS_RGB:
            info.out_color_space = JCS_EXT_BGRX;
            return true;
        default:
            return false;
    }
}

// Pixels take bytes B, G, R of the scanline; their fourth bytes stay as they were.
void StoreScanline(const JSAMPLE* samples, uint8_t* row, JDIMENSION width) {
    constexpr uint32_t kColour = 0x00FFFFFF;
    for (JDIMENSION x = 0; x < width; ++x) {
        uint32_t in, out;
        std::memcpy(&in, samples + 4 * x, 4);
        std::memcpy(&out, row + 4 * x, 4);
        out = (out & ~kColour) | (in & kColour);
        std::memcpy(row + 4 * x, &out, 4);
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
    if (d.info.output_components != 4) return false;
    const JDIMENSION width = d.info.output_width;
    // The scanline lives in the library's image pool, released with the coder.
    JSAMPARRAY scanline = d.info.mem->alloc_sarray(reinterpret_cast<j_common_ptr>(&d.info), JPOOL_IMAGE, width * 4, 1);
    while (d.info.output_scanline < d.info.output_height) {
        jpeg_read_scanlines(&d.info, scanline, 1);
        const size_t y = d.info.output_scanline - 1;
        StoreScanline(scanline[0], pixels + y * width * 4, width);
    }
    jpeg_finish_decompress(&d.info);
    return true;
}

// The pixels go in as they are, B, G, R and an ignored fourth byte: the
// library converts them with the same results as R, G, B scanlines.
void ApplyEncoderSettings(jpeg_compress_struct& info, int32_t width, int32_t height) {
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 4;
    info.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&info);
    for (int c = 0; c < 3; ++c) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }
    info.optimize_coding = TRUE;
    jpeg_set_quality(&info, 100, TRUE);
}

bool Encode(Encoder& c, const uint8_t* pixels, int32_t width, int32_t height) {
    if (setjmp(c.err.escape)) return false;
    jpeg_create_compress(&c.info);
    jpeg_stdio_dest(&c.info, c.file);
    ApplyEncoderSettings(c.info, width, height);
    jpeg_start_compress(&c.info, TRUE);
    while (c.info.next_scanline < c.info.image_height) {
        // The library only reads its input rows.
        JSAMPROW row = const_cast<JSAMPLE*>(pixels + c.info.next_scanline * static_cast<size_t>(width) * 4);
        jpeg_write_scanlines(&c.info, &row, 1);
    }
    jpeg_finish_compress(&c.info);
    return true;
}

bool OpenDecoder(Decoder& d, const char* fileName) {
    if (!fileName || !(d.file = std::fopen(fileName, "rb"))) return false;
    d.info.err = InstallErrorManager(d.err);
    return true;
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
    const bool encoded = Encode(c, static_cast<const uint8_t*>(pixels), width, height);
    jpeg_destroy_compress(&c.info);
    return vyx::CloseOutputFile(c.file, fileName, encoded) ? 1 : 0;
}

}  // extern "C"
