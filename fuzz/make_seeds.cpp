// Writes the seed corpora of the fuzz targets (fuzz/corpus/*): scripts the
// compiler writes for every effect kind, the demo scripts, one record of every
// kind with its default words, small JPEG files of each coding the decoder
// meets, sizes and pixels for the writers, PNG and BMP photos of each layout
// the tool reads, and sequences of interface calls over every kind. Run by
// hand after the formats or the targets change:
//   build-fuzz/fuzz/make_seeds SOURCE_DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <spng.h>

#include "engine/effect_kind.h"
#include "engine/vyx.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/interface_steps.h"
#include "image_input.h"
#include "script_text.h"

namespace fs = std::filesystem;

namespace {

// Opens a temporary stream that replaces any existing file at path and closes once the statement
// ends.
void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// One effect of a kind with its default words, in a script of the given size;
// image kinds embed `image`, raw or compressed by turns.
std::string EffectText(const vyx::EffectKind& k, int32_t width, int32_t height, const std::string& image) {
    // Header lines then one effect line; random-mode follows id parity and "tileable" is left off
    // when id divides by 3, so id 3 gets random-mode 1 and no tileable, id 4 random-mode 0 and
    // tileable.
    std::string t = "header-size 100\nversion 301\nwidth " + std::to_string(width) + "\nheight " +
                    std::to_string(height) + "\nbuffers 2\nrandom-mode " + std::to_string(k.id % 2) +
                    "\neffect " + std::string(k.name) + (k.id % 3 ? " tileable" : "") + "\n";
    // Only kinds that CarriesImage accepts get an image line, and only kind 47 marks it
    // compressed.
    if (vyx::CarriesImage(k.id)) t += "  image \"" + image + "\"" + (k.id == 47 ? " compressed" : "") + "\n";
    return t;
}

// The script of EffectText, compiled.
std::vector<uint8_t> EffectScript(const vyx::EffectKind& k, const fs::path& images) {
    // Compiled at 24 x 16 naming seed.bmp, the picture main saves into the images folder before
    // any seeds are written.
    std::vector<uint8_t> vys;
    std::string error;
    // files carries the images folder and the tool's image reader to the compiler.
    const vyx::tool::ImageFiles files{images, vyx::tool::ReadImageFile};
    if (!vyx::tool::CompileScriptText(EffectText(k, 24, 16, "seed.bmp"), "seed", files, vys, error)) {
        // A script that fails to compile is reported and ends the whole run with status 1, leaving
        // whatever seeds were already written.
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    return vys;
}

// One compiled script and one script text per kind, plus each demo under both option bytes; the
// text corpus uses 4 x 4 scripts naming a.bmp for odd ids and a.jpg for even ones.
void ScriptSeeds(const fs::path& source, const fs::path& images) {
    const fs::path scripts = source / "fuzz/corpus/script", texts = source / "fuzz/corpus/script_text";
    for (int32_t id = 1; id <= vyx::kEffectCount; ++id) {
        const vyx::EffectKind& k = *vyx::FindEffectKind(id);
        std::vector<uint8_t> vys = EffectScript(k, images);
        // Option byte: photo or not, generator, one run or two, photo size.
        vys.insert(vys.begin(), static_cast<uint8_t>(id * 37));
        WriteBytes(scripts / (std::string(k.name) + ".vys"), vys);
        std::ofstream(texts / (std::string(k.name) + ".txt")) << EffectText(k, 4, 4, id % 2 ? "a.bmp" : "a.jpg");
    }
    // Each demo's compiled script is written twice, behind option byte 0 and 1, and its text is
    // copied once.
    for (const char* demo : {"bricks2", "cords", "volumetric"}) {
        for (uint8_t options : {0, 1}) {
            std::vector<uint8_t> vys = ReadBytes(source / "demos/data" / (std::string(demo) + ".vys"));
            vys.insert(vys.begin(), options);
            WriteBytes(scripts / (std::string(demo) + "-" + std::to_string(options) + ".vys"), vys);
        }
        fs::copy_file(source / "demos/data" / (std::string(demo) + ".txt"), texts / (std::string(demo) + ".txt"),
                      fs::copy_options::overwrite_existing);
    }
}

// Each record is three leading bytes (the kind counted from 0, id * 37 cut to a byte, and id)
// followed by size / 4 - 3 default words, each written low byte first.
void RecordSeeds(const fs::path& source) {
    for (int32_t id = 1; id <= vyx::kEffectCount; ++id) {
        const vyx::EffectKind& k = *vyx::FindEffectKind(id);
        std::vector<uint8_t> bytes{static_cast<uint8_t>(id - 1), static_cast<uint8_t>(id * 37), static_cast<uint8_t>(id)};
        for (int32_t w = 0; w < k.size / 4 - 3; ++w) {
            for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(k.defaults[w]) >> (8 * i)));
        }
        WriteBytes(source / "fuzz/corpus/record" / (std::string(k.name) + ".bin"), bytes);
    }
    // Every grid pattern (word 6), on an image wide enough for cells of dots.
    const vyx::EffectKind& grid = *vyx::FindEffectKindByName("grid-patterns");
    for (uint8_t pattern = 1; pattern <= 5; ++pattern) {
        std::vector<uint8_t> bytes{static_cast<uint8_t>(grid.id - 1), 0, 6};
        for (int32_t w = 0; w < grid.size / 4 - 3; ++w) {
            const uint32_t word = w == 3 ? pattern : static_cast<uint32_t>(grid.defaults[w]);
            for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
        }
        WriteBytes(source / "fuzz/corpus/record" / ("grid-patterns-" + std::to_string(pattern) + ".bin"), bytes);
    }
}

