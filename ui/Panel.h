#pragma once
// A plain container: groups controls (pages, message-box contents, framed
// content) and draws nothing and handles no pointer of its own. Everything
// is the UiElement behaviour; events of its children are ignored. UI thread
// only.

#include <string>
#include <utility>

#include "ui/UiElement.h"

class Panel : public UiElement {
public:
    Panel(std::string text, int id, std::string name)
        : UiElement(std::move(text), id, std::move(name)) {}
};
