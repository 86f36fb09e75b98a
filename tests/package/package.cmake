# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian package from this build with the CPack configuration that
# scripts/package uses, and checks it from outside as Debian's tools and a
# user see it: the control fields, the files in their places (the layout of
# `cmake --install`, under /usr), the program started through its link,
# lintian, the AppStream metadata, the manual page, and the bash completion.
# The manual page and the completion must each list exactly the options that
# `mp3parvane --help` lists: the build makes both lists from the option
# table that --help is made from, and this holds the made files to it.
#
# cmake -DBUILD=<build dir> -DWORK=<scratch folder> -DCOMPLETE=<complete.sh>
#       -DREADME=<README.md> -P package.cmake

cmake_minimum_required(VERSION 3.25)

function(fail)
  message(FATAL_ERROR ${ARGN})
endfunction()

# run(OUT_VAR ERR_VAR COMMAND ...): runs a command that must succeed.
function(run out_var err_var)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    fail("${command}: ${status}\n${out}${err}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
  set(${err_var} "${err}" PARENT_SCOPE)
endfunction()

# The options of a text laid out as --help lays them out: one entry a line,
# indented by INDENT spaces, names separated by ", ", a value after a space.
function(option_entries text indent out_var)
  string(REPEAT " " ${indent} spaces)
  string(REPLACE ";" "\\;" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(names)
  foreach(line IN LISTS lines)
    if(line MATCHES "^${spaces}(-[^ ,]+(, -[^ ,]+)*)")
      string(REPLACE ", " ";" entry "${CMAKE_MATCH_1}")
      list(APPEND names ${entry})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  list(SORT names)
  set(${out_var} "${names}" PARENT_SCOPE)
endfunction()

# The two lists hold the same options; WHAT names the second.
function(same_options help other what)
  set(missing ${help})
  set(extra ${other})
  if(other)
    list(REMOVE_ITEM missing ${other})
  endif()
  if(help)
    list(REMOVE_ITEM extra ${help})
  endif()
  if(missing OR extra)
    fail("${what} is out of step with --help: missing [${missing}], not in --help [${extra}]")
  endif()
endfunction()

foreach(tool cpack dpkg-deb dpkg-shlibdeps lintian appstreamcli man bash)
  find_program(found_${tool} ${tool})
  if(NOT found_${tool})
    fail("${tool} is not installed: run scripts/deps")
  endif()
endforeach()
if(NOT EXISTS /usr/share/bash-completion/bash_completion)
  fail("bash-completion is not installed: run scripts/deps")
endif()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# --- The package, named as Debian names it ----------------------------------
run(out err cpack --config "${BUILD}/CPackConfig.cmake" -B "${WORK}")
file(GLOB debs "${WORK}/*.deb")
run(arch err dpkg --print-architecture)
string(STRIP "${arch}" arch)
run(version_text err "${BUILD}/app/mp3parvane" --version)
if(NOT version_text MATCHES "^MP3 Parvane ([0-9.]+)\nLicense GPL-3.0-or-later: ")
  fail("--version: ${version_text}")
endif()
set(version "${CMAKE_MATCH_1}")
set(deb "${WORK}/mp3parvane_${version}_${arch}.deb")
if(NOT debs STREQUAL deb)
  fail("cpack made [${debs}], not ${deb}")
endif()

# --- Control fields ---------------------------------------------------------
function(field name out_var)
  run(value err dpkg-deb -f "${deb}" ${name})
  string(STRIP "${value}" value)
  set(${out_var} "${value}" PARENT_SCOPE)
endfunction()
field(Package package)
field(Version package_version)
field(Architecture package_arch)
field(Section section)
field(Depends depends)
field(Description description)
field(Maintainer maintainer)
if(NOT package STREQUAL "mp3parvane" OR NOT package_version STREQUAL version OR NOT package_arch STREQUAL arch)
  fail("the package is ${package} ${package_version} ${package_arch}")
endif()
if(NOT section STREQUAL "sound")
  fail("Section: ${section}")
endif()
if(NOT maintainer MATCHES "^[^<]+ <[^@> ]+@[^> ]+>$")
  fail("Maintainer: ${maintainer}")
endif()
# Worked out from the binaries (the libraries they link), plus what the
# program loads or runs by name.
string(REPLACE ", " ";" depends_list "${depends}")
foreach(needed libmpg123-0 libtag1v5 libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 libsdl2-2.0-0
               xdg-utils fonts-liberation fonts-dejavu-core)
  if(NOT depends_list MATCHES "(^|;)${needed}( \\(|;|$)")
    fail("Depends does not name ${needed}: ${depends}")
  endif()
endforeach()
# A summary line and a long description, as plain text.
if(NOT description MATCHES "^[a-z][^\n]+\n .+\n \\.\n .+" OR description MATCHES "&[a-z]+;")
  fail("Description:\n${description}")
endif()
# Nothing runs at install but what dpkg's triggers do (icon cache, desktop
# database, manual page index); the one script, prerm, removes a file the
# window may have written. Without a postrm or conffiles, a removed package
# leaves no record waiting for a purge.
run(info err dpkg-deb -I "${deb}")
string(REGEX MATCHALL "\n +[0-9]+ bytes, +[0-9]+ lines +(\\* +)?[a-z0-9]+" members "${info}")
list(TRANSFORM members REPLACE ".* " "")
list(SORT members)
if(NOT members STREQUAL "control;md5sums;prerm")
  fail("the package's control members are [${members}], not control, md5sums and prerm:\n${info}")
endif()

# --- Layout: the same files as `cmake --install`, under /usr ------------------
set(root "${WORK}/root")
run(out err dpkg-deb -x "${deb}" "${root}")
run(listing err dpkg-deb -c "${deb}")
string(REGEX MATCHALL "\n[^\n]* \\./[^\n ]*" entries "\n${listing}")
foreach(entry IN LISTS entries)
  if(NOT entry MATCHES " \\./(usr/)?$" AND NOT entry MATCHES " \\./usr/(bin|lib|share)/")
    fail("the package installs outside /usr/bin, /usr/lib and /usr/share:${entry}")
  endif()
  if(NOT entry MATCHES "^\n(l[-rwx]+|[-d][-r][-w][-x][-r]-[-x][-r]-[-x]) root/root ")
    fail("not owned by root or writable by others:${entry}")
  endif()
endforeach()
run(out err "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${WORK}/prefix")
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${WORK}/prefix" "${WORK}/prefix/*")
file(GLOB_RECURSE packaged LIST_DIRECTORIES false RELATIVE "${root}/usr" "${root}/usr/*")
list(SORT installed)
list(SORT packaged)
if(NOT installed STREQUAL packaged)
  fail("the package's files differ from cmake --install's:\n${packaged}\n${installed}")
endif()
set(metainfo_files ${packaged})
list(FILTER metainfo_files INCLUDE REGEX "^share/metainfo/")
foreach(file
    lib/mp3parvane/mp3parvane
    lib/mp3parvane/mp3parvane-window.so
    lib/mp3parvane/help.html
    lib/mp3parvane/download.html
    share/applications/mp3parvane.desktop
    share/icons/hicolor/scalable/apps/mp3parvane.svg
    share/icons/hicolor/48x48/apps/mp3parvane.png
    share/man/man1/mp3parvane.1.gz
    share/bash-completion/completions/mp3parvane
    share/doc/mp3parvane/copyright
    share/doc/mp3parvane/changelog.gz)
  if(NOT file IN_LIST packaged)
    fail("not in the package: /usr/${file}")
  endif()
endforeach()
list(LENGTH metainfo_files count)
if(NOT count EQUAL 1)
  fail("the package holds ${count} AppStream files: ${metainfo_files}")
endif()
# A new version gets its changelog entry (and its AppStream release, below).
run(changelog err gzip -dc "${root}/usr/share/doc/mp3parvane/changelog.gz")
if(NOT changelog MATCHES "^mp3parvane \\(${version}\\) ")
  fail("the changelog does not start with version ${version}")
endif()
file(READ_SYMLINK "${root}/usr/bin/mp3parvane" target)
if(NOT target STREQUAL "../lib/mp3parvane/mp3parvane")
  fail("/usr/bin/mp3parvane points to '${target}'")
endif()

# --- The program, started through the unpacked link ---------------------------
set(program "${root}/usr/bin/mp3parvane")
run(out err "${program}" --version)
if(NOT out STREQUAL version_text)
  fail("--version through the link: '${out}' ${err}")
endif()
run(help err "${program}" --help)
option_entries("${help}" 2 help_options)
list(LENGTH help_options count)
if(count LESS 10 OR NOT "--help" IN_LIST help_options OR NOT "--split-bytes" IN_LIST help_options)
  fail("cannot read the options from --help (found [${help_options}]):\n${help}")
endif()

# --- lintian: no error; each warning is named in the README --------------------
execute_process(COMMAND lintian --tag-display-limit 0 "${deb}"
                RESULT_VARIABLE status OUTPUT_VARIABLE lintian_out ERROR_VARIABLE lintian_err)
string(REGEX MATCHALL "(^|\n)[EW]: [^\n]*" complaints "${lintian_out}")
string(REGEX MATCHALL "(^|\n)E: [^\n]*" errors "${lintian_out}")
if(errors OR NOT status EQUAL 0)
  fail("lintian: ${status}\n${lintian_out}${lintian_err}")
endif()
file(READ "${README}" readme)
foreach(complaint IN LISTS complaints)
  if(complaint MATCHES "W: mp3parvane: ([a-z0-9-]+)")
    string(FIND "${readme}" "`${CMAKE_MATCH_1}`" at)
    if(at EQUAL -1)
      fail("lintian warns ${CMAKE_MATCH_1}, which the README's Install section does not name:\n${lintian_out}")
    endif()
  endif()
endforeach()

# --- The licence ----------------------------------------------------------------
# GPL-3.0-or-later in every place a distribution reads it: the machine-readable
# copyright file (the program's files under GPL-3+, its text in full) and the
# AppStream data.
file(READ "${root}/usr/share/doc/mp3parvane/copyright" copyright)
if(NOT copyright MATCHES "Files: \\*\nCopyright: [^\n]+\nLicense: GPL-3\\+\n"
   OR NOT copyright MATCHES "\nLicense: GPL-3\\+\n This program is free software")
  fail("the copyright file does not put the program under GPL-3+:\n${copyright}")
endif()
list(GET metainfo_files 0 metainfo_file)
file(READ "${root}/usr/${metainfo_file}" metainfo_xml)
if(NOT metainfo_xml MATCHES "<project_license>GPL-3.0-or-later</project_license>")
  fail("the AppStream data names another licence")
endif()

# --- AppStream ------------------------------------------------------------------
list(GET metainfo_files 0 metainfo_file)
set(metainfo "${root}/usr/${metainfo_file}")
# The file alone, then with the tree around it (the desktop entry it
# launches, the icon).
foreach(command "validate;${metainfo}" "validate-tree;${root}")
  execute_process(COMMAND appstreamcli ${command} --no-net
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR "${out}${err}" MATCHES "(^|\n) *[EW]: ")
    list(JOIN command " " shown)
    fail("appstreamcli ${shown}: ${status}\n${out}${err}")
  endif()
endforeach()
file(READ "${metainfo}" xml)
get_filename_component(metainfo_name "${metainfo}" NAME)
string(REGEX REPLACE "\\.metainfo\\.xml$" "" id "${metainfo_name}")
foreach(part
    "<id>${id}</id>"
    "<launchable type=\"desktop-id\">mp3parvane.desktop</launchable>"
    "<binary>mp3parvane</binary>"
    "<mediatype>audio/mpeg</mediatype>"
    "<release version=\"${version}\" ")
  string(FIND "${xml}" "${part}" at)
  if(at EQUAL -1)
    fail("the AppStream metadata lacks ${part}")
  endif()
endforeach()
# Its screenshot is one of the README's pictures, installed beside the help.
if(NOT xml MATCHES "<image[^>]*>[^<]*/docs/([^/<]+\\.png)</image>" OR NOT EXISTS "${root}/usr/lib/mp3parvane/docs/${CMAKE_MATCH_1}")
  fail("the screenshot is not one of the README's pictures")
endif()

# --- The manual page ----------------------------------------------------------
set(page "${root}/usr/share/man/man1/mp3parvane.1.gz")
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C MANWIDTH=80 man --warnings -l "${page}"
                RESULT_VARIABLE status OUTPUT_VARIABLE manual ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT err STREQUAL "")
  fail("man --warnings: ${status}\n${err}")
endif()
string(FIND "${manual}" "MP3 Parvane ${version}" at)
if(at EQUAL -1)
  fail("the manual page does not name version ${version}")
endif()
foreach(section NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES EXAMPLES)
  if(NOT manual MATCHES "\n${section}\n")
    fail("the manual page has no section ${section}")
  endif()
endforeach()
# The options its OPTIONS section has an entry for: the tag line after each
# .TP request of that section.
run(source err gzip -dc "${page}")
string(REGEX REPLACE ".*\n\\.SH OPTIONS\n" "" options_section "${source}")
string(REGEX REPLACE "\n\\.SH .*" "" options_section "${options_section}")
string(REGEX MATCHALL "\n\\.TP\n[^\n]*" tags "${options_section}")
set(manual_options)
foreach(tag IN LISTS tags)
  string(REPLACE "\\-" "-" tag "${tag}")
  string(REGEX MATCHALL "[ \"]-[-a-zA-Z?]+" names "${tag}")
  foreach(name IN LISTS names)
    string(SUBSTRING "${name}" 1 -1 name)
    list(APPEND manual_options "${name}")
  endforeach()
endforeach()
list(REMOVE_DUPLICATES manual_options)
list(SORT manual_options)
same_options("${help_options}" "${manual_options}" "the manual page")
foreach(file VE_2.ini zo3rez.ini Parvane.conf)
  string(FIND "${manual}" "${file}" at)
  if(at EQUAL -1)
    fail("the manual page does not name ${file}")
  endif()
endforeach()

# --- The bash completion --------------------------------------------------------
set(completion "${root}/usr/share/bash-completion/completions/mp3parvane")
set(folder "${WORK}/completion")
file(MAKE_DIRECTORY "${folder}/Music" "${WORK}/no-mp3")
file(TOUCH "${folder}/a.mp3" "${folder}/B.MP3" "${folder}/notes.txt" "${folder}/live.cue" "${folder}/Music/c.mp3"
           "${WORK}/no-mp3/notes.txt")
# offers(LINE EXPECTED [FOLDER]): Tab after LINE in FOLDER offers EXPECTED.
function(offers line expected)
  set(where "${folder}")
  if(ARGN)
    set(where "${ARGN}")
  endif()
  execute_process(COMMAND bash "${COMPLETE}" "${completion}" "${line}" WORKING_DIRECTORY "${where}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(STRIP "${out}" out)
  string(REPLACE "\n" ";" out "${out}")
  if(NOT status EQUAL 0 OR NOT out STREQUAL "${expected}")
    fail("Tab after '${line}' offers [${out}], not [${expected}] ${err}")
  endif()
endfunction()
# Every option, and only the options --help lists.
execute_process(COMMAND bash "${COMPLETE}" "${completion}" "mp3parvane -" WORKING_DIRECTORY "${folder}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  fail("the completion: ${status} ${err}")
endif()
string(STRIP "${out}" out)
string(REPLACE "\n" ";" completion_options "${out}")
same_options("${help_options}" "${completion_options}" "the bash completion")
# Files where a file is wanted: MP3s (and folders to look in), other files
# only where no MP3 matches; folders where a folder is wanted; nothing where
# the user types a value.
offers("mp3parvane " "B.MP3;Music/;a.mp3")
offers("mp3parvane --length " "B.MP3;Music/;a.mp3")
offers("mp3parvane --split-bytes 1:2 " "B.MP3;Music/;a.mp3")
offers("mp3parvane n" "notes.txt")
offers("mp3parvane " "notes.txt" "${WORK}/no-mp3")
offers("mp3parvane --song-list " "Music/")
offers("mp3parvane --output " "B.MP3;Music/;a.mp3;live.cue;notes.txt")
offers("mp3parvane --output=" "B.MP3;Music/;a.mp3;live.cue;notes.txt")
offers("mp3parvane --split-bytes " "")
offers("mp3parvane --split-time " "")
offers("mp3parvane --split-at " "")
# A number typed where a place is wanted is offered in each unit.
offers("mp3parvane --split-every 30" "30ms;30s;30smp;30us")
offers("mp3parvane --split-time 100-20" "100-20ms;100-20s;100-20smp;100-20us")
offers("mp3parvane --split-time 1:00+30" "1:00+30ms;1:00+30s;1:00+30smp;1:00+30us")
offers("mp3parvane --split-at 1s" "")
offers("mp3parvane --threshold " "")
offers("mp3parvane --output-dir " "Music/")
offers("mp3parvane --split-cue " "Music/;live.cue")
offers("mp3parvane --split-silence " "B.MP3;Music/;a.mp3")
offers("mp3parvane -- -" "")

file(REMOVE_RECURSE "${WORK}")
message(STATUS "${deb}: fields, layout, link, lintian, AppStream, manual page and completion checked")
