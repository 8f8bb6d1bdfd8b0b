# cmake -DOBJDUMP=objdump -DFILES="a.o;b.so" [-DEXPECT=1] -P FusedMultiplyAddScan.cmake
# Disassembles FILES and fails, naming the functions, if any instruction is a
# fused multiply-add (x86 vfmadd..., vfnmsub...; aarch64 fmadd, fnmsub, fmla,
# fmls...). With EXPECT=1 it fails if there is none instead: the test that the
# scan sees them on this architecture.
set(mnemonic "v?fn?m(add|sub)[0-9a-z]*|fml[as][0-9a-z]*")
set(found "")
foreach(file IN LISTS FILES)
  execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${file}
    OUTPUT_VARIABLE listing RESULT_VARIABLE failed ERROR_VARIABLE error)
  if(failed)
    message(FATAL_ERROR "${OBJDUMP} ${file}: ${error}")
  endif()
  # Function headers and fused instructions, in order: each hit is named by
  # the header before it.
  string(REGEX MATCHALL "<[^>\n]+>:\n|\t(${mnemonic})[ \t][^\n]*" lines "${listing}")
  set(function "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^<([^>]+)>:")
      set(function ${CMAKE_MATCH_1})
    else()
      string(STRIP "${line}" line)
      list(APPEND found "${function}: ${line}")
    endif()
  endforeach()
endforeach()
list(LENGTH found count)
if(EXPECT)
  if(count EQUAL 0)
    message(FATAL_ERROR "no fused multiply-add found in ${FILES}: the scan misses them")
  endif()
  message(STATUS "${count} fused multiply-adds found, as expected")
elseif(count GREATER 0)
  list(JOIN found "\n  " listed)
  message(FATAL_ERROR "${count} fused multiply-adds in ${FILES}; images would differ between machines:\n  ${listed}")
endif()
