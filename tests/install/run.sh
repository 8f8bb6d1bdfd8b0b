#!/usr/bin/env bash
# Installs the build tree under a fresh prefix and builds and runs a small C
# program against it twice: through pkg-config and through find_package.
# Usage: run.sh BUILD_DIR WORK_DIR
set -euo pipefail
build=$1
work=$2
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log"

pc=$(find "$prefix" -name vyx.pc)
libdir=$(dirname "$(dirname "$pc")")
echo "installed: $(cd "$prefix" && find . -type f -o -type l | sort | tr '\n' ' ')"
readelf -d "$libdir/libvyx.so" | grep -q 'SONAME.*\[libvyx\.so\.2\]' || { echo "libvyx.so has no soname libvyx.so.2"; exit 1; }
test -f "$prefix/include/vyx.h"
test -f "$prefix/include/vyx.hpp"

# pkg-config, with the README's own lines (its prefix /opt/vyx made ours):
# the program must start without LD_LIBRARY_PATH.
readme_lines=$(grep -E '^    (export PKG_CONFIG_PATH=|cc app\.c )' "$here/../../README.md" | sed -e 's/^    //' \
  -e "s|/opt/vyx|$prefix|g")
[ "$(wc -l <<<"$readme_lines")" = 2 ] || { echo "README: no pkg-config link lines found"; exit 1; }
cp "$here/consumer.c" "$work/app.c"
(cd "$work" && env -u LD_LIBRARY_PATH bash -euo pipefail -c "$readme_lines" && env -u LD_LIBRARY_PATH ./app a.bmp)
test "$(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --modversion vyx)" = 2.5.0
# The embedding example, built with the link line at its top.
data=$here/../../demos/data
embedding_line=$(grep -E '^ \*   cc embedding\.c ' "$here/../../docs/embedding.c" | sed -e 's/^ \*   //')
[ -n "$embedding_line" ] || { echo "docs/embedding.c: no link line found"; exit 1; }
cp "$here/../../docs/embedding.c" "$work/embedding.c"
(cd "$work" && env -u LD_LIBRARY_PATH bash -euo pipefail -c "$(head -1 <<<"$readme_lines"); $embedding_line" &&
  env -u LD_LIBRARY_PATH ./embedding "$data/cords.vys" "$data/flower.jpg")
test -s "$work/script.bmp" && test -s "$work/photo.jpg"
test "$(stat -c %s "$work/a.bmp")" = $((8 * 4 * 4 + 54))

# find_package
cmake -S "$here" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_RPATH="$libdir" >"$work/configure.log"
cmake --build "$work/consumer" >"$work/build.log"
"$work/consumer/consumer" "$work/b.bmp"
cmp "$work/a.bmp" "$work/b.bmp"
"$work/consumer/consumer_cpp" "$work/c.bmp"
cmp "$work/a.bmp" "$work/c.bmp"

# The installed tool finds the installed library, and has its man page.
"$prefix/bin/vyx" --version
grep -q '^\.SH MANUAL' "$prefix/share/man/man1/vyx.1"
# The NAME line is said once, not again under MANUAL.
test "$(grep -c 'run VYX image-effect scripts' "$prefix/share/man/man1/vyx.1")" = 1
grep -q 'EXIT STATUS' "$prefix/share/man/man1/vyx.1"
# The studio, with its menu entry and icon, loads the installed library.
test -x "$prefix/bin/vyx-studio"
grep -q '^Exec=vyx-studio' "$prefix/share/applications/vyx-studio.desktop"
test -f "$prefix/share/icons/hicolor/scalable/apps/vyx-studio.svg"
# (ldd's output is taken whole first: grep -q stopping early would break its pipe.)
libs=$(ldd "$prefix/bin/vyx-studio")
grep -q "libvyx\.so\.2 => $prefix/" <<<"$libs"
rm -rf "$work"
echo "install tree works through pkg-config and find_package"
