/*
 * Checks the exact bytes or text lines that the writers of label files, enciphered texts, styles,
 * geosets and product information produce from small inputs. The binary formats are compared with
 * bytes worked out by hand, the text formats by their opening lines and by chosen runs of lines,
 * so that key order and CRLF line ends count too. Each test builds its own input and shares
 * nothing with the others. Where a format has a limit, the input just past it must throw.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "mapdata/Crc16.h"
#include "mapdata/LayerInfo.h"
#include "mapdata/LayerTable.h"
#include "tools/EncipheredTextWriter.h"
#include "tools/GeosetWriter.h"
#include "tools/LabelFileWriter.h"
#include "tools/ProductInfoWriter.h"
#include "tools/StyleFileWriter.h"

namespace {

TEST(LabelFileWriterTest, ReproducesTheHandMadeFile) {
    // Header (magic, N = 1, key 7, A[0] = 31, B[0] = 2 labels), "Rue A" at
    // 20, "Rue B" at 27 sharing 4 bytes with the entry 7 bytes before, and
    // the group of both at 31.
    const std::vector<uint8_t> expected = {
        0x35, 0x06, 0xBD, 0x00, 0x01, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x1F, 0x00,
        0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x05, 'R',  'u',  'e',  ' ',  'A',  0x04,
        0x07, 0x01, 'B',  0x02, 0x14, 0x00, 0x00, 0x00, 0x1B, 0x00, 0x00, 0x00};
    LabelFileWriter writer(7);
    const int a = writer.AddLabel("Rue A");
    const int b = writer.AddLabel("Rue B");
    // The group is stored as a count byte and one little-endian word per label holding its file
    // offset: 2, then 0x14 (20) and 0x1B (27). Groups follow directly after the labels, so the end
    // of the single labels and the first group's offset are both 31.
    const int group = writer.AddGroup({a, b});
    EXPECT_EQ(writer.Build(), expected);
    EXPECT_EQ(writer.LabelOffset(b), 27u);
    EXPECT_EQ(writer.GroupOffset(group), 31u);
    EXPECT_EQ(writer.SingleLabelEnd(), 31u);
}

TEST(LabelFileWriterTest, RejectsWhatTheFileCannotHold) {
    LabelFileWriter writer(1);
    EXPECT_THROW(writer.AddLabel(""), std::invalid_argument);
    // A label's length and a group's member count are each stored in one byte, so 255 is the
    // largest either can be and 256 is the first refused.
    EXPECT_THROW(writer.AddLabel(std::string(256, 'x')), std::invalid_argument);
    // The length 3 is passed explicitly, because a string made from the bare literal would end at
    // the zero byte and be a valid label.
    EXPECT_THROW(writer.AddLabel(std::string("a\0b", 3)), std::invalid_argument);
    const int label = writer.AddLabel("a");
    // Members are the numbers AddLabel returned; 5 was not handed out, so there is no offset to
    // write for it.
    EXPECT_THROW(writer.AddGroup({label, 5}), std::invalid_argument);
    EXPECT_THROW(writer.AddGroup(std::vector<int>(256, label)), std::invalid_argument);
}

TEST(EncipheredTextWriterTest, WritesMarkCheckAndRc4Body) {
    EXPECT_EQ(EncipherText(""), std::string("\xEF\xFF\xFF\x00\x00", 5));
    const std::string stored = EncipherText("Plaintext", "Key");
    // The check is taken over the plain text, not the enciphered bytes, and stored low byte first
    // after the mark. Two zero bytes complete the five-byte head, and the RC4 body starts at
    // offset 5 with the same length as the text.
    const uint16_t check = Crc16(reinterpret_cast<const uint8_t*>("Plaintext"), 9);
    EXPECT_EQ(stored.substr(0, 5), std::string({'\xEF', static_cast<char>(check & 0xFF),
                                                static_cast<char>(check >> 8), '\0', '\0'}));
    EXPECT_EQ(stored.substr(5), "\xBB\xF3\x16\xE8\xD9\x40\xAF\x0A\xD3");
}

TEST(StyleFileWriterTest, WritesColoursAsRedGreenBlue) {
    EXPECT_EQ(ColourText(0x000000FF), "#FF0000");
    EXPECT_EQ(ColourText(0x00FF0000), "#0000FF");
    // Colours hold red in the lowest byte, so the three low bytes are written in reverse: 0x336699
    // becomes 996633. A top byte other than zero is written in front of them, which makes eight
    // digits instead of six.
    EXPECT_EQ(ColourText(0x01336699), "#01996633");
    EXPECT_EQ(ColourText(-1), "#FFFFFFFF");
    StyleTable header;
    header.name = "Night";
    MapStyle style;
    style.label.SetFontFace(std::string(63, 'f'));
    const std::string text = WriteStyleSetText(header, {style});
    // Searching backwards from position 0 can match only at the start, so this tests that the text
    // begins with these lines.
    EXPECT_EQ(text.rfind("StyleName=Night\r\nStylesCount=1\r\nStylesBackColor=#FFFFFFFF\r\n", 0),
              0u);
    // The spacing line must come out whole even with a font face of 63 characters in the same
    // style.
    EXPECT_NE(text.find("\r\nLabel.Spacing=-1.000000\r\n"), std::string::npos);
    PartStyle panel;
    panel.kind = PartStyle::kDiamond;
    EXPECT_NE(WritePanelStyleText({{3, panel}}).find("ID=3\r\nFont=\r\n"), std::string::npos);
    EXPECT_NE(WritePanelStyleText({{3, panel}}).find("DrawingTnType=Diamond\r\n"),
              std::string::npos);
}

TEST(GeosetWriterTest, WritesTheRecordKeysAndMappingLines) {
    LayerTable geoset;
    auto layer = std::make_unique<LayerInfo>(5);
    layer->name = "roads";
    layer->fileName = "b2";
    auto zooms = std::make_unique<ZoomRangeMap>();
    (*zooms)[1] = {0, 5000};
    layer->SetObjectZoomRanges(std::move(zooms));
    auto mappings = std::make_unique<StyleMappingTable>();
    mappings->AddRule(4, 1, 18, false, false, true, 12);
    layer->SetStyleMappings(std::move(mappings));
    // The table takes the layer over and the local pointer is empty afterwards, so zoom ranges and
    // mappings are set before this.
    geoset.Add(std::move(layer));
    const std::string text = WriteGeosetText(geoset);
    EXPECT_NE(text.find("LayerCount=1\r\n"), std::string::npos);
    // The zoom map's key 1 becomes VisCat, and the label range, which was not set, is written as 0
    // to 0. In the mapping line the flags become 0 or 1 and the last value is eight hexadecimal
    // digits, 12 giving 0000000C.
    EXPECT_NE(text.find("LayerName=roads\r\nLayerFileName=b2\r\nVisible=1\r\nFMVisible=0\r\n"
                        "Labels=1\r\nInfo=0\r\nObjectOrder=0\r\nStyleMappings=1\r\n"
                        "ZoomDefinitions=1\r\nVisCat=1\r\nMinObjectZoom=0\r\nMaxObjectZoom=5000\r\n"
                        "MinLabelZoom=0\r\nMaxLabelZoom=0\r\n4=1,18,0,0,1,0000000C\r\n"),
              std::string::npos)
        << text;
}

TEST(ProductInfoWriterTest, WritesBothSectionsAndLeavesAnEmptyDateOut) {
    ProductInfo info;
    // Zero here is written as type=2.
    info.typeIsOne = 0;
    info.countries = {616, 276};
    info.map = "Demo";
    const std::string text = WriteProductInfoText(info);
    EXPECT_EQ(text.rfind("[technical]\r\nfmt_version=1\r\ntype=2\r\n", 0), 0u);
    // The countries come out in ascending order, not in the order given.
    EXPECT_NE(text.find("countries=276,616\r\n"), std::string::npos);
    // An empty map version still gets its key, while an empty date loses the whole line.
    EXPECT_NE(text.find("[info]\r\nmap=Demo\r\nmapver=\r\n"), std::string::npos);
    EXPECT_EQ(text.find("date="), std::string::npos);
}

}  // namespace
