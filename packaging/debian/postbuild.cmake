# Run by cpack -G DEB once the packages are made. cpack gives a package with
# shared libraries in the public library folder a postinst and a postrm that
# run ldconfig; the library package's ldconfig trigger does that job, so the
# two scripts go and the package is made anew from the same tree.

foreach(_deb IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(_name "${_deb}" NAME)
  if(NOT _name MATCHES "^${CPACK_VANTREL_LIBRARY_PACKAGE}_")
    continue()
  endif()
  set(_tree "${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_VANTREL_LIBRARY_PACKAGE}.tree")
  file(REMOVE_RECURSE "${_tree}")
  execute_process(COMMAND dpkg-deb -R "${_deb}" "${_tree}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -R ${_deb} failed")
  endif()
  file(REMOVE "${_tree}/DEBIAN/postinst" "${_tree}/DEBIAN/postrm")
  execute_process(COMMAND dpkg-deb --root-owner-group --build "${_tree}" "${_deb}"
    OUTPUT_QUIET RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-deb --build ${_deb} failed")
  endif()
  file(REMOVE_RECURSE "${_tree}")
endforeach()
