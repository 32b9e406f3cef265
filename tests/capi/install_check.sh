#!/bin/sh
# Installs the C library from the build folder $1 into the empty prefix $2 and checks what an
# outside program sees there: the versioned file and its links, the soname, and a C program
# built with nothing but pkg-config's flags for the installed .pc file, run against it.
set -eu
build=$1
prefix=$2
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
lib=$(find "$prefix" -name 'libvorel_assets_c.so.0.1.0' -type f)
[ -n "$lib" ] || { echo "no libvorel_assets_c.so.0.1.0 under $prefix"; exit 1; }
dir=$(dirname "$lib")
[ "$(readlink "$dir/libvorel_assets_c.so.0")" = libvorel_assets_c.so.0.1.0 ] || { echo "bad .so.0 link"; exit 1; }
[ "$(readlink "$dir/libvorel_assets_c.so")" = libvorel_assets_c.so.0 ] || { echo "bad .so link"; exit 1; }
soname=$(readelf -d "$lib" | sed -n 's/.*Library soname: \[\(.*\)\].*/\1/p')
[ "$soname" = libvorel_assets_c.so.0 ] || { echo "soname is '$soname'"; exit 1; }
export PKG_CONFIG_PATH="$dir/pkgconfig"
[ "$(pkg-config --modversion vorel_assets_c)" = 0.1.0 ] || { echo "bad version"; exit 1; }
cat > "$prefix/probe.c" <<'C'
#include <stdio.h>
#include <vorel_assets.h>
int main(void) {
    if (vorel_qar_open("/nonexistent/archive.qar") != NULL) return 1;
    printf("%s\n", vorel_last_error()[0] != '\0' ? "error reported" : "no error");
    return 0;
}
C
# A sanitizer build's library needs its runtime: link and load it the same way.
extra=""
if readelf -d "$lib" | grep -q 'libasan'; then extra="-fsanitize=address,undefined"; fi
# shellcheck disable=SC2046
cc $extra "$prefix/probe.c" $(pkg-config --cflags --libs vorel_assets_c) -o "$prefix/probe"
out=$(LD_LIBRARY_PATH="$dir" ASAN_OPTIONS=detect_leaks=0 "$prefix/probe")
[ "$out" = "error reported" ] || { echo "probe said '$out'"; exit 1; }
LD_LIBRARY_PATH="$dir" ldd "$prefix/probe" | grep -q "libvorel_assets_c.so.0 => $dir/" || { echo "probe not linked to the soname"; exit 1; }
echo "installed $lib"
