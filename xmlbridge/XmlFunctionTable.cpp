#include "xmlbridge/XmlFunctionTable.h"

void fillFields(XmlFunctionTable* table) {
    table->hasProp = &::xmlHasProp;
    table->parseMemory = &::xmlParseMemory;
    table->newChild = &::xmlNewChild;
    table->newNode = &::xmlNewNode;
    table->docGetRootElement = &::xmlDocGetRootElement;
    table->parseFile = &::xmlParseFile;
    table->newTextChild = &::xmlNewTextChild;
    table->newProp = &::xmlNewProp;
    // Read at every call: the client may have replaced libxml2's memory
    // functions since the last one.
    table->free = xmlFree;
    table->freeDoc = &::xmlFreeDoc;
    table->getProp = &::xmlGetProp;
    table->docDumpFormatMemoryEnc = &::xmlDocDumpFormatMemoryEnc;
    table->nodeGetContent = &::xmlNodeGetContent;
    table->docSetRootElement = &::xmlDocSetRootElement;
    table->newDoc = &::xmlNewDoc;
}
