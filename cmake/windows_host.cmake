# qpsfx.exe: the host tool for distributors who build on Windows. A 64-bit
# console program, statically linked, with the core, the Windows side of the
# host platform and the same compressors as the Linux build, built here from
# their Debian source packages so that both builds write the same bytes.
#
# Given by the host build: QP_STUB_IMAGE_CPP (the embedded stub it generated)
# and QP_DEB_SOURCES (the folder where scripts/bootstrap keeps the sources).

include(${PROJECT_SOURCE_DIR}/cmake/deb_source_libraries.cmake)

add_compile_options(-Wall -Wextra)

# CLI11 is header-only; the sysroot has no copy, so the host's headers are
# staged alone rather than putting all of /usr/include on the include path.
file(COPY /usr/include/CLI DESTINATION ${CMAKE_BINARY_DIR}/cli11)

set(QP_PLATFORM_WINDOWS_HOST
  platform/posix/entry_list_posix.cpp
  platform/posix/memory_posix.cpp
  platform/windows_host/code_page_windows.cpp
  platform/windows_host/files_windows.cpp
  platform/windows_host/host_system_windows.cpp
  platform/windows_host/system_windows.cpp
  platform/windows_host/wide_path.cpp)
list(TRANSFORM QP_PLATFORM_WINDOWS_HOST PREPEND ${PROJECT_SOURCE_DIR}/)
add_library(qp_core STATIC ${QP_CORE_SOURCES} ${QP_PLATFORM_WINDOWS_HOST})
target_include_directories(qp_core PUBLIC ${PROJECT_SOURCE_DIR})
# Wide file calls with UTF-8 converted at the edge; Windows 7 is the oldest target.
target_compile_definitions(qp_core PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN
  _WIN32_WINNT=0x0601 __USE_MINGW_ANSI_STDIO=1 _FILE_OFFSET_BITS=64)

add_library(qp_stub_image STATIC ${QP_STUB_IMAGE_CPP})
target_include_directories(qp_stub_image PRIVATE ${PROJECT_SOURCE_DIR})

include(${PROJECT_SOURCE_DIR}/tools/qpsfx/sources.cmake)
enable_language(RC)
add_executable(qpsfx ${QPSFX_SOURCES} ${PROJECT_SOURCE_DIR}/tools/qpsfx/qpsfx.rc)
# zlib (libz-mingw-w64-dev, static: -static picks libz.a) streams the deflate of large files.
target_link_libraries(qpsfx PRIVATE qp_core qp_stub_image qp_libdeflate qp_zopfli z bcrypt)
target_include_directories(qpsfx PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/cli11)
# No MinGW DLL beside it: the C++ runtime, libgcc and winpthread go inside.
target_link_options(qpsfx PRIVATE -static -s -Wl,--no-insert-timestamp)
set_source_files_properties(${PROJECT_SOURCE_DIR}/tools/qpsfx/qpsfx.rc PROPERTIES OBJECT_DEPENDS
  ${PROJECT_SOURCE_DIR}/tools/qpsfx/qpsfx.exe.manifest)
