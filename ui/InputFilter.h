#pragma once
// What may be typed into an on-screen keyboard's entry field, asked key by
// key and for the finished text. The keyboard dialog owns the filter once it
// is set and calls it in this order: ReplacesInitialText while the text still
// equals the text the field opened with (true clears it first); a character
// key goes to AcceptChar (refused: ignored), then to InsertChar (false: the
// keyboard appends the character itself); the backspace key goes to
// Backspace (false: the keyboard removes the last character itself);
// confirming calls Validate, and on false ShowError while the keyboard stays
// open. Characters are Unicode code points. UI thread only.
//
// The text filters below only bound the length of the finished text,
// counted in characters (code points), so a name in a script of two-byte
// letters gets as many letters as one in plain ASCII.

#include <cstdint>
#include <string>

class InputFilter {
public:
    // No length range (a negative minimum switches the check off).
    InputFilter() = default;
    virtual ~InputFilter() = default;
    InputFilter(const InputFilter&) = delete;
    InputFilter& operator=(const InputFilter&) = delete;

    // May this character be typed now; true here.
    virtual bool AcceptChar(uint32_t character, const std::string& text);
    // True when the minimum is negative, the text is empty, or its length
    // in characters lies within minimum..maximum.
    virtual bool Validate(const std::string& text);
    // Tells the user why the text was refused; nothing here.
    virtual void ShowError() {}
    // True when the filter has put the character into the text itself;
    // false here.
    virtual bool InsertChar(std::string& text, uint32_t character);
    // True: the first key typed replaces the text the field opened with.
    virtual bool ReplacesInitialText(uint32_t key);
    // True when the filter has edited the text itself; false here.
    virtual bool Backspace(std::string& text);
    // True: the keyboard's "." key separates the parts of an angle and is
    // labelled with SeparatorKeyText.
    virtual bool IsCoordinateEntry() const { return false; }
    // The mark the separator key adds next, as its label.
    virtual std::string SeparatorKeyText() const { return "."; }

    void SetLengthRange(int32_t minimum, int32_t maximum);
    int32_t MinLength() const { return minLength_; }
    int32_t MaxLength() const { return maxLength_; }

private:
    int32_t minLength_ = -1;
    int32_t maxLength_ = -1;
};

// The refusal box of the filters: UI text textId with an OK button (UI
// text 24), caption captionId (-1: none) and the icon.
void ShowFilterRefusal(int32_t textId, int32_t captionId);

// A text filter: a length range and, for a refused text, a message box of
// UI text textId with an OK button (UI text 24), caption captionId (-1:
// none) and the icon.
class LengthFilter : public InputFilter {
public:
    LengthFilter(int32_t minimum, int32_t maximum, int32_t textId, int32_t captionId);
    void ShowError() override;

    int32_t MessageId() const { return textId_; }
    int32_t CaptionId() const { return captionId_; }

private:
    int32_t textId_;
    int32_t captionId_;
};

// City names: 2..80 characters; refusal UI text 394, caption 393.
class CityNameFilter : public LengthFilter {
public:
    CityNameFilter();
};

// Street names: 2..80 characters; refusal UI text 396, caption 395.
class StreetNameFilter : public LengthFilter {
public:
    StreetNameFilter();
};

// POI names: 2..80 characters; refusal UI text 400, caption 399.
class PoiNameFilter : public LengthFilter {
public:
    PoiNameFilter();
};

// House numbers: 1..80 characters and nothing more ("12a", "B 4" and
// "3/1" are all numbers somewhere); refusal UI text 263 without caption.
class HouseNumberFilter : public LengthFilter {
public:
    static constexpr int32_t kRefusalText = 263;
    HouseNumberFilter();
};
