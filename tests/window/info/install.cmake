# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a fresh temporary prefix and checks what a
# packager and the desktop see: the files in their places, a desktop entry
# that validates, and an installed program that answers through its link
# and finds its help page there.
#
# cmake -DBUILD=<build dir> -DPREFIX=<empty prefix> -P install.cmake

cmake_minimum_required(VERSION 3.25)

function(fail)
  message(FATAL_ERROR ${ARGN})
endfunction()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  fail("cmake --install failed:\n${out}")
endif()

set(program_dir "${PREFIX}/lib/mp3parvane")
foreach(file
    lib/mp3parvane/mp3parvane
    lib/mp3parvane/mp3parvane-window.so
    lib/mp3parvane/help.html
    lib/mp3parvane/download.html
    share/applications/mp3parvane.desktop
    share/icons/hicolor/scalable/apps/mp3parvane.svg
    share/icons/hicolor/48x48/apps/mp3parvane.png)
  if(NOT EXISTS "${PREFIX}/${file}" OR IS_DIRECTORY "${PREFIX}/${file}")
    fail("not installed: ${file}")
  endif()
endforeach()

# The link in bin points into the program's folder, relative, so the
# installed tree can be moved as a whole (a package's staging folder).
if(NOT IS_SYMLINK "${PREFIX}/bin/mp3parvane")
  fail("bin/mp3parvane is not a link")
endif()
file(READ_SYMLINK "${PREFIX}/bin/mp3parvane" target)
if(NOT target STREQUAL "../lib/mp3parvane/mp3parvane")
  fail("bin/mp3parvane points to ${target}")
endif()

# The 48 px icon is a 48 by 48 PNG.
file(READ "${PREFIX}/share/icons/hicolor/48x48/apps/mp3parvane.png" png LIMIT 24 HEX)
if(NOT png MATCHES "^89504e470d0a1a0a.*0000003000000030$")
  fail("the 48 px icon is not a 48 by 48 PNG: ${png}")
endif()

# Every picture the help page shows lies where the page looks for it.
file(READ "${program_dir}/help.html" help)
string(REGEX MATCHALL "src=\"[^\"]+\"" sources "${help}")
if(NOT sources)
  fail("help.html shows no pictures")
endif()
foreach(source IN LISTS sources)
  string(REGEX REPLACE "^src=\"(.*)\"$" "\\1" picture "${source}")
  if(NOT EXISTS "${program_dir}/${picture}")
    fail("help.html shows ${picture}, which is not installed")
  endif()
endforeach()

execute_process(COMMAND desktop-file-validate "${PREFIX}/share/applications/mp3parvane.desktop"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out STREQUAL "")
  fail("desktop-file-validate: ${status}\n${out}")
endif()
file(STRINGS "${PREFIX}/share/applications/mp3parvane.desktop" entry)
foreach(line "Exec=mp3parvane %f" "MimeType=audio/mpeg;" "Icon=mp3parvane" "Categories=AudioVideo;Audio;")
  if(NOT line IN_LIST entry)
    fail("the desktop entry lacks ${line}")
  endif()
endforeach()

# Started through the link, the program knows its version and names its
# help page in the program's folder.
execute_process(COMMAND "${PREFIX}/bin/mp3parvane" --version
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "^MP3 Parvane 2.14\nLicense GPL-3.0-or-later: ")
  fail("--version: ${status} '${out}' ${err}")
endif()
execute_process(COMMAND "${PREFIX}/bin/mp3parvane" --help
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REAL_PATH "${program_dir}/help.html" help_path)
string(FIND "${out}" "The full help is in ${help_path}." at)
if(NOT status EQUAL 0 OR at EQUAL -1)
  fail("--help does not name ${help_path}: ${status}\n${out}${err}")
endif()
execute_process(COMMAND "${PREFIX}/bin/mp3parvane" --no-such-option
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(status EQUAL 0 OR NOT err MATCHES "Unknown option 'no-such-option'")
  fail("an unknown option: ${status} '${out}' '${err}'")
endif()

file(REMOVE_RECURSE "${PREFIX}")
message(STATUS "installed, validated and started through the link")
