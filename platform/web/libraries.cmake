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

# --- The PDF printer's part (web/print-pdf): pixman, FreeType and cairo with
# its PDF surface and FreeType fonts; no fontconfig (the page gives the font).
ors_web_source(PIXMAN_DIR pixman)
ors_web_source(FREETYPE_DIR freetype)
ors_web_source(CAIRO_DIR cairo)

# The sources a variable of an automake list names ("name = a.c b.c \ ...").
function(ors_automake_list var file name)
  file(STRINGS ${file} lines)
  set(found)
  set(in OFF)
  foreach(line IN LISTS lines)
    if(line MATCHES "^${name} =")
      set(in ON)
    endif()
    if(in)
      string(REGEX MATCHALL "[A-Za-z0-9_/-]+\\.c" files "${line}")
      list(APPEND found ${files})
      if(NOT line MATCHES "\\\\$")
        set(in OFF)
      endif()
    endif()
  endforeach()
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# pixman: the generic C paths only (no SIMD in the browser), one thread.
set(pixman_gen ${CMAKE_CURRENT_BINARY_DIR}/web-pixman)
file(STRINGS ${PIXMAN_DIR}/meson.build pixman_version REGEX "^  version : '[0-9.]+',")
string(REGEX MATCH "([0-9]+)\\.([0-9]+)\\.([0-9]+)" pixman_version "${pixman_version}")
set(PIXMAN_VERSION_MAJOR ${CMAKE_MATCH_1})
set(PIXMAN_VERSION_MINOR ${CMAKE_MATCH_2})
set(PIXMAN_VERSION_MICRO ${CMAKE_MATCH_3})
configure_file(${PIXMAN_DIR}/pixman/pixman-version.h.in ${pixman_gen}/pixman-version.h @ONLY)
file(WRITE ${pixman_gen}/config.h.new
     "#define PACKAGE \"pixman\"\n#define SIZEOF_LONG 4\n#define HAVE_BUILTIN_CLZ 1\n#define PIXMAN_NO_TLS 1\n")
configure_file(${pixman_gen}/config.h.new ${pixman_gen}/config.h COPYONLY)
ors_automake_list(pixman_sources ${PIXMAN_DIR}/pixman/Makefile.sources libpixman_sources)
list(TRANSFORM pixman_sources PREPEND ${PIXMAN_DIR}/pixman/)
add_library(web_pixman STATIC ${pixman_sources})
target_include_directories(web_pixman PUBLIC ${pixman_gen} ${PIXMAN_DIR}/pixman)
target_compile_definitions(web_pixman PRIVATE HAVE_CONFIG_H)
target_compile_options(web_pixman PRIVATE ${ors_quiet})

# FreeType: TrueType fonts only, read from memory.
set(freetype_gen ${CMAKE_CURRENT_BINARY_DIR}/web-freetype)
file(WRITE ${freetype_gen}/ftmodule.h.new
     "FT_USE_MODULE(FT_Driver_ClassRec, tt_driver_class)\n"
     "FT_USE_MODULE(FT_Module_Class, psnames_module_class)\n"
     "FT_USE_MODULE(FT_Module_Class, sfnt_module_class)\n"
     "FT_USE_MODULE(FT_Renderer_Class, ft_smooth_renderer_class)\n")
configure_file(${freetype_gen}/ftmodule.h.new ${freetype_gen}/web-ftmodule.h COPYONLY)
# Its default options less compressed fonts (WOFF): zlib is not FreeType's here.
file(WRITE ${freetype_gen}/ftoption.h.new "#include <freetype/config/ftoption.h>\n#undef FT_CONFIG_OPTION_USE_ZLIB\n")
configure_file(${freetype_gen}/ftoption.h.new ${freetype_gen}/web-ftoption.h COPYONLY)
set(freetype_sources base/ftsystem base/ftinit base/ftdebug base/ftbase base/ftbbox base/ftbitmap base/ftglyph
                     base/ftmm base/ftsynth truetype/truetype sfnt/sfnt psnames/psnames smooth/smooth)
list(TRANSFORM freetype_sources PREPEND ${FREETYPE_DIR}/src/)
list(TRANSFORM freetype_sources APPEND .c)
add_library(web_freetype STATIC ${freetype_sources})
target_include_directories(web_freetype PUBLIC ${freetype_gen} ${FREETYPE_DIR}/include)
target_compile_definitions(web_freetype PUBLIC "FT_CONFIG_MODULES_H=<web-ftmodule.h>" "FT_CONFIG_OPTIONS_H=<web-ftoption.h>" PRIVATE FT2_BUILD_LIBRARY)
target_compile_options(web_freetype PRIVATE ${ors_quiet})

