# The fills are checked against Cairo's; Cairo is linked into this test
# program only, never into the program.
find_package(PkgConfig REQUIRED)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
target_link_libraries(${t} PRIVATE PkgConfig::CAIRO)