// One encoder setup per JPEG seed; restartRows goes to restart_in_rows, so 1 puts a restart marker
// after every row of MCUs.
struct JpegKind {
    const char* name;
    int width, height, components;
    J_COLOR_SPACE space;
    bool progressive, subsampled, arithmetic;
    int restartRows;
};

// `app1` is written as an APP1 segment when not empty.
void WriteJpeg(const fs::path& path, const JpegKind& kind, const std::vector<uint8_t>& app1 = {}) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = kind.width;
    c.image_height = kind.height;
    c.input_components = kind.components;
    c.in_color_space = kind.space;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 75, TRUE);
    // The defaults sample luma at 2 x 2; setting 1 x 1 gives chroma at full resolution for the
    // kinds not marked subsampled.
    if (kind.components == 3 && !kind.subsampled) c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = 1;
    if (kind.progressive) jpeg_simple_progression(&c);
    c.arith_code = kind.arithmetic;
    c.restart_in_rows = kind.restartRows;
    jpeg_start_compress(&c, TRUE);
    // libjpeg accepts markers only after jpeg_start_compress and before the first scanline, which
    // is why this sits between them.
    if (!app1.empty()) jpeg_write_marker(&c, JPEG_APP0 + 1, app1.data(), static_cast<unsigned>(app1.size()));
    // Rows are read at next_scanline * rowBytes, so the picture must hold height rows of width *
    // components bytes, asked for as width by height * components.
    const std::vector<uint8_t> picture = vyxfuzz::TestPicture(kind.width, kind.height * kind.components, 5);
    const size_t rowBytes = static_cast<size_t>(kind.width) * kind.components;
    while (c.next_scanline < c.image_height) {
        // jpeg_write_scanlines takes non-const rows but only reads them.
        JSAMPROW row = const_cast<JSAMPLE*>(picture.data() + c.next_scanline * rowBytes);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
}

