# The installed tree's folders, relative to the prefix. Read by the install
# rules, by the toolkit's library search and by the tests of the installed
# program, so it is included before any of them.
include(GNUInstallDirs)

set(VANTREL_APP_ID org.vantrel.Vantrel)
# Install rules name a component only for what a host developer needs
# (development); everything else is the runtime.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME runtime)
# On a multiarch system both folders sit under lib/<architecture>, as Qt's do.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(_vantrel_lib "lib/${CMAKE_LIBRARY_ARCHITECTURE}")
else()
  set(_vantrel_lib "${CMAKE_INSTALL_LIBDIR}")
endif()
# The public library folder holds what other programs link too: the base
# library, the toolkit and Fadewell. The private folder holds what only
# Vantrel loads: the download module.
set(VANTREL_INSTALL_PUBLIC_LIBRARY_DIR "${_vantrel_lib}" CACHE STRING
  "Folder of the base library, the toolkit and Fadewell, relative to the prefix")
set(VANTREL_INSTALL_LIBRARY_DIR "${_vantrel_lib}/vantrel" CACHE STRING
  "Folder of Vantrel's private modules (the download module), relative to the prefix")
# The headers a host of QuavButton_c compiles against lie in one folder of
# their own, which hosts name in their includes (<Fadewell/QuavButton_c.h>):
# only the include folder above it is on their search path.
set(VANTREL_INSTALL_INCLUDE_DIR "${CMAKE_INSTALL_INCLUDEDIR}/Fadewell")
set(VANTREL_INSTALL_CMAKE_DIR "${_vantrel_lib}/cmake/Fadewell" CACHE STRING
  "Folder of the CMake package Fadewell, relative to the prefix")
set(VANTREL_INSTALL_PKGCONFIG_DIR "${_vantrel_lib}/pkgconfig" CACHE STRING
  "Folder of the pkg-config file fadewell.pc, relative to the prefix")
set(VANTREL_INSTALL_DESIGNER_DIR "${_vantrel_lib}/qt6/plugins/designer" CACHE STRING
  "Folder of the Qt Designer plugin, relative to the prefix")

# The path from one folder of the installed tree to another.
function(vantrel_relative_path out from to)
  file(RELATIVE_PATH path "/prefix/${from}" "/prefix/${to}")
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# From the executable's folder to the two library folders: the places after
# the executable's own folder where a program looks for its modules, and
# (the public one) the run path of Vantrel.
vantrel_relative_path(VANTREL_BIN_TO_LIBRARY_DIR "${CMAKE_INSTALL_BINDIR}" "${VANTREL_INSTALL_LIBRARY_DIR}")
vantrel_relative_path(VANTREL_BIN_TO_PUBLIC_LIBRARY_DIR "${CMAKE_INSTALL_BINDIR}"
  "${VANTREL_INSTALL_PUBLIC_LIBRARY_DIR}")
# From the public library folder to the Designer plugin's folder: the build
# tree keeps the plugin at the same place relative to the libraries.
vantrel_relative_path(VANTREL_PUBLIC_LIBRARY_TO_DESIGNER_DIR "${VANTREL_INSTALL_PUBLIC_LIBRARY_DIR}"
  "${VANTREL_INSTALL_DESIGNER_DIR}")
