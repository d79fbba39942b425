// Builds the request texts that a remote-control client sends, item by item:
//
//   RemoteRequestWriter("set_fav").String("Home").Float(21.01f).Text()
//     == "set_fav:string,Home;float,21.01;"
//
// Floats are written in their shortest exact form, so the server reads back
// the same single-precision value. A string holding ";" (which would end its
// item early) throws std::invalid_argument: a test's misuse.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class RemoteRequestWriter {
public:
    // name followed by ":".
    explicit RemoteRequestWriter(std::string_view name);

    RemoteRequestWriter& Int(int32_t value);
    RemoteRequestWriter& Float(float value);
    RemoteRequestWriter& String(std::string_view value);
    RemoteRequestWriter& FloatList(const std::vector<float>& values);
    // An empty item: a call without arguments ("name:;").
    RemoteRequestWriter& NoArgument();
    // Any raw item text followed by ";", for malformed requests.
    RemoteRequestWriter& Item(std::string_view text);
    // "ret_code:int,<code>;" at the end of the text.
    RemoteRequestWriter& ReturnCode(int32_t code);

    const std::string& Text() const { return text_; }

private:
    std::string text_;
};
