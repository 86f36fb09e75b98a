# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CPack after it made the package (CPACK_POST_BUILD_SCRIPTS).
#
# CPack's DEB generator adds a postinst and a postrm that run ldconfig
# whenever a shared object lies in a folder under /usr/lib. The only one here
# is the window module in the program's own folder, which the program loads
# by its path; ldconfig has nothing to do with it, and Debian wants no such
# call (lintian: maintscript-calls-ldconfig). The package is made again
# without those two scripts; a script that does anything else is kept.

foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${deb}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb -R "${deb}" "${tree}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -R ${deb} failed")
  endif()
  set(dropped)
  foreach(name postinst postrm)
    set(script_file "${tree}/DEBIAN/${name}")
    if(EXISTS "${script_file}")
      file(READ "${script_file}" script)
      string(REGEX REPLACE "#[^\n]*\n|set -e|if \\[ \"\\$1\" = \"[a-z]+\" \\]; then|ldconfig|fi|[ \t\n]" ""
             rest "${script}")
      if(rest STREQUAL "")
        file(REMOVE "${script_file}")
        list(APPEND dropped ${name})
      endif()
    endif()
  endforeach()
  if(dropped)
    execute_process(COMMAND dpkg-deb --root-owner-group -Zxz -b "${tree}" "${deb}"
                    OUTPUT_QUIET RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "dpkg-deb -b ${deb} failed")
    endif()
    list(JOIN dropped " and " dropped)
    message(STATUS "Package made again without the ldconfig ${dropped}: ${deb}")
  endif()
  file(REMOVE_RECURSE "${tree}")
endforeach()
