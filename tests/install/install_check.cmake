# cmake --install into a fresh prefix, then the installed program started
# from there: it must find its data folder beside its bin/ (it then goes on
# to make the user folder, which a file in the way refuses with its reason).
# A player's desktop lists it through the desktop entry and its icon, man
# finds both programs' pages, and the installed runner answers --version
# with the program's version and plays the installed default cartridge.
#   cmake -DBUILD=<build tree> -DPREFIX=<scratch prefix> -P install_check.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
  RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${installed}")
endif()

foreach(file bin/korvaxeon share/korvaxeon/default.a78 share/korvaxeon/korvaxeon.dat
    share/korvaxeon/help.txt share/korvaxeon/menu.png share/korvaxeon/graphics/default/keys.png
    bin/korvaxeon-run share/applications/korvaxeon.desktop share/icons/hicolor/48x48/apps/korvaxeon.png
    share/man/man6/korvaxeon.6 share/man/man1/korvaxeon-run.1)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "the installation lacks ${file}")
  endif()
endforeach()
foreach(folder roms save scr set kbd joy cht txt)
  if(EXISTS ${PREFIX}/share/korvaxeon/${folder})
    message(FATAL_ERROR "the player's folder ${folder}/ was installed with the program's files")
  endif()
endforeach()

execute_process(COMMAND ${PREFIX}/bin/korvaxeon --version OUTPUT_VARIABLE version RESULT_VARIABLE code)
if(NOT code EQUAL 0 OR NOT version MATCHES "^korvaxeon [0-9]+\\.[0-9]+\\.[0-9]+\n$")
  message(FATAL_ERROR "--version gave ${code}: '${version}'")
endif()

# The desktop entry starts the installed program by name with the icon installed.
file(STRINGS ${PREFIX}/share/applications/korvaxeon.desktop entry)
foreach(line "[Desktop Entry]" "Type=Application" "Exec=korvaxeon %f" "Icon=korvaxeon")
  list(FIND entry "${line}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "korvaxeon.desktop lacks the line ${line}")
  endif()
endforeach()
foreach(page share/man/man6/korvaxeon.6 share/man/man1/korvaxeon-run.1)
  file(STRINGS ${PREFIX}/${page} first LIMIT_COUNT 1)
  if(NOT first MATCHES "^\\.TH ")
    message(FATAL_ERROR "${page} does not start as a manual page: ${first}")
  endif()
endforeach()

execute_process(COMMAND ${PREFIX}/bin/korvaxeon-run --version WORKING_DIRECTORY ${PREFIX}
  OUTPUT_VARIABLE run_version RESULT_VARIABLE code)
string(REGEX REPLACE "^korvaxeon " "korvaxeon-run " expected "${version}")
if(NOT code EQUAL 0 OR NOT run_version STREQUAL expected)
  message(FATAL_ERROR "the installed korvaxeon-run --version gave ${code}: '${run_version}'")
endif()
execute_process(COMMAND ${PREFIX}/bin/korvaxeon-run --frames 2 ${PREFIX}/share/korvaxeon/default.a78
  WORKING_DIRECTORY ${PREFIX} OUTPUT_VARIABLE result ERROR_VARIABLE said RESULT_VARIABLE code)
if(NOT code EQUAL 0 OR NOT result MATCHES "^frames=2 title=\"[^\"]+\" digest=[0-9a-f]+ ")
  message(FATAL_ERROR "the installed runner on the default cartridge gave ${code}: '${result}' ${said}")
endif()

file(WRITE ${PREFIX}/in-the-way "")
execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
    ${PREFIX}/bin/korvaxeon --home ${PREFIX}/in-the-way
  ERROR_VARIABLE said RESULT_VARIABLE code)
if(NOT code EQUAL 1 OR NOT said MATCHES "can't make the folder")
  message(FATAL_ERROR "the installed program did not find its data folder (${code}): ${said}")
endif()
file(REMOVE_RECURSE ${PREFIX})
