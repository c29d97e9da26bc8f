# Run by cpack -G DEB once every component is installed into its staging
# folder, before the packages are made: it makes the staged trees what a
# Debian package holds beyond the install rules.
#  - binaries stripped as Debian strips them: no symbol table, no .comment
#    and .note sections (shared objects keep only what linking needs);
#  - manual pages compressed, without a time stamp;
#  - in each package's documentation folder the machine-readable copyright
#    file and the changelog;
#  - the lintian overrides of a package that has them;
#  - the symbols control file of the library package.
# The cpack configuration hands in CPACK_VANTREL_* (see packaging/CMakeLists.txt).

set(_staging "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
set(_debian "${CPACK_VANTREL_DEBIAN_DIR}")

function(vantrel_run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN}: ${err}")
  endif()
endfunction()

# gzip -9n: the same bytes for the same text, with no name or time inside.
function(vantrel_gzip from to)
  execute_process(COMMAND "${CPACK_VANTREL_GZIP}" -9n -c "${from}"
    OUTPUT_FILE "${to}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip ${from} failed")
  endif()
  file(CHMOD "${to}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

foreach(_pair IN LISTS CPACK_VANTREL_PACKAGES)
  string(REPLACE "=" ";" _pair "${_pair}")
  list(GET _pair 0 _component)
  list(GET _pair 1 _package)
  set(_root "${_staging}/${_component}")
  if(NOT IS_DIRECTORY "${_root}")
    continue()
  endif()

  file(GLOB_RECURSE _files LIST_DIRECTORIES false "${_root}/*")
  foreach(_file IN LISTS _files)
    if(IS_SYMLINK "${_file}")
      continue()
    endif()
    file(READ "${_file}" _magic LIMIT 4 HEX)
    if(_magic STREQUAL "7f454c46")
      get_filename_component(_name "${_file}" NAME)
      set(_how --remove-section=.comment --remove-section=.note)
      if(_name MATCHES "\\.so(\\.|$)")
        list(APPEND _how --strip-unneeded)
      endif()
      vantrel_run("${CPACK_VANTREL_STRIP}" ${_how} "${_file}")
    elseif(_file MATCHES "/share/man/man[1-9]/[^/]+\\.[1-9]$")
      vantrel_gzip("${_file}" "${_file}.gz")
      file(REMOVE "${_file}")
    endif()
  endforeach()

  set(_doc "${_root}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/${_package}")
  file(MAKE_DIRECTORY "${_doc}")
  file(COPY "${_debian}/copyright" DESTINATION "${_doc}"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  vantrel_gzip("${_debian}/changelog" "${_doc}/changelog.gz")

  if(EXISTS "${_debian}/${_package}.lintian-overrides")
    set(_overrides "${_root}${CPACK_PACKAGING_INSTALL_PREFIX}/share/lintian/overrides")
    file(MAKE_DIRECTORY "${_overrides}")
    file(COPY_FILE "${_debian}/${_package}.lintian-overrides" "${_overrides}/${_package}")
    file(CHMOD "${_overrides}/${_package}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()

  # The symbols file lists every symbol the package's public libraries
  # export, each with the version that brought it, so a program built
  # against them depends on a libfadewell1 that has what it uses.
  if(_package STREQUAL CPACK_VANTREL_LIBRARY_PACKAGE)
    set(_symbols "${CPACK_VANTREL_SYMBOLS_FILE}")
    get_filename_component(_folder "${_symbols}" DIRECTORY)
    file(MAKE_DIRECTORY "${_folder}")
    vantrel_run("${CPACK_VANTREL_GENSYMBOLS}" -q -p${_package} -v${CPACK_PACKAGE_VERSION}
      -P${_root} -O${_symbols}.raw)
    # Each library's first line names the package; the next one says which
    # development package a program builds against.
    file(STRINGS "${_symbols}.raw" _lines)
    set(_text "")
    foreach(_line IN LISTS _lines)
      string(APPEND _text "${_line}\n")
      if(_line MATCHES "^[^ \t#|*]")
        string(APPEND _text "* Build-Depends-Package: ${CPACK_VANTREL_DEVELOPMENT_PACKAGE}\n")
      endif()
    endforeach()
    file(WRITE "${_symbols}" "${_text}")
  endif()
endforeach()
