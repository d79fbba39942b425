// The entry filters driven the way the on-screen keyboard drives them: the
// text filters' length ranges in characters and their refusal boxes, and
// the coordinate filter's typing rules in the three notations.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "base/NumberText.h"
#include "base/SettingsKeys.h"
#include "base/SettingsStore.h"
#include "base/TextEncoding.h"
#include "platform/clock.h"
#include "support/KitUi.h"
#include "support/TempDeviceRoot.h"
#include "support/UiHarness.h"
#include "ui/CoordinateFilter.h"
#include "ui/InputFilter.h"
#include "ui/Label.h"
#include "ui/MessageDlg.h"

namespace {

// The keyboard dialog's side: the initial text is replaced by the first key
// when the filter says so, refused keys are ignored (and remembered here),
// and whatever the filter does not do itself the keyboard does.
class Keyboard {
public:
    // The filter is held by reference and has to outlive the keyboard. The parameter is copied
    // into initial_ before the body moves it into text_, so both start with the same content.
    Keyboard(InputFilter& filter, std::string initial) : filter_(filter), initial_(initial) {
        text_ = std::move(initial);
    }

    // Each character of keys is one key; '\b' is the backspace key.
    void Type(std::string_view keys) {
        // Per key the order is: possible replacement of the initial text, then backspace, refusal
        // or insertion. Keys are decoded from UTF-8, so a letter of several bytes goes to the
        // filter as one code point.
        const char* at = keys.data();
        const char* end = at + keys.size();
        while (at < end) {
            // NextUtf8Char moves at past the bytes it decoded, which is what brings the loop to
            // its end.
            const uint32_t key = NextUtf8Char(at, end);
            // The test compares contents and keeps no record of earlier typing, so a text typed
            // back to the initial one can be replaced again. It runs before AcceptChar, so a key
            // that is then refused may still have emptied the field: '-' on "47.5°" leaves "" and
            // lands in refused_. With an empty initial text the clearing changes nothing.
            if (text_ == initial_ && filter_.ReplacesInitialText(key)) text_.clear();
            if (key == '\b') {
                // A true result means the filter has edited the text itself, as when "1°2'3.45\""
                // loses its 5 although the unit mark stands last. On false the keyboard removes
                // one character from the end.
                if (!filter_.Backspace(text_)) {
                    // The last character: its continuation bytes, then its lead.
                    while (!text_.empty()) {
                        const uint8_t last = uint8_t(text_.back());
                        text_.pop_back();
                        // Continuation bytes have 10 as their top bits. For D0 B6, B6 & C0 gives
                        // 80 and the loop goes on, then D0 & C0 gives C0 and it stops with the
                        // whole letter gone. A plain 'e' (65) gives 40 and stops after one byte.
                        if ((last & 0xC0) != 0x80) break;
                    }
                }
            } else if (!filter_.AcceptChar(key, text_)) {
                char bytes[6];
                // EncodeUtf8 returns the number of bytes it wrote, and that is the length
                // appended, so the buffer needs no terminator. Refused keys are collected in
                // typing order for comparison with the expected string.
                refused_.append(bytes, size_t(EncodeUtf8(key, bytes)));
            } else if (!filter_.InsertChar(text_, key)) {
                // False from InsertChar means the filter left the text alone, so the key goes at
                // the end. A filter that rebuilds the text, such as one keeping a unit mark last,
                // returns true and nothing is appended here.
                char bytes[6];
                text_.append(bytes, size_t(EncodeUtf8(key, bytes)));
            }
        }
    }
    // Confirming: true when the text is taken; else the filter explains.
    bool Confirm() {
        // The text is kept when refused. With a box to show, ShowError returns only after the box
        // is closed, which is why the refusal test queues its closing step before calling this.
        if (filter_.Validate(text_)) return true;
        filter_.ShowError();
        return false;
    }
    const std::string& Text() const { return text_; }
    const std::string& Refused() const { return refused_; }

private:
    InputFilter& filter_;
    std::string initial_;
    std::string text_;
    std::string refused_;
};

// The count is of pieces, not bytes: Repeat(kZhe, 41) is 41 letters in 82 bytes. Zero or a
// negative count gives an empty string.
std::string Repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

const std::string kZhe = "\xD0\xB6";  // a two-byte letter

TEST(TextFilterTest, LengthsAreCountedInCharactersWithinEachRange) {
    CityNameFilter city;
    StreetNameFilter street;
    PoiNameFilter poi;
    HouseNumberFilter house;
    // The rows sit on both sides of each limit, and the two-byte letters tell characters from
    // bytes: 41 of them exceed 80 bytes yet pass, 81 fail, and a single one is still too short for
    // a city although it has two bytes.
    const struct {
        const char* name;
        InputFilter& filter;
        std::string text;
        bool valid;
    } cases[] = {
        {"empty city is left to the caller", city, "", true},
        {"one-letter city", city, "A", false},
        {"two-letter city", city, "Ab", true},
        {"80-letter city", city, Repeat("a", 80), true},
        {"81-letter city", city, Repeat("a", 81), false},
        {"41 two-byte letters (82 bytes)", city, Repeat(kZhe, 41), true},
        {"80 two-byte letters", city, Repeat(kZhe, 80), true},
        {"81 two-byte letters", city, Repeat(kZhe, 81), false},
        {"one two-byte letter is one letter", city, kZhe, false},
        {"one-letter street", street, "X", false},
        {"street of 41 two-byte letters", street, Repeat(kZhe, 41), true},
        {"two-letter POI", poi, "Zo", true},
        {"81-letter POI", poi, Repeat("p", 81), false},
        {"one-character house number", house, "7", true},
        {"house number without digits", house, "B", true},
        {"81-character house number", house, Repeat("1", 81), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.filter.Validate(c.text), c.valid);
    }
}

TEST(TextFilterTest, TypingIsLeftToTheKeyboard) {
    CityNameFilter city;
    Keyboard keys(city, "Paris");
    // N replaces "Paris", then the two-byte letter, c and e follow. The two backspaces take away e
    // and c, and z lands after the two-byte letter, which must come through whole.
    keys.Type("N" + kZhe + "ce\b\bz");
    EXPECT_EQ(keys.Text(), "N" + kZhe + "z");
    EXPECT_EQ(keys.Refused(), "");
    EXPECT_FALSE(city.IsCoordinateEntry());
}

class FilterRefusalTest : public ::testing::Test {
protected:
    // The clock is declared before the ScopedClock that refers to it, so it is built first and
    // destroyed last.
    platform::ManualClock clock{1000};
    platform::ScopedClock scoped{clock};
    KitUi kit{320, 240};
    UiHarness ui{320, 240};
};

TEST_F(FilterRefusalTest, ARefusedTextShowsTheFiltersBoxAndTheKeyboardStaysOpen) {
    auto city = std::make_unique<CityNameFilter>();
    auto street = std::make_unique<StreetNameFilter>();
    auto poi = std::make_unique<PoiNameFilter>();
    auto house = std::make_unique<HouseNumberFilter>();
    // No settings store is given because no key is typed here; the row only validates a finished
    // text against the range set next.
    auto latitude = std::make_unique<CoordinateFilter>(nullptr);
    latitude->SetRange(-90.0, 90.0);
    // The expected strings are looked up in the skin by id, so the table does not depend on their
    // wording. House number and latitude share one text and have no caption.
    const struct {
        const char* name;
        InputFilter* filter;
        std::string text;
        int32_t textId;
        int32_t captionId;  // -1: no caption
    } cases[] = {
        {"city", city.get(), "A", 394, 393},
        {"street", street.get(), "B", 396, 395},
        {"POI", poi.get(), "C", 400, 399},
        {"house number", house.get(), Repeat("9", 81), 263, -1},
        {"latitude beyond the pole", latitude.get(), "91\xC2\xB0", 263, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Keyboard keys(*c.filter, c.text);
        bool shown = false;
        // The step must be queued before Confirm, because Confirm does not come back while the box
        // is open. It captures shown and c by reference, and both are still alive when it runs
        // inside that call.
        ui.Then([&](UiHarness& h) {
            auto* box = dynamic_cast<MessageDlg*>(h.TopDialog());
            ASSERT_NE(box, nullptr);
            // Set only once the cast has succeeded. A failed ASSERT leaves just the lambda, not
            // the test, and the check of shown after Confirm also catches a step that did not run
            // at all.
            shown = true;
            EXPECT_EQ(box->TextLabel()->Text(), kit.Skin().GetText(c.textId));
            EXPECT_EQ(box->CaptionLabel()->Text(),
                      c.captionId < 0 ? "" : kit.Skin().GetText(c.captionId));
            ASSERT_NE(box->Button1(), nullptr);
            EXPECT_EQ(box->Button2(), nullptr);
            // Closing the box lets ShowError, and with it Confirm, return.
            box->OnWindowClose();
        });
        EXPECT_FALSE(keys.Confirm());
        EXPECT_TRUE(shown);
        EXPECT_EQ(ui.DialogCount(), 0u);
    }
    // Were the skin to give empty strings, the comparisons above would match empty against empty
    // and prove nothing.
    EXPECT_FALSE(kit.Skin().GetText(394).empty());
}

// The coordinate filter over a settings store holding the notation.
class CoordinateFilterTest : public ::testing::Test {
protected:
    // The filter looks this setting up while typing, so a call also affects filters that already
    // exist.
    void SetNotation(int notation) {
        settings.SetInt(SettingSection::LastAddress, SettingKey::AddrFormat, notation);
    }

    // Members are destroyed in reverse order, so root must stay declared before settings for the
    // directory to exist while the store writes.
    TempDeviceRoot root;  // the store writes its file when it goes
    SettingsStore settings{"\\trovika.opt", "\\default.opt"};
};

constexpr double kNone = CoordinateFilter::kNoRange;

TEST_F(CoordinateFilterTest, KeysBuildTheTextInEachNotation) {
    // Each row gives the keys, the text they must leave and the keys that must be refused. For
    // "1.3015" in notation 2, 1 is the degrees, the point opens the minutes, 30 fills them, 15
    // fills the seconds and their point appears at once: 1°30'15.". For "1.60" the 6 is taken, but
    // 0 would make 60 and is refused.
    const struct {
        const char* name;
        int notation;
        double minimum, maximum;
        std::string keys;
        std::string text;
        std::string refused;
    } cases[] = {
        // Digits against the range.
        {"nine then zero makes ninety", 0, -90, 90, "90", "90°", ""},
        {"one after nine would be 91", 0, -90, 90, "910", "90°", "1"},
        {"no separator at ninety", 0, -90, 90, "90.'\"°", "90°", ".'\"°"},
        {"no minutes at ninety", 2, -90, 90, "90.'\"°", "90°", ".'\"°"},
        {"below ninety minutes may follow", 1, -90, 90, "89.5", "89°5'", ""},
        {"without a range any degrees", 0, kNone, kNone, "9991", "999.1°", ""},
        // Fractions.
        {"twelve and a half", 0, -90, 90, "12.5", "12.5°", ""},
        {"the point alone", 0, -90, 90, "12.", "12.°", ""},
        {"six fraction digits, not seven", 0, -90, 90, "1.1234567", "1.123456°", "7"},
        {"minutes take six fraction digits", 1, -90, 90, "1'2.1234567", "1°2.123456'", "7"},
        {"seconds take two", 2, -90, 90, "1°2'3\"456", "1°2'3.45\"", "6"},
        {"no separator after the fraction's", 0, -90, 90, "1.5.", "1.5°", "."},
        // Parts that move on by themselves.
        {"three degree digits move to minutes", 1, -180, 180, "1205", "120°5'", ""},
        {"the fraction shows its point at once", 0, -180, 180, "120", "120.°", ""},
        {"and to the fraction in notation 0", 0, -180, 180, "1205", "120.5°", ""},
        {"two minute digits move to seconds", 2, -180, 180, "1.301", "1°30'1\"", ""},
        {"two second digits move to the fraction", 2, -180, 180, "1.3015", "1°30'15.\"", ""},
        {"minutes stop at 59", 2, -180, 180, "1.60", "1°6'", "0"},
        {"a lone zero minute waits", 2, -180, 180, "1.05", "1°5'", ""},
        {"seconds stop at 59", 2, -180, 180, "1.2.69", "1°2'6\"", "9"},
        // Sign keys.
        {"sign on an empty field", 0, -90, 90, "-+", "", "-+"},
        {"sign after a digit", 0, -90, 90, "5-", "-5°", ""},
        {"sign twice", 0, -90, 90, "5-+", "5°", ""},
        {"negative fraction", 0, -90, 90, "5-.25", "-5.25°", ""},
        {"south of the equator keeps its sign", 1, -90, 90, "0.3-", "-0°3'", ""},
        {"letters refused", 0, -90, 90, "1a,2", "12°", "a,"},
        // Backspace.
        {"five degrees cleared, sign back to plus", 2, -90, 90, "5-\b", "0°", ""},
        {"plus is typed again only after a digit", 2, -90, 90, "5-\b-", "0°", "-"},
        {"back over minutes and their separator", 2, -90, 90, "12.3\b", "12°", ""},
        {"back over a degree digit", 2, -90, 90, "12.3\b\b", "1°", ""},
        {"back over the empty seconds", 2, -90, 90, "1.23\b", "1°23'", ""},
        {"back over a fraction digit", 0, -90, 90, "1.25\b", "1.2°", ""},
        {"back over the last fraction digit", 0, -90, 90, "1.2\b", "1.°", ""},
        {"back over the point", 0, -90, 90, "1.2\b\b", "1°", ""},
        {"back over a seconds fraction", 2, -90, 90, "1.2.3.45\b", "1°2'3.4\"", ""},
        {"typing goes on after backspace", 0, -90, 90, "1.25\b7", "1.27°", ""},
        {"backspace on an empty field", 0, -90, 90, "\b\b", "0°", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetNotation(c.notation);
        CoordinateFilter filter(&settings);
        filter.SetRange(c.minimum, c.maximum);
        // Starting from a filled field makes each row check the replacement as well. In the last
        // row backspace has to replace it too: deleting digit by digit would end at 47°, not 0°.
        Keyboard keys(filter, "47.5°");
        keys.Type(c.keys);
        EXPECT_EQ(keys.Text(), c.text);
        // Checking the refused keys separately tells a key that was turned down from one that was
        // accepted without effect.
        EXPECT_EQ(keys.Refused(), c.refused);
    }
}

TEST_F(CoordinateFilterTest, TheNotationIsReadAtEveryKey) {
    SetNotation(0);
    CoordinateFilter filter(&settings);
    filter.SetRange(-180, 180);
    Keyboard keys(filter, "");
    keys.Type("12");
    EXPECT_EQ(keys.Text(), "12°");
    SetNotation(2);
    // The same filter object goes on, so a notation remembered from construction would fail here:
    // the point must now open minutes instead of a fraction.
    keys.Type(".3");
    EXPECT_EQ(keys.Text(), "12°3'");
    // In notation 0 the part after the degrees is their fraction.
    SetNotation(0);
    // The 3 typed as minutes is not carried over into the fraction; the result is 12.4°, not
    // 12.34°.
    keys.Type("4");
    EXPECT_EQ(keys.Text(), "12.4°");
    EXPECT_TRUE(filter.IsCoordinateEntry());
}

TEST_F(CoordinateFilterTest, TheFinishedTextMustLieInTheRange) {
    // Texts of all three shapes are validated without setting a notation. The overshoots are small
    // on purpose: 90°0'1" is about 90.00028 and 180°0.000001' is about 180.000000017, so rounding
    // or a loose tolerance would let them through.
    const struct {
        const char* name;
        double minimum, maximum;
        std::string text;
        bool valid;
    } cases[] = {
        {"the pole", -90, 90, "90°", true},
        {"the south pole", -90, 90, "-90°", true},
        {"beyond the pole", -90, 90, "90°0'1\"", false},
        {"beyond the south pole", -90, 90, "-90.5°", false},
        {"empty", -90, 90, "", true},
        {"minutes", -90, 90, "52°30.5'", true},
        {"a longitude", -180, 180, "-179°59'59.99\"", true},
        {"beyond the date line", -180, 180, "180°0.000001'", false},
        {"no range", kNone, kNone, "720°", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CoordinateFilter filter(&settings);
        filter.SetRange(c.minimum, c.maximum);
        EXPECT_EQ(filter.Validate(c.text), c.valid);
    }
}

TEST_F(CoordinateFilterTest, TypedValuesReadBackAsTheAngleTyped) {
    // "7.25305-" becomes -7°25'30.5", about -7.42514. The last two rows have zero degrees, where
    // the sign would be lost if it lived only in the degree number: -0°3' must read as -3/60 =
    // -0.05.
    const struct {
        int notation;
        std::string keys;
        double degrees;
    } cases[] = {
        {0, "12.5-", -12.5},
        {1, "52.30.5", 52.0 + 30.5 / 60},
        {2, "7.25305-", -(7.0 + 25.0 / 60 + 30.5 / 3600)},
        {1, "0.30-", -0.5},
        {1, "0.3-", -0.05},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        SetNotation(c.notation);
        CoordinateFilter filter(&settings);
        filter.SetRange(-180, 180);
        Keyboard keys(filter, "");
        keys.Type(c.keys);
        // The tolerance is finer than the last digit each notation accepts; the smallest,
        // 0.000001', is about 1.7e-8 degrees. A wrong final digit therefore shows.
        EXPECT_NEAR(ParseDegMinSec(keys.Text()), c.degrees, 1e-9) << keys.Text();
        EXPECT_TRUE(keys.Confirm());
    }
}

}  // namespace
