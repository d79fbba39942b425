/*
 * Fills a list row from an array of texts and sizes it to what it holds. The constructor builds a
 * label and a holder with picture and action button; SetData then picks the picture, the action
 * and extra attribute buttons by the first character of the code. OnLayout places all of them and
 * can make the row taller. A press on the action button uses the action left by SetData together
 * with the label's current text. Attribute buttons and the first row size persist from one call to
 * the next.
 */
#include "ui/ObjectInfoRow.h"

#include "base/NumberText.h"
#include "graphics/Bitmap.h"
#include "platform/shell.h"
#include "ui/Button.h"
#include "ui/ImageButton.h"
#include "ui/Label.h"
#include "ui/PoiIconSource.h"

namespace {

// The kind pictures of codes "6x" and "7x" by their second character 1-6.
constexpr int32_t kKindSixImages[] = {127, 150, 153, 151, 152, 149};
constexpr int32_t kKindSevenImages[] = {154, 159, 155, 156, 157, 158};

// Code "63" gives index 2, image 153 in the first table. A missing second character or one outside
// 1 to 6 gives 0, which the callers take as no picture.
int32_t ByDigit(const int32_t (&images)[6], const std::string& code) {
    if (code.size() < 2 || code[1] < '1' || code[1] > '6') return 0;
    return images[code[1] - '1'];
}

// Attribute texts 2 to 11: background image and the icon for value v
// (0: no icon).
struct Attribute {
    int32_t background;
    // Lambdas without captures convert to this plain function pointer, which lets the table be
    // constexpr.
    int32_t (*icon)(int32_t v);
};
// Row n belongs to text n + 2, so the order matters and the ten rows must match the limit of 12 in
// AddAttributeButtons. In the first row the division drops the last digit: 45 gives 907, and
// anything below 30 gives 906.
constexpr Attribute kAttributes[] = {
    {2603, [](int32_t v) { return v / 10 >= 3 ? 903 + v / 10 : 906; }},
    {2603, [](int32_t v) { return 2580 + v; }},
    {2603, [](int32_t v) { return 2559 + v; }},
    {2601, [](int32_t v) { return 2533 + v; }},
    {2602, [](int32_t v) { return 2534 + v; }},
    {2604, [](int32_t v) { return 2533 + v; }},
    {2605, [](int32_t) { return 0; }},
    {2606, [](int32_t) { return 0; }},
    {2707, [](int32_t) { return 0; }},
    {2708, [](int32_t) { return 0; }},
};

void SkinPicture(ImageButton* button, int32_t imageId) {
    BitmapHandle image;
    if (imageId != 0) Button::SkinImage(image, imageId);
    button->SetImage(image);
}

}  // namespace

// The row keeps plain pointers; the children belong to the element tree once they are added.
// Holder and action button share one id, so the id cannot tell them apart.
ObjectInfoRow::ObjectInfoRow(std::string text, int id, bool locked)
    : ListRow(std::move(text), id, locked),
      text_(new Label("", "")),
      icon_(new ImageButton("", -1, "")),
      holder_(new ImageButton("", kHolderId, "")),
      actionButton_(new ImageButton("", kHolderId, "")) {
    text_->SetFontId(kFont);
    text_->SetMultiline(true);
    text_->SetAutoSize(false);
    text_->SetVisible(true);
    icon_->SetAutoSize(true);
    icon_->SetVisible(true);
    // Only a picture: touches pass on to the action button below it.
    icon_->SetEnabled(false);
    holder_->SetAutoSize(false);
    SkinPicture(holder_, kHolderImage);
    actionButton_->SetAutoSize(true);
    SkinPicture(actionButton_, kActionImage);
    // The other children get no listener here, which is why OnControlEvent does not look at the
    // sender.
    actionButton_->AddListener(this);
    holder_->AddChild(icon_);
    holder_->AddChild(actionButton_);
    AddChild(holder_);
    AddChild(text_);
    // A starting place; OnLayout moves the label once the row has a real size.
    text_->SetPos(holder_->Width() + 3, 0);
}

ObjectInfoRow::~ObjectInfoRow() = default;

void ObjectInfoRow::SetData(const ListEntry& entry) {
    if (entry.empty()) {
        holder_->SetVisible(false);
        return;
    }
    text_->SetText(entry[0]);
    // A lone text changes the label and leaves picture, action and holder as they were.
    if (entry.size() == 1) return;
    // Reset before the code is read, so that a row that showed a telephone number does not keep
    // dialling after it gets another kind of entry.
    actionButton_->SetVisible(false);
    action_ = kNone;
    const std::string& code = entry[1];
    BitmapHandle picture;
    switch (code.empty() ? '\0' : code[0]) {
        case '0':
            // The icon id is text 2, which a two-text entry lacks.
            if (entry.size() > 2) GetPoiIconOrBrandless(picture, ParseInt(entry[2]));
            break;
        case '1':
            Button::SkinImage(picture, 382);
            break;
        case '2':
            Button::SkinImage(picture, 379);
            break;
        case '3':
            action_ = kDial;
            actionButton_->SetVisible(true);
            Button::SkinImage(picture, 384);
            break;
        case '5':
            action_ = kOpen;
            actionButton_->SetVisible(true);
            Button::SkinImage(picture, 380);
            break;
        case '6':
            if (int32_t id = ByDigit(kKindSixImages, code)) Button::SkinImage(picture, id);
            break;
        case '7':
            if (int32_t id = ByDigit(kKindSevenImages, code)) Button::SkinImage(picture, id);
            break;
        case '8':
            AddAttributeButtons(entry);
            break;
        default:
            break;
    }
    // Codes that set no picture, such as "8" or "69", hide the holder, and the action button
    // inside it goes with it.
    const bool shown = !picture.IsEmpty();
    icon_->SetImage(picture);
    holder_->SetVisible(shown);
}

