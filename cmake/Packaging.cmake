# `cpack` (or `cmake --workflow --preset package`): a Debian package and a
# .tar.gz of what `cmake --install` puts in place.
set(CPACK_PACKAGE_NAME morvane-extractor)
set(CPACK_PACKAGE_VENDOR "The MorvaneExtractor developers")
set(CPACK_PACKAGE_CONTACT "The MorvaneExtractor developers <morvane-extractor@users.noreply.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "unpack data containers and cut sprite sheets into animation frames")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The runtime library packages come from the programs' own needs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The extended description; the first line of the package's description is
# the summary above.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "MorvaneExtractor unpacks a data container into the working directory:
every file the container's directory names, a quality-95 JPEG file for
every PNG sprite sheet it carries, and every animation frame that its
option tables describe, cut out of its sheet into one directory per
animation.
.
The PNG sheets are decoded by the bundled converter png2pnm.exe, which
the tool starts from the working directory; it is installed in
/usr/libexec/morvane-extractor.
.
morvane-export exports a container losslessly instead: every frame as an
RGBA PNG file with its transparency, every animation as an animated
lossless WebP file and, when asked, as a GIF file and as a sprite atlas
with the JSON that game engines import, and a JSON manifest of the names.
.
morvane-import puts the files, sheets, frames and atlases edited in such
an export back into a new container, copying every other byte as it is.
.
morvane-diff says what changed between two containers, sheets and frames
compared by their pixels, and writes a page showing the changed frames
old beside new.")

# What Debian wants in every package's document directory: the licence in its
# machine-readable form and a changelog in Debian's own format (the release
# notes stay in CHANGELOG.md).  The other archives carry them too.
set(debian_doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/morvane-extractor)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright DESTINATION ${debian_doc_dir})
if(MORVANE_GZIP)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.gz
    COMMAND ${MORVANE_GZIP} -9nkf changelog
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/debian
    DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog
    VERBATIM)
  add_custom_target(debian_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.gz)
  install(FILES ${PROJECT_BINARY_DIR}/debian/changelog.gz DESTINATION ${debian_doc_dir})
endif()

include(CPack)
