# Cross-building for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu and
# the arm64 -dev packages installed through multiarch (dpkg
# --add-architecture arm64): headers and libraries come from /usr, and
# CMake finds the arm64 ones under /usr/lib/aarch64-linux-gnu.
#   cmake -S . -B build-aarch64 --toolchain cmake/aarch64-linux-gnu.cmake -DVYX_GUI=OFF
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# pkg-config reads the arm64 .pc files only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
# Programs run at build time run under qemu, loading the arm64 C library of
# the multiarch packages (the cross toolchain's own copy hangs threads).
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /)
