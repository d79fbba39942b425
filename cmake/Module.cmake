# trovika_module(name): one static library from the .cpp files of the
# calling folder (an interface library while the folder has headers only).
set_property(GLOBAL PROPERTY TROVIKA_LIBS "")
function(trovika_module name)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_link_libraries(${name} PUBLIC trovika_deps)
    set_property(GLOBAL APPEND PROPERTY TROVIKA_LIBS ${name})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE trovika_deps)
  endif()
endfunction()

# trovika_link_all(target): links every program library as one group, so
# that calls between folders resolve in any direction.
function(trovika_link_all target)
  get_property(libs GLOBAL PROPERTY TROVIKA_LIBS)
  list(JOIN libs "," joined)
  if(libs)
    target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,${joined}>" trovika_deps)
  else()
    target_link_libraries(${target} PRIVATE trovika_deps)
  endif()
endfunction()

# trovika_link_program(target): the program takes every object of its own
# libraries, not just the ones something calls: process-wide objects that are
# built before the entry point must exist even when nothing refers to them yet.
# The fixture writers are not part of the program.
function(trovika_link_program target)
  get_property(libs GLOBAL PROPERTY TROVIKA_LIBS)
  list(REMOVE_ITEM libs trovika_writers)
  list(JOIN libs "," joined)
  target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${joined}>" trovika_deps)
endfunction()

# trovika_defer_link(target): links the target with trovika_link_all once all
# folders are read (the library list is complete only then).
function(trovika_defer_link target)
  set(how trovika_link_all)
  if(ARGC GREATER 1)
    set(how ${ARGV1})
  endif()
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY \"${CMAKE_SOURCE_DIR}\" CALL ${how} \"${target}\")")
endfunction()
