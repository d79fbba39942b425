// The UI texts of the open skin's language, for the dialogs that build
// their captions and values from text ids. UI thread only.
#pragma once

#include <cstdint>
#include <string>

// The text of the id; empty without an open skin, for -1 or an unknown id.
std::string SkinText(int32_t textId);
// The text of the id used as a format with `value` in its "%s"; the format
// alone (no "%s") or the value alone (no text) otherwise.
std::string SkinFormat(int32_t textId, const std::string& value);
