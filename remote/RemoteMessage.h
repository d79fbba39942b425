// The text that other programs exchange with the remote-control server: a
// function name, a colon, then items each closed by ";", an item being a type
// word, a comma and a value text:
//
//   set_fav:string,Home;float,21.01;float,52.23;int,3;
//   set_destination_list:float[],21.0,52.2,19.9,50.1;
//   get_gps_status:;              (one untyped item: a call without arguments)
//
// An item "ret_code:<item>;" anywhere in the text is taken out first. Reading
// never fails: what cannot be read becomes a value of type none, and the
// signature check turns that into the reply code kRemoteBadArguments. No value
// can hold a ";". Replies use the same item form after the word "result".
// A plain value type with no thread of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Value types, numbered as on the wire's type words.
enum RemoteType : int32_t {
    kRemoteNone = 0,       // no or unknown type word, empty item
    kRemoteInt = 1,        // "int"
    kRemoteFloat = 2,      // "float"
    kRemoteString = 3,     // "string"
    kRemoteFloatList = 4,  // "float[]"
};

// Reply codes, the first value of every reply.
inline constexpr int32_t kRemoteDone = 0;
inline constexpr int32_t kRemoteNoFunction = -5;
inline constexpr int32_t kRemoteBadArguments = -6;  // signature or range
inline constexpr int32_t kRemoteNoFix = -8;
inline constexpr int32_t kRemoteUnavailable = -9;  // favourite, image block or destination

struct RemoteValue {
    int32_t type = kRemoteNone;
    int32_t intValue = 0;          // kRemoteInt
    float floatValue = 0;          // kRemoteFloat
    std::string text;              // kRemoteString
    std::vector<float> floatList;  // kRemoteFloatList: at least one element

    bool operator==(const RemoteValue&) const = default;
};

// One item's text ("int,12") as a value; the type word is compared exactly.
// int reads like atoi (blanks, sign, digits up to the first other character;
// 0 without digits; clamped to 32 bits), float like atof rounded to single
// precision, string verbatim, float[] split at every comma with an empty
// piece read as 0.
RemoteValue ReadRemoteItem(std::string_view item);

class RemoteMessage {
public:
    RemoteMessage(const char* text, size_t length);
    explicit RemoteMessage(std::string_view text) : RemoteMessage(text.data(), text.size()) {}

    // The text as received with the return-code item taken out.
    const std::string& GetText() const { return text_; }
    // The text before the first colon; the whole text when it has none.
    std::string GetName() const { return name_; }
    int32_t GetValueCount() const { return int32_t(values_.size()); }
    // A value of type none for an index out of range.
    RemoteValue GetValue(int32_t index) const;
    // kRemoteNone for an index out of range.
    int32_t GetValueType(int32_t index) const;
    // The "ret_code" item's value; an int 0 when the text had none.
    const RemoteValue& GetReturnCode() const { return returnCode_; }

private:
    std::string text_;
    std::string name_;
    std::vector<RemoteValue> values_;
    RemoteValue returnCode_;
};

// True when every element of the signature names the type of the value at
// its position and there are as many elements as values: "I" int, "F" float,
// "S" string, "[F" float list, "V" a value of type none. Any other letter
// fails. So "V" matches exactly one untyped item.
bool MatchSignature(const RemoteMessage& message, std::string_view signature);

// Reply builders; each returns text with one more piece, so calls chain:
//   AppendString(AppendInt(BeginReply("result"), 0), "1.0.0")
//     == "result:int,0;string,1.0.0;"
// Floats print with five decimals and a point, whatever the locale; strings
// go out verbatim (a ";" in one would end its item early).
std::string BeginReply(std::string_view word);
std::string AppendInt(std::string text, int32_t n);
std::string AppendFloat(std::string text, float f);
std::string AppendString(std::string text, std::string_view s);
