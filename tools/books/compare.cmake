# Runs the generator into a scratch folder and compares every book with the
# committed one. The committed folder may hold nothing else but the state
# files a run on a writable folder leaves beside the data (the magazine's
# marker and sound setting, the desktop colours, the swap files when drive
# C: is pointed there): .gitignore knows them, and they are passed over here,
# in any case, as the programs match names. Any other file is a stale one.
file(REMOVE_RECURSE ${FRESH})
execute_process(COMMAND ${GENERATOR} ${FRESH} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "make_books failed: ${rc}")
endif()
file(GLOB made RELATIVE ${FRESH} ${FRESH}/*)
file(GLOB present RELATIVE ${COMMITTED} ${COMMITTED}/*)
set(kept "")
foreach(f ${present})
  string(TOUPPER "${f}" upper)
  if(NOT upper MATCHES "^(VMRUN\\.INI|VM\\.INI|GUI\\.INI|VMCDTMP\\.TMP|VMCDTMP2\\.TMP)$")
    list(APPEND kept "${f}")
  endif()
endforeach()
list(SORT made)
list(SORT kept)
if(NOT made STREQUAL kept)
  message(FATAL_ERROR "demo/books holds ${kept}, the generator makes ${made}")
endif()
foreach(f ${made})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${FRESH}/${f} ${COMMITTED}/${f} RESULT_VARIABLE diff)
  if(NOT diff EQUAL 0)
    message(FATAL_ERROR "demo/books/${f} differs from what make_books writes; run `ninja demo_books`")
  endif()
endforeach()
