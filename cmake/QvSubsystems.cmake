# Every subsystem is one static library made of all .cpp files in its folder.
# A subsystem links the one below it, so the list below is the dependency order:
# a lower subsystem never sees a higher one.
set(QV_SUBSYSTEMS platform tk foundation recognition game evaluation exchange overlay app views)

# The highest subsystem library that exists; executables and tests link it.
set(QV_ALL_LIBS "")

# A fuzz tree builds only the fuzz targets, and compiles only the files they link
# (fuzz/quellen.cmake).
function(qv_subsystem_sources out name)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/${name}/*.cpp")
  if(QV_FUZZ)
    set(behalten "")
    foreach(s IN LISTS srcs)
      file(RELATIVE_PATH r "${PROJECT_SOURCE_DIR}/src" "${s}")
      if(r IN_LIST QV_FUZZ_QUELLEN)
        list(APPEND behalten "${s}")
      endif()
    endforeach()
    set(srcs ${behalten})
  endif()
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# Carries a text file of the source tree into a target as a C++ function returning
# its bytes (cmake/text_einbetten.cmake), made anew when the file changes.
function(qv_text_einbetten ziel datei namensraum funktion)
  get_filename_component(name "${datei}" NAME)
  set(quelle ${CMAKE_CURRENT_BINARY_DIR}/${funktion}_text.cpp)
  add_custom_command(OUTPUT ${quelle}
    COMMAND ${CMAKE_COMMAND} -DEIN=${datei} -DAUS=${quelle}
      -DNAMENSRAUM=${namensraum} -DFUNKTION=${funktion} -P ${PROJECT_SOURCE_DIR}/cmake/text_einbetten.cmake
    DEPENDS ${datei} ${PROJECT_SOURCE_DIR}/cmake/text_einbetten.cmake
    COMMENT "Embedding ${name}" VERBATIM)
  target_sources(${ziel} PRIVATE ${quelle})
endfunction()
