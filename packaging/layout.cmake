# The installed tree's folders, relative to the prefix. Read by the install
# rules, by the toolkit's library search and by the tests of the installed
# program, so it is included before any of them.
include(GNUInstallDirs)

set(VANTREL_APP_ID org.vantrel.Vantrel)
# On a multiarch system both folders sit under lib/<architecture>, as Qt's do.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(_vantrel_lib "lib/${CMAKE_LIBRARY_ARCHITECTURE}")
else()
  set(_vantrel_lib "${CMAKE_INSTALL_LIBDIR}")
endif()
set(VANTREL_INSTALL_LIBRARY_DIR "${_vantrel_lib}/vantrel" CACHE STRING
  "Folder of the toolkit and the control libraries, relative to the prefix")
set(VANTREL_INSTALL_DESIGNER_DIR "${_vantrel_lib}/qt6/plugins/designer" CACHE STRING
  "Folder of the Qt Designer plugin, relative to the prefix")

# The path from one folder of the installed tree to another.
function(vantrel_relative_path out from to)
  file(RELATIVE_PATH path "/prefix/${from}" "/prefix/${to}")
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# From the executable's folder to the library folder: the run path of Vantrel
# and the toolkit's second place to look for a referenced control library.
vantrel_relative_path(VANTREL_BIN_TO_LIBRARY_DIR "${CMAKE_INSTALL_BINDIR}" "${VANTREL_INSTALL_LIBRARY_DIR}")
