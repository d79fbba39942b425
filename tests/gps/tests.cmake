# The decode command is run by its test as a user would run it.
add_dependencies(${t} trovika_nmea_decode)
target_compile_definitions(${t} PRIVATE
  NMEA_DECODE_PROGRAM="$<TARGET_FILE:trovika_nmea_decode>")

# The track exports are checked through libxml2 (namespaces, order, formats).
target_link_libraries(${t} PRIVATE LibXml2::LibXml2)
