# The Windows build's libraries and its test runner.
#
# libjpeg-turbo, libpng, libdeflate, ISA-L, libwebp, giflib, libimagequant and GoogleTest
# (and the stb rectangle packer's header) are cross-built once into
# <build>/deps/prefix by windows-deps.sh, which puts nlohmann-json's headers there too; a stamp holding the script's hash
# marks them done, so another configure reuses them and a changed script
# builds them anew.  The programs run under Wine, in a prefix of its own in
# <build>/wine.
set(MORVANE_DEPS_DIR ${CMAKE_BINARY_DIR}/deps)
set(MORVANE_DEPS_PREFIX ${MORVANE_DEPS_DIR}/prefix)
set(deps_script ${CMAKE_CURRENT_LIST_DIR}/windows-deps.sh)
set(deps_stamp ${MORVANE_DEPS_PREFIX}/built.stamp)
file(SHA256 ${deps_script} deps_hash)
set(deps_done "")
if(EXISTS ${deps_stamp})
  file(READ ${deps_stamp} deps_done)
endif()
if(NOT deps_done STREQUAL deps_hash)
  set(deps_log ${MORVANE_DEPS_DIR}/build.log)
  message(STATUS "Building libjpeg-turbo, libpng, libdeflate, ISA-L, libwebp, giflib, libimagequant and GoogleTest for Windows (log: ${deps_log})")
  file(REMOVE_RECURSE ${MORVANE_DEPS_PREFIX})
  file(MAKE_DIRECTORY ${MORVANE_DEPS_DIR})
  execute_process(
    COMMAND bash ${deps_script} ${MORVANE_DEPS_DIR}/work ${MORVANE_DEPS_PREFIX} ${CMAKE_TOOLCHAIN_FILE}
    OUTPUT_FILE ${deps_log}
    ERROR_FILE ${deps_log}
    RESULT_VARIABLE deps_result)
  if(NOT deps_result EQUAL 0)
    message(FATAL_ERROR "Building the Windows libraries failed; see ${deps_log}")
  endif()
  file(WRITE ${deps_stamp} ${deps_hash})
endif()
list(PREPEND CMAKE_FIND_ROOT_PATH ${MORVANE_DEPS_PREFIX})
# libz.a, not the import library of zlib1.dll: the programs carry no DLLs.
set(ZLIB_USE_STATIC_LIBS ON)

find_program(MORVANE_WINE NAMES wine wine64)
find_program(MORVANE_WINEBOOT NAMES wineboot)
if(NOT MORVANE_WINE OR NOT MORVANE_WINEBOOT)
  message(FATAL_ERROR "Wine was not found: install it (Debian: wine wine64) to run the Windows tests")
endif()
set(MORVANE_WINEPREFIX ${CMAKE_BINARY_DIR}/wine)
# No Mono or Gecko installer dialogs: nothing here needs them.
set(wine_env WINEPREFIX=${MORVANE_WINEPREFIX} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=)
if(NOT EXISTS ${MORVANE_WINEPREFIX}/system.reg)
  message(STATUS "Initialising the Wine prefix ${MORVANE_WINEPREFIX}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${wine_env} ${MORVANE_WINEBOOT} -i
                  OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE wine_result)
  if(NOT wine_result EQUAL 0)
    message(FATAL_ERROR "wineboot -i failed for ${MORVANE_WINEPREFIX}")
  endif()
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env ${wine_env} ${MORVANE_WINE})
