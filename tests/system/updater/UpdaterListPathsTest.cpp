// What a hand-written list does on the real updater: one file listed under two spellings is
// installed once, from its newest entry, and a path that begins with "\" names a file of the
// application folder, never one at the root of the drive; either way the next run has nothing
// to do. Entries stand only in the first section headed exactly "[update]".
#include "Installation.h"

#include "BoxWatcher.h"
#include "HttpTestServer.h"
#include "Misc.h"

#include <gtest/gtest.h>

namespace {

const AnsiString kNewerWhen = "2003/06/12?08:38:22";
const TDateTime kNewer = EncodeDate(2003, 6, 12) + EncodeTime(8, 38, 22, 0);

// Runs the updater with its question answered Yes and returns the texts of its boxes.
std::vector<AnsiString> RunUpdater(const Installation& inst) {
    Process updater(inst.CommandLine(), inst.StartDir());
    BoxWatcher boxes(updater.Id(), IDYES);
    EXPECT_EQ(updater.Wait(), 0);
    return BoxTexts(boxes, Caption());
}

// Removes what a run put at the root of the drive, also when the test fails.
struct AtRoot {
    ~AtRoot() {
        for (const AnsiString& file : files)
            DeleteFileA(file.c_str());
        for (const AnsiString& folder : folders)
            RemoveDirectoryA(folder.c_str());
    }
    std::vector<AnsiString> files, folders;
};

class TwoSpellings : public testing::TestWithParam<bool> {};

TEST_P(TwoSpellings, InstallTheNewestOnce) {
    const bool newestFirst = GetParam();
    HttpTestServer server;
    const AnsiString newest = EntryLine("a.dll", server.Url("/new.dll"), kNewerWhen, 6);
    const AnsiString older = EntryLine("A.DLL", server.Url("/old.dll"), kListedWhen, 5);
    server.Route("/list.txt", HttpReply::Ok(UpdateList("", false,
                                                       newestFirst ? std::vector{newest, older}
                                                                   : std::vector{older, newest})));
    server.Route("/new.dll", HttpReply::Ok("newest"));
    server.Route("/old.dll", HttpReply::Ok("older"));
    Installation inst;
    inst.WriteSettings({"appname=Demo", "list=" + server.Url("/list.txt")});
    WriteFile(inst.App() + "a.dll", "installed");

    EXPECT_EQ(RunUpdater(inst), (std::vector<AnsiString>{Text(108), Text(113)}));
    ExpectInstalled(inst.App() + "a.dll", "newest", kNewer);
    EXPECT_EQ(RequestsFor(server, "/new.dll"), 1u);
    EXPECT_EQ(RequestsFor(server, "/old.dll"), 0u);

    EXPECT_TRUE(RunUpdater(inst).empty());
    EXPECT_EQ(RequestsFor(server, "/new.dll"), 1u);
    EXPECT_EQ(inst.AppRuns().size(), 2u);
    EXPECT_TRUE(NamesIn(inst.DownloadDir()).empty());
}

INSTANTIATE_TEST_SUITE_P(Updater, TwoSpellings, testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "NewestListedFirst" : "NewestListedLast");
});

// The names are the process's own: the root of the drive is shared.
TEST(LeadingBackslash, NamesAFileOfTheApplicationFolder) {
    const AnsiString id = IntToStr(static_cast<int>(GetCurrentProcessId()));
    const AnsiString a = "q6a" + id + ".dll", sub = "q6s" + id, b = sub + "\\q6b" + id + ".dll";
    HttpTestServer server;
    server.Route("/list.txt", HttpReply::Ok(UpdateList(
                                  "", false,
                                  {EntryLine("\\" + a, server.Url("/a.dll"), kListedWhen, 5),
                                   EntryLine("\\" + b, server.Url("/b.dll"), kListedWhen, 6)})));
    server.Route("/a.dll", HttpReply::Ok(kContent));
    server.Route("/b.dll", HttpReply::Ok("hello!"));
    Installation inst;
    inst.WriteSettings({"appname=Demo", "list=" + server.Url("/list.txt")});
    WriteFile(inst.App() + a, "installed");
    const AnsiString root = ExtractFileDrive(inst.App()) + "\\";
    const AtRoot left{{root + a, root + b}, {root + sub}};

    EXPECT_EQ(RunUpdater(inst), (std::vector<AnsiString>{Text(108), Text(113)}));
    ExpectInstalled(inst.App() + a, kContent);
    ExpectInstalled(inst.App() + b, "hello!");
    EXPECT_FALSE(Exists(root + a));
    EXPECT_FALSE(Exists(root + sub));

    EXPECT_TRUE(RunUpdater(inst).empty());
    EXPECT_EQ(RequestsFor(server, "/a.dll"), 1u);
    EXPECT_EQ(RequestsFor(server, "/b.dll"), 1u);
    EXPECT_EQ(inst.AppRuns().size(), 2u);
}

// An entry outside the first "[update]" section is no entry: the run updates nothing, says
// nothing and starts the application.
TEST(Sections, OnlyTheFirstUpdateSectionIsRead) {
    HttpTestServer server;
    const AnsiString entry = EntryLine("a.dll", server.Url("/a.dll"), kListedWhen, 5);
    const AnsiString lists[] = {
        "[UPDATE]\r\n" + entry + "\r\n",
        entry + "\r\n",
        "[update]\r\n[update]\r\n" + entry + "\r\n",
        "[message]\r\nNew!\r\n[update]\r\n[notes]\r\n" + entry + "\r\n",
    };
    server.Route("/a.dll", HttpReply::Ok(kContent));
    for (const AnsiString& list : lists) {
        SCOPED_TRACE(list);
        server.Route("/list.txt", HttpReply::Ok(list));
        Installation inst;
        inst.WriteSettings({"appname=Demo", "list=" + server.Url("/list.txt")});
        EXPECT_TRUE(RunUpdater(inst).empty());
        EXPECT_EQ(inst.AppRuns().size(), 1u);
        EXPECT_FALSE(Exists(inst.App() + "a.dll"));
    }
    EXPECT_EQ(RequestsFor(server, "/a.dll"), 0u);
}

} // namespace
