/*
 * Builds one request text in a single string: the constructor writes the name and colon, and each
 * chained call appends its part and returns the same writer. Call order is therefore text order.
 */
#include "tools/RemoteRequestWriter.h"

#include <charconv>
#include <stdexcept>

namespace {

// to_chars writes no terminating zero, so the text is appended up to result.ptr. The shortest form
// of a float fits easily in 64 characters.
void AppendShortest(std::string& text, float value) {
    char digits[64];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, result.ptr);
}

}  // namespace

RemoteRequestWriter::RemoteRequestWriter(std::string_view name) : text_(name) { text_ += ':'; }

RemoteRequestWriter& RemoteRequestWriter::Int(int32_t value) {
    return Item("int," + std::to_string(value));
}

RemoteRequestWriter& RemoteRequestWriter::Float(float value) {
    text_ += "float,";
    AppendShortest(text_, value);
    text_ += ';';
    return *this;
}

RemoteRequestWriter& RemoteRequestWriter::String(std::string_view value) {
    // Checked before anything is appended, so a throw leaves the text unchanged.
    if (value.find(';') != std::string_view::npos) {
        throw std::invalid_argument("a remote string value cannot hold ';'");
    }
    return Item("string," + std::string(value));
}

// The values 1 and 2.5 give "float[],1,2.5;", an empty list "float[];".
RemoteRequestWriter& RemoteRequestWriter::FloatList(const std::vector<float>& values) {
    text_ += "float[]";
    for (float value : values) {
        text_ += ',';
        AppendShortest(text_, value);
    }
    text_ += ';';
    return *this;
}

RemoteRequestWriter& RemoteRequestWriter::NoArgument() { return Item(""); }

RemoteRequestWriter& RemoteRequestWriter::Item(std::string_view text) {
    text_ += text;
    text_ += ';';
    return *this;
}

RemoteRequestWriter& RemoteRequestWriter::ReturnCode(int32_t code) {
    text_ += "ret_code:int," + std::to_string(code) + ';';
    return *this;
}