// Covers baseline, sizes not a multiple of the MCU, progressive, greyscale, restart markers,
// arithmetic coding and CMYK, plus a truncated file copied from the tests.
void JpegSeeds(const fs::path& source) {
    const JpegKind kinds[] = {
        {"baseline-3x2", 3, 2, 3, JCS_RGB, false, false, false, 0},
        {"subsampled-17x9", 17, 9, 3, JCS_RGB, false, true, false, 0},
        {"progressive-16x16", 16, 16, 3, JCS_RGB, true, true, false, 0},
        {"grey-9x5", 9, 5, 1, JCS_GRAYSCALE, false, false, false, 0},
        {"restarts-24x24", 24, 24, 3, JCS_RGB, false, true, false, 1},
        {"arithmetic-8x8", 8, 8, 3, JCS_RGB, false, true, true, 0},
        {"cmyk-4x4", 4, 4, 4, JCS_CMYK, false, false, false, 0},
    };
    for (const JpegKind& k : kinds) WriteJpeg(source / "fuzz/corpus/jpeg" / (std::string(k.name) + ".jpg"), k);
    fs::copy_file(source / "tests/data/truncated.jpg", source / "fuzz/corpus/jpeg/truncated.jpg",
                  fs::copy_options::overwrite_existing);
}

// Little-endian: 0x01020304 is appended as 04 03 02 01.
void PutWord(std::vector<uint8_t>& bytes, uint32_t word) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
}

// Width, height, then a few pixel bytes the writers repeat over the image.
void ImageWriteSeeds(const fs::path& source) {
    const std::pair<int32_t, int32_t> sizes[] = {{1, 1}, {3, 2}, {17, 9}, {64, 64}, {0, 5}, {-1, 1}, {65501, 1}};
    for (const auto& [width, height] : sizes) {
        std::vector<uint8_t> bytes;
        PutWord(bytes, static_cast<uint32_t>(width));
        PutWord(bytes, static_cast<uint32_t>(height));
        const std::vector<uint8_t> pixels = vyxfuzz::TestPicture(3, 1, static_cast<uint8_t>(width));
        bytes.insert(bytes.end(), pixels.begin(), pixels.end());
        WriteBytes(source / "fuzz/corpus/image_write" / (std::to_string(width) + "x" + std::to_string(height) + ".bin"),
                   bytes);
    }
}

struct PngKind {
    const char* name;
    uint32_t width, height;
    uint8_t colorType, bitDepth, interlace;
};

// Encodes into spng's own buffer, then writes it out; nothing is written when no buffer comes
// back.
void WritePng(const fs::path& path, const PngKind& kind) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = kind.width;
    ihdr.height = kind.height;
    ihdr.bit_depth = kind.bitDepth;
    ihdr.color_type = kind.colorType;
    ihdr.interlace_method = kind.interlace;
    spng_set_ihdr(ctx, &ihdr);
    if (kind.colorType == SPNG_COLOR_TYPE_INDEXED) {
        spng_plte plte{};
        plte.n_entries = 4;
        // A four-entry palette; the zero-initialised tRNS with two entries gives the first two
        // entries alpha 0.
        for (uint32_t i = 0; i < 4; ++i) plte.entries[i] = {static_cast<uint8_t>(i * 60), 7, 200, 0};
        spng_set_plte(ctx, &plte);
        spng_trns trns{};
        trns.n_type3_entries = 2;
        spng_set_trns(ctx, &trns);
    }
    // Samples per pixel indexed by PNG colour type (0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6
    // RGBA); rgba16 at width 4 gives 4 * 4 * 16 = 256 bits, 32 bytes per row, grey1 at width 9
    // gives 9 bits, 2 bytes.
    const int channels[] = {1, 0, 3, 1, 2, 0, 4};
    const size_t bits = static_cast<size_t>(kind.width) * channels[kind.colorType] * kind.bitDepth;
    const size_t rowBytes = (bits + 7) / 8;
    std::vector<uint8_t> raw = vyxfuzz::TestPicture(static_cast<int32_t>(rowBytes), static_cast<int32_t>(kind.height), 6);
    // Trimmed to exactly the rows spng_encode_image expects for the header.
    raw.resize(rowBytes * kind.height);
    // Palette indices stay inside the four entries.
    if (kind.colorType == SPNG_COLOR_TYPE_INDEXED) for (uint8_t& b : raw) b &= 0x55;
    spng_encode_image(ctx, raw.data(), raw.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    size_t length = 0;
    int err = 0;
    void* buffer = spng_get_png_buffer(ctx, &length, &err);
    if (buffer) WriteBytes(path, {static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + length});
    // spng_get_png_buffer hands its buffer to the caller, who releases it with free.
    std::free(buffer);
    spng_ctx_free(ctx);
}

