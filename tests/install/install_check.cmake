# cmake --install into a fresh prefix, then the installed program started
# from there: it must find its data folder beside its bin/ (it then goes on
# to make the user folder, which a file in the way refuses with its reason).
#   cmake -DBUILD=<build tree> -DPREFIX=<scratch prefix> -P install_check.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
  RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${installed}")
endif()

foreach(file bin/korvaxeon share/korvaxeon/default.a78 share/korvaxeon/korvaxeon.dat
    share/korvaxeon/help.txt share/korvaxeon/menu.png share/korvaxeon/graphics/default/keys.png)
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

file(WRITE ${PREFIX}/in-the-way "")
execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
    ${PREFIX}/bin/korvaxeon --home ${PREFIX}/in-the-way
  ERROR_VARIABLE said RESULT_VARIABLE code)
if(NOT code EQUAL 1 OR NOT said MATCHES "can't make the folder")
  message(FATAL_ERROR "the installed program did not find its data folder (${code}): ${said}")
endif()
file(REMOVE_RECURSE ${PREFIX})