// Text i uses row i - 2: text 5 with value "3" shows icon 2536 on background 2601. A text of
// exactly "0" gives no button, and a shorter entry ends the loop early.
void ObjectInfoRow::AddAttributeButtons(const ListEntry& entry) {
    for (size_t i = 2; i < 12 && i < entry.size(); ++i) {
        if (entry[i] == "0") continue;
        const Attribute& a = kAttributes[i - 2];
        auto* button = new ImageButton("", -1, "");
        button->SetVisible(true);
        button->SetAlignment(0);
        button->SetIconPlacement(kAlignCenter | kAlignMiddle);
        button->SetAutoSize(true);
        button->SetEnabled(false);
        BitmapHandle normal, disabled, icon;
        Button::SkinImage(normal, a.background);
        // These buttons stay disabled, so the disabled state needs the background as well.
        Button::SkinImage(disabled, a.background);
        button->SetImage(normal);
        button->SetDisabledImage(disabled);
        if (int32_t iconId = a.icon(ParseInt(entry[i]))) Button::SkinImage(icon, iconId);
        button->SetIcon(icon);
        attributes_.push_back(button);
        AddChild(button);
    }
}

void ObjectInfoRow::OnLayout() {
    int32_t w = width_;
    int32_t h = height_;
    // Not sized yet; wrapping to such a width would be meaningless.
    if (w <= 1 || h <= 1) return;
    const NinePieceImages& pieces = Pieces();
    const Bitmap* corner = pieces[0].Get();
    const int32_t e = corner ? corner->width : 0;
    const int32_t d = corner ? corner->FrameHeight() : 0;
    const int32_t top = ContentTop();
    const UiSize icon = icon_->GetSize();
    // With w 300, an icon 24 wide and corners 6 wide, the text starts at 34 and gets 300 - 34 - 12
    // = 254.
    const int32_t x = icon.width >= 1 ? icon.width + 10 : 0;
    const int32_t tw = w - x - 2 * e;
    // The wrap width must be set before the label is measured below, since its height depends on
    // it.
    if (h < w) text_->SetWrapSize(tw, h);
    const UiSize label = text_->GetSize();
    text_->SetPos(x, top);
    text_->SetSize(tw, label.height);
    // The row grows to fit the text and is never shrunk here: height 40 with corners of 6 leaves
    // 28, so a label 50 high makes the row 62.
    if (h - 2 * d < label.height) {
        h = label.height + 2 * d;
        SetSize(w, h);
    }
    int32_t y = top;
    // An icon taller than the inside is centred on the whole row: height 40 and icon 36 give y =
    // 2.
    if (h - Borders().bottom - Borders().top < icon.height) y = h / 2 - icon.height / 2;
    holder_->SetRect({0, y, icon.width, icon.height});
    icon_->SetPos(0, 0);
    actionButton_->SetPos(0, 0);
    if (attributes_.empty()) return;
    text_->SetSize(label.width, label.height);
    // Kept from the first layout with attribute buttons, as the height of one line. The row's
    // height is multiplied by the line count at the end, so taking the current height instead
    // would make it grow again on each layout.
    if (firstSize_.width == 0 && firstSize_.height == 0) firstSize_ = {w, h};
    const int32_t limit = firstSize_.width - Borders().right - Borders().left;
    int32_t bx = 0, by = top, lines = 1;
    for (ImageButton* button : attributes_) {
        const UiSize s = button->GetSize();
        // With a limit of 100 and buttons 30 wide, three fit at 0, 35 and 70 and the fourth wraps.
        // The test bx > 0 keeps a button wider than the limit from leaving an empty line before
        // it.
        if (bx + s.width > limit && bx > 0) {
            bx = 0;
            by += firstSize_.height;
            ++lines;
        }
        button->SetPos(bx, by);
        bx += s.width + 5;
    }
    SetSize(firstSize_.width, firstSize_.height * lines);
}

// The text acted on is the one the label shows; with kNone nothing happens.
void ObjectInfoRow::OnControlEvent(UiElement*, int) {
    if (action_ == kDial) {
        platform::MakePhoneCall(text_->Text());
    } else if (action_ == kOpen) {
        platform::ShellOpen(text_->Text());
    }
}