// A BMP with the given bits per pixel, header size and row order.
std::vector<uint8_t> Bmp(int32_t width, int32_t height, uint16_t bits, uint32_t infoSize, bool topDown,
                         uint32_t compression) {
    // Rows pad to four bytes: width 5 at 24 bits is 15 bytes, stored as 16.
    const size_t rowBytes = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
    // 14-byte file header plus the info header; BI_BITFIELDS (3) with a 40-byte header needs 12
    // more bytes for three colour masks before the pixels.
    const uint32_t pixelOffset = 14 + infoSize + (compression == 3 && infoSize == 40 ? 12 : 0);
    std::vector<uint8_t> b{'B', 'M'};
    PutWord(b, static_cast<uint32_t>(pixelOffset + rowBytes * height));
    PutWord(b, 0);
    PutWord(b, pixelOffset);
    PutWord(b, infoSize);
    PutWord(b, static_cast<uint32_t>(width));
    // A negative height marks rows stored top row first.
    PutWord(b, static_cast<uint32_t>(topDown ? -height : height));
    // Planes 1 and bit count, each as a 16-bit little-endian field.
    b.push_back(1), b.push_back(0), b.push_back(static_cast<uint8_t>(bits)), b.push_back(0);
    PutWord(b, compression);
    // Pads the remaining 40-byte header fields with zeros; the later resize to pixelOffset
    // zero-fills the rest of larger headers such as the 124-byte one.
    b.resize(14 + 40);
    // Red, green and blue masks at bytes 54 to 65, right after a 40-byte header.
    if (compression == 3) PutWord(b, 0xFF0000), PutWord(b, 0xFF00), PutWord(b, 0xFF);
    b.resize(pixelOffset);
    const std::vector<uint8_t> pixels = vyxfuzz::TestPicture(static_cast<int32_t>(rowBytes), height, 8);
    b.insert(b.end(), pixels.begin(), pixels.begin() + rowBytes * height);
    return b;
}

// An APP1 segment's payload: the EXIF header and a TIFF directory holding
// only the orientation tag.
std::vector<uint8_t> ExifOrientationSegment(int orientation, bool little) {
    std::vector<uint8_t> b = {'E', 'x', 'i', 'f', 0, 0};
    const auto u16 = [&](uint32_t v) {
        b.push_back(static_cast<uint8_t>(little ? v : v >> 8));
        b.push_back(static_cast<uint8_t>(little ? v >> 8 : v));
    };
    const auto u32 = [&](uint32_t v) {
        // The two halves go most significant first for big-endian and least significant first for
        // little-endian.
        u16(little ? v & 0xFFFF : v >> 16);
        u16(little ? v >> 16 : v & 0xFFFF);
    };
    b.push_back(little ? 'I' : 'M');
    b.push_back(little ? 'I' : 'M');
    u16(42);
    u32(8);  // the directory follows the header
    u16(1);  // one entry: orientation, a SHORT, one value
    u16(0x0112);
    u16(3);
    u32(1);
    u16(static_cast<uint32_t>(orientation));
    u16(0);
    u32(0);  // no next directory
    return b;
}

