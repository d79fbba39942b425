# The test loads libxmlbridge.so by path, as a client would: it gets libxml2's
# headers for the types but links neither the bridge nor libxml2.
add_dependencies(${t} xmlbridge)
target_compile_definitions(${t} PRIVATE XMLBRIDGE_LIBRARY="$<TARGET_FILE:xmlbridge>")
target_include_directories(${t} PRIVATE
  $<TARGET_PROPERTY:LibXml2::LibXml2,INTERFACE_INCLUDE_DIRECTORIES>)

# What the library exports and what the program needs are properties of the
# built files, so they are checked on the files.
add_test(NAME xmlbridge.exports
  COMMAND ${CMAKE_COMMAND} -DCHECK=library -DFILE=$<TARGET_FILE:xmlbridge>
          -DREADELF=${CMAKE_READELF} -P ${CMAKE_CURRENT_LIST_DIR}/CheckLinkage.cmake)
if(TARGET trovika4)
  add_test(NAME xmlbridge.programLeavesItAlone
    COMMAND ${CMAKE_COMMAND} -DCHECK=program -DFILE=$<TARGET_FILE:trovika4>
            -DREADELF=${CMAKE_READELF} -P ${CMAKE_CURRENT_LIST_DIR}/CheckLinkage.cmake)
  set_tests_properties(xmlbridge.programLeavesItAlone PROPERTIES LABELS xmlbridge)
endif()
set_tests_properties(xmlbridge.exports PROPERTIES LABELS xmlbridge)
