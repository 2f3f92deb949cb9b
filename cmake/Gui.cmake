# The window program: window classes from the folders named "ui", the executable,
# the GUI tests' library and the headless window benchmark.
file(GLOB_RECURSE UI_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/*/ui/*.cpp ${CMAKE_SOURCE_DIR}/src/*/ui/*.h)
add_library(quillory_ui STATIC ${UI_SOURCES})
set_target_properties(quillory_ui PROPERTIES AUTOMOC ON)
target_link_libraries(quillory_ui PUBLIC quillory_core Qt6::Widgets Qt6::Network Qt6::PrintSupport Qt6::Multimedia)

# The player's click, "sound/btn.wav" beside the program.
set(SOUND_STAMP ${CMAKE_BINARY_DIR}/sound/.copied)
add_custom_command(OUTPUT ${SOUND_STAMP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/sound
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/sound/btn.wav ${CMAKE_BINARY_DIR}/sound
  COMMAND ${CMAKE_COMMAND} -E touch ${SOUND_STAMP}
  DEPENDS ${CMAKE_SOURCE_DIR}/sound/btn.wav COMMENT "Copying the click sound beside the program")
add_custom_target(quillory_sound ALL DEPENDS ${SOUND_STAMP})

add_executable(quillory ${CMAKE_SOURCE_DIR}/src/gui_main.cpp)
target_link_libraries(quillory PRIVATE quillory_ui)
add_dependencies(quillory quillory_help quillory_sound)

# Built with the project, run by hand or by scripts/bench, never by the tests.
add_executable(window_bench ${CMAKE_SOURCE_DIR}/bench/window_bench.cpp)
set_target_properties(window_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
target_link_libraries(window_bench PRIVATE quillory_ui)
add_executable(list_window_bench ${CMAKE_SOURCE_DIR}/bench/list_window_bench.cpp)
set_target_properties(list_window_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
target_link_libraries(list_window_bench PRIVATE quillory_ui)

# The version box: the program's version and its icon picture.
target_compile_definitions(quillory_ui PRIVATE QUILLORY_VERSION="${PROJECT_VERSION}")
qt_add_resources(quillory_ui quillory_about_icon PREFIX /about BASE ${CMAKE_SOURCE_DIR}/data/icons
  FILES ${CMAKE_SOURCE_DIR}/data/icons/64.png)
