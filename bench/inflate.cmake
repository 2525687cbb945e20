# inflate-bench: our decoder beside zlib and libdeflate, on the same streams.
add_executable(inflate-bench ${CMAKE_CURRENT_SOURCE_DIR}/inflate_bench.cpp)
target_link_libraries(inflate-bench PRIVATE qp_test_ui qp_core ZLIB::ZLIB ${QP_LIBDEFLATE})
# inflate-bench-stub: the same benchmark with the decoder built as the stub builds
# it (QP_STUB, -Os, no builtins), the "ours" column then being the stub's paths.
add_executable(inflate-bench-stub ${CMAKE_CURRENT_SOURCE_DIR}/inflate_bench.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/inflate_bench_stub_paths.cpp)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/inflate_bench_stub_paths.cpp
  PROPERTIES COMPILE_OPTIONS "-Os;-fno-builtin")
target_compile_definitions(inflate-bench-stub PRIVATE QP_BENCH_PATHS="stub")
target_link_libraries(inflate-bench-stub PRIVATE qp_test_ui qp_core ZLIB::ZLIB ${QP_LIBDEFLATE})
