/*
 * Holds the field checks that sentence parsers share and the loop that takes a delimited sentence
 * apart. Parse resets the state, tests the start and the checksum, then hands the first field to
 * DispatchHeader and the others to ParseField. A failing field check leaves a message and the
 * status BadField, which ends the loop. Commit is reached only with the status Complete.
 */
#include "gps/SentenceParser.h"

#include "base/NumberText.h"

void SentenceParser::Reset() {
    messages_.clear();
    status_ = ParseStatus::None;
    done_ = false;
}

int SentenceParser::Accept(SentenceVisitor&) { return 0; }

bool SentenceParser::ParseIntField(std::string_view field, int32_t& value) {
    if (field.empty()) return true;
    bool ok = false;
    // Parsed into a local first, so that a bad number leaves the caller's value untouched.
    const int32_t parsed = ParseInt(field, &ok);
    if (!ok) {
        AddMessage("Spodziewana byla liczba calkowita: " + std::string(field));
        status_ = ParseStatus::BadField;
        return false;
    }
    value = parsed;
    return true;
}

bool SentenceParser::ParseFloatField(std::string_view field, float& value) {
    if (field.empty()) return true;
    bool ok = false;
    const float parsed = ParseFloat(field, &ok);
    if (!ok) {
        AddMessage("Spodziewana byla liczba zmiennoprzecinkowa: " + std::string(field));
        status_ = ParseStatus::BadField;
        return false;
    }
    value = parsed;
    return true;
}

bool SentenceParser::CheckFieldLength(std::string_view field, size_t length) {
    if (field.size() == length) return true;
    AddMessage("Rozmiar '" + std::string(field) + "' powinien wynosic " + std::to_string(length));
    status_ = ParseStatus::BadField;
    return false;
}

bool SentenceParser::ExpectChar(std::string_view field, char c) {
    // The length check comes first because field[0] must not be read from an empty field.
    if (!CheckFieldLength(field, 1)) return false;
    if (field[0] == c) return true;
    AddMessage(std::string("Spodziewano sie znaku ") + c + " zamiast " + std::string(field));
    status_ = ParseStatus::BadField;
    return false;
}

bool SentenceParser::ExpectOneOf(std::string_view field, std::string_view set) {
    if (!CheckFieldLength(field, 1)) return false;
    if (set.find(field[0]) != std::string_view::npos) return true;
    AddMessage("Spodziewano sie jednego ze znakow : " + std::string(set) + " zamiast " +
               std::string(field));
    status_ = ParseStatus::BadField;
    return false;
}

std::string_view FieldBeforeChecksum(std::string_view field) {
    // Without a '*', find gives npos and substr takes the whole field; "M*47" gives "M".
    return field.substr(0, field.find('*'));
}

void DelimitedSentenceParser::Reset() {
    SentenceParser::Reset();
    fields_.clear();
}

void DelimitedSentenceParser::Parse(std::string_view text) {
    Reset();
    if (text.empty()) {
        SetStatus(ParseStatus::Empty);
        return;
    }
    sentence_.assign(text);
    // A refused start keeps the status None from Reset unless CheckStart sets another.
    if (!CheckStart()) return;
    if (!CheckChecksum()) {
        SetStatus(ParseStatus::BadChecksum);
        return;
    }
    fields_ = SplitString(sentence_, GetSeparator());
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (i == 0) {
            if (!DispatchHeader(fields_[0])) {
                SetStatus(ParseStatus::Unknown);
                AddMessage("unknown : " + fields_[0]);
                SetDone();
            }
        } else {
            ParseField(fields_[i]);
        }
        // The done flag alone ends the loop but still lets a status None become Complete below;
        // BadField also ends it and rules out the commit.
        if (Done() || Status() == ParseStatus::BadField) break;
    }
    // A status set along the way, such as Partial, is kept and so skips Commit.
    if (Status() == ParseStatus::None) SetStatus(ParseStatus::Complete);
    if (Status() == ParseStatus::Complete) Commit();
}
