# Writes the vyx(1) man page from `vyx --help`, which is the manual itself.
# cmake -DVYX=path/to/vyx [-DEMULATOR="qemu-aarch64 -L /"] -DVERSION=x.y.z -DOUT=vyx.1 -P man_page.cmake
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")
execute_process(COMMAND ${emulator} ${VYX} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "vyx --help failed: ${status}")
endif()
# The manual's first line is the NAME section's.
string(REGEX REPLACE "^[^\n]*\n\n" "" help "${help}")
# roff: a backslash is written \e, and a line may not start with . or '.
string(REPLACE "\\" "\\e" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
file(WRITE ${OUT} ".TH VYX 1 \"\" \"vyx ${VERSION}\" \"User Commands\"
.SH NAME
vyx \\- run VYX image-effect scripts from the shell
.SH MANUAL
.nf
${help}.fi
")
