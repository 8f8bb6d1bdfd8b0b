// One effect record with the fuzzer's words, run on a small image, so every
// effect's hostile words are reached quickly. The input's layout is in
// record_input.h.
#include "engine/engine.h"
#include "fuzz/record_input.h"

namespace {

vyx::Engine& FuzzEngine() {
    static vyx::Engine* engine = [] {
        auto* e = new vyx::Engine;
        vyx::BuildLookupTables(e->tables);
        e->threads = 1;  // as in the script target: threads share the coverage counters
        return e;
    }();
    return *engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vyx::Engine& e = FuzzEngine();
    vyxfuzz::RunRecordInput(e, data, size, vyxfuzz::kFuzzWorkPerRecord);
    vyx::ReleaseBuffers(e);
    return 0;
}
