# The host build: the core on POSIX, the host tool, the tests and the benchmarks,
# and the stub through a cross-compiling external project.
option(QP_WITH_STUB "Cross-compile the stub and build what embeds or runs it" ON)
option(QP_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(QP_FUZZ "Build the libFuzzer targets of fuzz/ (needs clang)" OFF)

if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()

add_compile_options(-Wall -Wextra)
if(QP_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

find_package(ZLIB REQUIRED)
find_package(GTest REQUIRED)
find_package(CLI11 CONFIG REQUIRED)
# Static archives first, so that the installed qpsfx needs only the C and C++
# runtime; the shared libraries where a system has no archives.
find_library(QP_LIBDEFLATE NAMES libdeflate.a deflate REQUIRED)
find_library(QP_LIBZOPFLI NAMES libzopfli.a zopfli REQUIRED)
find_library(QP_LIBZ NAMES libz.a z REQUIRED)

enable_testing()

# The POSIX side of the platform seam. The user side (platform/user_side.h:
# messages, the password prompt, starting a program) is not here: each program
# brings its own, the console in qpsfx, the recording test UI in the tests.
set(QP_PLATFORM_POSIX
  platform/posix/code_page_posix.cpp
  platform/posix/entry_list_posix.cpp
  platform/posix/files_posix.cpp
  platform/posix/host_system_posix.cpp
  platform/posix/memory_posix.cpp
  platform/posix/system_posix.cpp)
list(TRANSFORM QP_PLATFORM_POSIX PREPEND ${PROJECT_SOURCE_DIR}/)
add_library(qp_core STATIC ${QP_CORE_SOURCES} ${QP_PLATFORM_POSIX})
target_include_directories(qp_core PUBLIC ${PROJECT_SOURCE_DIR})

if(QP_WITH_STUB)
  include(ExternalProject)
  set(QP_STUB_BINARY_DIR ${CMAKE_BINARY_DIR}/stub)
  set(QP_STUB_EXE ${QP_STUB_BINARY_DIR}/quillpack-sfx.exe)
  ExternalProject_Add(stub
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${QP_STUB_BINARY_DIR}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-i686.cmake
               -DCMAKE_BUILD_TYPE=MinSizeRel
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    USES_TERMINAL_BUILD ON
    BUILD_BYPRODUCTS ${QP_STUB_EXE})

  # The host tool carries the stub's bytes, so it runs as one file.
  set(QP_STUB_IMAGE_CPP ${CMAKE_BINARY_DIR}/generated/stub_image.cpp)
  add_custom_command(OUTPUT ${QP_STUB_IMAGE_CPP}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${QP_STUB_EXE} -DOUTPUT=${QP_STUB_IMAGE_CPP}
            -P ${PROJECT_SOURCE_DIR}/cmake/embed_stub.cmake
    DEPENDS stub ${QP_STUB_EXE} ${PROJECT_SOURCE_DIR}/cmake/embed_stub.cmake
    COMMENT "Embedding the stub")
  add_library(qp_stub_image STATIC ${QP_STUB_IMAGE_CPP})
  target_include_directories(qp_stub_image PUBLIC ${PROJECT_SOURCE_DIR})

  # qpsfx.exe for distributors on Windows, cross-compiled with the same stub
  # image and compressors built from the Debian sources that bootstrap fetched.
  set(QP_DEB_SOURCES /var/cache/quillpack-sfx/deb-src CACHE PATH
    "Debian source packages of libdeflate and zopfli for qpsfx.exe")
  find_program(QP_MINGW64_CXX x86_64-w64-mingw32-g++-posix)
  file(GLOB QP_DEB_SOURCE_PACKAGES ${QP_DEB_SOURCES}/*.dsc)
  if(QP_MINGW64_CXX AND QP_DEB_SOURCE_PACKAGES)
    set(QP_WINDOWS_HOST_EXE ${CMAKE_BINARY_DIR}/win/qpsfx.exe)
    ExternalProject_Add(windows_host
      SOURCE_DIR ${PROJECT_SOURCE_DIR}
      BINARY_DIR ${CMAKE_BINARY_DIR}/win
      CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-x86_64.cmake
                 -DCMAKE_BUILD_TYPE=Release -DQP_WINDOWS_HOST=ON
                 -DQP_STUB_IMAGE_CPP=${QP_STUB_IMAGE_CPP} -DQP_DEB_SOURCES=${QP_DEB_SOURCES}
                 -DCMAKE_RUNTIME_OUTPUT_DIRECTORY=${CMAKE_BINARY_DIR}/win
      BUILD_ALWAYS ON
      INSTALL_COMMAND ""
      USES_TERMINAL_BUILD ON
      DEPENDS qp_stub_image
      BUILD_BYPRODUCTS ${QP_WINDOWS_HOST_EXE})
  else()
    message(WARNING "qpsfx.exe is not built: it needs x86_64-w64-mingw32-g++-posix and the "
      "libdeflate and zopfli source packages in ${QP_DEB_SOURCES} (scripts/bootstrap)")
  endif()
endif()

add_subdirectory(tools/qpsfx)
add_subdirectory(tests)
add_subdirectory(bench)
if(QP_FUZZ)
  add_subdirectory(fuzz)
endif()
