# libdeflate and zopfli for MinGW, compiled from the Debian source packages
# that scripts/bootstrap fetched (the versions of the host's libdeflate-dev and
# libzopfli-dev), so that qpsfx.exe compresses exactly as the Linux qpsfx does.
# Unpacked once into the build folder; nothing here needs the network.

# The one source package of name in QP_DEB_SOURCES, unpacked; its folder in out.
function(qp_unpack_deb_source name out)
  file(GLOB dsc ${QP_DEB_SOURCES}/${name}_*.dsc)
  list(LENGTH dsc count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "qpsfx.exe needs exactly one ${name} source package in "
      "${QP_DEB_SOURCES} (found ${count}); scripts/bootstrap fetches it")
  endif()
  set(folder ${CMAKE_BINARY_DIR}/deb-src/${name})
  if(NOT EXISTS ${folder})
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/deb-src)
    execute_process(COMMAND dpkg-source --no-check -x ${dsc} ${folder}
      RESULT_VARIABLE failed OUTPUT_QUIET)
    if(failed)
      file(REMOVE_RECURSE ${folder})
      message(FATAL_ERROR "cannot unpack ${dsc}")
    endif()
  endif()
  set(${out} ${folder} PARENT_SCOPE)
endfunction()

qp_unpack_deb_source(libdeflate QP_LIBDEFLATE_DIR)
set(QP_LIBDEFLATE_SOURCES
  lib/adler32.c
  lib/crc32.c
  lib/deflate_compress.c
  lib/deflate_decompress.c
  lib/gzip_compress.c
  lib/gzip_decompress.c
  lib/utils.c
  lib/x86/cpu_features.c
  lib/zlib_compress.c
  lib/zlib_decompress.c)
list(TRANSFORM QP_LIBDEFLATE_SOURCES PREPEND ${QP_LIBDEFLATE_DIR}/)
add_library(qp_libdeflate STATIC ${QP_LIBDEFLATE_SOURCES})
target_include_directories(qp_libdeflate SYSTEM PUBLIC ${QP_LIBDEFLATE_DIR})
target_compile_options(qp_libdeflate PRIVATE -O2 -w)

qp_unpack_deb_source(zopfli QP_ZOPFLI_DIR)
set(QP_ZOPFLI_SOURCES
  blocksplitter.c
  cache.c
  deflate.c
  gzip_container.c
  hash.c
  katajainen.c
  lz77.c
  squeeze.c
  tree.c
  util.c
  zlib_container.c
  zopfli_lib.c)
list(TRANSFORM QP_ZOPFLI_SOURCES PREPEND ${QP_ZOPFLI_DIR}/src/zopfli/)
add_library(qp_zopfli STATIC ${QP_ZOPFLI_SOURCES})
target_include_directories(qp_zopfli SYSTEM PUBLIC ${QP_ZOPFLI_DIR}/src)
target_compile_options(qp_zopfli PRIVATE -O2 -w)
