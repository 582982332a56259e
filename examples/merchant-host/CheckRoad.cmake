# Runs the merchant host on one shopper road and checks both its exit status
# (0: the road's documented end) and a line of its output.
#   cmake -DHOST=<merchant-host> -DROAD=<flag> "-DEXPECT=<regular expression>" -P CheckRoad.cmake
execute_process(COMMAND "${HOST}" --road "${ROAD}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message("${output}${errors}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "merchant-host --road ${ROAD} exited with ${result}")
endif()
if(NOT output MATCHES "${EXPECT}")
  message(FATAL_ERROR "merchant-host --road ${ROAD} printed no line matching: ${EXPECT}")
endif()
