# Toolchain file for arm64 Linux (aarch64-linux-gnu), the CPU of the phones the core runs on:
# Debian's cross GCC, the libraries of an unpacked arm64 sysroot (scripts/tools/arm64_sysroot.sh),
# and qemu's user-mode emulator to run what is built (CTest and the tests that start the player).
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DPULSEREEL_ARM64_SYSROOT=DIR ...
#
# scripts/build-arm64 makes the sysroot and configures with this file.

# This file is also the project's include, read after project() has probed the compiler: the
# sysroot's include folders are the compiler's own, but CMake probes it with the sysroot as a
# relative path when the sysroot lies inside the source or build tree, and so misses them.
# Left unknown, they come back as -isystem ahead of the cross toolchain's C library headers,
# and the two C library trees mix (a failed build in <mutex>).
if(CMAKE_CXX_COMPILER_LOADED AND CMAKE_SYSROOT)
  foreach(lang C CXX)
    list(APPEND CMAKE_${lang}_IMPLICIT_INCLUDE_DIRECTORIES
         "${CMAKE_SYSROOT}/usr/include/aarch64-linux-gnu" "${CMAKE_SYSROOT}/usr/include")
  endforeach()
  return()
endif()
set(CMAKE_PROJECT_INCLUDE "${CMAKE_CURRENT_LIST_FILE}")

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

# try_compile() projects read this file again: the sysroot reaches them through the
# environment.
if(NOT PULSEREEL_ARM64_SYSROOT)
  set(PULSEREEL_ARM64_SYSROOT "$ENV{PULSEREEL_ARM64_SYSROOT}")
endif()
if(NOT IS_DIRECTORY "${PULSEREEL_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu")
  message(FATAL_ERROR "no arm64 sysroot at '${PULSEREEL_ARM64_SYSROOT}' "
                      "(scripts/build-arm64 makes it; or pass -DPULSEREEL_ARM64_SYSROOT=DIR)")
endif()
set(ENV{PULSEREEL_ARM64_SYSROOT} "${PULSEREEL_ARM64_SYSROOT}")
set(PULSEREEL_ARM64_SYSROOT "${PULSEREEL_ARM64_SYSROOT}" CACHE PATH "The arm64 sysroot")

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_SYSROOT "${PULSEREEL_ARM64_SYSROOT}")

# Libraries, headers and CMake packages come from the sysroot only; programs (pkg-config,
# javac, qemu) are the build machine's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config (the build machine's) reads the sysroot's .pc files and prefixes their paths.
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_LIBDIR}
    "${CMAKE_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${CMAKE_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${CMAKE_SYSROOT}")

# The JNI backend links the sysroot's Java VM; java, javac and jar stay the build machine's
# (FindJava would otherwise take the arm64 ones from the sysroot's JDK, which cannot run here).
set(JAVA_HOME "${CMAKE_SYSROOT}/usr/lib/jvm/java-17-openjdk-arm64")
foreach(tool java javac jar)
  find_program(host_${tool} ${tool} NO_CACHE)
  if(host_${tool})
    file(REAL_PATH "${host_${tool}}" host_${tool})
    string(TOUPPER ${tool} name)
    set(Java_${name}_EXECUTABLE "${host_${tool}}" CACHE FILEPATH "The build machine's ${tool}")
  endif()
endforeach()

# CTest runs every test program through qemu, which loads the dynamic linker and the
# libraries from the sysroot; the tests that start the player do the same through the
# script player/CMakeLists.txt writes (pulsereel-emulated).
find_program(PULSEREEL_QEMU qemu-aarch64-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${PULSEREEL_QEMU};-L;${CMAKE_SYSROOT}")
