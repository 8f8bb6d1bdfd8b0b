// The script loader on the fuzzer's bytes, then a run of whatever loaded at a
// small size, through the exported functions. The input's layout is in
// script_input.h; mutations mostly keep it a script (script_mutator.h).
#include <cstdlib>

#include "engine/vyx.h"
#include "fuzz/script_input.h"
#include "fuzz/script_mutator.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Engine threads would all bump the fuzzer's coverage counters, fighting
    // over their cache lines: a wide blur then runs ten times slower than on
    // one thread. The threads have tests of their own under ThreadSanitizer.
    setenv("VYX_THREADS", "1", 0);
    VYX_Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vyxfuzz::RunScriptInput(data, size);
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
    return vyxfuzz::MutateScriptInput(data, size, maxSize, seed, LLVMFuzzerMutate);
}

extern "C" size_t LLVMFuzzerCustomCrossOver(const uint8_t* data1, size_t size1, const uint8_t* data2, size_t size2,
                                            uint8_t* out, size_t maxOutSize, unsigned int seed) {
    return vyxfuzz::CrossOverScriptInputs(data1, size1, data2, size2, out, maxOutSize, seed);
}
