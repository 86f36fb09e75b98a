# SPDX-License-Identifier: GPL-3.0-or-later
# The folders are the layers of the program: each may include only the
# folders named for it here (the README's table of libraries says the same),
# so every include between folders runs downwards and none runs round a
# ring; and that every source file names its licence in its first line.
# Fails naming each include that breaks the rule, each folder of
# sources that is in no layer, and each source file without the line.
#
#     cmake -DSOURCE=<project folder> -P layers.cmake

cmake_minimum_required(VERSION 3.25)

# Bottom first. The folders under window/ need a display; those above it
# need Qt Core alone.
set(may_include_base "")
set(may_include_settings base)
set(may_include_mpeg base)
set(may_include_player base mpeg)
set(may_include_piece base mpeg)
set(may_include_songlist base)
set(may_include_plan base mpeg piece)
set(may_include_cli base settings mpeg piece songlist plan)
set(may_include_window/platform base)
set(may_include_window/formkit settings)
set(may_include_window/mainform base settings mpeg player piece window/platform window/formkit)
set(may_include_window/cut base settings mpeg player piece window/platform window/mainform)
set(may_include_window/playback base mpeg player window/platform window/mainform)
set(may_include_window/songlist base songlist window/platform window/formkit)
set(may_include_window/info settings window/platform window/formkit window/mainform)
set(may_include_app base settings mpeg player piece songlist plan cli window/platform window/formkit
    window/mainform window/cut window/playback window/songlist window/info)

set(folders base settings mpeg player piece songlist plan cli window/platform window/formkit window/mainform
    window/cut window/playback window/songlist window/info app)
set(broken "")
foreach(folder IN LISTS folders)
  file(GLOB sources "${SOURCE}/${folder}/*.h" "${SOURCE}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^#include \"[a-z]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"(.*)/[^/]*\".*" "\\1" target "${line}")
      if(NOT target STREQUAL folder AND NOT target IN_LIST may_include_${folder})
        file(RELATIVE_PATH where "${SOURCE}" "${source}")
        list(APPEND broken "${where}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

# Sources in a folder that the list above does not know are a layer nobody
# placed.
file(GLOB_RECURSE all_sources RELATIVE "${SOURCE}" "${SOURCE}/*.cpp" "${SOURCE}/*.h")
foreach(source IN LISTS all_sources)
  if(source MATCHES "^(tests|bench|fuzz|docs|scripts|packaging|debian|build[^/]*|\\.[^/]*)/")
    continue()
  endif()
  get_filename_component(folder "${source}" DIRECTORY)
  if(NOT folder IN_LIST folders AND NOT "${folder}/: a folder of sources in no layer" IN_LIST broken)
    list(APPEND broken "${folder}/: a folder of sources in no layer")
  endif()
endforeach()

# Every source file names its licence in its first line.
file(GLOB_RECURSE every_source RELATIVE "${SOURCE}" "${SOURCE}/*.cpp" "${SOURCE}/*.h")
foreach(source IN LISTS every_source)
  if(source MATCHES "^(build[^/]*|\\.[^/]*)/")
    continue()
  endif()
  file(STRINGS "${SOURCE}/${source}" first LIMIT_COUNT 1)
  if(NOT first STREQUAL "// SPDX-License-Identifier: GPL-3.0-or-later")
    list(APPEND broken "${source}: the first line is not // SPDX-License-Identifier: GPL-3.0-or-later")
  endif()
endforeach()

if(broken)
  list(JOIN broken "\n  " text)
  message(FATAL_ERROR "Includes against the layers:\n  ${text}")
endif()
message(STATUS "Every include between folders runs downwards")
