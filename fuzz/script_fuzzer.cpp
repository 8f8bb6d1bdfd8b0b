// The script loader on the fuzzer's bytes, then a run of whatever loaded at a
// small size, through the engine's C interface. The input's layout is in
// script_input.h; mutations mostly keep it a script (script_mutator.h).
#include "engine/vyx.h"
#include "fuzz/script_input.h"
#include "fuzz/script_mutator.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static vyx_engine* const engine = vyxfuzz::NewScriptEngine();
    vyxfuzz::RunScriptInput(engine, data, size);
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
    return vyxfuzz::MutateScriptInput(data, size, maxSize, seed, LLVMFuzzerMutate);
}

extern "C" size_t LLVMFuzzerCustomCrossOver(const uint8_t* data1, size_t size1, const uint8_t* data2, size_t size2,
                                            uint8_t* out, size_t maxOutSize, unsigned int seed) {
    return vyxfuzz::CrossOverScriptInputs(data1, size1, data2, size2, out, maxOutSize, seed);
}
