// One empty text shared by dialogs, message boxes and the map screen as the
// default of a text they are not given.
#pragma once

#include <string>

extern const std::string EmptyText;
