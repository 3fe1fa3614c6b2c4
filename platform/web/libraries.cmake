# The libraries of the browser build, compiled from their Debian sources
# (scripts/web.sh unpacks them into ORS_WEB_SOURCES) with the configuration
# the browser's C library needs, fixed here instead of probed: probing runs
# the compiler hundreds of times and would take longer than compiling.
set(ORS_WEB_SOURCES "" CACHE PATH "Folder holding the unpacked library sources (scripts/web.sh fills it)")
if(NOT IS_DIRECTORY "${ORS_WEB_SOURCES}")
  message(FATAL_ERROR "ORS_WEB_SOURCES must name the unpacked library sources: run scripts/web.sh")
endif()

# Each package unpacked (patches applied) in ORS_WEB_SOURCES/PACKAGE/unpacked.
function(ors_web_source var package)
  set(dir "${ORS_WEB_SOURCES}/${package}/unpacked")
  if(NOT IS_DIRECTORY "${dir}")
    message(FATAL_ERROR "no ${dir}: run scripts/web.sh")
  endif()
  set(${var} "${dir}" PARENT_SCOPE)
endfunction()

ors_web_source(ZLIB_DIR zlib)
ors_web_source(PNG_DIR libpng1.6)
ors_web_source(BZIP2_DIR bzip2)
ors_web_source(XZ_DIR xz-utils)
ors_web_source(ZSTD_DIR libzstd)
ors_web_source(LZ4_DIR lz4)
ors_web_source(ARCHIVE_DIR libarchive)
ors_web_source(OPENMPT_DIR libopenmpt)

# Third-party code is not ours to warn about.
set(ors_quiet -w)

# zlib
set(zlib_gen ${CMAKE_CURRENT_BINARY_DIR}/web-zlib)
configure_file(${ZLIB_DIR}/zconf.h.in ${zlib_gen}/zconf.h COPYONLY)
configure_file(${ZLIB_DIR}/zlib.h ${zlib_gen}/zlib.h COPYONLY)
set(zlib_sources adler32 compress crc32 deflate gzclose gzlib gzread gzwrite inflate infback inftrees inffast trees
                 uncompr zutil)
list(TRANSFORM zlib_sources PREPEND ${ZLIB_DIR}/)
list(TRANSFORM zlib_sources APPEND .c)
add_library(web_zlib STATIC ${zlib_sources})
target_include_directories(web_zlib PUBLIC ${zlib_gen} PRIVATE ${ZLIB_DIR})
target_compile_definitions(web_zlib PRIVATE HAVE_UNISTD_H HAVE_STDARG_H)
target_compile_options(web_zlib PRIVATE ${ors_quiet})

# libpng
set(png_gen ${CMAKE_CURRENT_BINARY_DIR}/web-png)
configure_file(${PNG_DIR}/scripts/pnglibconf.h.prebuilt ${png_gen}/pnglibconf.h COPYONLY)
set(png_sources png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset pngtrans pngwio pngwrite
                pngwtran pngwutil)
list(TRANSFORM png_sources PREPEND ${PNG_DIR}/)
list(TRANSFORM png_sources APPEND .c)
add_library(web_png STATIC ${png_sources})
target_include_directories(web_png PUBLIC ${png_gen} ${PNG_DIR})
target_compile_definitions(web_png PRIVATE PNG_ARM_NEON_OPT=0 PNG_INTEL_SSE_OPT=0)
target_link_libraries(web_png PUBLIC web_zlib)
target_compile_options(web_png PRIVATE ${ors_quiet})

# bzip2
set(bz2_sources blocksort huffman crctable randtable compress decompress bzlib)
list(TRANSFORM bz2_sources PREPEND ${BZIP2_DIR}/)
list(TRANSFORM bz2_sources APPEND .c)
add_library(web_bz2 STATIC ${bz2_sources})
target_include_directories(web_bz2 PUBLIC ${BZIP2_DIR})
target_compile_options(web_bz2 PRIVATE ${ors_quiet})

