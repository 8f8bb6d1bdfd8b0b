// The script loader on the fuzzer's bytes, then a run of whatever loaded at a
// small size, through the exported functions. The input's layout is in
// script_input.h.
#include <cstdlib>

#include "engine/vyx.h"
#include "fuzz/script_input.h"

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
