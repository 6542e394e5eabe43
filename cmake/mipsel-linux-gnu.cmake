# The handheld's processor class: little-endian MIPS32 release 1 on Linux,
# with Debian's cross compilers (crossbuild-essential-mipsel). The target's
# libraries come from a sysroot of unpacked mipsel packages that
# tools/cross-build.sh prepares; pass it as KORVAXEON_MIPSEL_SYSROOT.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mipsel)
set(CMAKE_LIBRARY_ARCHITECTURE mipsel-linux-gnu)

set(CMAKE_C_COMPILER mipsel-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER mipsel-linux-gnu-g++)
# Debian's compiler targets a later release by default; the device's core
# has none of its instructions. 64-bit file offsets: a 32-bit readdir fails
# on a folder whose entries carry 64-bit positions (as a 64-bit kernel under
# user-mode emulation gives them), and large memory cards hold files past 2 GB.
set(CMAKE_C_FLAGS_INIT "-march=mips32 -D_FILE_OFFSET_BITS=64")
set(CMAKE_CXX_FLAGS_INIT "-march=mips32 -D_FILE_OFFSET_BITS=64")

if(NOT KORVAXEON_MIPSEL_SYSROOT)
  set(KORVAXEON_MIPSEL_SYSROOT "$ENV{KORVAXEON_MIPSEL_SYSROOT}")
endif()
if(NOT IS_DIRECTORY "${KORVAXEON_MIPSEL_SYSROOT}")
  message(FATAL_ERROR "KORVAXEON_MIPSEL_SYSROOT must name the unpacked mipsel libraries (tools/cross-build.sh makes it).")
endif()
# try_compile projects see the sysroot too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KORVAXEON_MIPSEL_SYSROOT)

# The compiler brings its own C library; the sysroot only adds the packages'
# headers and libraries, so it is a search root and not the compiler's --sysroot.
set(CMAKE_FIND_ROOT_PATH "${KORVAXEON_MIPSEL_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(korvaxeon_mipsel_libdirs
  "${KORVAXEON_MIPSEL_SYSROOT}/usr/lib/mipsel-linux-gnu"
  "${KORVAXEON_MIPSEL_SYSROOT}/lib/mipsel-linux-gnu"
  "${KORVAXEON_MIPSEL_SYSROOT}/usr/lib/mipsel-linux-gnu/pulseaudio")
string(JOIN ":" korvaxeon_mipsel_library_path ${korvaxeon_mipsel_libdirs})

# pkg-config reads the target's .pc files only.
set(ENV{PKG_CONFIG_LIBDIR}
  "${KORVAXEON_MIPSEL_SYSROOT}/usr/lib/mipsel-linux-gnu/pkgconfig:${KORVAXEON_MIPSEL_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${KORVAXEON_MIPSEL_SYSROOT}")
set(ENV{PKG_CONFIG_PATH} "")

# The packages' shared libraries name their own dependencies; the linker
# finds those beside them.
foreach(dir ${korvaxeon_mipsel_libdirs})
  string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,-rpath-link,${dir}")
endforeach()

# Programs built here (the tests, the image generator run at build time) run
# under user-mode emulation: the compiler's C library, then the sysroot's.
find_program(KORVAXEON_QEMU_MIPSEL qemu-mipsel REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR
  "${KORVAXEON_QEMU_MIPSEL};-L;/usr/mipsel-linux-gnu;-E;LD_LIBRARY_PATH=${korvaxeon_mipsel_library_path}")
