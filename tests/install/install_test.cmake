# The tool as a user gets it from `cmake --install` (BUILD_DIR) or from the
# Debian package (DEB): installed into a fresh prefix or unpacked with
# dpkg-deb, the installed converter copied into an empty directory, the
# installed tool run there on the sample container.
#
#   cmake {-DBUILD_DIR=...|-DDEB=...} -DWORK_DIR=... -DMAKE_SAMPLE=... -DVERSION=... -P install_test.cmake

function(fail)
  string(JOIN "" text ${ARGN})
  message(FATAL_ERROR "${text}")
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/run ${WORK_DIR}/bare)
# The tool names its converter's directory from its own resolved path.
file(REAL_PATH ${WORK_DIR} work)
if(DEB)
  set(prefix ${work}/root/usr)
  execute_process(COMMAND dpkg-deb -x ${DEB} ${work}/root
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    fail("dpkg-deb -x failed (${status}):\n${out}")
  endif()
  # The runtime libraries' packages, as dpkg-shlibdeps found them.
  execute_process(COMMAND dpkg-deb -f ${DEB} Depends OUTPUT_VARIABLE depends)
  if(NOT depends MATCHES "libjpeg" OR NOT depends MATCHES "libpng")
    fail("the package does not depend on the libjpeg and libpng runtime packages: ${depends}")
  endif()
  set(docs copyright changelog.gz)
else()
  set(prefix ${work}/prefix)
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    fail("cmake --install failed (${status}):\n${out}")
  endif()
endif()

set(tool ${prefix}/bin/MorvaneExtractor)
set(converter_dir ${prefix}/libexec/morvane-extractor)
foreach(file bin/MorvaneExtractor bin/morvane-preview libexec/morvane-extractor/png2pnm.exe share/man/man1/MorvaneExtractor.1.gz
             share/man/man1/png2pnm.exe.1.gz bin/morvane-preview share/man/man1/morvane-preview.1.gz
             bin/morvane-export share/man/man1/morvane-export.1.gz bin/morvane-import
             share/man/man1/morvane-import.1.gz bin/morvane-diff share/man/man1/morvane-diff.1.gz)
  if(NOT EXISTS ${prefix}/${file})
    fail("not installed: ${file}")
  endif()
endforeach()
foreach(file README.md LICENSE CHANGELOG.md ${docs})
  if(NOT EXISTS ${prefix}/share/doc/morvane-extractor/${file})
    fail("not installed: share/doc/morvane-extractor/${file}")
  endif()
endforeach()

execute_process(COMMAND ${tool} --version OUTPUT_VARIABLE out RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT out STREQUAL "MorvaneExtractor ${VERSION}\n")
  fail("installed tool --version: status ${status}, output '${out}'")
endif()

# A complete run: status 0, every frame of the sample written.
file(COPY ${converter_dir}/png2pnm.exe DESTINATION ${work}/run)
execute_process(COMMAND ${MAKE_SAMPLE} sample.dat WORKING_DIRECTORY ${work}/run
                OUTPUT_VARIABLE sample RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT sample MATCHES " ([0-9]+) frames")
  fail("make_sample failed: ${sample}")
endif()
set(frames ${CMAKE_MATCH_1})
execute_process(COMMAND ${tool} sample.dat WORKING_DIRECTORY ${work}/run
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT err STREQUAL "")
  fail("installed tool on the sample: status ${status}\n${err}\n${out}")
endif()
file(GLOB written RELATIVE ${work}/run ${work}/run/*/*.jpg)
list(LENGTH written count)
if(NOT count EQUAL frames)
  fail("${count} frame files written, the sample has ${frames}")
endif()

# The installed preview program writes the page of that run.
execute_process(COMMAND ${prefix}/bin/morvane-preview WORKING_DIRECTORY ${work}/run
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out STREQUAL "./preview.html\n" OR NOT err STREQUAL "" OR NOT EXISTS ${work}/run/preview.html)
  fail("installed morvane-preview on the sample's run: status ${status}\n${err}\n${out}")
endif()

# The installed export program exports every frame of the sample as PNG,
# with its manifest and page, beside the tool's run and without touching it.
execute_process(COMMAND ${prefix}/bin/morvane-export -q -o ${work}/export sample.dat WORKING_DIRECTORY ${work}/run
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(GLOB exported RELATIVE ${work}/export ${work}/export/*/*.png)
list(FILTER exported INCLUDE REGEX "^[0-9a-f]+/[0-9a-f]+\\.png$")
list(LENGTH exported count)
if(NOT status EQUAL 0 OR NOT err STREQUAL "" OR NOT count EQUAL frames OR NOT EXISTS ${work}/export/manifest.json
   OR NOT EXISTS ${work}/export/index.html)
  fail("installed morvane-export on the sample: status ${status}, ${count} frames of ${frames}\n${err}\n${out}")
endif()

# The installed import finds nothing changed in that export and writes nothing.
execute_process(COMMAND ${prefix}/bin/morvane-import -q sample.dat ${work}/export WORKING_DIRECTORY ${work}/run
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out STREQUAL "morvane-import: nothing changed; nothing written\n"
   OR EXISTS ${work}/run/sample.imported.dat)
  fail("installed morvane-import on the sample's export: status ${status}\n${err}\n${out}")
endif()

# The installed diff finds no difference between the sample and a copy of it.
file(COPY ${work}/run/sample.dat DESTINATION ${work}/copy)
execute_process(COMMAND ${prefix}/bin/morvane-diff sample.dat ${work}/copy/sample.dat WORKING_DIRECTORY ${work}/run
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out STREQUAL "summary no differences\n")
  fail("installed morvane-diff on the sample and its copy: status ${status}\n${err}\n${out}")
endif()

# Without the converter the installed tool says where to copy it from.
file(COPY ${work}/run/sample.dat DESTINATION ${work}/bare)
execute_process(COMMAND ${tool} sample.dat WORKING_DIRECTORY ${work}/bare
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(FIND "${err}" "(copy png2pnm.exe from ${converter_dir} into the working directory)\n" at)
if(NOT status EQUAL 1 OR at EQUAL -1)
  fail("installed tool without its converter: status ${status}\n${err}")
endif()

file(REMOVE_RECURSE ${WORK_DIR})
