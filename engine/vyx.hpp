/* VYX image-effects engine: a C++ face of the engines of vyx.h.
 *
 * vyx::api::Engine owns one vyx_engine and frees it with itself; every call
 * that fails throws vyx::api::Error, which carries the status code and the
 * engine's text naming what to mend. A run the work limit cuts short is no
 * failure: Render, Apply and Execute write the incomplete image and return
 * false, and LastCut says where it stopped. Header only, over the C calls;
 * get() gives the vyx_engine for the calls it does not wrap. */
#ifndef VYX_HPP
#define VYX_HPP

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "vyx.h"

namespace vyx::api {

class Error : public std::runtime_error {
public:
    Error(int status, const std::string& text) : std::runtime_error(text), status_(status) {}
    // One of the vyx_status codes.
    int status() const noexcept { return status_; }

private:
    int status_;
};

// Where the work limit cut the last run short: the first record that
// stopped and its effect id.
struct WorkCut {
    int32_t record = -1;
    int32_t effectId = 0;
};

class Engine {
public:
    Engine() : engine_(vyx_engine_new()) {
        if (!engine_) throw Error(VYX_STATUS_OUT_OF_MEMORY, vyx_status_text(VYX_STATUS_OUT_OF_MEMORY));
    }
    ~Engine() { vyx_engine_free(engine_); }
    Engine(Engine&& other) noexcept : engine_(std::exchange(other.engine_, nullptr)) {}
    Engine& operator=(Engine&& other) noexcept {
        std::swap(engine_, other.engine_);
        return *this;
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    vyx_engine* get() const noexcept { return engine_; }

    vyx_limits Limits() const {
        vyx_limits limits;
        Check(vyx_engine_get_limits(engine_, &limits));
        return limits;
    }
    void SetLimits(const vyx_limits& limits) { Check(vyx_engine_set_limits(engine_, &limits)); }
    void SetWorkLimit(int64_t units) { Check(vyx_engine_set_work_limit(engine_, units)); }

    // Scripts. The bytes are read during the call only.
    vyx_script_header ReadHeader(const void* bytes, size_t size) {
        vyx_script_header header;
        Check(vyx_engine_read_header(engine_, bytes, size, &header));
        return header;
    }
    void Load(const void* bytes, size_t size) { Check(vyx_engine_load(engine_, bytes, size)); }
    void LoadFile(const char* path) { Check(vyx_engine_load_file(engine_, path)); }
    void AddEffect(int32_t effectId, int32_t tileable) { Check(vyx_engine_add_effect(engine_, effectId, tileable)); }
    void Clear() { Check(vyx_engine_clear(engine_)); }

    int32_t RecordCount() const {
        int32_t count = 0;
        Check(vyx_engine_record_count(engine_, &count));
        return count;
    }
    // Words in a record: an image record's pixels follow its words.
    int32_t RecordWords(int32_t record) const {
        int32_t words = 0;
        Check(vyx_engine_record_words(engine_, record, &words));
        return words;
    }
    std::vector<int32_t> Words(int32_t record, int32_t first, int32_t count) const {
        std::vector<int32_t> words(count > 0 ? static_cast<size_t>(count) : 0);
        Check(vyx_engine_get_words(engine_, record, first, count, words.data()));
        return words;
    }
    // The whole record, an image record's pixels included.
    std::vector<int32_t> Words(int32_t record) const { return Words(record, 0, RecordWords(record)); }
    int32_t Word(int32_t record, int32_t word) const {
        int32_t value = 0;
        Check(vyx_engine_get_word(engine_, record, word, &value));
        return value;
    }
    void SetWord(int32_t record, int32_t word, int32_t value) {
        Check(vyx_engine_set_word(engine_, record, word, value));
    }
    int32_t Tileable(int32_t record) const {
        int32_t tileable = 0;
        Check(vyx_engine_get_tileable(engine_, record, &tileable));
        return tileable;
    }
    void SetTileable(int32_t record, int32_t tileable) { Check(vyx_engine_set_tileable(engine_, record, tileable)); }

    // Runs: true when whole, false when the work limit cut the run short.
    bool Render(void* pixels, int32_t width, int32_t height) {
        return Whole(vyx_engine_render(engine_, pixels, width, height));
    }
    bool Apply(void* pixels, int32_t width, int32_t height) {
        return Whole(vyx_engine_apply(engine_, pixels, width, height));
    }
    // Width and height 0: the script's own size.
    void InitBuffers(int32_t width = 0, int32_t height = 0) {
        Check(vyx_engine_init_buffers(engine_, width, height));
    }
    bool Execute(void* pixels) { return Whole(vyx_engine_execute(engine_, pixels)); }
    // The run with its image left in the engine, read through Image().
    bool Run() { return Whole(vyx_engine_run(engine_)); }
    const uint8_t* Image() const { return static_cast<const uint8_t*>(vyx_engine_image(engine_)); }
    void FreeBuffers() { Check(vyx_engine_free_buffers(engine_)); }
    // The image the next Run() or Execute() works on, as Apply() does.
    void SetImage(const void* pixels, int32_t width, int32_t height) {
        Check(vyx_engine_set_image(engine_, pixels, width, height));
    }
    WorkCut LastCut() const {
        WorkCut cut;
        vyx_engine_work_report(engine_, &cut.record, &cut.effectId);
        return cut;
    }

private:
    void Check(int status) const {
        if (status == VYX_STATUS_OK) return;
        const char* text = vyx_engine_last_error(engine_);
        throw Error(status, *text ? text : vyx_status_text(status));
    }
    bool Whole(int status) const {
        if (status == VYX_STATUS_WORK_LIMIT) return false;
        Check(status);
        return true;
    }

    vyx_engine* engine_;
};

}  // namespace vyx::api

#endif
