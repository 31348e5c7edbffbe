# Packages of a cross build that come from the host. The host's header-only
# libraries are reached through a folder of their own that holds only them,
# so that the host's /usr/include is not searched wholesale; GoogleTest is
# built for the target from the sources Debian ships.
set(TVX_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${TVX_HOST_HEADERS}/include)

# tvx_host_header_package(PACKAGE TARGET CONFIG_DIR HEADER... [DEFINITIONS d...])
# A package found as if installed for the target: its config file defines
# TARGET with the HEADER folders or files of /usr/include, and its version is
# that of the host's package in CONFIG_DIR.
function(tvx_host_header_package package target config_dir)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "DEFINITIONS")
  if(NOT EXISTS ${config_dir}/${package}ConfigVersion.cmake)
    return()
  endif()
  foreach(header ${arg_UNPARSED_ARGUMENTS})
    file(CREATE_LINK /usr/include/${header} ${TVX_HOST_HEADERS}/include/${header} SYMBOLIC)
  endforeach()
  set(dir ${TVX_HOST_HEADERS}/${package})
  configure_file(${config_dir}/${package}ConfigVersion.cmake ${dir}/${package}ConfigVersion.cmake COPYONLY)
  file(WRITE ${dir}/${package}Config.cmake
    "if(NOT TARGET ${target})\n"
    "  add_library(${target} INTERFACE IMPORTED)\n"
    "  set_target_properties(${target} PROPERTIES\n"
    "    INTERFACE_INCLUDE_DIRECTORIES \"${TVX_HOST_HEADERS}/include\"\n"
    "    INTERFACE_COMPILE_DEFINITIONS \"${arg_DEFINITIONS}\")\n"
    "endif()\n")
  set(${package}_DIR ${dir} CACHE PATH "Config folder of ${package} for the cross build" FORCE)
endfunction()

tvx_host_header_package(CLI11 CLI11::CLI11 /usr/share/cmake/CLI11 CLI)
tvx_host_header_package(nlohmann_json nlohmann_json::nlohmann_json /usr/share/cmake/nlohmann_json nlohmann)
file(GLOB TVX_TOMLPP_CONFIG_DIR /usr/lib/*/cmake/tomlplusplus)
# Debian builds toml++ as a shared library of the host; the target uses its
# header-only form.
tvx_host_header_package(tomlplusplus tomlplusplus::tomlplusplus ${TVX_TOMLPP_CONFIG_DIR}
  toml++ DEFINITIONS TOML_HEADER_ONLY=1)

# OpenMP's runtime linked in as well: the compiler's static libgomp, where
# FindOpenMP would take the import library of its DLL.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libgomp.a OUTPUT_VARIABLE TVX_LIBGOMP
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(IS_ABSOLUTE "${TVX_LIBGOMP}" AND EXISTS "${TVX_LIBGOMP}")
  set(OpenMP_gomp_LIBRARY ${TVX_LIBGOMP} CACHE FILEPATH "The static OpenMP runtime of the cross build" FORCE)
endif()

if(TVX_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # Light optimisation, like the tests' own code (tests/CMakeLists.txt).
  target_compile_options(gtest PRIVATE -O1)
  target_compile_options(gtest_main PRIVATE -O1)
  file(WRITE ${TVX_HOST_HEADERS}/GTest/GTestConfig.cmake "# GoogleTest is built in this build: cmake/cross_packages.cmake\n")
  set(GTest_DIR ${TVX_HOST_HEADERS}/GTest CACHE PATH "Config folder of GoogleTest for the cross build" FORCE)
endif()
