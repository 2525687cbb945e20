# inflate-bench: our decoder beside zlib and libdeflate, on the same streams.
add_executable(inflate-bench ${CMAKE_CURRENT_SOURCE_DIR}/inflate_bench.cpp)
target_link_libraries(inflate-bench PRIVATE qp_test_ui qp_core ZLIB::ZLIB ${QP_LIBDEFLATE})
