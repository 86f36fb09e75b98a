# The folders are the layers of the program: each may include only the
# folders named for it here (the README's table of libraries says the same),
# so every include between folders runs downwards and none runs round a
# ring. Fails naming each include that breaks the rule.
#
#     cmake -DSOURCE=<project folder> -P layers.cmake

cmake_minimum_required(VERSION 3.25)

set(may_include_base "")
set(may_include_settings base)
set(may_include_player base)
set(may_include_cutting base player)
set(may_include_listing base)
set(may_include_splitting base player cutting)
set(may_include_batch base settings player cutting listing splitting)
set(may_include_platform base)
set(may_include_formkit settings)
set(may_include_mainform base settings player cutting platform formkit)
set(may_include_segment base settings player cutting platform mainform)
set(may_include_playback base player platform mainform)
set(may_include_songlist base listing platform formkit)
set(may_include_info settings platform formkit mainform)
set(may_include_app base settings player cutting listing splitting batch platform formkit mainform segment playback
    songlist info)

set(folders base settings player cutting listing splitting batch platform formkit mainform segment playback songlist
    info app)
set(broken "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE sources "${SOURCE}/${folder}/*.h" "${SOURCE}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^#include \"[a-z]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([a-z]+)/.*" "\\1" target "${line}")
      if(NOT target STREQUAL folder AND NOT target IN_LIST may_include_${folder})
        file(RELATIVE_PATH where "${SOURCE}" "${source}")
        list(APPEND broken "${where}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

# A folder of sources that the list above does not know is a layer nobody
# placed.
file(GLOB entries RELATIVE "${SOURCE}" "${SOURCE}/*")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${SOURCE}/${entry}" AND NOT entry IN_LIST folders
     AND NOT entry MATCHES "^(tests|bench|fuzz|docs|scripts|packaging|debian|build.*|\\..*)$")
    file(GLOB_RECURSE stray "${SOURCE}/${entry}/*.cpp" "${SOURCE}/${entry}/*.h")
    if(stray)
      list(APPEND broken "${entry}/: a folder of sources in no layer")
    endif()
  endif()
endforeach()

if(broken)
  list(JOIN broken "\n  " text)
  message(FATAL_ERROR "Includes against the layers:\n  ${text}")
endif()
message(STATUS "Every include between folders runs downwards")
