#include "support/TestPaths.h"

const char* SourceDir() { return TROVIKA_SOURCE_DIR; }

const char* BinaryDir() { return TROVIKA_BINARY_DIR; }
