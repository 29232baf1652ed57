/*
 * Supports the updater's system tests. It sets up an installed application in a temporary folder,
 * writes the updater's settings, and checks the files, requests and message boxes the updater
 * leaves behind. StalledRun serves a download that stops after 400 of its 1000 bytes, then starts
 * the updater. ReachStall then waits for the updater's window and for the status line to show that
 * count.
 */
#include "Installation.h"

#include "Language.h"
#include "Misc.h"
#include "UiDriver.h"

#include <gtest/gtest.h>

#include <algorithm>

AnsiString Text(int number) {
    // The static loads the library on the first call only, but a failed load is reported again by
    // every call.
    static const bool loaded = LoadLanguageDll(ExtractFilePath(DosPath(LANG_DLL)).c_str(), "");
    EXPECT_TRUE(loaded);
    return LoadLangString(number);
}

void ExpectInstalled(const AnsiString& path, const AnsiString& content, TDateTime time) {
    const TFileStamp stamp = GetFileStamp(path);
    EXPECT_EQ(stamp.Size, static_cast<int>(content.size())) << path;
    EXPECT_EQ(stamp.Time, time) << path;
    // The content is read only when the stamp's size is not -1.
    if (stamp.Size != -1) {
        EXPECT_EQ(ReadFile(path), content) << path;
    }
}

std::size_t RequestsFor(const HttpTestServer& server, const std::string& target) {
    const auto requests = server.Requests();
    return std::count_if(requests.begin(), requests.end(), [&](const std::string& request) {
        // The prefix ends in a blank, so "/a.dll" does not also count "/a.dll.bak". target.size()
        // + 5 is the length of "GET <target> ".
        return request.compare(0, target.size() + 5, "GET " + target + " ") == 0;
    });
}

Installation::Installation() {
    CreateDirectoryA(App().c_str(), nullptr);
    CreateDirectoryA(UpdaterDir().c_str(), nullptr);
    CreateDirectoryA(StartDir().c_str(), nullptr);
    CopyTo(DosPath(FAKEAPP_EXE), App() + "fakeapp.exe");
    CopyTo(DosPath(QUEN6AUX_EXE), Exe());
    CopyTo(DosPath(LANG_DLL), UpdaterDir() + "quen6aux_lang.dll");
}

void Installation::WriteSettings(const std::vector<AnsiString>& lines) const {
    AnsiString text = "[update]\r\n";
    bool exec = false;
    for (const AnsiString& line : lines) {
        text += line + "\r\n";
        // Only a line that begins with "exec=" counts. The default is added after all the lines.
        exec = exec || line.compare(0, 5, "exec=") == 0;
    }
    if (!exec)
        text += "exec=fakeapp.exe\r\n";
    WriteFile(UpdaterDir() + "quen6.ini", text);
}

AnsiString Installation::CommandLine(const AnsiString& rest) const {
    return "\"" + Exe() + "\"" + rest;
}

std::vector<AnsiString> BoxTexts(const BoxWatcher& watcher, const AnsiString& caption) {
    std::vector<AnsiString> texts;
    for (const SeenBox& box : watcher.Boxes()) {
        EXPECT_EQ(box.caption, caption) << box.text;
        texts.push_back(box.text);
    }
    return texts;
}

StalledRun::StalledRun(const std::vector<std::pair<AnsiString, AnsiString>>& arriving) {
    std::vector<AnsiString> entries;
    for (const auto& [path, content] : arriving) {
        server.Route("/" + path, HttpReply::Ok(content));
        entries.push_back(
            EntryLine(path, server.Url("/" + path), kListedWhen, static_cast<int>(content.size())));
    }
    // a.dll is listed after the arriving files, which are fetched before the stall.
    entries.push_back(EntryLine("a.dll", server.Url("/a.dll"), kListedWhen, 1000));
    server.Route("/list.txt", HttpReply::Ok(UpdateList("", false, entries)));
    const AnsiString body(1000, 'x');
    // The header promises 1000 bytes. After 400 the server pauses for ten deadlines before sending
    // the rest.
    server.Route("/a.dll", HttpReply(HttpReply::Head("HTTP/1.0 200 OK", {"Content-Length: 1000"}),
                                     body.substr(0, 400))
                               .Pause(10 * kDeadlineMs)
                               .Send(body.substr(400)));
    inst.WriteSettings({"appname=Demo", "timeout=3600", "list=" + server.Url("/list.txt")});
    updater = std::make_unique<Process>(inst.CommandLine(), inst.StartDir());
}

bool StalledRun::ReachStall() {
    form = WaitForWindow(updater->Id(), "TForm");
    if (!form)
        return false;
    boxes = std::make_unique<BoxWatcher>(updater->Id(), IDYES);
    line = ChildAt(form, 16, 48);
    return WaitUntil([&] {
        const AnsiString text = WindowText(line);
        // The size test keeps compare from starting before the text begins, and the text ends in
        // ";400/1000" once the first part has arrived.
        return text.size() > 9 && text.compare(text.size() - 9, 9, ";400/1000") == 0;
    });
}
