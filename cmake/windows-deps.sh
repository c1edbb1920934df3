#!/usr/bin/env bash
# Cross-builds the libraries of the Windows build into PREFIX: libjpeg-turbo,
# libpng, libdeflate, ISA-L, libwebp, giflib and libimagequant from Debian's own source
# packages (apt-get source, which needs a deb-src entry; see .ci/run), and
# GoogleTest from /usr/src/googletest.  zlib comes from libz-mingw-w64-dev, the
# header-only rectangle packer from libstb-dev's files, and nlohmann-json,
# header-only too, from nlohmann-json3-dev's.  Everything is static.
#
#   windows-deps.sh WORK_DIR PREFIX TOOLCHAIN_FILE
set -euo pipefail
work=$1
prefix=$2
toolchain=$3
mkdir -p "$work/src" "$prefix"
cd "$work/src"

# Unpacks the newest version of a source package that the mirror serves.
fetch_source() {
  local package=$1 dir
  dir=$(find . -maxdepth 1 -type d -name "${package}-*" | head -n 1)
  if [ -n "$dir" ]; then echo "$dir"; return; fi
  local versions
  versions=$(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -r -V)
  if [ -z "$versions" ]; then
    echo "No source package $package: add a deb-src entry for the apt sources and run apt-get update" >&2
    return 1
  fi
  for version in $versions; do
    if apt-get source --quiet "$package=$version" >&2; then
      find . -maxdepth 1 -type d -name "${package}-*" | head -n 1
      return
    fi
  done
  echo "Could not fetch the source package $package" >&2
  return 1
}

common=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR="$prefix/lib")
jobs=${MORVANE_DEPS_JOBS:-2}

# A library whose own build makes no static Windows library: its C files
# compiled as they are and archived as PREFIX/lib/libNAME.a, its header copied.
#   archive NAME SOURCE_DIR HEADER "CFLAGS" FILE.c...
archive() {
  local name=$1 source=$2 header=$3 flags=$4 file objects=()
  shift 4
  mkdir -p "$work/build-$name"
  for file in "$@"; do
    # shellcheck disable=SC2086 # the flags are words
    x86_64-w64-mingw32-gcc-posix $flags -c "$source/$file" -o "$work/build-$name/${file%.c}.o"
    objects+=("$work/build-$name/${file%.c}.o")
  done
  rm -f "$prefix/lib/lib$name.a"
  x86_64-w64-mingw32-gcc-ar-posix rcs "$prefix/lib/lib$name.a" "${objects[@]}"
  cp "$source/$header" "$prefix/include/"
}

build() {
  local name=$1 source=$2
  shift 2
  cmake -S "$source" -B "$work/build-$name" "${common[@]}" "$@"
  cmake --build "$work/build-$name" -j "$jobs"
  cmake --install "$work/build-$name"
}

# libjpeg-turbo with its SIMD code, assembled with nasm.
jpeg=$(fetch_source libjpeg-turbo)
build jpeg "$jpeg" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
  -DWITH_SIMD=ON -DREQUIRE_SIMD=ON -DCMAKE_ASM_NASM_COMPILER=nasm

png=$(fetch_source libpng1.6)
build png "$png" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF

build gtest /usr/src/googletest -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON

# libdeflate (the converter's inflate), built with its own Makefile, which
# names the static library of a Windows target libdeflatestatic.lib.
deflate=$(fetch_source libdeflate)
make -C "$deflate" -j "$jobs" CC=x86_64-w64-mingw32-gcc-posix AR=x86_64-w64-mingw32-gcc-ar-posix \
  libdeflatestatic.lib
cp "$deflate/libdeflatestatic.lib" "$prefix/lib/libdeflate.a"
cp "$deflate/libdeflate.h" "$prefix/include/"

# ISA-L (the export's PNG compression) with its assembly, built with its own
# Makefile for a MinGW target, with nasm in place of the yasm it names.
isal=$(fetch_source libisal)
make -C "$isal" -f Makefile.unx -j "$jobs" arch=mingw AS=nasm CC=x86_64-w64-mingw32-gcc-posix \
  AR=x86_64-w64-mingw32-gcc-ar-posix lib
cp "$isal/bin/isa-l.a" "$prefix/lib/libisal.a"
mkdir -p "$prefix/include/isa-l"
cp "$isal/include/igzip_lib.h" "$prefix/include/isa-l/"

# libwebp (the export's animations): the libraries only, the encoder, the
# animation encoder (libwebpmux) and the demuxer the tests read them back with.
webp=$(fetch_source libwebp)
build webp "$webp" -DBUILD_SHARED_LIBS=OFF -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF \
  -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF \
  -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF -DWEBP_BUILD_LIBWEBPMUX=ON

# nlohmann-json (the page's reader of an export's manifest): header-only, its
# headers and CMake package files as nlohmann-json3-dev installs them.
mkdir -p "$prefix/include" "$prefix/share/cmake"
cp -r /usr/include/nlohmann "$prefix/include/"
cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
# xxHash (the export's and the import's hashes): used header-only, inlined,
# from libxxhash-dev's header.
cp /usr/include/xxhash.h "$prefix/include/"

# giflib (the export's GIF files): its Makefile builds shared libraries only
# for ELF systems, so the library's own C files are compiled here.
gif=$(fetch_source giflib)
archive gif "$gif" gif_lib.h "-std=gnu99 -O2" dgif_lib.c egif_lib.c gifalloc.c gif_err.c gif_font.c \
  gif_hash.c openbsd-reallocarray.c quantize.c

# libimagequant (the GIF palettes), without OpenMP: the export runs one
# palette per worker thread already.  Its CMake project installs no Windows
# library, so its C files are compiled here too.
imagequant=$(fetch_source libimagequant)
archive imagequant "$imagequant" libimagequant.h "-std=c99 -O2 -DUSE_SSE=1" libimagequant.c blur.c \
  mediancut.c mempool.c nearest.c pam.c kmeans.c

# stb's rectangle packer (the export's atlases) is one header; the export
# compiles its implementation itself.
mkdir -p "$prefix/include/stb"
cp /usr/include/stb/stb_rect_pack.h "$prefix/include/stb/"
