# The browser build (emcmake, see scripts/web.sh): both programs over the web
# backend, with the libraries compiled from source beside them. The pages
# and their scripts come from web/; scripts/web.sh puts the site together.
include(${CMAKE_CURRENT_LIST_DIR}/libraries.cmake)

set(ORS_WEB_IMAGES "" CACHE FILEPATH "images_data.cpp made by the native build's imgconv")
if(NOT EXISTS "${ORS_WEB_IMAGES}")
  message(FATAL_ERROR "ORS_WEB_IMAGES must name the built-in pictures made by imgconv: run scripts/web.sh")
endif()

add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wno-missing-field-initializers -fexceptions)
if(ORS_WERROR)
  add_compile_options(-Werror)
endif()

function(ors_web_library name)
  set(sources)
  foreach(dir ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  set(${name}_sources ${sources} PARENT_SCOPE)
endfunction()

# The emulated PC and the host's services without the desktop's: modules
# are linked in (web/modules.cpp stands for host/modules/module.cpp, the
# tables' headers are shared), no portal (web/desktop.cpp), no export
# output (the page refuses exports).
ors_web_library(platform platform platform/host platform/view)
list(FILTER platform_sources EXCLUDE REGEX "/platform/host/(portal|staged_output)\\.cpp$")
add_library(web_platform STATIC
            ${platform_sources}
            ${PROJECT_SOURCE_DIR}/platform/web/backend.cpp
            ${PROJECT_SOURCE_DIR}/platform/web/app.cpp
            ${PROJECT_SOURCE_DIR}/platform/web/modules.cpp
            ${PROJECT_SOURCE_DIR}/platform/web/desktop.cpp
            ${PROJECT_SOURCE_DIR}/platform/web/posix.cpp)
target_include_directories(web_platform PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
# --version names the build's version beside the program's own.
target_compile_definitions(web_platform PRIVATE ORS_BUILD_VERSION="${PROJECT_VERSION}")
target_link_libraries(web_platform PUBLIC web_png web_archive)
target_include_directories(web_platform PUBLIC ${OPENMPT_DIR})

add_library(web_images STATIC ${ORS_WEB_IMAGES})
target_include_directories(web_images PUBLIC ${PROJECT_SOURCE_DIR})

ors_web_library(programs toolkit fatal)
add_library(web_toolkit STATIC ${programs_sources})
target_link_libraries(web_toolkit PUBLIC web_platform web_images)

ors_web_library(music music)
add_library(web_music STATIC ${music_sources})
target_link_libraries(web_music PUBLIC web_toolkit)

# --open=ENTRY: each program's half of it, beside the steps both give.
ors_web_library(magazine magazine)
add_library(web_magazine STATIC ${magazine_sources} ${PROJECT_SOURCE_DIR}/open/steps.cpp
                                ${PROJECT_SOURCE_DIR}/open/article.cpp)
target_link_libraries(web_magazine PUBLIC web_music)

ors_web_library(bookreader bookreader)
add_library(web_bookreader STATIC ${bookreader_sources} ${PROJECT_SOURCE_DIR}/open/steps.cpp
                                  ${PROJECT_SOURCE_DIR}/open/book.cpp)
target_link_libraries(web_bookreader PUBLIC web_toolkit)

# The parts the desktop opens as modules, as objects of the programs.
add_library(web_archive_part OBJECT ${PROJECT_SOURCE_DIR}/platform/host/archive/archive_module.cpp)
target_link_libraries(web_archive_part PRIVATE web_archive web_platform)
add_library(web_openmpt_part OBJECT ${PROJECT_SOURCE_DIR}/music/openmpt/openmpt_module.cpp)
target_link_libraries(web_openmpt_part PRIVATE web_openmpt web_music)

set(ORS_WEB_LINK
    -fexceptions
    -sASYNCIFY
    -sASYNCIFY_IMPORTS=[ors_web_wait,ors_web_pdf_load]
    -sASYNCIFY_STACK_SIZE=131072
    -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=33554432
    -sTOTAL_STACK=1048576
    -sENVIRONMENT=web
    -sINVOKE_RUN=0
    -sEXIT_RUNTIME=0
    -sFORCE_FILESYSTEM=1
    -sEXPORTED_RUNTIME_METHODS=[callMain,FS,IDBFS,ENV]
    -lidbfs.js
    --js-library=${PROJECT_SOURCE_DIR}/platform/web/library.js)

function(ors_web_program name library main)
  add_executable(${name} ${PROJECT_SOURCE_DIR}/${main} $<TARGET_OBJECTS:web_archive_part> ${ARGN})
  target_link_libraries(${name} PRIVATE ${library})
  target_link_options(${name} PRIVATE ${ORS_WEB_LINK})
  set_target_properties(${name} PROPERTIES SUFFIX ".js" LINK_DEPENDS ${PROJECT_SOURCE_DIR}/platform/web/library.js)
endfunction()

ors_web_program(veltmoor web_magazine magazine/main.cpp $<TARGET_OBJECTS:web_openmpt_part>)
target_link_libraries(veltmoor PRIVATE web_openmpt)
# libopenmpt never calls back into the program (it reads from memory and logs
# nowhere), so none of it is ever on the stack of a sleep: left out of the
# ASYNCIFY instrumentation, a module loads in half the time.
target_link_options(veltmoor PRIVATE "-sASYNCIFY_REMOVE=[OpenMPT::*,openmpt::*,openmpt_*,mpt::*]")
ors_web_program(leafmere web_bookreader bookreader/main.cpp)

# The PDF printer's part, a module of its own that the page loads at the
# first PDF job (web/page.js): cairo with FreeType, and the drawing of the
# desktop's pdf module.
add_executable(print-pdf ${PROJECT_SOURCE_DIR}/platform/web/print_pdf.cpp ${PROJECT_SOURCE_DIR}/platform/pdf/pdf_draw.cpp)
target_include_directories(print-pdf PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(print-pdf PRIVATE web_cairo)
target_link_options(
  print-pdf
  PRIVATE
  -fexceptions
  -sMODULARIZE=1
  -sEXPORT_NAME=OrsPrintPdf
  -sENVIRONMENT=web
  -sFILESYSTEM=0
  -sALLOW_MEMORY_GROWTH=1
  -sEXPORTED_FUNCTIONS=[_malloc,_free]
  -sEXPORTED_RUNTIME_METHODS=[UTF8ToString])
set_target_properties(print-pdf PROPERTIES SUFFIX ".js")

# The shelf's part, a module of its own that the chooser page loads when
# its search is first used (web/chooser.js): the desktop shelf's store and
# its reading of a set with the programs' readers, over SQLite with FTS5.
add_executable(
  shelf
  ${PROJECT_SOURCE_DIR}/shelf/web/shelf_web.cpp ${PROJECT_SOURCE_DIR}/shelf/store.cpp
  ${PROJECT_SOURCE_DIR}/shelf/read.cpp ${PROJECT_SOURCE_DIR}/shelf/sets.cpp $<TARGET_OBJECTS:web_archive_part>)
target_link_libraries(shelf PRIVATE web_magazine web_bookreader web_sqlite)
target_link_options(
  shelf
  PRIVATE
  -fexceptions
  -sMODULARIZE=1
  -sEXPORT_NAME=OrsShelf
  -sENVIRONMENT=web
  -sFORCE_FILESYSTEM=1
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=33554432
  -sEXPORTED_RUNTIME_METHODS=[FS,UTF8ToString,ccall]
  --no-entry
  --js-library=${PROJECT_SOURCE_DIR}/platform/web/library.js)
set_target_properties(shelf PROPERTIES SUFFIX ".js" LINK_DEPENDS ${PROJECT_SOURCE_DIR}/platform/web/library.js)
