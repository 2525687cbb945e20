# QP_STUB_SIZE: the stub's padded size, read from the one definition the code uses
# (kStubSize in startup/stub_size.h), so that the build and the code cannot differ.
file(STRINGS ${PROJECT_SOURCE_DIR}/startup/stub_size.h qp_stub_size_line
  REGEX "^const int32_t kStubSize = 0x[0-9A-Fa-f]+;$")
string(REGEX MATCH "0x[0-9A-Fa-f]+" qp_stub_size_hex "${qp_stub_size_line}")
if(NOT qp_stub_size_hex)
  message(FATAL_ERROR "startup/stub_size.h defines no kStubSize = 0x...;")
endif()
math(EXPR QP_STUB_SIZE "${qp_stub_size_hex}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/startup/stub_size.h)
