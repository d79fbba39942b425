// Where the tests find the sources (fixtures kept in the tree, helper
// scripts) and the build (the commands they run, pictures they leave for a
// person to look at). The two folders are compiled into one object only, so
// that every other test object is the same in every checkout and a compiler
// cache shares it between them.
#pragma once

// Absolute path of the source tree's top folder, without a trailing slash.
const char* SourceDir();
// Absolute path of the build folder's top, without a trailing slash.
const char* BinaryDir();
