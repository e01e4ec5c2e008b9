# Keyloom.exe's resources (included from app/CMakeLists.txt): the icon is drawn
# at build time into the build folder, where windres finds it through the
# include path; version.h sits in app/, and ProgramName.h, which it includes, in
# desktop/ (keyloom_desktop's include path).
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(keyloom_icon ${CMAKE_CURRENT_BINARY_DIR}/Keyloom.ico)
add_custom_command(
  OUTPUT ${keyloom_icon}
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/make_icon.py ${keyloom_icon}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_icon.py
  COMMENT "Drawing the program icon"
  VERBATIM)

target_sources(Keyloom PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Keyloom.rc)
target_include_directories(Keyloom PRIVATE
  $<$<COMPILE_LANGUAGE:RC>:${CMAKE_CURRENT_BINARY_DIR};${CMAKE_CURRENT_SOURCE_DIR}>)
# windres reads the icon and the manifest itself, so no dependency scan sees them.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/Keyloom.rc PROPERTIES
  OBJECT_DEPENDS "${keyloom_icon};${CMAKE_CURRENT_LIST_DIR}/Keyloom.manifest")
