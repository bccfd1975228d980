# Run by `cmake --install` (and CPack): writes the desktop entry "Fold with
# tarnwick-fold" with the path that fold-and-wait is installed at, which only
# the install knows (cmake --install --prefix DIR). Expects ENTRY_IN,
# DATADIR and LIBEXECDIR, relative to the prefix.
#
# Its name, tarnwick.fold.desktop, sorts after tarnwick.desktop: where the
# user has chosen no application for a type, a file manager opens a file with
# the first entry that claims it (mimeinfo.cache is in name order), and that
# must be the dialog, which changes nothing before OK.
set(script "${CMAKE_INSTALL_PREFIX}/${LIBEXECDIR}/tarnwick/fold-and-wait")
# The Exec key's quoting, then the desktop entry's own string escape.
string(REPLACE "\\" "\\\\" quoted "${script}")
foreach(special "\"" "`" "$")
  string(REPLACE "${special}" "\\${special}" quoted "${quoted}")
endforeach()
string(REPLACE "\\" "\\\\" TARNWICK_FOLD_EXEC "\"${quoted}\"")
set(entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${DATADIR}/applications/tarnwick.fold.desktop")
message(STATUS "Installing: ${entry}")
configure_file("${ENTRY_IN}" "${entry}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
