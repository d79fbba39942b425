#pragma once

// The table a client of libxmlbridge.so fills with fillFields: the libxml2
// entry points it needs to read, build and write documents without linking
// libxml2 itself. Every slot is one pointer wide and holds the libxml2
// function of its name, with libxml2's own signature; the order is fixed
// because clients built elsewhere address the slots by position.
//
// Strings and buffers that libxml2 hands out (attribute values, node
// contents, dumped documents) go back through `free`, documents through
// `freeDoc`.

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlmemory.h>

#include <cstddef>

struct XmlFunctionTable {
    decltype(&::xmlHasProp) hasProp;                                // slot 0
    decltype(&::xmlParseMemory) parseMemory;                        // slot 1
    decltype(&::xmlNewChild) newChild;                              // slot 2
    decltype(&::xmlNewNode) newNode;                                // slot 3
    decltype(&::xmlDocGetRootElement) docGetRootElement;            // slot 4
    decltype(&::xmlParseFile) parseFile;                            // slot 5
    decltype(&::xmlNewTextChild) newTextChild;                      // slot 6
    decltype(&::xmlNewProp) newProp;                                // slot 7
    xmlFreeFunc free;                                               // slot 8
    decltype(&::xmlFreeDoc) freeDoc;                                // slot 9
    decltype(&::xmlGetProp) getProp;                                // slot 10
    decltype(&::xmlDocDumpFormatMemoryEnc) docDumpFormatMemoryEnc;  // slot 11
    decltype(&::xmlNodeGetContent) nodeGetContent;                  // slot 12
    decltype(&::xmlDocSetRootElement) docSetRootElement;            // slot 13
    decltype(&::xmlNewDoc) newDoc;                                  // slot 14
};

static_assert(sizeof(XmlFunctionTable) == 15 * sizeof(void*));
static_assert(offsetof(XmlFunctionTable, free) == 8 * sizeof(void*));
static_assert(offsetof(XmlFunctionTable, newDoc) == 14 * sizeof(void*));

extern "C" {
// Writes all fifteen slots of the client's table. `free` receives the
// deallocation function libxml2 uses at the moment of the call, so a client
// that installed its own memory functions first gets its own back. Keeps no
// reference to the table; may be called any number of times.
__attribute__((visibility("default"))) void fillFields(XmlFunctionTable* table);
}