# liblzma: the decoders only (archives are read, never written), no threads.
file(GLOB lzma_sources ${XZ_DIR}/src/liblzma/*/*.c)
list(FILTER lzma_sources EXCLUDE REGEX "(_mt|outqueue|encoder[a-z_]*|_small|hardware_cputhreads)\\.c$")
list(APPEND lzma_sources ${XZ_DIR}/src/common/tuklib_physmem.c)
add_library(web_lzma STATIC ${lzma_sources})
target_include_directories(web_lzma PUBLIC ${XZ_DIR}/src/liblzma/api)
foreach(sub common check lz rangecoder lzma delta simple)
  target_include_directories(web_lzma PRIVATE ${XZ_DIR}/src/liblzma/${sub})
endforeach()
target_include_directories(web_lzma PRIVATE ${XZ_DIR}/src/common)
target_compile_definitions(
  web_lzma
  PUBLIC LZMA_API_STATIC
  PRIVATE HAVE_CHECK_CRC32
          HAVE_CHECK_CRC64
          HAVE_CHECK_SHA256
          HAVE_DECODERS
          HAVE_DECODER_ARM
          HAVE_DECODER_ARMTHUMB
          HAVE_DECODER_ARM64
          HAVE_DECODER_DELTA
          HAVE_DECODER_IA64
          HAVE_DECODER_LZMA1
          HAVE_DECODER_LZMA2
          HAVE_DECODER_POWERPC
          HAVE_DECODER_SPARC
          HAVE_DECODER_X86
          HAVE_LZIP_DECODER
          HAVE_STDBOOL_H
          HAVE__BOOL
          HAVE_STDINT_H
          HAVE_INTTYPES_H
          TUKLIB_SYMBOL_PREFIX=lzma_
          HAVE_VISIBILITY=0
          ASSUME_RAM=128
          SIZEOF_SIZE_T=4)
target_compile_options(web_lzma PRIVATE ${ors_quiet})

# zstd: the decoder only, in plain C (no assembly, no threads).
set(zstd_sources common/debug common/entropy_common common/error_private common/fse_decompress common/xxhash
                 common/zstd_common decompress/huf_decompress decompress/zstd_ddict decompress/zstd_decompress
                 decompress/zstd_decompress_block)
list(TRANSFORM zstd_sources PREPEND ${ZSTD_DIR}/lib/)
list(TRANSFORM zstd_sources APPEND .c)
add_library(web_zstd STATIC ${zstd_sources})
target_include_directories(web_zstd PUBLIC ${ZSTD_DIR}/lib PRIVATE ${ZSTD_DIR}/lib/common)
target_compile_definitions(web_zstd PRIVATE ZSTD_DISABLE_ASM=1 ZSTD_MULTITHREAD=0 ZSTD_LEGACY_SUPPORT=0)
target_compile_options(web_zstd PRIVATE ${ors_quiet})

# lz4: the block decoder (libarchive reads the frames itself).
add_library(web_lz4 STATIC ${LZ4_DIR}/lib/lz4.c)
target_include_directories(web_lz4 PUBLIC ${LZ4_DIR}/lib)
target_compile_options(web_lz4 PRIVATE ${ors_quiet})

# libarchive, reading only, with the configuration of the browser's C library.
file(GLOB archive_sources ${ARCHIVE_DIR}/libarchive/archive_*.c)
# Reading only: the writers are never linked, so they are not compiled.
list(FILTER archive_sources EXCLUDE REGEX "(_windows|_write[a-z0-9_]*|_read_disk[a-z_]*|_read_extract[0-9]?)\\.c$")
list(APPEND archive_sources ${ARCHIVE_DIR}/libarchive/xxhash.c ${ARCHIVE_DIR}/libarchive/filter_fork_posix.c)
add_library(web_archive STATIC ${archive_sources})
target_include_directories(web_archive PUBLIC ${ARCHIVE_DIR}/libarchive PRIVATE ${CMAKE_CURRENT_LIST_DIR}/libarchive)
target_compile_definitions(web_archive PUBLIC LIBARCHIVE_STATIC PRIVATE HAVE_CONFIG_H)
target_compile_options(web_archive PRIVATE ${ors_quiet})
target_link_libraries(web_archive PUBLIC web_zlib web_bz2 web_lzma web_zstd web_lz4)

# libopenmpt: the library's own sources, no extra decoders (module files only).
file(STRINGS ${OPENMPT_DIR}/Makefile.am openmpt_lines REGEX "^MPT_FILES_(COMMON|SOUNDBASE|SOUNDLIB|SOUNDDSP|SRC_MPT|SRC_OPENMPT) \\+= .*\\.cpp$")
set(openmpt_sources)
foreach(line ${openmpt_lines})
  string(REGEX REPLACE "^.*\\+= " "" file "${line}")
  list(APPEND openmpt_sources ${OPENMPT_DIR}/${file})
endforeach()
foreach(file libopenmpt_c libopenmpt_cxx libopenmpt_ext_impl libopenmpt_impl)
  list(APPEND openmpt_sources ${OPENMPT_DIR}/libopenmpt/${file}.cpp)
endforeach()
add_library(web_openmpt STATIC ${openmpt_sources})
target_include_directories(web_openmpt PUBLIC ${OPENMPT_DIR} PRIVATE ${OPENMPT_DIR}/src ${OPENMPT_DIR}/common
                                                                     ${OPENMPT_DIR}/build/svn_version)
target_compile_definitions(web_openmpt PUBLIC LIBOPENMPT_USE_STATIC PRIVATE LIBOPENMPT_BUILD)
target_compile_options(web_openmpt PRIVATE ${ors_quiet})
set_target_properties(web_openmpt PROPERTIES CXX_STANDARD 17)