// PNGs of each colour type including 1- and 16-bit depths, a palette with transparency and Adam7
// interlacing, BMPs of 24 and 32 bits, top-down, bitfields and a 124-byte header, and EXIF-turned
// JPEGs.
void PhotoSeeds(const fs::path& source) {
    const fs::path photos = source / "fuzz/corpus/photo";
    const PngKind kinds[] = {
        {"rgb8-5x3", 5, 3, SPNG_COLOR_TYPE_TRUECOLOR, 8, 0},
        {"rgba16-4x4", 4, 4, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 16, 0},
        {"grey1-9x2", 9, 2, SPNG_COLOR_TYPE_GRAYSCALE, 1, 0},
        {"greyalpha8-3x3", 3, 3, SPNG_COLOR_TYPE_GRAYSCALE_ALPHA, 8, 0},
        {"palette2-7x5", 7, 5, SPNG_COLOR_TYPE_INDEXED, 2, 0},
        {"interlaced-rgb8-11x9", 11, 9, SPNG_COLOR_TYPE_TRUECOLOR, 8, 1},
    };
    for (const PngKind& k : kinds) WritePng(photos / (std::string(k.name) + ".png"), k);
    WriteBytes(photos / "bmp24-5x3.bmp", Bmp(5, 3, 24, 40, false, 0));
    WriteBytes(photos / "bmp32-top-down-4x2.bmp", Bmp(4, 2, 32, 40, true, 0));
    WriteBytes(photos / "bmp32-bitfields-3x3.bmp", Bmp(3, 3, 32, 40, false, 3));
    WriteBytes(photos / "bmp24-v5-header-2x2.bmp", Bmp(2, 2, 24, 124, false, 0));
    // JPEG photos turned by each EXIF orientation, in both byte orders.
    const JpegKind jpeg{"", 5, 3, 3, JCS_RGB, false, true, false, 0};
    for (int orientation = 1; orientation <= 8; ++orientation) {
        for (const bool little : {true, false}) {
            // Eight orientations in two byte orders give sixteen files.
            WriteJpeg(photos / ("exif-" + std::string(little ? "ii" : "mm") + "-" + std::to_string(orientation) + ".jpg"),
                      jpeg, ExifOrientationSegment(orientation, little));
        }
    }
    fs::copy_file(source / "tests/data/truncated.jpg", photos / "truncated.jpg", fs::copy_options::overwrite_existing);
}

// Steps of the interface target, written as it reads them.
class Steps {
public:
    // Low four bits are the call and bit 4 the engine, so kRender on engine 1 is 8 | 16 = 0x18.
    Steps& Call(vyxfuzz::Call call, int engine = 0) { return Byte(vyxfuzz::Operation(call, engine)); }
    Steps& Byte(uint8_t b) {
        bytes.push_back(b);
        return *this;
    }
    // Always the escape byte then four bytes little-endian, so these seeds never use the edge
    // values below 24.
    Steps& Value(int32_t v) {
        Byte(vyxfuzz::kWordFollows);
        PutWord(bytes, static_cast<uint32_t>(v));
        return *this;
    }
    // Each dimension plus one in a single byte: 40 becomes 41, and only values up to 254 fit.
    Steps& Size(int32_t width, int32_t height) {
        return Byte(static_cast<uint8_t>(width + 1)).Byte(static_cast<uint8_t>(height + 1));
    }
    // Two bytes, low first: 5000 becomes 0x88, 0x13.
    Steps& Length(size_t n) { return Byte(static_cast<uint8_t>(n)).Byte(static_cast<uint8_t>(n >> 8)); }
    Steps& Block(const std::vector<uint8_t>& b) {
        Length(b.size());
        bytes.insert(bytes.end(), b.begin(), b.end());
        return *this;
    }
    std::vector<uint8_t> bytes;
};

using vyxfuzz::Call;

