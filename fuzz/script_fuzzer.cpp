// The script loader on the fuzzer's bytes, then a run of whatever loaded at a
// small size, through the exported functions. The input's layout is in
// script_input.h.
#include "engine/vyx.h"
#include "fuzz/script_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    VYX_Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vyxfuzz::RunScriptInput(data, size);
    return 0;
}
