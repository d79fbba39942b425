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

# Everything the program's own libraries may call.
add_library(trovika_deps INTERFACE)
target_link_libraries(trovika_deps INTERFACE
  Threads::Threads ZLIB::ZLIB PNG::PNG JPEG::JPEG Freetype::Freetype
  SQLite::SQLite3 EXPAT::EXPAT PkgConfig::SDL2 PkgConfig::TREMOR
  ${CMAKE_DL_LIBS})
# libcurl is loaded when the first transfer needs it (platform/http.cpp):
# only its header is used at build time.
target_include_directories(trovika_deps INTERFACE ${CMAKE_SOURCE_DIR} ${CURL_INCLUDE_DIRS})