# cairo: the image and PDF surfaces, FreeType fonts, one thread.
set(cairo_gen ${CMAKE_CURRENT_BINARY_DIR}/web-cairo)
configure_file(${CMAKE_CURRENT_LIST_DIR}/cairo/cairo-features.h ${cairo_gen}/cairo-features.h COPYONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/cairo/config.h ${cairo_gen}/config.h COPYONLY)
set(cairo_sources)
foreach(list cairo_sources _cairo_font_subset_sources _cairo_pdf_operators_sources _cairo_deflate_stream_sources
             cairo_pdf_sources cairo_ft_sources)
  ors_automake_list(found ${CAIRO_DIR}/src/Makefile.sources ${list})
  list(APPEND cairo_sources ${found})
endforeach()
list(TRANSFORM cairo_sources PREPEND ${CAIRO_DIR}/src/)
add_library(web_cairo STATIC ${cairo_sources})
target_include_directories(web_cairo PUBLIC ${cairo_gen} ${CAIRO_DIR}/src)
target_compile_definitions(web_cairo PRIVATE HAVE_CONFIG_H CAIRO_COMPILATION)
target_compile_options(web_cairo PRIVATE ${ors_quiet})
target_link_libraries(web_cairo PUBLIC web_pixman web_freetype web_zlib)

# --- The shelf's part (web/chooser.js): SQLite with FTS5. Debian's source is
# SQLite's tree, whose own build makes the one-file form (it runs host
# tools and tclsh), once, beside the build.
ors_web_source(SQLITE_DIR sqlite3)
set(sqlite_gen ${CMAKE_CURRENT_BINARY_DIR}/web-sqlite)
if(NOT EXISTS ${sqlite_gen}/sqlite3.c)
  set(sqlite_make ${CMAKE_CURRENT_BINARY_DIR}/web-sqlite-make)
  file(REMOVE_RECURSE ${sqlite_make})
  file(MAKE_DIRECTORY ${sqlite_make})
  execute_process(COMMAND env CC=cc CFLAGS=-O1 ${SQLITE_DIR}/configure --disable-tcl --disable-readline
                  WORKING_DIRECTORY ${sqlite_make} OUTPUT_QUIET RESULT_VARIABLE sqlite_configured)
  if(sqlite_configured EQUAL 0)
    execute_process(COMMAND make sqlite3.c WORKING_DIRECTORY ${sqlite_make} OUTPUT_QUIET RESULT_VARIABLE sqlite_made)
  endif()
  if(NOT sqlite_configured EQUAL 0 OR NOT sqlite_made EQUAL 0)
    message(FATAL_ERROR "SQLite's one-file form could not be made in ${sqlite_make} (it needs cc, make and tclsh)")
  endif()
  file(MAKE_DIRECTORY ${sqlite_gen})
  file(COPY ${sqlite_make}/sqlite3.h DESTINATION ${sqlite_gen})
  # Its name last, so that a build cut off makes it again.
  file(COPY ${sqlite_make}/sqlite3.c DESTINATION ${sqlite_make}/done)
  file(RENAME ${sqlite_make}/done/sqlite3.c ${sqlite_gen}/sqlite3.c)
  file(REMOVE_RECURSE ${sqlite_make})
endif()
add_library(web_sqlite STATIC ${sqlite_gen}/sqlite3.c)
target_include_directories(web_sqlite PUBLIC ${sqlite_gen})
# One thread, no extensions to load, no shared memory (the page's index
# has no WAL): what the browser's C library has.
target_compile_definitions(
  web_sqlite
  PRIVATE SQLITE_ENABLE_FTS5
          SQLITE_THREADSAFE=0
          SQLITE_OMIT_LOAD_EXTENSION
          SQLITE_OMIT_WAL
          SQLITE_OMIT_DEPRECATED
          SQLITE_DEFAULT_MEMSTATUS=0
          SQLITE_DQS=0
          SQLITE_MAX_EXPR_DEPTH=0)
target_compile_options(web_sqlite PRIVATE ${ors_quiet} -Os)
