# The Windows cross build's hand-out: the target windows_zip puts the
# executables and the user's read-me (windows/README.txt.in, with Windows line
# ends) into tarnwick-windows.zip (tools/package-windows.sh runs it).
set(stage ${CMAKE_CURRENT_BINARY_DIR}/zip)
set(zip ${CMAKE_BINARY_DIR}/tarnwick-windows.zip)
set(readme ${CMAKE_CURRENT_BINARY_DIR}/generated/README.txt)
configure_file(windows/README.txt.in ${readme} @ONLY NEWLINE_STYLE WIN32)
set(stage_files ${readme})
foreach(target ${programs})
  list(APPEND stage_files $<TARGET_FILE:${target}>)
endforeach()
add_custom_command(OUTPUT ${zip}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}/tarnwick
  COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/tarnwick
  COMMAND ${CMAKE_COMMAND} -E copy ${stage_files} ${stage}/tarnwick
  COMMAND ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip tarnwick
  WORKING_DIRECTORY ${stage}
  DEPENDS ${programs} ${readme}
  COMMENT "Packing tarnwick-windows.zip"
  VERBATIM)
add_custom_target(windows_zip DEPENDS ${zip})
file(MAKE_DIRECTORY ${stage})
