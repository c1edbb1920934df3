# Runs the tool on the sample container and compares the SHA-256 of every
# file it leaves (sheets, frames, listings) with tests/data/sample_frames.sha256.
# The native and the Windows build compare against the same list, so both
# write the same bytes.
#
#   cmake -DEMULATOR_FILE=<file> -DMAKE_SAMPLE=<exe> -DTOOL=<exe> -DCONVERTER=<exe>
#         -DWORK=<dir> -DEXPECTED=<file> -P sample_frames.cmake
# EMULATOR_FILE sets EMULATOR: how programs of this build run here (Wine for
# the Windows build, nothing for the native one).
include(${EMULATOR_FILE})
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${EMULATOR} ${MAKE_SAMPLE} sample.dat WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "make_sample failed: ${result}")
endif()
file(COPY_FILE ${CONVERTER} ${WORK}/png2pnm.exe)
execute_process(COMMAND ${EMULATOR} ${TOOL} sample.dat WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The tool failed on the sample container: ${result}")
endif()

file(GLOB_RECURSE written RELATIVE ${WORK} ${WORK}/*)
list(REMOVE_ITEM written sample.dat png2pnm.exe)
list(SORT written)
set(actual "")
foreach(name IN LISTS written)
  file(SHA256 ${WORK}/${name} hash)
  string(APPEND actual "${hash}  ${name}\n")
endforeach()
file(WRITE ${WORK}.sha256 "${actual}")
file(READ ${EXPECTED} expected)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "The files written for the sample container differ from ${EXPECTED}; "
                      "this run's list is ${WORK}.sha256")
endif()
list(LENGTH written count)
message(STATUS "${count} files identical to ${EXPECTED}")
