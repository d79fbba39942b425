/*
 * Checks that PartStyleTable keeps the first record added under an id, answers unknown ids with a
 * default record, and that drawing type words map to their kinds. Get returns a pointer in either
 * case, so the tests can read fields without a null check.
 */
#include <gtest/gtest.h>

#include "mapdata/PartStyleTable.h"

namespace {

TEST(PartStyleTableTest, UnknownIdGivesTheSharedDefaultRecord) {
    PartStyleTable table;
    PartStyle plate;
    plate.kind = PartStyle::kRectangle;
    table.Add(100, plate);

    const PartStyle* d = table.Get(101);
    EXPECT_EQ(d->kind, 0);
    EXPECT_EQ(d->iconId, -1);
    EXPECT_EQ(d->font[0], '\0');
    EXPECT_EQ(d->fontSize, 0);
    EXPECT_EQ(d->cutFirstChars, 0);
    for (int32_t m : d->iconMargins) EXPECT_EQ(m, 0);
    // The same address from another, temporary table: the default belongs to no single table. Only
    // the pointers are compared.
    EXPECT_EQ(d, PartStyleTable().Get(-7));
}

TEST(PartStyleTableTest, FirstRecordOfAnIdStays) {
    PartStyleTable table;
    PartStyle a;
    a.SetFont("Vera");
    a.kind = PartStyle::kBitmap;
    a.iconId = 12;
    PartStyle b;
    b.kind = PartStyle::kDiamond;

    // Add tells by its result whether the record was taken.
    EXPECT_TRUE(table.Add(300, a));
    EXPECT_FALSE(table.Add(300, b));
    const PartStyle* got = table.Get(300);
    EXPECT_EQ(got->kind, PartStyle::kBitmap);
    EXPECT_EQ(got->iconId, 12);
    EXPECT_STREQ(got->font, "Vera");
    // The table keeps its own copy.
    a.iconId = 99;
    EXPECT_EQ(table.Get(300)->iconId, 12);
}

TEST(PartStyleTableTest, DrawingTypeWords) {
    struct Case {
        const char* word;
        int32_t kind;
    } cases[] = {{"Bitmap", 1}, {"Rectangle", 2}, {"Diamond", 3},
                 {"bitmap", 0}, {"", 0},          {"Circle", 0}};
    for (const Case& c : cases) EXPECT_EQ(PartStyle::KindFromText(c.word), c.kind) << c.word;
}

}  // namespace
