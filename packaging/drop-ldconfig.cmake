# Run by CPack after it made the package (CPACK_POST_BUILD_SCRIPTS).
#
# CPack's DEB generator adds a postinst that runs ldconfig whenever a shared
# object lies in a folder under /usr/lib. The only one here is the window
# module in the program's own folder, which the program loads by its path;
# ldconfig has nothing to do with it, and Debian wants no such call (lintian:
# maintscript-calls-ldconfig). The package is made again without that
# script; a postinst that does anything else is left alone.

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
  set(postinst "${tree}/DEBIAN/postinst")
  if(EXISTS "${postinst}")
    file(READ "${postinst}" script)
    string(REGEX REPLACE "#[^\n]*\n|set -e|if \\[ \"\\$1\" = \"configure\" \\]; then|ldconfig|fi|[ \t\n]" "" rest "${script}")
    if(rest STREQUAL "")
      file(REMOVE "${postinst}")
      execute_process(COMMAND dpkg-deb --root-owner-group -Zxz -b "${tree}" "${deb}"
                      OUTPUT_QUIET RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR "dpkg-deb -b ${deb} failed")
      endif()
      message(STATUS "Package made again without the ldconfig postinst: ${deb}")
    endif()
  endif()
  file(REMOVE_RECURSE "${tree}")
endforeach()
