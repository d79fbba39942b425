/*
 * Supplies the neutral answers that leave editing to the keyboard, plus a length check on the
 * finished text. LengthFilter adds the refusal message, and the concrete filters differ only in
 * the numbers they pass to it.
 */
#include "ui/InputFilter.h"

#include "base/TextEncoding.h"
#include "ui/MessageDlg.h"

namespace {

constexpr int32_t kOkText = 24;
constexpr int32_t kMessageSize = 24;
constexpr int32_t kMaxNameLength = 80;

}  // namespace

bool InputFilter::AcceptChar(uint32_t, const std::string&) { return true; }

bool InputFilter::Validate(const std::string& text) {
    // Empty text passes whatever the minimum, so a minimum of 1 does not force an entry. With
    // 2..80, a single two-byte letter counts as 1 and is refused.
    if (minLength_ < 0 || text.empty()) return true;
    const int32_t length = static_cast<int32_t>(Utf8CharacterCount(text));
    return length >= minLength_ && length <= maxLength_;
}

bool InputFilter::InsertChar(std::string&, uint32_t) { return false; }

bool InputFilter::ReplacesInitialText(uint32_t) { return true; }

bool InputFilter::Backspace(std::string&) { return false; }

// The order is not checked: a non-negative minimum above the maximum refuses all text but the
// empty one.
void InputFilter::SetLengthRange(int32_t minimum, int32_t maximum) {
    minLength_ = minimum;
    maxLength_ = maximum;
}

LengthFilter::LengthFilter(int32_t minimum, int32_t maximum, int32_t textId, int32_t captionId)
    : textId_(textId), captionId_(captionId) {
    SetLengthRange(minimum, maximum);
}

void ShowFilterRefusal(int32_t textId, int32_t captionId) {
    ShowMessage(textId, kOkText, -1, nullptr, captionId, kMessageSize, true);
}

void LengthFilter::ShowError() { ShowFilterRefusal(textId_, captionId_); }

CityNameFilter::CityNameFilter() : LengthFilter(2, kMaxNameLength, 394, 393) {}
StreetNameFilter::StreetNameFilter() : LengthFilter(2, kMaxNameLength, 396, 395) {}
PoiNameFilter::PoiNameFilter() : LengthFilter(2, kMaxNameLength, 400, 399) {}
HouseNumberFilter::HouseNumberFilter() : LengthFilter(1, kMaxNameLength, kRefusalText, -1) {}
