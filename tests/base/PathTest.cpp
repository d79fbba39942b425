/*
 * Checks the path and file functions with device paths, which use backslashes and start at a root
 * that TempDeviceRoot keeps in a host folder. The first three tests are plain text work: tables of
 * inputs go through the functions and no root is needed. The tests that touch files first make a
 * TempDeviceRoot, build a small tree in it and then call the functions, so the root has to exist
 * before the first file call and outlive the last. Their results are compared as plain numbers,
 * with 0 for success.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/File.h"
#include "base/Path.h"
#include "support/TempDeviceRoot.h"

namespace {

// Two input texts and the result of combining them. What b means depends on the table: an
// extension, a piece to append or join, or a new file name.
struct TextCase {
    std::string a;
    std::string b;
    std::string expected;
};

TEST(PathTest, GetParentDirFileNameAndBaseName) {
    struct Case {
        std::string path, parent, name, base;
    };
    const Case cases[] = {
        {"\\a\\b\\", "\\a", "", ""},
        {"\\a\\b", "\\a", "b", "b"},
        {"name", "", "name", "name"},
        {"\\", "", "", ""},
        {"a\\", "", "", ""},
        {"\\a", "", "a", "a"},
        {"\\x.y\\n.tar.gz", "\\x.y", "n.tar.gz", "n.tar"},
        {"\\x.y\\noext", "\\x.y", "noext", "noext"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(GetParentDir(c.path), c.parent);
        EXPECT_EQ(GetFileName(c.path), c.name);
        EXPECT_EQ(GetBaseName(c.path), c.base);
    }
}

// Everything from the last dot of the file name is replaced, so a.b.c with d becomes a.b.d. The
// new extension may come with or without its dot, and one dot results either way. An empty
// extension still leaves the dot: \x\n becomes "\x\n." here.
TEST(PathTest, ChangeExtension) {
    const TextCase cases[] = {
        {"\\x.y\\name", "txt", "\\x.y\\name.txt"},  // the folder's dot does not count
        {"\\x\\n.old", ".new", "\\x\\n.new"},
        {"\\x\\n.", "txt", "\\x\\n.txt"},
        {"\\x\\a.b.c", "d", "\\x\\a.b.d"},
        {"file", "ext", "file.ext"},
        {"\\x\\n", "", "\\x\\n."},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.a + " + " + c.b);
        EXPECT_EQ(ChangeExtension(c.a, c.b), c.expected);
    }
}

TEST(PathTest, AppendJoinMakeReplaceAndParentPath) {
    const TextCase append[] = {
        {"\\a\\", "\\b\\", "\\a\\b"},
        {"\\a", "b", "\\ab"},  // no separator of its own
        {"", "\\\\b", "\\b"},
        {"\\a\\", "c\\\\d\\\\", "\\a\\c\\d"},
        {"x", "", "x"},
    };
    for (const TextCase& c : append) {
        SCOPED_TRACE("append " + c.a + " + " + c.b);
        // AppendPath changes its first argument in place, so each row works on a copy.
        std::string path = c.a;
        AppendPath(path, c.b);
        EXPECT_EQ(path, c.expected);
    }
    // Join adds the separator where it is missing and doubles none that is there. An empty first
    // part adds nothing, so the result stays the relative "name" and does not become a path from
    // the root.
    const TextCase join[] = {
        {"\\maps", "eu", "\\maps\\eu"}, {"\\maps\\", "\\eu\\", "\\maps\\eu"},
        {"", "name", "name"},           {"\\", "x", "\\x"},
        {"\\a", "b\\\\c", "\\a\\b\\c"},
    };
    for (const TextCase& c : join) {
        SCOPED_TRACE("join " + c.a + " + " + c.b);
        EXPECT_EQ(JoinPath(c.a, c.b), c.expected);
    }
    const TextCase replace[] = {
        {"\\a\\b.txt", "c.dat", "\\a\\c.dat"},
        {"b.txt", "c", "c"},
        {"\\a\\", "x", "\\a\\x"},
    };
    for (const TextCase& c : replace) {
        SCOPED_TRACE("replace " + c.a + " + " + c.b);
        EXPECT_EQ(ReplaceFileName(c.a, c.b), c.expected);
    }
    // Leading backslashes shrink to one like the others, and the result has none at its end.
    EXPECT_EQ(MakePath("\\\\a\\\\\\b\\\\"), "\\a\\b");
    EXPECT_EQ(ParentPath("\\a\\\\b\\c\\"), "\\a\\b");
    EXPECT_EQ(GetPathSeparator(), "\\");
}

// Names are looked up without regard to case, whatever the host's file system does. A path that
// climbs above the root counts as missing, just like a name that does not exist.
TEST(PathTest, KindsOfPaths) {
    TempDeviceRoot root;
    // Writing the file also makes the folders above it, which the rows below rely on.
    root.WriteFile("\\SDMMC\\Trovika\\map.inf", "x");
    struct Case {
        std::string path;
        // The kind is a set of flags: a storage volume carries two of them, so a folder cannot be
        // recognized by comparing the whole value with kKindDirectory.
        uint16_t kind;
        bool exists, dir, file;
    };
    const Case cases[] = {
        {"\\SDMMC\\Trovika\\map.inf", kKindFile, true, false, true},
        {"\\SDMMC\\Trovika", kKindDirectory, true, true, false},
        {"\\SDMMC", kKindDirectory | kKindTemporary, true, true, false},  // a storage volume
        {"\\", kKindDirectory, true, true, false},
        {"\\SDMMC\\Trovika\\MAP.INF", kKindFile, true, false, true},
        {"\\sdmmc\\trovika", kKindDirectory, true, true, false},
        {"\\SDMMC\\missing.txt", kKindMissing, false, false, false},
        {"\\nowhere\\missing.txt", kKindMissing, false, false, false},
        {"\\..\\outside", kKindMissing, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(GetFileKind(c.path), c.kind);
        EXPECT_EQ(PathExists(c.path), c.exists);
        EXPECT_EQ(IsDirectory(c.path), c.dir);
        EXPECT_EQ(IsFile(c.path), c.file);
    }
}

// The pattern is matched against files and folders alike and ignores case, so A.STY and the folder
// sub.sty are both found and notes.txt is not. The files are made out of order to show that the
// result is sorted.
TEST(PathTest, ListFolderSortsMatchesAndAppends) {
    TempDeviceRoot root;
    root.WriteFile("\\maps\\b.sty", "");
    root.WriteFile("\\maps\\A.STY", "");
    root.WriteFile("\\maps\\c.sty", "");
    root.WriteFile("\\maps\\notes.txt", "");
    root.MakeDir("\\maps\\sub.sty");
    root.WriteFile("\\top.sty", "");

    for (const char* folder : {"\\maps", "\\maps\\", "\\MAPS"}) {
        SCOPED_TRACE(folder);
        // The list starts with one entry, so the four matches bring it to five and begin at index
        // 1.
        std::vector<FolderEntry> entries{{"kept", 9}};
        ASSERT_EQ(ListFolder(folder, "*.sty", entries), 0);
        ASSERT_EQ(entries.size(), 5u);
        EXPECT_EQ(entries[0].name, "kept");  // the list is not cleared
        EXPECT_EQ(entries[1].name, "A.STY");
        EXPECT_EQ(entries[2].name, "b.sty");
        EXPECT_EQ(entries[3].name, "c.sty");
        EXPECT_EQ(entries[4].name, "sub.sty");
        EXPECT_EQ(entries[1].kind, kKindFile);
        EXPECT_EQ(entries[4].kind, kKindDirectory);
    }

    // An empty folder searches the pattern alone, which names the root.
    std::vector<FolderEntry> top;
    ASSERT_EQ(ListFolder("", "*.sty", top), 0);
    // Only the root's own entry is found: the search does not go down into \maps.
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].name, "top.sty");

    // A folder without a match gives 2 and a folder that does not exist gives 3. Neither touches
    // the entries already in the list.
    std::vector<FolderEntry> none{{"kept", 1}};
    EXPECT_EQ(ListFolder("\\maps", "*.xyz", none), 2);
    EXPECT_EQ(ListFolder("\\nothing", "*", none), 3);
    EXPECT_EQ(none.size(), 1u);
}

// The steps build on one another, so their order matters. The codes follow one pattern: 2 when the
// named item itself is missing, 3 when a folder on the way to it is missing, and 183 when the
// target name is already taken.
TEST(PathTest, CreateDirCopyMoveAndDelete) {
    TempDeviceRoot root;
    root.MakeDir("\\SDMMC\\Trovika");
    EXPECT_EQ(CreateDir("\\SDMMC\\Trovika\\new"), 0);
    EXPECT_EQ(CreateDir("\\SDMMC\\Trovika\\new"), 0);  // a plain folder that exists
    EXPECT_EQ(CreateDir("\\SDMMC"), 183);              // a volume is not a plain folder
    // Only the last level is created. The folder "missing" does not exist, so nothing is made.
    EXPECT_EQ(CreateDir("\\SDMMC\\missing\\deeper"), 3);
    root.WriteFile("\\SDMMC\\file", "f");
    EXPECT_EQ(CreateDir("\\SDMMC\\file"), 183);

    root.WriteFile("\\SDMMC\\a.txt", "AAA");
    root.WriteFile("\\SDMMC\\b.txt", "BB");
    EXPECT_EQ(CopyFileTo("\\SDMMC\\a.txt", "\\SDMMC\\b.txt"), 0);  // replaces
    EXPECT_EQ(root.ReadFile("\\SDMMC\\b.txt"), "AAA");
    EXPECT_EQ(CopyFileTo("\\SDMMC\\nothing", "\\SDMMC\\c.txt"), 2);
    // Copying a file onto itself (here through another case) must not empty it.
    EXPECT_NE(CopyFileTo("\\SDMMC\\a.txt", "\\SDMMC\\A.TXT"), 0);
    EXPECT_EQ(root.ReadFile("\\SDMMC\\a.txt"), "AAA");

    // The copy above left AAA in b.txt. It gets its own contents back, so that a move that wrote
    // over it would show.
    root.WriteFile("\\SDMMC\\b.txt", "BB");
    EXPECT_EQ(MoveFileTo("\\SDMMC\\a.txt", "\\SDMMC\\b.txt"), 183);  // never overwrites
    EXPECT_EQ(MoveFileTo("\\SDMMC\\a.txt", "\\SDMMC\\B.TXT"), 183);  // not even by case
    EXPECT_EQ(root.ReadFile("\\SDMMC\\b.txt"), "BB");
    EXPECT_EQ(MoveFileTo("\\SDMMC\\a.txt", "\\SDMMC\\Trovika\\moved.txt"), 0);
    EXPECT_EQ(root.ReadFile("\\SDMMC\\Trovika\\moved.txt"), "AAA");
    EXPECT_FALSE(root.Exists("\\SDMMC\\a.txt"));
    EXPECT_EQ(MoveFileTo("\\SDMMC\\a.txt", "\\SDMMC\\x.txt"), 2);
    // Changing only the case of a name is a rename, not an overwrite.
    EXPECT_EQ(MoveFileTo("\\SDMMC\\b.txt", "\\SDMMC\\B.txt"), 0);
    // Unlike the functions under test, this check tells upper from lower case, which is how it
    // proves that the name really changed.
    EXPECT_TRUE(root.Exists("\\SDMMC\\B.txt"));
    EXPECT_FALSE(root.Exists("\\SDMMC\\b.txt"));

    EXPECT_EQ(DeletePath("\\SDMMC\\Trovika\\moved.txt"), 0);
    EXPECT_EQ(DeletePath("\\SDMMC\\Trovika\\new"), 0);
    EXPECT_EQ(DeletePath("\\SDMMC\\Trovika\\new"), 2);
    root.WriteFile("\\SDMMC\\full\\x", "");
    EXPECT_EQ(DeletePath("\\SDMMC\\full"), 145);  // not empty
    EXPECT_TRUE(root.Exists("\\SDMMC\\full\\x"));
}

// Paths whose ".." climbs above the root are refused by each call that takes one, and the file
// next to the root must still be there at the end.
TEST(PathTest, NothingResolvesOutsideTheRoot) {
    TempDeviceRoot root;
    // A file beside the root that an escaping path would reach.
    std::string outsideName = std::filesystem::path(root.HostRoot()).filename().string() + ".out";
    std::filesystem::path outside =
        std::filesystem::path(root.HostRoot()).parent_path() / outsideName;
    {
        std::FILE* f = std::fopen(outside.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("keep", f);
        std::fclose(f);
    }
    std::string escape = "\\..\\" + outsideName;
    EXPECT_EQ(GetFileKind(escape), kKindMissing);
    EXPECT_EQ(DeletePath(escape), 3);
    // The climb is counted level by level: "a" goes one down, the first ".." returns to the root
    // and the second would leave it.
    EXPECT_EQ(DeletePath("\\a\\..\\..\\" + outsideName), 3);
    EXPECT_EQ(CopyFileTo(escape, "\\copy"), 3);
    File file;
    EXPECT_EQ(file.Open(escape, File::kModeRead), File::kOpenFailed);
    EXPECT_EQ(file.Open(escape, File::kModeCreateAlways), File::kCreateFailed);
    std::vector<FolderEntry> entries;
    EXPECT_EQ(ListFolder("\\..", "*", entries), 3);
    EXPECT_TRUE(std::filesystem::exists(outside));
    // This file lies beside the device root and not in it, so the test removes it itself.
    std::filesystem::remove(outside);

    // ".." that stays inside is fine.
    root.WriteFile("\\a\\b.txt", "in");
    // No folder \a\c exists. The ".." is therefore worked out from the text, which turns the path
    // into \a\b.txt.
    EXPECT_TRUE(IsFile("\\a\\c\\..\\b.txt"));
}

TEST(PathTest, PathsTooLongForTheDeviceAreRefused) {
    TempDeviceRoot root;
    // 259 UTF-16 units fit; 260 do not.
    const std::string folder = "\\d\\" + std::string(200, 'x');
    root.MakeDir(folder);
    const std::string fits = folder + "\\" + std::string(55, 'y');  // 259 units
    const std::string tooLong = fits + "z";                         // 260 units

    File file;
    EXPECT_EQ(file.Open(tooLong, File::kModeCreateAlways), File::kCreateFailed);
    EXPECT_EQ(CreateDir(tooLong), 3);
    EXPECT_EQ(GetFileKind(tooLong), kKindMissing);
    EXPECT_EQ(DeletePath(tooLong), 3);
    std::vector<FolderEntry> entries;
    // The folder and the pattern count together: 203 + 1 + 60 = 264 units, although the folder
    // alone fits.
    EXPECT_EQ(ListFolder(folder, std::string(60, '?'), entries), 3);
    EXPECT_EQ(file.Open(fits, File::kModeCreateAlways), File::kOk);
    file.Close();
    EXPECT_TRUE(IsFile(fits));

    // Units, not bytes: "\xC3\xA9" is two bytes and one unit.
    std::string accented = "\\e\\";
    // The finished path takes 484 bytes, so a limit counted in bytes would refuse it.
    for (int i = 0; i < 120; ++i) accented += "\xC3\xA9";
    accented += "\\";
    for (int i = 0; i < 120; ++i) accented += "\xC3\xA9";  // 3 + 120 + 1 + 120 = 244 units
    // CreateDir makes one level only, so the folder above has to be there first.
    root.MakeDir(GetParentDir(accented));
    EXPECT_EQ(CreateDir(accented), 0);
    EXPECT_TRUE(IsDirectory(accented));

    // Nothing was created under a shortened or empty name.
    entries.clear();
    ASSERT_EQ(ListFolder(folder, "*", entries), 0);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, std::string(55, 'y'));
}

// The program's folder is derived from its file path. It comes without a final backslash unless
// the argument asks for one.
TEST(PathTest, ProgramFolderInsideTheRoot) {
    TempDeviceRoot root;
    root.SetProgramPath("\\SDMMC\\Trovika\\trovika4");
    EXPECT_EQ(GetProgramFilePath(), "\\SDMMC\\Trovika\\trovika4");
    EXPECT_EQ(GetProgramDir(), "\\SDMMC\\Trovika");
    EXPECT_EQ(GetProgramDir(true), "\\SDMMC\\Trovika\\");
}

TEST(PathTest, DiskFreeSpaceOfTheVolume) {
    TempDeviceRoot root;
    root.MakeDir("\\SDMMC");
    EXPECT_GT(GetDiskFreeSpace("\\SDMMC"), 0u);
    // A file yet to be written counts against the volume that will hold it.
    EXPECT_GT(GetDiskFreeSpace("\\SDMMC\\not\\yet"), 0u);
}

}  // namespace
