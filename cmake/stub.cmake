# The stub: a 32-bit Windows GUI program without C runtime, padded to exactly
# the size at which the configuration block and the archive are appended.
enable_language(RC)

include(${PROJECT_SOURCE_DIR}/cmake/stub_size.cmake)

# The stub's own sources: the Win32 side of the platform seam, the dialogs and
# the rest of the user side (ui/user_side.cpp), then the entry point. Listed in
# the order they are linked in, which the link-time optimisation's result
# depends on: with the entry point last the code is 32 bytes smaller than with it
# before ui/.
set(QP_STUB_ONLY
  platform/win32/code_page_win32.cpp
  platform/win32/entry_list_win32.cpp
  platform/win32/files_win32.cpp
  platform/win32/library_search_win32.cpp
  platform/win32/memory_win32.cpp
  platform/win32/runtime_win32.cpp
  platform/win32/system_win32.cpp
  ui/file_list_dialog.cpp
  ui/main_dialog.cpp
  ui/password_dialog.cpp
  ui/user_side.cpp
  ui/window_helpers.cpp
  startup/main_win32.cpp)
list(TRANSFORM QP_STUB_ONLY PREPEND ${PROJECT_SOURCE_DIR}/)
set(QP_STUB_RESOURCES ${PROJECT_SOURCE_DIR}/resources/quillpack.rc)

# The resource script pulls in files the resource compiler does not report.
set_source_files_properties(${QP_STUB_RESOURCES} PROPERTIES OBJECT_DEPENDS
  "${PROJECT_SOURCE_DIR}/resources/quillpack.ico;${PROJECT_SOURCE_DIR}/resources/quillpack.manifest")

set(QP_STUB_COMPILE_OPTIONS
  -Os -Wall -Wextra -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables
  -fno-threadsafe-statics -fno-stack-protector -ffunction-sections -fdata-sections
  -fno-ident -fno-builtin)

add_executable(quillpack-sfx-image WIN32 ${QP_CORE_SOURCES} ${QP_STUB_ONLY}
  ${QP_STUB_RESOURCES})
target_include_directories(quillpack-sfx-image PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(quillpack-sfx-image PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${QP_STUB_COMPILE_OPTIONS}>)
target_compile_definitions(quillpack-sfx-image PRIVATE WIN32_LEAN_AND_MEAN QP_STUB=1)
# Options of code generation, given to the compiler and to the link-time
# optimisation alike. Link-time optimisation: the stub is optimised as one
# program, which inlines across files and drops what no caller reaches. Windows
# keeps the stack 4-byte aligned and the stub uses no SSE, so functions need not
# align theirs to 16 bytes; and no frame pointer, which frees a register.
set(QP_STUB_CODE_OPTIONS -flto -mpreferred-stack-boundary=2 -fomit-frame-pointer)
target_compile_options(quillpack-sfx-image PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${QP_STUB_CODE_OPTIONS}>)
# The routines the compiler may call itself must not be recognised as loops of
# themselves, and stay ordinary machine code: calls to them that the compiler
# makes while generating code come after link-time optimisation has decided
# what the program uses.
set_source_files_properties(${PROJECT_SOURCE_DIR}/platform/win32/runtime_win32.cpp PROPERTIES
  COMPILE_OPTIONS "-fno-tree-loop-distribute-patterns;-fno-lto")
# A function called from one place is kept as a function instead of being
# merged into its caller, which makes the stub smaller; not in the decoder and
# the checks (inflate/, integrity/), whose functions run per byte or per code.
# Elsewhere such a call happens once per entry, chunk or click.
set(QP_STUB_CALLED_ONCE_KEPT ${QP_CORE_SOURCES} ${QP_STUB_ONLY})
list(FILTER QP_STUB_CALLED_ONCE_KEPT EXCLUDE REGEX "/(inflate|integrity)/")
set_property(SOURCE ${QP_STUB_CALLED_ONCE_KEPT} APPEND PROPERTY COMPILE_OPTIONS
  -fno-inline-functions-called-once)
set_target_properties(quillpack-sfx-image PROPERTIES OUTPUT_NAME quillpack-sfx-unpadded SUFFIX .exe)
set(QP_STUB_LINKER_SCRIPT ${PROJECT_SOURCE_DIR}/cmake/stub.ld)
target_link_options(quillpack-sfx-image PRIVATE
  ${QP_STUB_CODE_OPTIONS} -nostdlib -nostartfiles -Wl,-e,_StubEntry -Wl,--gc-sections -s -Wl,--no-insert-timestamp
  -Wl,-T,${QP_STUB_LINKER_SCRIPT} -Wl,--orphan-handling=error)
set_property(TARGET quillpack-sfx-image APPEND PROPERTY LINK_DEPENDS ${QP_STUB_LINKER_SCRIPT})
target_link_libraries(quillpack-sfx-image PRIVATE kernel32 user32 shell32 gcc)
# The headers without the linker's DOS program fit in the first 512 bytes of the
# file instead of 1024: every section's data moves up by 512 bytes.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(TARGET quillpack-sfx-image POST_BUILD
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/cmake/compact_pe_headers.py
          $<TARGET_FILE:quillpack-sfx-image>
  COMMENT "Moving the stub's headers to the front of its file")

set(QP_STUB_EXE ${CMAKE_BINARY_DIR}/quillpack-sfx.exe)
add_custom_command(OUTPUT ${QP_STUB_EXE}
  COMMAND ${CMAKE_COMMAND} -DINPUT=$<TARGET_FILE:quillpack-sfx-image> -DOUTPUT=${QP_STUB_EXE}
          -DSIZE=${QP_STUB_SIZE} -P ${PROJECT_SOURCE_DIR}/cmake/pad_stub.cmake
  DEPENDS quillpack-sfx-image ${PROJECT_SOURCE_DIR}/cmake/pad_stub.cmake
          ${PROJECT_SOURCE_DIR}/cmake/compact_pe_headers.py
  COMMENT "Padding the stub to ${QP_STUB_SIZE} bytes")
add_custom_target(quillpack-sfx ALL DEPENDS ${QP_STUB_EXE})

# Windows programs of the end-to-end tests (the Wine driver and its helpers).
if(EXISTS ${PROJECT_SOURCE_DIR}/tests/e2e/win32/CMakeLists.txt)
  add_subdirectory(tests/e2e/win32)
endif()
