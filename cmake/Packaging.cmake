# The release package, made by CPack: Keyloom-<version>-<win32|win64>.zip with
# Keyloom.exe, the player's guide README.txt and SHA256SUMS of both, in one
# folder of the same name. scripts/release.sh makes it; building the target
# release_files (part of "all") prepares what it packs.

# The guide is read on Windows, where Notepad before Windows 10 shows UTF-8 only
# with a byte order mark and breaks lines only at CR LF.
set(keyloom_release_dir ${PROJECT_BINARY_DIR}/release)
set(keyloom_guide ${keyloom_release_dir}/README.txt)
set(keyloom_guide_source ${PROJECT_SOURCE_DIR}/docs/player-guide.txt)
file(READ ${keyloom_guide_source} guide_text)
string(ASCII 239 187 191 utf8_byte_order_mark)
file(CONFIGURE OUTPUT ${keyloom_guide} CONTENT "${utf8_byte_order_mark}${guide_text}" @ONLY NEWLINE_STYLE CRLF)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${keyloom_guide_source})

set(keyloom_checksums ${keyloom_release_dir}/SHA256SUMS)
add_custom_command(
  OUTPUT ${keyloom_checksums}
  COMMAND ${CMAKE_COMMAND} -D OUTPUT=${keyloom_checksums} "-D FILES=$<TARGET_FILE:Keyloom>;${keyloom_guide}"
          -P ${PROJECT_SOURCE_DIR}/cmake/WriteSha256Sums.cmake
  DEPENDS Keyloom ${keyloom_guide} ${PROJECT_SOURCE_DIR}/cmake/WriteSha256Sums.cmake
  COMMENT "Writing SHA256SUMS of the release files"
  VERBATIM)
add_custom_target(release_files ALL DEPENDS ${keyloom_checksums})

install(TARGETS Keyloom RUNTIME DESTINATION .)
install(FILES ${keyloom_guide} ${keyloom_checksums} DESTINATION .)
# CPack installs what the rules above name; it need not build the tests first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# CPack's own default names every MinGW build win32.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(CPACK_SYSTEM_NAME win32)
else()
  set(CPACK_SYSTEM_NAME win64)
endif()
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
include(CPack)
