# A demo generator's own list of its files (GENERATOR --list) in OUT, and
# the SHA-256 of each of those files of the committed folder FOLDER in
# OUT.sums. Either is touched only when it changed, so what is made from
# them (the ZIP) is made again only then; stray files in FOLDER play no part.
function(write_if_changed path text)
  file(WRITE "${path}.new" "${text}")
  file(COPY_FILE "${path}.new" "${path}" ONLY_IF_DIFFERENT)
  file(REMOVE "${path}.new")
endfunction()

execute_process(COMMAND ${GENERATOR} --list OUTPUT_VARIABLE names RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR names STREQUAL "")
  message(FATAL_ERROR "${GENERATOR} --list failed (${rc})")
endif()
string(STRIP "${names}" lines)
string(REPLACE "\n" ";" lines "${lines}")
set(sums "")
foreach(name IN LISTS lines)
  if(NOT EXISTS "${FOLDER}/${name}")
    message(FATAL_ERROR "${FOLDER}/${name} is missing: the generator writes it (${GENERATOR} ${FOLDER}); commit it")
  endif()
  file(SHA256 "${FOLDER}/${name}" sum)
  string(APPEND sums "${sum}  ${name}\n")
endforeach()
write_if_changed("${OUT}" "${names}")
write_if_changed("${OUT}.sums" "${sums}")
