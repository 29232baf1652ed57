// Entries whose paths Windows reads as one file: a parsed list keeps one of them, the one of the
// latest time, whatever the spelling, the order of the list and the user locale, and the next
// run finds that file up to date; names of two files stay two entries. Run under the Western and
// the Turkish user locale, where "i" and "I" are no pair of cases in the language.
#include "Updatelst.h"

#include "DebugOutput.h"
#include "Lists.h"
#include "Misc.h"
#include "TempDir.h"
#include "Times.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct Spelling {
    const char* name;
    AnsiString first, second; // of one file: second is its plain name, which the test writes
    bool oneFile;
};

// A path as the entry holds it: the list's reader takes "/" for "\\".
AnsiString AsRead(AnsiString path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

const AnsiString kOlder = "2003/06/12?08:38:20", kNewer = "2003/06/12?08:38:22";

// Runs in a fresh folder, the application folder, made the current directory.
class SameFile : public testing::Test {
  protected:
    SameFile() : before_(GetCurrentDir()) {
        SetCurrentDir(app.Path());
        CreateDirectoryA("sub", nullptr);
    }
    ~SameFile() override { SetCurrentDir(before_); }

    TempDir app;

  private:
    AnsiString before_;
};

} // namespace

#ifdef TURKISH_USER_LOCALE
// Without the host locale Wine would take another, and the rows below would show nothing.
TEST(UnderATurkishLocale, TheLocaleIsThatOne) {
    ASSERT_EQ(PRIMARYLANGID(GetUserDefaultLangID()), LANG_TURKISH);
}
#endif

TEST_F(SameFile, OneEntryRemainsTheNewest) {
    const Spelling rows[] = {
        {"another case", "a.dll", "A.DLL", true},
        {"a trailing dot", "a.dll.", "a.dll", true},
        {"a trailing blank", "a.dll ", "a.dll", true},
        {"the current folder", ".\\a.dll", "a.dll", true},
        {"into a folder and back", "sub\\..\\a.dll", "a.dll", true},
        {"a slash", "sub/a.dll", "sub\\a.dll", true},
        {"a folder with a trailing dot", "sub.\\a.dll", "sub\\a.dll", true},
        {"a leading backslash", "\\a.dll", "a.dll", true},
        {"the letter i", "file.ini", "FILE.INI", true},
        {"the absolute path", app / "a.dll", "a.dll", true},
        {"the absolute path in another case", AnsiUpperCase(app / "sub\\a.dll"), "sub\\a.dll",
         true},
        {"a file of a subfolder", "a.dll", "sub\\a.dll", false},
        {"a blank inside the name", "a.dll", "a .dll", false},
        {"another extension", "file.ini", "file.inf", false},
    };
    for (const Spelling& row : rows)
        for (const bool newerFirst : {true, false})
            for (const bool listedInOrder : {true, false}) {
                SCOPED_TRACE(testing::Message()
                             << row.name << (newerFirst ? ", newer " : ", older ")
                             << "spelling first" << (listedInOrder ? "" : ", listed last"));
                const AnsiString newer = newerFirst ? row.first : row.second;
                const AnsiString older = newerFirst ? row.second : row.first;
                const AnsiString lines[] = {EntryLine(newer, "new", kNewer, 2),
                                            EntryLine(older, "old", kOlder, 1)};
                TUpdateFileList list;
                list.Lines.SetText("[update]\n" + lines[listedInOrder ? 0 : 1] + "\n" +
                                   lines[listedInOrder ? 1 : 0] + "\n");
                const DebugOutput output;
                ASSERT_TRUE(list.Parse());
                const auto traced = std::count(output.Text().begin(), output.Text().end(), '\n');
                if (!row.oneFile) {
                    EXPECT_EQ(list.Count(), 2);
                    EXPECT_EQ(traced, 0);
                    continue;
                }
                EXPECT_EQ(list.Count(), 1);
                if (list.Count() != 1)
                    continue;
                EXPECT_EQ(list.GetName(0), AsRead(newer));
                EXPECT_EQ(list.GetUrl(0), "new");
                EXPECT_EQ(list.GetTime(0), At(2003, 6, 12, 8, 38, 22));
                // One path twice is no news: the list keeps one entry per path anyway.
                EXPECT_EQ(traced, AsRead(newer) == AsRead(older) ? 0 : 1);

                // Installed from that entry, the file is up to date for the next run.
                WriteFile(row.second, "xx");
                SetLocalWriteTime(row.second, 2003, 6, 12, 8, 38, 22);
                EXPECT_TRUE(list.CheckFiles());
                EXPECT_EQ(list.Count(), 0);
                ForceDeleteFile(row.second);
            }
}

// Of equal times the entry that comes first in the list's order stays, wherever the text puts it.
TEST_F(SameFile, OfEqualTimesTheFirstInTheListsOrderRemains) {
    for (const bool upperFirst : {true, false}) {
        SCOPED_TRACE(upperFirst);
        const AnsiString upper = EntryLine("A.DLL", "upper"), lower = EntryLine("a.dll", "lower");
        TUpdateFileList sorted, list;
        for (TUpdateFileList* l : {&sorted, &list})
            l->Lines.SetText("[update]\n" +
                             (upperFirst ? upper + "\n" + lower : lower + "\n" + upper));
        ASSERT_TRUE(sorted.ReadFiles());
        sorted.SortFiles();
        ASSERT_TRUE(list.Parse());
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list.GetName(0), sorted.GetName(0));
    }
}

// The entries that remain keep the list's order; each group of one file leaves its newest.
TEST_F(SameFile, TheOthersKeepTheirPlaces) {
    TUpdateFileList list;
    list.Lines.SetText("[update]\n" + EntryLine("c.dll", "c") + "\n" +
                       EntryLine("B.DLL", "B", kNewer) + "\n" + EntryLine("a.dll", "a") + "\n" +
                       EntryLine("b.dll", "b") + "\n" + EntryLine("C.DLL.", "C", kNewer) + "\n" +
                       EntryLine("d.dll", "d") + "\n" + EntryLine(".\\c.dll", "c2") + "\n");
    ASSERT_TRUE(list.Parse());
    EXPECT_EQ(PathsOf(list), (Names{"a.dll", "B.DLL", "C.DLL.", "d.dll"}));
}
