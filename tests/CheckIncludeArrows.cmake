# Fails when a source under src/ includes from a folder above its own, and when a
# folder would be left out of the build or of the tests without a word.
#   cmake -DROOT=<source dir> -P CheckIncludeArrows.cmake
cmake_minimum_required(VERSION 3.25)
#
# The arrows each folder may follow besides its own (include paths are relative to
# src/). Window code (any "ui" folder and gui_main.cpp) stands on top and may include
# anything; nothing else may include window code.
set(arrows_platform "")
set(arrows_model platform)
set(arrows_media platform model)
set(arrows_tags platform model media)
set(arrows_app platform model media tags)
# gather, tools and about use app's settings and editing, not each other's insides.
set(arrows_gather platform model media tags app)
set(arrows_tools platform model media tags app)
set(arrows_about platform model media tags app)
set(arrows_cli platform model media tags app gather tools about)

set(SRC ${ROOT}/src)
set(bad "")

file(GLOB_RECURSE files RELATIVE ${SRC} ${SRC}/*.cpp ${SRC}/*.h)
foreach(rel ${files})
  string(REGEX MATCH "^[^/]+" folder "${rel}")
  set(window OFF)
  if(rel MATCHES "(^|/)ui/" OR rel STREQUAL "gui_main.cpp")
    set(window ON)
  elseif(NOT DEFINED arrows_${folder})
    list(APPEND bad "${rel}: the folder \"${folder}\" has no row in the table of arrows")
    continue()
  endif()
  file(STRINGS ${SRC}/${rel} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    string(REGEX MATCH "\"([^\"]+)\"" quoted "${line}")
    set(inc "${CMAKE_MATCH_1}")
    if(inc MATCHES "\\.\\.")
      list(APPEND bad "${rel}: ${inc} (climbs with ..)")
      continue()
    endif()
    if(window)
      continue()
    endif()
    if(inc MATCHES "(^|/)ui/")
      list(APPEND bad "${rel}: ${inc} (window code)")
      continue()
    endif()
    if(NOT inc MATCHES "/")
      continue() # beside the file
    endif()
    string(REGEX MATCH "^[^/]+" target "${inc}")
    if(NOT target STREQUAL folder AND NOT target IN_LIST arrows_${folder})
      list(APPEND bad "${rel}: ${inc} (${folder} -> ${target})")
    endif()
  endforeach()
endforeach()

# Every core folder is compiled into quillory_core, and every test folder into the
# unit-test program: a folder missing from a glob would drop its code or its tests.
file(READ ${ROOT}/CMakeLists.txt top)
string(REGEX MATCH "CORE_SOURCES CONFIGURE_DEPENDS[^)]*" core_glob "${top}")
file(READ ${ROOT}/tests/CMakeLists.txt tests)
string(REGEX MATCH "UNIT_TEST_SOURCES CONFIGURE_DEPENDS[^)]*" test_glob "${tests}")
file(GLOB top_folders LIST_DIRECTORIES true RELATIVE ${SRC} ${SRC}/*)
foreach(folder ${top_folders})
  if(IS_DIRECTORY ${SRC}/${folder} AND DEFINED arrows_${folder} AND NOT folder STREQUAL "cli"
     AND NOT core_glob MATCHES "src/${folder}/\\*\\.cpp")
    list(APPEND bad "CMakeLists.txt: src/${folder} is not in CORE_SOURCES")
  endif()
endforeach()
file(GLOB_RECURSE test_files RELATIVE ${ROOT}/tests ${ROOT}/tests/*Test.cpp)
foreach(rel ${test_files})
  string(REGEX MATCH "^[^/]+" folder "${rel}")
  if(NOT folder STREQUAL "gui" AND NOT test_glob MATCHES "(^|[ \t\n])${folder}/\\*Test\\.cpp")
    list(APPEND bad "tests/CMakeLists.txt: ${rel} is not in UNIT_TEST_SOURCES")
  endif()
endforeach()

if(bad)
  list(REMOVE_DUPLICATES bad)
  string(REPLACE ";" "\n  " bad "${bad}")
  message(FATAL_ERROR "Include arrows or globs out of order:\n  ${bad}")
endif()
