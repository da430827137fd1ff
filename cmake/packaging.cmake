# The documents an installation carries beside the programs, and the packages made of it: a
# Debian package on Linux, a zip of the .exe files from the Windows build.
if(WIN32)
  set(doc_dir .)
else()
  set(doc_dir share/doc/${PROJECT_NAME})
  # Debian looks for the licence in a copyright file of its own format.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
  string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" copyright_line "${licence}")
  set(holders ${CMAKE_MATCH_1})
  string(REGEX REPLACE "^.*\n\n(Permission)" "\\1" terms "${licence}")
  string(STRIP "${terms}" terms)
  string(REPLACE "\n\n" "\n.\n" terms "${terms}")
  string(REPLACE "\n" "\n " terms "${terms}")
  file(CONFIGURE OUTPUT copyright @ONLY CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: @PROJECT_NAME@

Files: *
Copyright: @holders@
License: Expat
 @terms@
")
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright DESTINATION ${doc_dir})
endif()
install(FILES README.md LICENSE DESTINATION ${doc_dir})
# The pages and pictures the README links to, where its links find them.
file(GLOB doc_pages ${PROJECT_SOURCE_DIR}/docs/*.md ${PROJECT_SOURCE_DIR}/docs/*.png)
install(FILES ${doc_pages} DESTINATION ${doc_dir}/docs)
# The Windows programs carry the decoders' libraries inside them, and so their licences.
if(WIN32 AND TARNWICK_DECODER_PREFIX)
  install(DIRECTORY ${TARNWICK_DECODER_PREFIX}/share/licences/ DESTINATION licences)
endif()

# The web page as one file, built by web/build.sh with emscripten, which this build does not
# need: a package carries it only when told where it is.
set(TARNWICK_WEB_PAGE "" CACHE FILEPATH
    "The one-file page to install: build/web/tarnwick.html after web/build.sh")
if(TARNWICK_WEB_PAGE)
  get_filename_component(web_page "${TARNWICK_WEB_PAGE}" ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})
  if(NOT EXISTS "${web_page}")
    message(FATAL_ERROR "TARNWICK_WEB_PAGE is ${web_page}, which does not exist: build it "
                        "with 'bash web/build.sh', or leave TARNWICK_WEB_PAGE empty to install "
                        "without it")
  endif()
  if(WIN32)
    set(web_page_dir .)
  else()
    set(web_page_dir share/${PROJECT_NAME})
  endif()
  install(FILES "${web_page}" DESTINATION ${web_page_dir} RENAME tarnwick.html)
else()
  message(STATUS "The web page is not installed: build it with 'bash web/build.sh' and set "
                 "-DTARNWICK_WEB_PAGE=build/web/tarnwick.html to have it in the install and "
                 "the packages")
endif()

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "The Tarnwick Authors")
set(CPACK_PACKAGE_CONTACT "The Tarnwick Authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "make OS/2 Warp boot logos from pictures")
# Debian shows the description as it is: lines short enough for a terminal.
set(CPACK_PACKAGE_DESCRIPTION
    "tarnwick turns a BMP picture into an OS/2 Warp boot logo file or a set
of MAKELOGO plane dumps, mapping its colours onto the 16 colours of the
boot screen. tarnwick-preview draws the screen a boot logo describes as a
BMP picture, to look at before installing it. tarnwick-prepare turns a
PNG, JPEG, GIF or BMP picture of any size into the 16-colour picture
tarnwick converts exactly.")
if(TARNWICK_WEB_PAGE)
  string(APPEND CPACK_PACKAGE_DESCRIPTION "
/usr/share/tarnwick/tarnwick.html does all of it in a web browser, also
offline.")
endif()
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  # dpkg-shlibdeps works out the libraries the programs load.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()
include(CPack)
