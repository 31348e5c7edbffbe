# Cross build of the Windows programs on Debian with mingw-w64 (the POSIX
# threads flavour of g++-mingw-w64-x86-64). Executables are linked statically:
# they need no DLL beside them, only those of Windows itself. Tests run them
# under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TVX_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TVX_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TVX_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TVX_MINGW_TRIPLET}-windres)

# Libraries, headers and packages of the target only: the host's /usr/include
# is never searched. Header-only host libraries are made reachable one by one
# (cmake/cross_packages.cmake).
set(CMAKE_FIND_ROOT_PATH /usr/${TVX_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows keeps the stack aligned to 16 bytes, and GCC may assume 32 for the
# AVX2 kernels' spills: the assembler writes every aligned vector move as an
# unaligned one, which is as fast on aligned data.
set(CMAKE_C_FLAGS_INIT -Wa,-muse-unaligned-vector-move)
set(CMAKE_CXX_FLAGS_INIT -Wa,-muse-unaligned-vector-move)

# The C and C++ runtimes, the POSIX threads and OpenMP libraries linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run)
