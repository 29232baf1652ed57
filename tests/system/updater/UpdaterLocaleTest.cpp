// The real updater under a user locale that writes dates as "2024. 05. 06": what it writes into
// its state file it reads back, so an update that says it was installed was installed, and what
// arrived before a cancel is kept.
#include "Installation.h"

#include "BoxWatcher.h"
#include "HttpTestServer.h"
#include "Misc.h"
#include "UiDriver.h"

#include <gtest/gtest.h>

namespace {

// Without the host locale Wine would take another, and the tests below would show nothing.
TEST(UnderALocaleOfDotsAndBlanks, TheLocaleIsThatOne) {
    char separator[8] = {};
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDATE, separator, sizeof separator);
    ASSERT_STREQ(separator, ". ") << "the test runs under another locale";
}

TEST(UnderALocaleOfDotsAndBlanks, AnInstalledUpdateIsInstalled) {
    HttpTestServer server;
    server.Route(
        "/list.txt",
        HttpReply::Ok(UpdateList("", false,
                                 {EntryLine("a.dll", server.Url("/a.dll"), kListedWhen, 5),
                                  EntryLine("sub\\b.dll", server.Url("/b.dll"), kListedWhen, 6)})));
    server.Route("/a.dll", HttpReply::Ok(kContent));
    server.Route("/b.dll", HttpReply::Ok("hello!"));
    Installation inst;
    inst.WriteSettings({"appname=Demo", "list=" + server.Url("/list.txt")});
    {
        Process updater(inst.CommandLine(), inst.StartDir());
        BoxWatcher boxes(updater.Id(), IDYES);
        EXPECT_EQ(updater.Wait(), 0);
        EXPECT_EQ(BoxTexts(boxes, Caption()), (std::vector<AnsiString>{Text(108), Text(113)}));
    }
    ExpectInstalled(inst.App() + "a.dll", kContent);
    ExpectInstalled(inst.App() + "sub\\b.dll", "hello!");
    EXPECT_TRUE(NamesIn(inst.DownloadDir()).empty());

    // Nothing is left to do: no question, no download, and the application starts.
    Process again(inst.CommandLine(), inst.StartDir());
    BoxWatcher boxes(again.Id(), IDYES);
    EXPECT_EQ(again.Wait(), 0);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(RequestsFor(server, "/a.dll"), 1u);
    EXPECT_EQ(RequestsFor(server, "/b.dll"), 1u);
    EXPECT_EQ(inst.AppRuns().size(), 2u);
}

TEST(UnderALocaleOfDotsAndBlanks, WhatArrivedBeforeACancelIsKept) {
    StalledRun run({{"0.dll", kContent}}); // arrives, then "a.dll" stalls
    ASSERT_TRUE(run.ReachStall());
    Press(ChildAt(run.form, 384, 120));
    EXPECT_EQ(run.updater->Wait(), 0);
    EXPECT_EQ(BoxTexts(*run.boxes, Caption()), (std::vector<AnsiString>{Text(108), Text(109)}));

    const AnsiString body(1000, 'x');
    run.server.Route("/a.dll", HttpReply::Ok(body));
    Process next(run.inst.CommandLine(), run.inst.StartDir());
    BoxWatcher boxes(next.Id(), IDYES);
    EXPECT_EQ(next.Wait(), 0);
    EXPECT_EQ(BoxTexts(boxes, Caption()), (std::vector<AnsiString>{Text(108), Text(113)}));
    EXPECT_EQ(RequestsFor(run.server, "/0.dll"), 1u);
    EXPECT_EQ(RequestsFor(run.server, "/a.dll"), 2u);
    ExpectInstalled(run.inst.App() + "0.dll", kContent);
    ExpectInstalled(run.inst.App() + "a.dll", body);
}

} // namespace
