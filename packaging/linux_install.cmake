# What `cmake --install` puts under the prefix on Linux. A file manager's
# "Open with" starts Tarnwick through the desktop entry, with the file listed.
include(GNUInstallDirs)
find_program(TARNWICK_GZIP gzip REQUIRED)

set(generated ${CMAKE_CURRENT_BINARY_DIR}/generated)

# The programs, and the desktop entry that opens .wma, .wmv and .asf files.
install(TARGETS ${programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES tarnwick.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# "Fold with tarnwick-fold" for a file manager's selection: a script that runs
# tarnwick-fold and keeps the terminal open, and its entry, which names the
# script by its installed path.
install(PROGRAMS fold-entry/fold-and-wait DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/tarnwick)
install(CODE "
  set(ENTRY_IN \"${CMAKE_CURRENT_SOURCE_DIR}/fold-entry/tarnwick.fold.desktop.in\")
  set(DATADIR \"${CMAKE_INSTALL_DATADIR}\")
  set(LIBEXECDIR \"${CMAKE_INSTALL_LIBEXECDIR}\")
  include(\"${CMAKE_CURRENT_SOURCE_DIR}/fold-entry/install_entry.cmake\")")

# The icon, in the hicolor theme that every icon theme falls back to.
set(icon_root ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
foreach(size ${TARNWICK_ICON_SIZES})
  install(FILES ${TARNWICK_ICON_PNG_DIR}/${size}/tarnwick.png
          DESTINATION ${icon_root}/${size}x${size}/apps)
endforeach()
install(FILES ${TARNWICK_ICON_SVG} DESTINATION ${icon_root}/scalable/apps)

# The version and the release day in the man pages, the metainfo and the
# package's changelog; each compressed file gzip -n, with no time stamp.
execute_process(COMMAND date -u -R -d "${TARNWICK_RELEASE_DATE} 00:00:00"
                OUTPUT_VARIABLE TARNWICK_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
set(compressed)
function(compressed_copy source name)
  set(plain ${generated}/gz/${name})
  configure_file(${source} ${plain} @ONLY)
  add_custom_command(OUTPUT ${plain}.gz
    COMMAND ${TARNWICK_GZIP} -9 -n -k -f ${plain}
    DEPENDS ${plain}
    VERBATIM)
  set(compressed ${compressed} ${plain}.gz PARENT_SCOPE)
endfunction()

compressed_copy(man/tarnwick.1.in tarnwick.1)
compressed_copy(man/tarnwick-fold.1.in tarnwick-fold.1)
compressed_copy(changelog.in changelog)
add_custom_target(compressed_docs ALL DEPENDS ${compressed})
install(FILES ${generated}/gz/tarnwick.1.gz ${generated}/gz/tarnwick-fold.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${generated}/gz/changelog.gz copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarnwick)

# bash completion for tarnwick-fold, where bash-completion loads it on demand.
install(FILES completion/tarnwick-fold
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# The AppStream metainfo, for software centres.
set(metainfo ${generated}/${TARNWICK_APP_ID}.metainfo.xml)
configure_file(tarnwick.metainfo.xml.in ${metainfo} @ONLY)
install(FILES ${metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
