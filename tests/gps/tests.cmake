# The decode command is run by its test as a user would run it.
add_dependencies(${t} trovika_nmea_decode)
target_compile_definitions(${t} PRIVATE
  NMEA_DECODE_PROGRAM="$<TARGET_FILE:trovika_nmea_decode>")
