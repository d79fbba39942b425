// The interface of every GPS sentence parser, and of the per-sentence field
// parsers inside the NMEA parser: a parser takes one sentence (or one field)
// at a time and leaves a status and a list of diagnostic texts behind. Bad
// input is a status, never an exception. A parser keeps its results across
// sentences until ClearData; a sentence that fails leaves them as they were.
//
// Threads: no lock; one thread at a time per instance (the source pipeline
// that owns it).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class SentenceVisitor;

enum class ParseStatus : int32_t {
    // Nothing produced (also after a sentence without a leading '$').
    None = 0,
    // The input was empty.
    Empty = 1,
    // Results committed.
    Complete = 2,
    // Unknown sentence or frame content.
    Unknown = 3,
    // A part of a multi-part satellite sequence that is not the last.
    Partial = 4,
    // Checksum or '*' position wrong.
    BadChecksum = 5,
    // A field failed its check.
    BadField = 6,
};

class SentenceParser {
public:
    SentenceParser() = default;
    SentenceParser(const SentenceParser&) = delete;
    SentenceParser& operator=(const SentenceParser&) = delete;
    virtual ~SentenceParser() = default;

    // One sentence without its terminator (or, in a field parser, one field).
    virtual void Parse(std::string_view text) = 0;
    // The bytes that end a sentence in the stream; empty in the base.
    virtual std::string_view GetTerminator() const { return {}; }
    // An unterminated remainder of this length is thrown away by the byte
    // path; 0 in the base.
    virtual int GetMaxLength() const { return 0; }
    // Forgets all results.
    virtual void ClearData() {}
    // Prepares for the next sentence: no messages, status None, done flag
    // clear.
    virtual void Reset();
    // The position reported in "chunk ix: " messages; -1 in the base.
    virtual int GetFieldIndex() const { return -1; }
    // Hands this parser to the visitor's matching handler; 1 when it did,
    // 0 in the base.
    virtual int Accept(SentenceVisitor& visitor);

    ParseStatus Status() const { return status_; }
    const std::vector<std::string>& Messages() const { return messages_; }
    // Set by a field parser that wants no more fields of this sentence.
    bool Done() const { return done_; }

protected:
    void AddMessage(std::string text) { messages_.push_back(std::move(text)); }
    void SetStatus(ParseStatus status) { status_ = status; }
    void SetDone() { done_ = true; }
    void ReplaceMessages(const std::vector<std::string>& messages) { messages_ = messages; }

    // The field checks. Each one that fails appends its message, sets the
    // status BadField and answers false. The number checks let an empty
    // field pass and leave the value as it was.
    bool ParseIntField(std::string_view field, int32_t& value);
    bool ParseFloatField(std::string_view field, float& value);
    bool CheckFieldLength(std::string_view field, size_t length);
    bool ExpectChar(std::string_view field, char c);
    bool ExpectOneOf(std::string_view field, std::string_view set);

private:
    std::vector<std::string> messages_;
    ParseStatus status_ = ParseStatus::None;
    bool done_ = false;
};

// The part of a field before its first '*' (the whole field when there is
// none): the last field of a sentence carries the checksum.
std::string_view FieldBeforeChecksum(std::string_view field);

// A sentence cut into fields at a separator. Parse runs: Reset; an empty
// text gives Empty; CheckStart; CheckChecksum (BadChecksum when it fails);
// the first field to DispatchHeader (Unknown when it refuses), the others to
// ParseField until the done flag or BadField; a status still None becomes
// Complete, and a Complete sentence is committed.
class DelimitedSentenceParser : public SentenceParser {
public:
    void Parse(std::string_view text) override;
    void Reset() override;

    // The last sentence given to Parse.
    const std::string& Sentence() const { return sentence_; }

protected:
    // Takes the first field; false when the sentence is not one of ours.
    virtual bool DispatchHeader(std::string_view field) = 0;
    virtual std::string_view GetSeparator() const = 0;
    virtual bool CheckStart() { return true; }
    virtual void ParseField(std::string_view) {}
    virtual bool CheckChecksum() { return true; }
    virtual void Commit() {}

private:
    std::string sentence_;
    std::vector<std::string> fields_;
};

// What receives a parser whose sentence was complete: the source pipeline
// copies the results out of it.
class NmeaParser;
class FramedNmeaParser;
class CaretSentenceParser;

class SentenceVisitor {
public:
    virtual ~SentenceVisitor() = default;
    virtual void Visit(NmeaParser& parser) = 0;
    virtual void Visit(FramedNmeaParser& parser) = 0;
    virtual void Visit(CaretSentenceParser& parser) = 0;
};
