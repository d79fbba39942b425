// Where the search subsystem takes the UI texts it builds names from (the
// skin manager's language texts, addressed by number). UI thread only.
#pragma once

#include <string>

class UiTextSource {
public:
    virtual ~UiTextSource() = default;
    // The text of that number in the current language; empty when unknown.
    virtual std::string GetText(int id) = 0;
};
