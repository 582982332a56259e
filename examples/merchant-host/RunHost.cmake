# Runs the merchant host and checks its exit status (0: the run's documented
# end) and a line of its output; with FOLDER it also has the host draw each
# screen it reaches there (--screenshots) and checks that every file left
# is a PNG named "NN-Name.png", at least one of them.
#   cmake -DHOST=<merchant-host> "-DHOST_ARGS=<arguments>" "-DEXPECT=<regular expression>"
#         [-DFOLDER=<dir>] -P RunHost.cmake
separate_arguments(host_args UNIX_COMMAND "${HOST_ARGS}")
if(FOLDER)
  file(REMOVE_RECURSE "${FOLDER}")
  list(APPEND host_args --screenshots "${FOLDER}")
endif()
execute_process(COMMAND "${HOST}" ${host_args}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message("${output}${errors}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "merchant-host ${HOST_ARGS} exited with ${result}")
endif()
# The pictures' own lines stand between the lines the run ends on.
string(REGEX REPLACE "\\[screenshot\\] [^\n]*\n" "" run_output "${output}")
if(NOT run_output MATCHES "${EXPECT}")
  message(FATAL_ERROR "merchant-host ${HOST_ARGS} printed no line matching: ${EXPECT}")
endif()
if(NOT FOLDER)
  return()
endif()

file(GLOB pictures "${FOLDER}/*")
set(count 0)
foreach(picture IN LISTS pictures)
  get_filename_component(name "${picture}" NAME)
  if(NOT name MATCHES "^[0-9][0-9]-[A-Za-z0-9_-]+\\.png$")
    message(FATAL_ERROR "unexpected file in the screenshot folder: ${name}")
  endif()
  file(READ "${picture}" signature LIMIT 8 HEX)
  if(NOT signature STREQUAL "89504e470d0a1a0a")
    message(FATAL_ERROR "${name} is not a PNG")
  endif()
  math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "no picture in ${FOLDER}")
endif()
message("${count} pictures in ${FOLDER}")
