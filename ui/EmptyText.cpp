/*
 * Defines the shared constant; the included extern declaration gives it external linkage.
 */
#include "ui/EmptyText.h"

const std::string EmptyText;
