# Most of an engine source file's compile time is parsing the standard
# headers that the engine's own headers pull in (threads, memory and
# containers: 75,000 lines). A target parses them once, into a precompiled
# header, instead of once per source file.
set(VYX_COMMON_HEADERS
  <algorithm> <array> <cmath> <condition_variable> <cstdint> <cstring> <functional> <memory> <mutex>
  <span> <string> <thread> <vector>)

# vyx_precompile_headers(TARGET [HEADER...]): the common headers and any
# further ones (the test framework's, say) precompiled for TARGET.
function(vyx_precompile_headers target)
  target_precompile_headers(${target} PRIVATE ${VYX_COMMON_HEADERS} ${ARGN})
endfunction()
