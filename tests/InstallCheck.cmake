# Installs the build into a fresh prefix and checks that every file lands in its
# place and that the desktop entry and the AppStream metadata validate.
# usage: cmake -DBUILD=<build dir> -DPREFIX=<empty dir> -DGUI=ON|OFF -P InstallCheck.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()

set(id example.morva.Quillory)
set(expected
  bin/quillory-cli
  share/quillory/help/Quillory-Main.html
  share/applications/${id}.desktop
  share/metainfo/${id}.metainfo.xml
  share/icons/hicolor/scalable/apps/${id}.svg
  share/icons/hicolor/64x64/apps/${id}.png
  share/icons/hicolor/256x256/apps/${id}.png)
if(GUI)
  list(APPEND expected bin/quillory)
endif()
foreach(f ${expected})
  if(NOT EXISTS ${PREFIX}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

# The validators are part of the setup (scripts/setup); missing ones fail the test.
find_program(DESKTOP_VALIDATE desktop-file-validate REQUIRED)
find_program(APPSTREAMCLI appstreamcli REQUIRED)
execute_process(COMMAND ${DESKTOP_VALIDATE} ${PREFIX}/share/applications/${id}.desktop
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate: ${out}")
endif()
execute_process(COMMAND ${APPSTREAMCLI} validate --no-net ${PREFIX}/share/metainfo/${id}.metainfo.xml
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "appstreamcli validate: ${out}")
endif()

# The desktop entry names the icon that was installed and a program that was.
file(READ ${PREFIX}/share/applications/${id}.desktop entry)
if(NOT entry MATCHES "\nIcon=${id}\n" OR NOT entry MATCHES "\nExec=quillory %F\n")
  message(FATAL_ERROR "desktop entry does not name the installed icon and program")
endif()
