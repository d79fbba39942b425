// The extension by which image files are told apart.
#pragma once

#include <string>

// The text after the last '.' of path (the whole path when it has none),
// ASCII letters lower-cased.
std::string ImageExtension(const std::string& path);
