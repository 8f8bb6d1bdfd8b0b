// JPEG reading and writing through libjpeg.
//
// libjpeg reports errors by calling error_exit, which must not return; the
// default one ends the process. Ours hands the message to the engine and
// jumps back to the caller, which then releases the coder and the file and
// reports the failure. The code between setjmp and a possible longjmp keeps
// all its state in plain structs owned by the caller and creates no objects
// with destructors.
#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <jpeglib.h>

#include "../engine/engine.h"
#include "../engine/vyx.h"
#include "image_files.h"
#include "output_file.h"

namespace vyx {
namespace {

struct ErrorManager {
    jpeg_error_mgr base;  // first, so the library's pointer converts back
    std::jmp_buf escape;
    Engine* engine;
    void (*standardEmit)(j_common_ptr, int);
    bool stopAtDamage;
    char lastMessage[JMSG_LENGTH_MAX];
};

ErrorManager& Manager(j_common_ptr coder) { return *reinterpret_cast<ErrorManager*>(coder->err); }

void PrintMessage(j_common_ptr coder) {
    ErrorManager& err = Manager(coder);
    coder->err->format_message(coder, err.lastMessage);
    ReportMessage(*err.engine, "JPEG Error", err.lastMessage);
}

[[noreturn]] void LeaveOnError(j_common_ptr coder) {
    coder->err->output_message(coder);
    std::longjmp(Manager(coder).escape, 1);
}

// Decoding normally goes on after a warning (corrupt or missing data); when
// damaged files are refused, the first one ends the decode, so that rows the
// file never holds are never allocated.
void EmitMessage(j_common_ptr coder, int level) {
    ErrorManager& err = Manager(coder);
    if (level < 0 && err.stopAtDamage) {
        coder->err->output_message(coder);
        std::longjmp(err.escape, 1);
    }
    err.standardEmit(coder, level);
}

// The standard emit_message shows only the first warning of a coder and
// counts the rest.
jpeg_error_mgr* InstallErrorManager(ErrorManager& err, Engine& e, bool stopAtDamage = false) {
    jpeg_std_error(&err.base);
    err.engine = &e;
    err.stopAtDamage = stopAtDamage;
    err.lastMessage[0] = '\0';
    err.standardEmit = err.base.emit_message;
    err.base.error_exit = LeaveOnError;
    err.base.output_message = PrintMessage;
    err.base.emit_message = EmitMessage;
    return &err.base;
}

struct Decoder {
    jpeg_decompress_struct info;
    ErrorManager err;
    std::FILE* file;  // null for a JPEG held in memory
    const uint8_t* bytes;
    size_t size;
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
    // The coder's own blocks (whole-image coefficients of progressive files)
    // count against the engine's memory limit.
    d.info.mem->max_memory_to_use = static_cast<long>(d.err.engine->limits.maxMemoryBytes);
    if (d.file) {
        jpeg_stdio_src(&d.info, d.file);
    } else {
        jpeg_mem_src(&d.info, d.bytes, static_cast<unsigned long>(d.size));
    }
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

// Why a decode stopped outside libjpeg's own errors.
enum class Refusal { kNone, kSize, kColours, kMemory };

bool StartDecode(Decoder& d, Refusal& refusal) {
    jpeg_read_header(&d.info, TRUE);
    // The caller's array must be addressable as an engine image.
    if (!IsUsableImageSize(d.info.image_width, d.info.image_height)) return refusal = Refusal::kSize, false;
    if (!ChooseRgbOutput(d.info)) return refusal = Refusal::kColours, false;
    jpeg_start_decompress(&d.info);
    return d.info.output_components == 4 || (refusal = Refusal::kColours, false);
}

bool Decode(Decoder& d, uint8_t* pixels, Refusal& refusal) {
    if (setjmp(d.err.escape)) return false;
    CreateDecoder(d);
    if (!StartDecode(d, refusal)) return false;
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

// Grows the image block to hold `rows` rows, four times larger at a time
// (new bytes zero); false when memory runs out.
bool HoldRows(DecodedImage& image, size_t rowBytes, size_t rows, size_t& capacityRows) {
    if (rows <= capacityRows) return true;
    const size_t total = static_cast<size_t>(image.height);
    const size_t wanted = std::min(total, std::max(rows, capacityRows * 4));
    void* grown = std::realloc(image.pixels, wanted * rowBytes);
    if (!grown) return false;
    image.pixels = static_cast<uint8_t*>(grown);
    std::memset(image.pixels + capacityRows * rowBytes, 0, (wanted - capacityRows) * rowBytes);
    capacityRows = wanted;
    return true;
}

bool DecodeGrowing(Decoder& d, DecodedImage& image, Refusal& refusal) {
    if (setjmp(d.err.escape)) return false;
    CreateDecoder(d);
    if (!StartDecode(d, refusal)) return false;
    image.width = static_cast<int32_t>(d.info.output_width);
    image.height = static_cast<int32_t>(d.info.output_height);
    const JDIMENSION width = d.info.output_width;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    size_t capacityRows = 0;
    JSAMPARRAY scanline = d.info.mem->alloc_sarray(reinterpret_cast<j_common_ptr>(&d.info), JPOOL_IMAGE, width * 4, 1);
    while (d.info.output_scanline < d.info.output_height) {
        const size_t y = d.info.output_scanline;
        if (!HoldRows(image, rowBytes, y + 1, capacityRows)) return refusal = Refusal::kMemory, false;
        jpeg_read_scanlines(&d.info, scanline, 1);
        StoreScanline(scanline[0], image.pixels + y * rowBytes, width);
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

bool OpenDecoder(Engine& e, Decoder& d, const char* fileName) {
    d.info.err = InstallErrorManager(d.err, e);
    if (!fileName) return Fail(e, Status::kBadArgument, "no file name");
    if (!(d.file = std::fopen(fileName, "rb"))) {
        return Fail(e, Status::kFileError, std::string(fileName) + ": cannot open the file (" + std::strerror(errno) + ")");
    }
    return true;
}

void CloseDecoder(Decoder& d) {
    jpeg_destroy_decompress(&d.info);
    if (d.file) std::fclose(d.file);
}

bool DecodeFailed(Engine& e, const Decoder& d, Refusal refusal) {
    switch (refusal) {
        case Refusal::kSize:
            return Fail(e, Status::kOverLimit, "the JPEG's size " + SizeText(d.info.image_width, d.info.image_height) +
                                                   " is too large for an image");
        case Refusal::kColours: return Fail(e, Status::kJpegError, "four-colour (CMYK) JPEG files are not supported");
        case Refusal::kMemory:
            return Fail(e, Status::kOutOfMemory,
                        "out of memory for the JPEG's " + SizeText(d.info.image_width, d.info.image_height) + " pixels");
        case Refusal::kNone: break;
    }
    const char* text = d.err.lastMessage[0] ? d.err.lastMessage : "the JPEG library stopped";
    return Fail(e, Status::kJpegError, std::string("damaged JPEG: ") + text);
}

bool ReadSizeChecked(Engine& e, Decoder& d, int32_t& width, int32_t& height) {
    const bool ok = ReadSize(d, &width, &height);
    CloseDecoder(d);
    return ok || DecodeFailed(e, d, Refusal::kNone);
}

}  // namespace

bool JpegFileSize(Engine& e, const char* fileName, int32_t& width, int32_t& height) {
    Decoder d{};
    if (!OpenDecoder(e, d, fileName)) return false;
    return ReadSizeChecked(e, d, width, height);
}

bool JpegMemorySize(Engine& e, const void* bytes, size_t size, int32_t& width, int32_t& height) {
    if (!bytes && size > 0) return Fail(e, Status::kBadArgument, "no bytes");
    Decoder d{};
    d.info.err = InstallErrorManager(d.err, e);
    d.bytes = static_cast<const uint8_t*>(bytes);
    d.size = size;
    return ReadSizeChecked(e, d, width, height);
}

bool LoadJpegFile(Engine& e, const char* fileName, void* pixels) {
    if (!pixels) return Fail(e, Status::kBadArgument, "no pixels to fill");
    Decoder d{};
    if (!OpenDecoder(e, d, fileName)) return false;
    Refusal refusal = Refusal::kNone;
    const bool ok = Decode(d, static_cast<uint8_t*>(pixels), refusal);
    CloseDecoder(d);
    return ok || DecodeFailed(e, d, refusal);
}

bool DecodeJpeg(Engine& e, const void* bytes, size_t size, bool stopAtDamage, DecodedImage& image) {
    image = {};
    if (!bytes && size > 0) return Fail(e, Status::kBadArgument, "no bytes");
    Decoder d{};
    d.info.err = InstallErrorManager(d.err, e, stopAtDamage);
    d.bytes = static_cast<const uint8_t*>(bytes);
    d.size = size;
    Refusal refusal = Refusal::kNone;
    const bool ok = DecodeGrowing(d, image, refusal);
    CloseDecoder(d);
    if (ok) return true;
    std::free(image.pixels);
    image = {};
    return DecodeFailed(e, d, refusal);
}

bool SaveJpeg(Engine& e, const char* fileName, const void* pixels, int32_t width, int32_t height) {
    if (!fileName || !pixels) return Fail(e, Status::kBadArgument, "no file name or no pixels");
    // Sizes the library would refuse are refused before an existing file is truncated.
    if (width <= 0 || height <= 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION) {
        return Fail(e, Status::kBadArgument, "a JPEG holds 1 to " + std::to_string(JPEG_MAX_DIMENSION) +
                                                 " pixels each way, not " + SizeText(width, height));
    }
    Encoder c{};
    if (!(c.file = std::fopen(fileName, "wb"))) {
        return Fail(e, Status::kFileError, std::string(fileName) + ": cannot create the file (" + std::strerror(errno) + ")");
    }
    c.info.err = InstallErrorManager(c.err, e);
    const bool encoded = Encode(c, static_cast<const uint8_t*>(pixels), width, height);
    jpeg_destroy_compress(&c.info);
    if (!encoded) {
        CloseOutputFile(c.file, fileName, false);
        return Fail(e, Status::kJpegError, std::string("cannot encode the JPEG: ") + c.err.lastMessage);
    }
    return CloseOutputFile(c.file, fileName, true) ||
           Fail(e, Status::kFileError, std::string(fileName) + ": cannot write the file (" + std::strerror(errno) + ")");
}

}  // namespace vyx

extern "C" {

// Reports the size the frame header names, even one too large for the
// engine; VYX_LoadJPGImage refuses such images.
vyx_bool VYX_GetJPGImageDimensions(const char* fileName, int32_t* width, int32_t* height) {
    if (!width || !height) return 0;
    return vyx::JpegFileSize(vyx::TheEngine(), fileName, *width, *height) ? 1 : 0;
}

vyx_bool VYX_LoadJPGImage(const char* fileName, void* pixels) {
    return vyx::LoadJpegFile(vyx::TheEngine(), fileName, pixels) ? 1 : 0;
}

vyx_bool VYX_SaveJPGImage(const char* fileName, const void* pixels, int32_t width, int32_t height) {
    return vyx::SaveJpeg(vyx::TheEngine(), fileName, pixels, width, height) ? 1 : 0;
}

}  // extern "C"
