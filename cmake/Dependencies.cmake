# Every outside library comes from Debian packages (see scripts/install-deps).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(Freetype REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(EXPAT REQUIRED)
find_package(LibXml2 REQUIRED)
find_package(CURL REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(TREMOR REQUIRED IMPORTED_TARGET vorbisidec ogg)

# Everything the program's own libraries may call. A program linked whole
# from archives (its TROVIKA_STATIC property set, see trovika_link_static)
# gets only what such a link can take: zlib by name, so that the archive
# is found; a call into any other library then fails its link.
add_library(trovika_deps INTERFACE)
set(static_link "$<BOOL:$<TARGET_PROPERTY:TROVIKA_STATIC>>")
target_link_libraries(trovika_deps INTERFACE
  Threads::Threads
  "$<IF:${static_link},z,ZLIB::ZLIB>"
  "$<$<NOT:${static_link}>:PNG::PNG;JPEG::JPEG;Freetype::Freetype;SQLite::SQLite3;EXPAT::EXPAT;PkgConfig::SDL2;PkgConfig::TREMOR>"
  ${CMAKE_DL_LIBS})
# libcurl is loaded when the first transfer needs it (platform/http.cpp):
# only its header is used at build time.
target_include_directories(trovika_deps INTERFACE ${CMAKE_SOURCE_DIR} ${CURL_INCLUDE_DIRS})
