# Helpers shared by every subsystem's CMakeLists.txt.

# Message catalogues and other user-visible texts are written in UTF-8 in the sources but live
# as ISO-8859-1 inside the programs: the compiler converts their string literals. Clang only
# executes UTF-8, so the fuzz configuration keeps the texts as written; nothing it runs depends
# on their encoding.
function(talven_latin1_sources)
  if(TALVEN_FUZZ)
    return()
  endif()
  set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS
                              "-finput-charset=UTF-8;-fexec-charset=ISO-8859-1")
endfunction()

# One static library per subsystem; ARGN are its sources.
function(talven_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/engine)
  target_link_libraries(${name} PRIVATE talven_warnings)
endfunction()
