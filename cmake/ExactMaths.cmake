# Images must match bit for bit on every build: the floating-point flags that
# keep results exact are set on the engine's own targets, where they come
# after any flags a packager or toolchain file adds, and configuring fails if
# the compiler still ends up with value-changing maths.
include(CheckCXXSourceCompiles)

# No fused multiply-add, no fast-math; on 32-bit x86, SSE2 arithmetic rather
# than x87's extended registers.
set(VYX_EXACT_MATHS_FLAGS -ffp-contract=off -fno-fast-math)
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86|x86_64|AMD64)$")
  list(APPEND VYX_EXACT_MATHS_FLAGS -msse2 -mfpmath=sse)
endif()

set(CMAKE_REQUIRED_FLAGS "")
list(JOIN VYX_EXACT_MATHS_FLAGS " " CMAKE_REQUIRED_FLAGS)
check_cxx_source_compiles([[
#include <cfloat>
#if defined(__FAST_MATH__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__)
#error fast or finite-only maths
#endif
#if defined(__ASSOCIATIVE_MATH__) || defined(__RECIPROCAL_MATH__) || defined(__NO_SIGNED_ZEROS__)
#error reassociated, reciprocal or signless-zero maths
#endif
#if FLT_EVAL_METHOD != 0
#error intermediate results wider than their type
#endif
int main() { return 0; }
]] VYX_MATHS_ARE_EXACT)
unset(CMAKE_REQUIRED_FLAGS)
if(NOT VYX_MATHS_ARE_EXACT)
  message(FATAL_ERROR "The compiler flags change floating-point results (fast-math, reassociation or "
    "x87 arithmetic): remove them from CMAKE_CXX_FLAGS. See CMakeFiles/CMakeError.log.")
endif()

if(NOT CMAKE_OBJDUMP)
  message(FATAL_ERROR "objdump (binutils) is needed to check the library's object code")
endif()
set(VYX_FMA_SCAN ${CMAKE_CURRENT_LIST_DIR}/FusedMultiplyAddScan.cmake)

# Fails the build if `target`'s object code holds a fused multiply-add. The
# stamp is written only after a clean scan, so a failed check fails again.
function(vyx_reject_fused_multiply_add target)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.no-fma)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DFILES=$<TARGET_FILE:${target}> -P ${VYX_FMA_SCAN}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${target} ${VYX_FMA_SCAN}
    COMMENT "Checking ${target} for fused multiply-adds")
  add_custom_target(${target}_no_fma ALL DEPENDS ${stamp})
endfunction()
