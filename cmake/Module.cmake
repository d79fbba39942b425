# trovika_module(name [PUBLIC lib...] [PRIVATE lib...]): one static library
# from the .cpp files of the calling folder (an interface library while the
# folder has headers only). It links the libraries of the lower folders it
# uses: PUBLIC those its headers include, PRIVATE those only its .cpp files do.
set_property(GLOBAL PROPERTY TROVIKA_LIBS "")
function(trovika_module name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PUBLIC;PRIVATE")
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_link_libraries(${name} PUBLIC ${arg_PUBLIC} trovika_deps PRIVATE ${arg_PRIVATE})
    set_property(GLOBAL APPEND PROPERTY TROVIKA_LIBS ${name})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${arg_PUBLIC} trovika_deps)
  endif()
endfunction()

# trovika_link_program(target): the program links its application library
# and takes every object of its own libraries, not just the ones something
# calls: process-wide objects (log channels, memory pools, tables) are built
# before the entry point and must exist even when nothing refers to them yet.
# This is the only whole-archive link; tests, tools and benchmarks link their
# libraries plainly. The fixture writers are not part of the program.
function(trovika_link_program target)
  get_property(libs GLOBAL PROPERTY TROVIKA_LIBS)
  list(REMOVE_ITEM libs trovika_writers)
  list(JOIN libs "," joined)
  # Highest first, so that no library has to be repeated after its users
  # (a whole archive linked twice defines everything twice).
  list(REVERSE libs)
  target_link_libraries(${target} PRIVATE ${libs})
  set_property(TARGET ${target} PROPERTY LINK_LIBRARY_OVERRIDE "WHOLE_ARCHIVE,${joined}")
  trovika_link_lean(${target})
  set(laid_out OFF)
  # The libraries the program calls itself are taken in as well, from the
  # archives Debian ships beside them: each shared object costs a start
  # its own mappings and first-touch page faults (some 1 ms each on a
  # virtual machine), and these are not shared with other programs anyway.
  # SDL2 and what it loads stay shared objects.
  if(NOT TROVIKA_INSTRUMENTED)
    target_link_libraries(${target} PRIVATE -Wl,--push-state,-Bstatic -lfreetype -lpng16 -ljpeg
                          -lsqlite3 -lexpat -lvorbisidec -logg -lbrotlidec -lbrotlicommon -lz
                          -Wl,--pop-state)
    # Nothing of the archives is exported. The shared copies of those
    # libraries stay on the link line (the folders link them), and the
    # linker exports from the program each symbol a shared object on the
    # line also defines, in case that object is loaded: some two thousand
    # of them, whose names and hash table a start keeps in memory (over
    # 100 KiB) and which the loader searches first for every symbol of
    # every library it binds. A library loaded beside the program keeps
    # binding to its own copies.
    target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL)
    # Of those objects, the functions and data nothing reaches are dropped
    # (each is a section of its own; what a process-wide object's
    # constructor reaches stays, as the constructors do), and the functions
    # a start runs to its first map frame and the small tables they read
    # come first, side by side, in the order scripts/startup-order wrote
    # them: the kernel maps the 64 KiB around each page a start touches
    # first, which otherwise brings in nearly all of the program. Names the
    # list holds that the code no longer has are passed over, so a list
    # gone stale only costs pages. program-layout.ld moves a table a start
    # never reads out of the way of those it does.
    target_link_options(${target} PRIVATE -Wl,--gc-sections)
    set(layout ${CMAKE_SOURCE_DIR}/cmake/program-layout.ld)
    target_link_options(${target} PRIVATE -Wl,-T,${layout})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${layout})
    set(order ${CMAKE_SOURCE_DIR}/cmake/startup-order.txt)
    if(TROVIKA_HAVE_LLD AND EXISTS ${order})
      target_link_options(${target} PRIVATE -Wl,--symbol-ordering-file=${order}
                          -Wl,--no-warn-symbol-ordering)
      set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${order})
      set(laid_out ON)
      if(TROVIKA_TESTS)
        # The linked program still has the listed code first and most of
        # the listed names (scripts/startup-order writes the list anew).
        add_test(NAME ${target}.startupCodeComesFirst
                 COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-startup-layout
                         $<TARGET_FILE:${target}> ${order})
        set_tests_properties(${target}.startupCodeComesFirst PROPERTIES LABELS layout)
      endif()
    endif()
  endif()
  # The window's end-to-end test reads this to know whether it can judge how
  # much of the code a start brings in.
  set(TROVIKA_STARTUP_LAYOUT ${laid_out} CACHE INTERNAL "The program's start-up code comes first")
endfunction()

# trovika_link_lean(target): a start pays for each shared object it loads
# and for each address the loader fixes up, in page faults as much as in
# work: the program (and a command timed as a process) is a
# position-dependent executable (its own addresses need no fixing up), takes
# the C++ runtime in (no libstdc++ to load and bind), and names only the
# shared libraries it calls.
function(trovika_link_lean target)
  if(NOT TROVIKA_INSTRUMENTED)
    target_link_options(${target} PRIVATE -no-pie -static-libstdc++ -static-libgcc -Wl,-O1
                        -Wl,--as-needed -Wl,--hash-style=gnu)
  endif()
endfunction()

# trovika_link_static(target): a command timed as a whole process beside
# another program's is linked whole from archives, the C library's too: no
# loader runs before its entry point, maps shared objects or binds their
# symbols, and the functions and data nothing reaches are dropped. Such a
# link takes zlib and the system's own libraries only (trovika_deps); an
# instrumented build (TROVIKA_INSTRUMENTED: a sanitizer or fuzz build, by
# option or by flags of one's own) links as trovika_link_lean does.
function(trovika_link_static target)
  if(NOT TROVIKA_INSTRUMENTED)
    set_property(TARGET ${target} PROPERTY TROVIKA_STATIC ON)
    target_link_options(${target} PRIVATE -static -Wl,-O1 -Wl,--gc-sections)
  endif()
endfunction()
