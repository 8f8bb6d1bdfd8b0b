// Random sequences of C interface calls over two engines at once, and over
// the process-wide engine through the described calls: scripts loaded from
// exactly the input's bytes (in memory and as files), words read and set,
// effects added, tileable flags, limits, work limits, renders and applies at
// small sizes on two worker threads, the two-step path, clears, the read
// cursor, JPEG decoding and image saving.
//
// Every call must end with a status the header names, a reason exactly when
// it failed, and the caller's pixels untouched when it failed (a run the
// work limit cut short excepted); limits that were set read back.
//
// Input: steps of calls (interface_steps.h), at most kMaxSteps of them.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/handle.h"
#include "engine/vyx.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/interface_steps.h"
#include "fuzz/memory_file.h"

namespace {

using vyxfuzz::Bytes;
using vyxfuzz::Call;

constexpr int kMaxSteps = 64;
constexpr int32_t kMaxSide = 48;
// A script's own size is used for buffers only when this small.
constexpr int64_t kMaxPixels = 128 * 128;
// Memory the fuzzer lets an engine take: the image and memory limits stay below it.
constexpr int64_t kMaxMemory = int64_t{256} << 20;
constexpr uint8_t kUntouched = 0xA5;

const vyxfuzz::MemoryFile* input = nullptr;
std::string outputFolder;

void Require(bool condition) {
    if (!condition) std::abort();
}

// JPEG messages are taken, not printed; the context comes back unchanged.
int hookContext;
void TakeMessage(const char* caption, const char* text, void* context) {
    Require(caption != nullptr && text != nullptr && context == &hookContext);
}

// The engine behind a handle, for what no call sets: the worker threads.
vyx::Engine& Inner(vyx_engine* engine) { return *engine; }

// Two worker threads for any amount of work, so that small images split too.
void UseTwoThreads(vyx::Engine& e) {
    e.threads = 2;
    e.minParallelPixels = 0;
}

// The lookup tables every engine builds on its first run, built once here:
// building them would take most of an input's time.
const vyx::LookupTables& BuiltTables() {
    static const vyx::LookupTables* tables = [] {
        auto* t = new vyx::LookupTables;
        vyx::BuildLookupTables(*t);
        return t;
    }();
    return *tables;
}

vyx_engine* NewEngine() {
    vyx_engine* engine = vyx_engine_new();
    Require(engine != nullptr);
    vyx_limits limits;
    Require(vyx_engine_get_limits(engine, &limits) == VYX_STATUS_OK);
    limits.max_image_bytes = limits.max_memory_bytes = kMaxMemory;
    limits.work_units = vyxfuzz::kFuzzWorkPerRun;
    Require(vyx_engine_set_limits(engine, &limits) == VYX_STATUS_OK);
    Require(vyx_engine_set_message_hook(engine, TakeMessage, &hookContext) == VYX_STATUS_OK);
    UseTwoThreads(Inner(engine));
    Inner(engine).tables = BuiltTables();
    return engine;
}

// A status the header names, and a reason exactly when the call failed.
int Checked(const vyx_engine* engine, int status) {
    Require(status >= VYX_STATUS_OK && status <= VYX_STATUS_BAD_ARGUMENT);
    Require((status == VYX_STATUS_OK) == (vyx_engine_last_error(engine)[0] == '\0'));
    Require(vyx_status_text(status)[0] != '\0');
    return status;
}

bool Untouched(const std::vector<uint8_t>& pixels) {
    return std::all_of(pixels.begin(), pixels.end(), [](uint8_t b) { return b == kUntouched; });
}

// Values near the edges the engine checks, or any word at all.
int32_t Value(Bytes& in) {
    static constexpr std::array<int32_t, 12> kEdges = {0,   1,    -1,    2,         3,         255,
                                                       256, 4096, 65536, INT32_MAX, INT32_MIN, -256};
    const uint8_t pick = in.Byte();
    return pick < 2 * kEdges.size() ? kEdges[pick % kEdges.size()] : in.Word();
}

// -1 .. kMaxSide: sizes below 1 are refused.
int32_t Dimension(Bytes& in) { return static_cast<int32_t>(in.Byte() % (kMaxSide + 2)) - 1; }

size_t Length(Bytes& in) { return in.Byte() | static_cast<size_t>(in.Byte()) << 8; }

std::vector<uint8_t> Canvas(int32_t width, int32_t height) {
    return std::vector<uint8_t>(static_cast<size_t>(std::max(width, 0)) * std::max(height, 0) * 4, kUntouched);
}

int32_t Record(Bytes& in) { return static_cast<int8_t>(in.Byte()); }

struct Side {
    vyx_engine* engine;
    std::vector<uint8_t> script;  // the bytes last loaded from memory: the read cursor reads them
};

void AddEffect(vyx_engine* e, Bytes& in) {
    const int32_t id = in.Byte() % 64;
    Checked(e, vyx_engine_add_effect(e, id, in.Byte() % 3));
}

void SetWord(vyx_engine* e, Bytes& in) {
    const int32_t record = Record(in), word = Value(in);
    Checked(e, vyx_engine_set_word(e, record, word, Value(in)));
}

void SetTileable(vyx_engine* e, Bytes& in) {
    const int32_t record = Record(in);
    Checked(e, vyx_engine_set_tileable(e, record, in.Byte() % 3));
}

void Load(Side& s, Bytes& in) {
    s.script = in.Take(Length(in));
    vyx_script_header header;
    Checked(s.engine, vyx_engine_read_header(s.engine, s.script.data(), s.script.size(), &header));
    Checked(s.engine, vyx_engine_load(s.engine, s.script.data(), s.script.size()));
}

void LoadFile(vyx_engine* e, Bytes& in) {
    const std::vector<uint8_t> bytes = in.Take(Length(in));
    Require(input->Write(bytes.data(), bytes.size()));
    vyx_script_header header;
    Checked(e, vyx_engine_read_header_file(e, input->path().c_str(), &header));
    Checked(e, vyx_engine_load_file(e, input->path().c_str()));
}

void ReadWords(vyx_engine* e, Bytes& in) {
    const int32_t record = Record(in);
    int32_t words = 0, value = 0, tileable = 0;
    if (Checked(e, vyx_engine_record_words(e, record, &words)) != VYX_STATUS_OK) words = 0;
    Checked(e, vyx_engine_get_word(e, record, Value(in), &value));
    Checked(e, vyx_engine_get_tileable(e, record, &tileable));
    // Exactly the words asked for, so that a write past them is caught.
    const int32_t first = static_cast<int32_t>(in.Byte()) - 2;
    const int32_t count = std::min<int32_t>(static_cast<int32_t>(in.Byte()) + words - 255, 4096);
    std::vector<int32_t> got(static_cast<size_t>(std::max(count, 0)));
    Checked(e, vyx_engine_get_words(e, record, first, count, got.data()));
}

void SetLimits(vyx_engine* e, Bytes& in) {
    vyx_limits limits;
    Require(Checked(e, vyx_engine_get_limits(e, &limits)) == VYX_STATUS_OK);
    const int64_t value = Value(in);
    switch (in.Byte() % 8) {
        case 0: limits.max_width = static_cast<int32_t>(value); break;
        case 1: limits.max_height = static_cast<int32_t>(value); break;
        case 2: limits.max_pixels = value; break;
        case 3: limits.max_records = static_cast<int32_t>(value); break;
        case 4: limits.max_layers = static_cast<int32_t>(value); break;
        case 5: limits.max_image_bytes = std::min(value, kMaxMemory); break;
        case 6: limits.max_memory_bytes = std::min(value, kMaxMemory); break;
        default: limits.work_units = std::clamp<int64_t>(value, 1, vyxfuzz::kFuzzWorkPerRun); break;
    }
    if (Checked(e, vyx_engine_set_limits(e, &limits)) != VYX_STATUS_OK) return;
    vyx_limits back;
    Require(vyx_engine_get_limits(e, &back) == VYX_STATUS_OK);
    Require(std::memcmp(&back, &limits, sizeof back) == 0);
}

void Render(vyx_engine* e, Bytes& in) {
    const int32_t width = Dimension(in), height = Dimension(in);
    std::vector<uint8_t> pixels = Canvas(width, height);
    const int status = Checked(e, vyx_engine_render(e, pixels.data(), width, height));
    if (status != VYX_STATUS_OK && status != VYX_STATUS_WORK_LIMIT) Require(Untouched(pixels));
}

void Apply(vyx_engine* e, Bytes& in) {
    const int32_t width = Dimension(in), height = Dimension(in);
    std::vector<uint8_t> pixels = Canvas(width, height);
    const int status = Checked(e, vyx_engine_apply(e, pixels.data(), width, height));
    if (status != VYX_STATUS_OK && status != VYX_STATUS_WORK_LIMIT) Require(Untouched(pixels));
}

// Pixels for a run of the buffers the engine holds now: exactly their size.
std::vector<uint8_t> BufferCanvas(const vyx::Engine& e) { return e.canvas ? Canvas(e.width, e.height) : Canvas(1, 1); }

// A run that leaves the image in the engine's buffers: the image pointer is
// theirs, every byte of it readable, and there is none without buffers.
void RunHeld(vyx_engine* e, const vyx::Engine& inner) {
    const bool held = inner.canvas != nullptr;
    const int status = Checked(e, vyx_engine_run(e));
    const auto* image = static_cast<const volatile uint8_t*>(vyx_engine_image(e));
    if (!held) {
        Require(status == VYX_STATUS_CALL_ORDER && image == nullptr);
        return;
    }
    Require(image == inner.canvas);
    const size_t bytes = static_cast<size_t>(inner.width) * inner.height * 4;
    static_cast<void>(image[0]);
    static_cast<void>(image[bytes - 1]);
}

// Buffers (of a small size, or the script's own when that is small, or
// none), then runs with words changed between them, as an animation does;
// with the top bit of `how`, runs that leave the image in the buffers.
void TwoStep(vyx_engine* e, Bytes& in) {
    const uint8_t how = in.Byte();
    const bool inBuffers = how & 0x80;
    const vyx::Engine& inner = Inner(e);
    if ((how & 3) == 1) {
        const int32_t width = Dimension(in), height = Dimension(in);
        Checked(e, vyx_engine_init_buffers(e, width, height));
    } else if ((how & 3) == 2 && int64_t{inner.width} * inner.height <= kMaxPixels) {
        Checked(e, vyx_engine_init_buffers(e, 0, 0));
    } else if ((how & 3) == 3) {
        // An image of its own size put in the buffers, its copy gone before the run.
        const int32_t width = Dimension(in), height = Dimension(in);
        std::vector<uint8_t> image = Canvas(width, height);
        const int status = Checked(e, vyx_engine_set_image(e, image.data(), width, height));
        Require(status != VYX_STATUS_OK || (inner.width == width && inner.height == height));
    }
    for (int run = 0; run <= ((how >> 2) & 0x1F) % 3; ++run) {
        if (inBuffers) {
            RunHeld(e, inner);
            SetWord(e, in);
            continue;
        }
        std::vector<uint8_t> pixels = BufferCanvas(inner);
        const bool held = inner.canvas != nullptr;
        const int status = Checked(e, vyx_engine_execute(e, pixels.data()));
        if (!held) Require(status == VYX_STATUS_CALL_ORDER && Untouched(pixels));
        SetWord(e, in);
    }
    int32_t record = 0, effectId = 0;
    const int report = vyx_engine_work_report(e, &record, &effectId);
    Require(report == VYX_STATUS_OK ? record == -1 && effectId == 0 : report == VYX_STATUS_WORK_LIMIT);
}

void Cursor(vyx_engine* e, Bytes& in) {
    std::vector<uint8_t> into(in.Byte());
    Checked(e, vyx_engine_read_memory(e, into.data(), static_cast<uint32_t>(into.size())));
    Checked(e, vyx_engine_skip_memory(e, static_cast<uint32_t>(Length(in))));
}

void Query(vyx_engine* e, Bytes& in) {
    int32_t width = 0, height = 0, count = 0;
    Checked(e, vyx_engine_script_size(e, &width, &height));
    Checked(e, vyx_engine_record_count(e, &count));
    Require(vyx_status_text(static_cast<int8_t>(in.Byte())) != nullptr);
    // Null pointers are refused with a reason.
    Require(Checked(e, vyx_engine_record_count(e, nullptr)) == VYX_STATUS_BAD_ARGUMENT);
}

void Jpeg(vyx_engine* e, Bytes& in) {
    const uint8_t flags = in.Byte();
    const std::vector<uint8_t> bytes = in.Take(Length(in));
    int32_t width = 0, height = 0;
    vyx_jpeg_size(bytes.data(), bytes.size(), &width, &height);
    vyx_image image{};
    if (Checked(e, vyx_engine_decode_jpeg(e, bytes.data(), bytes.size(), flags & 1, &image)) == VYX_STATUS_OK) {
        Require(image.pixels != nullptr && image.width > 0 && image.height > 0);
    }
    vyx_image_free(&image);
    Require(input->Write(bytes.data(), bytes.size()));
    if (Checked(e, vyx_engine_jpeg_size_file(e, input->path().c_str(), &width, &height)) != VYX_STATUS_OK ||
        int64_t{width} * height > kMaxPixels) {
        return;
    }
    // Pixels of another size than the file's are refused and left alone.
    const int32_t given = height - (flags >> 7);
    std::vector<uint8_t> pixels = Canvas(width, height);
    const int status = Checked(e, vyx_engine_load_jpeg_file(e, input->path().c_str(), pixels.data(), width, given));
    if (given != height) Require(status == VYX_STATUS_BAD_ARGUMENT && Untouched(pixels));
}

void Save(vyx_engine* e, Bytes& in) {
    const int32_t width = Dimension(in) / 3, height = Dimension(in) / 3;
    const std::vector<uint8_t> pixels = Canvas(width, height);
    const std::string path = outputFolder + (in.Byte() & 1 ? "/out.bmp" : "/missing/out.bmp");
    Checked(e, vyx_engine_save_bmp(e, path.c_str(), pixels.data(), width, height));
    Checked(e, vyx_engine_save_jpeg(e, (path + ".jpg").c_str(), pixels.data(), width, height));
}

// The described calls on the process-wide engine, on the same bytes.
void Described(Bytes& in) {
    vyx::Engine& e = vyx::TheEngine();
    std::vector<uint8_t> pixels;
    switch (in.Byte() % 7) {
        case 0: {
            const std::vector<uint8_t> bytes = in.Take(Length(in));
            Require(input->Write(bytes.data(), bytes.size()));
            vyx_script_header header;
            VYX_ReadScriptHeaderFromFile(input->path().c_str(), &header);
            VYX_LoadScriptFromFile(input->path().c_str());
            break;
        }
        case 1: {
            const int32_t id = in.Byte() % 64;
            VYX_AddEffect(id, in.Byte() % 3);
            break;
        }
        case 2: {
            const int32_t record = Record(in), word = Value(in);
            const int32_t value = VYX_GetEffectValue(record, word);
            VYX_SetEffectValue(record, word, in.Byte() & 1 ? value : Value(in));
            break;
        }
        case 3: {
            const int32_t width = Dimension(in), height = Dimension(in);
            const bool made = in.Byte() & 1 ? VYX_InitBuffers_WH(width, height)
                                            : int64_t{e.width} * e.height <= kMaxPixels && VYX_InitBuffers();
            pixels = BufferCanvas(e);
            if (made) VYX_ExecuteScript(pixels.data());
            VYX_GetWorkReport(nullptr, nullptr);
            break;
        }
        case 4: {
            const int32_t width = Dimension(in), height = Dimension(in);
            pixels = Canvas(width, height);
            if (!VYX_ExecuteScriptOnImage(pixels.data(), width, height)) Require(Untouched(pixels));
            break;
        }
        case 5: VYX_SetMessageHook(TakeMessage, &hookContext); break;
        default: VYX_Finish(); break;
    }
}

// Each input starts from new engines and a process-wide engine as it was.
void StartProcessEngine() {
    vyx::Engine& e = vyx::TheEngine();
    VYX_Finish();
    e.random = {};
    VYX_SetWorkLimit(vyxfuzz::kFuzzWorkPerRun);
    VYX_SetMessageHook(TakeMessage, &hookContext);
    UseTwoThreads(e);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The engines read files by name, and write them into a folder of their own.
    input = new vyxfuzz::MemoryFile("vyx-interface-fuzz");
    char pattern[] = "/tmp/vyx-interface-fuzz-XXXXXX";
    Require(mkdtemp(pattern) != nullptr);
    outputFolder = pattern;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StartProcessEngine();
    std::array<Side, 2> sides = {Side{NewEngine(), {}}, Side{NewEngine(), {}}};
    Bytes in(data, size);
    for (int step = 0; step < kMaxSteps && in.Left() > 0; ++step) {
        const uint8_t op = in.Byte();
        Side& side = sides[(op >> 4) & 1];
        vyx_engine* e = side.engine;
        switch (static_cast<Call>(op & 15)) {
            case Call::kLoad: Load(side, in); break;
            case Call::kLoadFile: LoadFile(e, in); break;
            case Call::kAddEffect: AddEffect(e, in); break;
            case Call::kSetWord: SetWord(e, in); break;
            case Call::kReadWords: ReadWords(e, in); break;
            case Call::kSetTileable: SetTileable(e, in); break;
            case Call::kSetLimits: SetLimits(e, in); break;
            case Call::kWorkLimit:
                Checked(e, vyx_engine_set_work_limit(e, 1 + Length(in) % vyxfuzz::kFuzzWorkPerRun));
                break;
            case Call::kRender: Render(e, in); break;
            case Call::kApply: Apply(e, in); break;
            case Call::kTwoStep: TwoStep(e, in); break;
            case Call::kClear: Checked(e, vyx_engine_clear(e)); break;
            case Call::kCursor: Cursor(e, in); break;
            case Call::kQuery: Query(e, in); break;
            case Call::kImageFile: in.Byte() & 1 ? Jpeg(e, in) : Save(e, in); break;
            case Call::kDescribed: Described(in); break;
        }
    }
    for (Side& s : sides) vyx_engine_free(s.engine);
    return 0;
}
