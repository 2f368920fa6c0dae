# The installation into a fresh prefix: the command on the PATH is a relative link
# into the program folder and starts the program, the menu entry passes
# desktop-file-validate and starts the program through its Exec line with the
# prefix off the PATH, the icons are PNG files. The prefix holds a blank, as
# "/opt/Quarn Videzar" would.
#   cmake -DBAU=<build tree> -DWURZEL=<empty folder> -P installation.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WURZEL}")
set(praefix "${WURZEL}/praefix mit Leerzeichen")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BAU}" --prefix "${praefix}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE aus ERROR_VARIABLE aus)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install scheiterte (${rc}):\n${aus}")
endif()

set(link "${praefix}/bin/QuarnVidezar")
if(NOT IS_SYMLINK "${link}")
  message(FATAL_ERROR "${link} ist keine symbolische Verknüpfung")
endif()
file(READ_SYMLINK "${link}" ziel)
if(NOT ziel STREQUAL "../lib/quarn-videzar/QuarnVidezar")
  message(FATAL_ERROR "${link} zeigt auf ${ziel}, nicht relativ in den Programmordner")
endif()
# Through the link, with its own per-user folder; the help lands in the start-up log.
execute_process(COMMAND ${CMAKE_COMMAND} -E env "LOCALAPPDATA=${WURZEL}/lokal" DISPLAY= "${link}" --help
  RESULT_VARIABLE rc OUTPUT_VARIABLE aus ERROR_VARIABLE aus)
file(READ "${WURZEL}/lokal/QuarnVidezar/protokoll/start.log" log)
if(NOT rc EQUAL 0 OR NOT log MATCHES "--minimiert")
  message(FATAL_ERROR "${link} --help endete mit ${rc}:\n${aus}\n${log}")
endif()

set(eintrag "${praefix}/share/applications/QuarnVidezar.desktop")
find_program(pruefer desktop-file-validate REQUIRED)
execute_process(COMMAND ${pruefer} "${eintrag}" RESULT_VARIABLE rc OUTPUT_VARIABLE aus ERROR_VARIABLE aus)
if(NOT rc EQUAL 0 OR aus MATCHES "error")
  message(FATAL_ERROR "desktop-file-validate ${eintrag} (${rc}):\n${aus}")
endif()
file(STRINGS "${eintrag}" zeilen)
set(programm "${praefix}/lib/quarn-videzar/QuarnVidezar")
if(NOT "Icon=quarn-videzar" IN_LIST zeilen OR NOT "Exec=\"${programm}\"" IN_LIST zeilen)
  message(FATAL_ERROR "${eintrag}: Icon fehlt, oder Exec nennt nicht das installierte Programm in Anführungszeichen:\n${zeilen}")
endif()
# Started as the menu starts it: the Exec line's one quoted argument, with the prefix's
# bin folder off the PATH. The help reaches the caller's pipe.
execute_process(COMMAND ${CMAKE_COMMAND} -E env "PATH=/usr/bin:/bin" "LOCALAPPDATA=${WURZEL}/lokal-menue" DISPLAY=
                        "${programm}" --help
  RESULT_VARIABLE rc OUTPUT_VARIABLE aus ERROR_VARIABLE fehler)
if(NOT rc EQUAL 0 OR NOT aus MATCHES "--minimiert")
  message(FATAL_ERROR "Start über den Menüeintrag (${programm} --help) endete mit ${rc}:\n${aus}\n${fehler}")
endif()

foreach(groesse 48 256)
  set(symbol "${praefix}/share/icons/hicolor/${groesse}x${groesse}/apps/quarn-videzar.png")
  if(NOT EXISTS "${symbol}")
    message(FATAL_ERROR "${symbol} fehlt")
  endif()
  file(READ "${symbol}" kopf LIMIT 24 HEX)
  # The PNG signature, then the header chunk with the width.
  string(SUBSTRING "${kopf}" 32 8 breite_hex)
  math(EXPR breite "0x${breite_hex}")
  if(NOT kopf MATCHES "^89504e470d0a1a0a" OR NOT breite EQUAL groesse)
    message(FATAL_ERROR "${symbol} ist kein PNG von ${groesse} px (${kopf})")
  endif()
endforeach()
message(STATUS "Installation in Ordnung: ${praefix}")
