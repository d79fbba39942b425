/*
 * Defines the one map that key loading and handling share.
 */
#include "ui/KeyBindingTable.h"

KeyBindingMap KeyBindingTable;