// Per kind: its script rendered, edited and run in two steps on one engine,
// the next kind's over a photo on the other; then the cursor, queries and a
// clear. Beside them: scripts built effect by effect, limits, image files
// and the described calls.
void InterfaceSeeds(const fs::path& source, const fs::path& images) {
    const fs::path folder = source / "fuzz/corpus/interface";
    for (int32_t id = 1; id <= vyx::kEffectCount; ++id) {
        const vyx::EffectKind& k = *vyx::FindEffectKind(id);
        // Wraps so the last kind is paired with kind 1.
        const vyx::EffectKind& next = *vyx::FindEffectKind(id % vyx::kEffectCount + 1);
        Steps s;
        s.Call(Call::kLoad).Block(EffectScript(k, images)).Call(Call::kRender).Size(40, 30);
        // Record 0 at word value 3; by the layout in Call, the byte 2 gives a first of 0.
        s.Call(Call::kReadWords).Byte(0).Value(3).Byte(2).Byte(255);
        // The tileable flag is 1 for even ids and 0 for odd ones.
        s.Call(Call::kSetTileable).Byte(0).Byte(1 - id % 2);
        // Between the runs, the first word one up, then the last back at its default.
        const int32_t last = k.size / 4 - 4;
        // How byte 5 is sized buffers (low bits 1) and runs - 1 = 1, two runs, at 33 x 21; each
        // run then gives its word set.
        s.Call(Call::kTwoStep).Byte(1 | 1 << 2).Size(33, 21).Byte(0).Value(3).Value(k.defaults[0] + 1);
        s.Byte(0).Value(3 + last).Value(k.defaults[last]);
        s.Call(Call::kLoad, 1).Block(EffectScript(next, images)).Call(Call::kApply, 1).Size(17, 48);
        // The cursor reads 16 bytes and skips 8; the query's status byte is the id.
        s.Call(Call::kCursor).Byte(16).Length(8).Call(Call::kQuery).Byte(id);
        // How byte 0 after the clear: no buffers, so no size bytes, and a single run.
        s.Call(Call::kClear).Call(Call::kTwoStep).Byte(0).Byte(0).Byte(0).Byte(0);
        WriteBytes(folder / (std::string(k.name) + ".bin"), s.bytes);
    }
    Steps built;
    for (int32_t id : {1, 29, 42, 47, 56}) built.Call(Call::kAddEffect).Byte(static_cast<uint8_t>(id)).Byte(1);
    built.Call(Call::kSetWord).Byte(2).Value(5).Value(-7).Call(Call::kWorkLimit).Length(5000);
    // How byte 10 is the script's buffers (2) with three runs; no size bytes follow, and each run
    // gives a record byte, a word value and a value.
    built.Call(Call::kTwoStep).Byte(2 | 2 << 2).Byte(0).Value(3).Value(9).Byte(3).Value(3).Value(1);
    built.Byte(1).Value(3).Value(100).Call(Call::kRender).Size(48, 48).Call(Call::kAddEffect).Byte(60).Byte(0);
    // Two runs left in buffers of their own size, then one with no buffers.
    built.Call(Call::kTwoStep).Byte(0x80 | 1 | 1 << 2).Size(20, 12).Byte(0).Value(3).Value(9).Byte(0).Value(3).Value(1);
    // Low bits 3 are sized buffers holding an image.
    built.Call(Call::kTwoStep).Byte(0x80 | 3 | 1 << 2).Size(9, 30).Byte(0).Value(3).Value(4).Byte(0).Value(3).Value(5);
    // 0x80 alone: no buffers and one run, just after a clear.
    built.Call(Call::kClear).Call(Call::kTwoStep).Byte(0x80).Byte(0).Value(3).Value(2);
    WriteBytes(folder / "built.bin", built.bytes);

    Steps limits;
    for (uint8_t field = 0; field < 8; ++field)
        limits.Call(Call::kSetLimits, 1).Value(field == 2 ? 100 : 2).Byte(field);
    // Field 3 is set back to 0 before kind 47's script is loaded on engine 1.
    limits.Call(Call::kSetLimits, 1)
        .Value(0)
        .Byte(3)
        .Call(Call::kLoad, 1)
        .Block(EffectScript(*vyx::FindEffectKind(47), images));
    limits.Call(Call::kAddEffect, 1).Byte(1).Byte(0).Call(Call::kAddEffect, 1).Byte(2).Byte(0);
    // A size byte of 1 asks for width 0.
    limits.Call(Call::kApply, 1).Size(12, 12).Call(Call::kRender, 1).Size(0, 5);
    WriteBytes(folder / "limits.bin", limits.bytes);

    Steps files;
    const std::vector<uint8_t> jpeg = ReadBytes(source / "fuzz/corpus/jpeg/subsampled-17x9.jpg");
    // Odd bytes: flags 0 then 0x81 over the same JPEG, read from the corpus that JpegSeeds writes.
    files.Call(Call::kImageFile).Byte(1).Byte(0).Block(jpeg).Call(Call::kImageFile).Byte(1).Byte(0x81).Block(jpeg);
    // Even bytes: sized pictures, first into folder 1 and then into folder 0.
    files.Call(Call::kImageFile).Byte(0).Size(30, 24).Byte(1).Call(Call::kImageFile).Byte(0).Size(9, 9).Byte(0);
    // The demo script goes in as it is, without the option byte the script corpus adds.
    files.Call(Call::kLoadFile, 1)
        .Block(ReadBytes(source / "demos/data/bricks2.vys"))
        .Call(Call::kRender, 1)
        .Size(32, 24);
    WriteBytes(folder / "files.bin", files.bytes);

    Steps described;
    // Each described call is a which byte followed by that call's own bytes, here a compiled
    // script of kind 45.
    described.Call(Call::kDescribed).Byte(0).Block(EffectScript(*vyx::FindEffectKind(45), images));
    described.Call(Call::kDescribed)
        .Byte(3)
        .Size(20, 12)
        .Byte(0)
        .Call(Call::kDescribed)
        .Byte(2)
        .Byte(0)
        .Value(4)
        .Byte(0)
        .Value(9);
    described.Call(Call::kDescribed).Byte(3).Size(20, 12).Byte(1).Call(Call::kDescribed).Byte(1).Byte(12).Byte(1);
    described.Call(Call::kDescribed).Byte(4).Size(16, 16).Call(Call::kDescribed).Byte(5).Call(Call::kDescribed).Byte(6);
    WriteBytes(folder / "described.bin", described.bytes);
}

}  // namespace

int main(int argc, char** argv) {
    // Exactly one argument, the source directory; anything else exits with status 2.
    if (argc != 2) return std::fprintf(stderr, "usage: make_seeds SOURCE_DIR\n"), 2;
    const fs::path source = argv[1];
    for (const char* c : {"script", "record", "jpeg", "script_text", "image_write", "photo", "interface"}) {
        fs::create_directories(source / "fuzz/corpus" / c);
    }
    // Initialised before VYX_SaveBMPImage and every compile below.
    VYX_Initialize();
    const fs::path images = fs::temp_directory_path() / "vyx-seed-images";
    fs::create_directories(images);
    // 24 x 16, the size EffectScript compiles at, saved as the seed.bmp its scripts name.
    const std::vector<uint8_t> picture = vyxfuzz::TestPicture(24, 16, 7);
    VYX_SaveBMPImage((images / "seed.bmp").c_str(), picture.data(), 24, 16);
    ScriptSeeds(source, images);
    RecordSeeds(source);
    // Must run before InterfaceSeeds, which reads subsampled-17x9.jpg back from the JPEG corpus.
    JpegSeeds(source);
    ImageWriteSeeds(source);
    PhotoSeeds(source);
    InterfaceSeeds(source, images);
    return 0;
}
