# Cross build for arm64 Linux with Debian's cross compiler and the arm64 libraries of a
# multiarch installation (libpng-dev:arm64, libgtest-dev:arm64); the tests run under
# qemu-user with the cross toolchain's root for the loader and the C++ library.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(ZORVANE_AARCH64_ROOT /usr/aarch64-linux-gnu CACHE PATH "The arm64 root of the cross toolchain")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L ${ZORVANE_AARCH64_ROOT})
