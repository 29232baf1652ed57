#include "HttpMod.h"

#include "DebugOutput.h"
#include "HttpTestServer.h"
#include "Language.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The test library beside the program holds "#" and the number as each text.
struct Environment : testing::Environment {
    void SetUp() override {
        ASSERT_TRUE(LoadLanguageDll((ExtractFilePath(ExeName()) + "lang\\").c_str(), ""));
    }
};
const auto* const environment = testing::AddGlobalTestEnvironment(new Environment);

using Texts = std::vector<std::string>;

Texts Numbers(std::initializer_list<int> numbers) {
    Texts texts;
    for (int n : numbers)
        texts.push_back("#" + std::to_string(n));
    return texts;
}

// What the progress callback reads at one report.
struct Report {
    std::string status;
    int received;
    int total;
    std::string target;
};

class ModuleTest : public testing::Test {
  protected:
    ModuleTest() : http(nullptr) {
        http.SetOnStatus([this](TObject* sender) {
            EXPECT_EQ(sender, &http);
            reports.push_back(
                {http.GetStatus(), http.GetBytesRecvd(), http.GetBytesTotal(), http.GetTarget()});
            if (onReport)
                onReport();
        });
    }

    // The reported texts; how a body falls into packets is the network's affair, so a run of
    // packet reports counts once.
    Texts Statuses() const {
        Texts texts;
        for (const Report& report : reports)
            if (!(report.status == "#125" && !texts.empty() && texts.back() == "#125"))
                texts.push_back(report.status);
        return texts;
    }

    HttpTestServer server;
    THttp http;
    std::vector<Report> reports;
    std::function<void()> onReport;
};

} // namespace

TEST(CompleteUrl, Prefixes) {
    const std::pair<const char*, const char*> rows[] = {
        {"http://host/list.txt", "http://host/list.txt"},
        {"HTTP://host/list.txt", "HTTP://host/list.txt"},
        {"hTtP:host", "hTtP:host"},
        {"HTTP:", "HTTP:"},
        {"host/dir/list.txt", "http://host/dir/list.txt"},
        {"host:8080/list.txt", "http://host:8080/list.txt"},
        {"//host/list.txt", "http://host/list.txt"},
        {"/list.txt", "http:/list.txt"},
        {"ftp://host/list.txt", "http://ftp://host/list.txt"},
        {"https://host/list.txt", "http://https://host/list.txt"},
        {"http", "http://http"},
        {"h", "http://h"},
    };
    for (const auto& [url, completed] : rows) {
        SCOPED_TRACE(url);
        EXPECT_EQ(CompleteUrl(url), completed);
    }
}

// An empty URL returns before anything is reported, but after the client got its settings.
TEST_F(ModuleTest, SettingsReachTheClientBeforeEveryRequest) {
    EXPECT_FALSE(http.Request(""));
    EXPECT_EQ(http.GetRequestResult(), 2);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(http.NmHttp->Port, 80);
    EXPECT_EQ(http.NmHttp->TimeOut, 120000);
    EXPECT_EQ(http.NmHttp->ProxyPort, 0);
    EXPECT_EQ(http.NmHttp->ReportLevel, 0);

    struct Row {
        const char* name;
        std::function<void()> set;
        int timeOut;
        const char* proxy;
        int proxyPort;
    };
    const Row rows[] = {
        {"time-out", [&] { http.SetTimeOut(300); }, 300, "", 0},
        {"time-out 0", [&] { http.SetTimeOut(0); }, 120000, "", 0},
        {"negative time-out", [&] { http.SetTimeOut(-5); }, 120000, "", 0},
        {"proxy port without proxy", [&] { http.SetProxyPort(8080); }, 120000, "", 0},
        {"proxy", [&] { http.SetProxy("proxy.test"); }, 120000, "proxy.test", 8080},
        {"negative proxy port", [&] { http.SetProxyPort(-1); }, 120000, "proxy.test", 8080},
        {"proxy port 0", [&] { http.SetProxyPort(0); }, 120000, "proxy.test", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.set();
        http.NmHttp->HeaderInfo.UserId = "stale";
        http.NmHttp->HeaderInfo.Password = "stale";
        EXPECT_FALSE(http.Request(""));
        EXPECT_EQ(http.NmHttp->TimeOut, row.timeOut);
        EXPECT_EQ(http.NmHttp->Proxy, row.proxy);
        EXPECT_EQ(http.NmHttp->ProxyPort, row.proxyPort);
        EXPECT_EQ(http.NmHttp->HeaderInfo.UserId, "");
        EXPECT_EQ(http.NmHttp->HeaderInfo.Password, "");
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(ModuleTest, EmptyProxyWithAPortConnectsDirectly) {
    http.SetProxyPort(8080);
    server.Enqueue(HttpReply::Ok("x"));
    AnsiString body;
    EXPECT_TRUE(http.GetToString(body, server.Url("/a")));
    EXPECT_EQ(server.Requests().at(0).substr(0, 35), "GET /a HTTP/1.0\r\nHost: 127.0.0.1\r\nA");
}

TEST_F(ModuleTest, StatusTextsOfARequest) {
    struct Row {
        const char* name;
        std::vector<HttpReply> replies;
        const char* user;
        const char* password;
        bool result;
        int requestResult;
        Texts texts;
    };
    const Row rows[] = {
        {"success",
         {HttpReply::Ok("list")},
         "",
         "",
         true,
         2,
         Numbers({131, 123, 119, 125, 129, 121})},
        {"error status",
         {HttpReply::NotFound()},
         "",
         "",
         false,
         2,
         Numbers({131, 123, 119, 125, 122, 121})},
        {"authentication, then success",
         {HttpReply::Challenge(), HttpReply::Ok("list")},
         "user",
         "pass",
         true,
         2,
         Numbers({131, 123, 119, 125, 122, 121, 118, 123, 119, 125, 129, 121})},
        {"authentication twice",
         {HttpReply::Challenge(), HttpReply::Challenge()},
         "user",
         "pass",
         false,
         2,
         Numbers({131, 123, 119, 125, 122, 121, 118, 123, 119, 125, 122, 121, 118})},
        {"redirect",
         {HttpReply::Redirect(302, server.Url("/b")), HttpReply::Ok("list")},
         "",
         "",
         true,
         2,
         Numbers({131, 123, 119, 125, 121, 127, 123, 119, 125, 129, 121})},
        {"stall", {HttpReply().Pause(60000)}, "", "", false, 1, Numbers({131, 123, 119, 121})},
        {"kept open after the body",
         {HttpReply::Ok("list").Pause(60000)},
         "",
         "",
         true,
         2,
         Numbers({131, 123, 119, 125, 129, 121})},
        {"cut before its length",
         {HttpReply(HttpReply::Head("HTTP/1.0 200 OK", {"Content-Length: 100"}), "li")},
         "",
         "",
         false,
         1,
         Numbers({131, 123, 119, 125, 121})},
        {"status beyond the int range",
         {HttpReply(HttpReply::Head("HTTP/1.0 4040000000 Not Found"), "list")},
         "",
         "",
         false,
         2,
         Numbers({131, 123, 119, 125, 122, 121})},
    };
    http.SetTimeOut(500);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const HttpReply& reply : row.replies)
            server.Enqueue(reply);
        http.SetUserId(row.user);
        http.SetPassword(row.password);
        reports.clear();
        AnsiString body = "untouched";
        EXPECT_EQ(http.GetToString(body, server.Url("/a")), row.result);
        EXPECT_EQ(http.GetRequestResult(), row.requestResult);
        EXPECT_EQ(Statuses(), row.texts);
        EXPECT_EQ(body, row.result ? "list" : "untouched");
    }
}

TEST_F(ModuleTest, StatusTextsOfFailuresBeforeTheRequest) {
    struct Row {
        const char* name;
        std::string url;
        Texts texts;
    };
    const Row rows[] = {
        {"connection refused", "127.0.0.1:" + std::to_string(ClosedPort()) + "/list.txt",
         Numbers({131, 123, 120, 121})},
        {"invalid host", kInvalidHost + "/list.txt", Numbers({131, 124, 121})},
        {"no host", "/list.txt", Numbers({131})},
        {"another scheme", "ftp://host/list.txt", Numbers({131})},
        {"user name", "user@host/list.txt", Numbers({131})},
        {"blank in the host", "h st/list.txt", Numbers({131})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        reports.clear();
        AnsiString body;
        EXPECT_FALSE(http.GetToString(body, row.url));
        EXPECT_EQ(http.GetRequestResult(), 1);
        EXPECT_EQ(Statuses(), row.texts);
    }
    // An empty URL leaves the result of the request before it.
    EXPECT_FALSE(http.Request(""));
    EXPECT_EQ(http.GetRequestResult(), 1);
}

TEST_F(ModuleTest, TheClientsErrorReachesTheDebuggerOutput) {
    const std::string refused = "127.0.0.1:" + std::to_string(ClosedPort()) + "/list.txt";
    struct Row {
        const char* name;
        std::string url;
        std::string output;
    };
    const Row rows[] = {
        {"connection refused", refused,
         "HttpModTest.exe: GET http://" + refused + ": Cannot connect (error 10061)\n"},
        {"invalid host", kInvalidHost + "/list.txt",
         "HttpModTest.exe: GET http://" + kInvalidHost + "/list.txt: The host " + kInvalidHost +
             " has no address\n"},
        {"user name", "http://user@host/list.txt",
         "HttpModTest.exe: GET http://user@host/list.txt: The URL names a user name before its "
         "host: http://user@host/list.txt; user names go in the settings' user= and pass=\n"},
        {"user name and password", "user:pw@host/list.txt",
         "HttpModTest.exe: GET http://user:***@host/list.txt: The URL names a user name before "
         "its host: http://user:***@host/list.txt; user names go in the settings' user= and "
         "pass=\n"},
        {"password under another scheme", "ftp://user:pw@host/list.txt",
         "HttpModTest.exe: GET ftp://user:***@host/list.txt: only http:// URLs are fetched\n"},
        {"blank in the host", "h st/list.txt",
         "HttpModTest.exe: GET http://h st/list.txt: The URL's host holds the byte 0x20, which no "
         "host name has: http://h st/list.txt\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const DebugOutput output;
        AnsiString body;
        EXPECT_FALSE(http.GetToString(body, row.url));
        EXPECT_EQ(output.Text(), row.output);
    }
}

TEST_F(ModuleTest, SecondAttemptCarriesTheCredentials) {
    struct Row {
        const char* user;
        const char* password;
        const char* authorization; // of the second request; empty when none
    };
    const Row rows[] = {
        {"user", "pass", "Authorization: Basic dXNlcjpwYXNz\r\n"},
        {"user", "", ""},
        {"", "pass", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.user) + "/" + row.password);
        const std::size_t before = server.Requests().size();
        server.Enqueue(HttpReply::Challenge());
        server.Enqueue(HttpReply::Challenge());
        http.SetUserId(row.user);
        http.SetPassword(row.password);
        EXPECT_FALSE(http.Request(server.Url("/a")));
        const auto requests = server.Requests();
        ASSERT_EQ(requests.size() - before, 2u);
        EXPECT_EQ(requests[before].find("Authorization"), std::string::npos);
        if (*row.authorization)
            EXPECT_NE(requests[before + 1].find(row.authorization), std::string::npos);
        else
            EXPECT_EQ(requests[before + 1].find("Authorization"), std::string::npos);
    }
}

// Credentials go to the server the request was made to, never along a redirect to another one.
TEST_F(ModuleTest, CredentialsStayWithTheServerAsked) {
    struct Row {
        const char* name;
        std::vector<HttpReply> first;  // replies of the server asked
        std::vector<HttpReply> second; // replies of the server redirected to
        bool result;
        std::vector<bool> firstAuthorized;
    };
    HttpTestServer other;
    const auto toOther = HttpReply::Redirect(302, other.Url("/b"));
    const Row rows[] = {
        {"redirect after a 401",
         {HttpReply::Challenge(), toOther},
         {HttpReply::Ok("x")},
         true,
         {false, true}},
        {"401 after a redirect",
         {toOther, toOther},
         {HttpReply::Challenge(), HttpReply::Challenge()},
         false,
         {false, true}},
        {"path-only redirect after a 401",
         {HttpReply::Challenge(), HttpReply::Redirect(302, "/b"), HttpReply::Ok("x")},
         {},
         true,
         {false, true, true}},
    };
    http.SetUserId("user");
    http.SetPassword("pass");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::size_t firstBefore = server.Requests().size();
        const std::size_t secondBefore = other.Requests().size();
        for (const HttpReply& reply : row.first)
            server.Enqueue(reply);
        for (const HttpReply& reply : row.second)
            other.Enqueue(reply);
        EXPECT_EQ(http.Request(server.Url("/a")), row.result);
        const auto firstRequests = server.Requests();
        ASSERT_EQ(firstRequests.size() - firstBefore, row.firstAuthorized.size());
        for (std::size_t i = 0; i < row.firstAuthorized.size(); ++i)
            EXPECT_EQ(firstRequests[firstBefore + i].find("Authorization: Basic dXNlcjpwYXNz") !=
                          std::string::npos,
                      row.firstAuthorized[i])
                << i;
        const auto secondRequests = other.Requests();
        EXPECT_EQ(secondRequests.size() - secondBefore, row.second.size());
        for (std::size_t i = secondBefore; i < secondRequests.size(); ++i)
            EXPECT_EQ(secondRequests[i].find("Authorization"), std::string::npos) << i;
    }
}

TEST_F(ModuleTest, CountsAndTargetAsTheProgressSeesThem) {
    TempDir dir;
    const AnsiString path = dir / "file.bin";
    struct Row {
        const char* name;
        HttpReply reply;
        bool toFile;
        int total;
    };
    const std::string body(5000, 'z');
    const Row rows[] = {
        {"announced, to a file",
         HttpReply(HttpReply::Head("HTTP/1.0 200 OK", {"Content-Length: 5000"}))
             .SendPaced(body, 1000, 20),
         true, 5000},
        {"not announced, to memory",
         HttpReply(HttpReply::Head("HTTP/1.0 200 OK")).SendPaced(body, 1000, 20), false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server.Enqueue(row.reply);
        reports.clear();
        AnsiString text;
        EXPECT_TRUE(row.toFile ? http.GetToFile(path, server.Url("/a"))
                               : http.GetToString(text, server.Url("/a")));
        bool receiving = false;
        int last = 0;
        for (const Report& report : reports) {
            SCOPED_TRACE(report.status);
            EXPECT_EQ(report.target, row.toFile ? path : "#130");
            receiving = receiving || report.status == "#125";
            if (!receiving) {
                EXPECT_EQ(report.received, 0);
                EXPECT_EQ(report.total, 0);
                continue;
            }
            EXPECT_GE(report.received, last);
            last = report.received;
            EXPECT_EQ(report.total, row.total);
        }
        EXPECT_EQ(last, 5000);
    }
}

TEST_F(ModuleTest, BodiesOfReplies) {
    TempDir dir;
    const AnsiString path = dir / "file.bin";
    server.Enqueue(HttpReply::NotFound());
    EXPECT_FALSE(http.GetToFile(path, server.Url("/missing")));
    EXPECT_EQ(http.GetRequestResult(), 2);
    EXPECT_EQ(ReadFile(path), "not found");

    server.Enqueue(HttpReply::Ok(""));
    EXPECT_TRUE(http.GetToFile(path, server.Url("/empty")));
    EXPECT_EQ(ReadFile(path), "");

    server.Enqueue(HttpReply::Ok(""));
    AnsiString text = "before";
    EXPECT_TRUE(http.GetToString(text, server.Url("/empty")));
    EXPECT_EQ(text, "");
}

TEST_F(ModuleTest, AbortFromTheProgressCallback) {
    TempDir dir;
    server.Enqueue(
        HttpReply(HttpReply::Head("HTTP/1.0 200 OK")).SendPaced(std::string(20, 'x'), 1, 50));
    onReport = [&] {
        if (reports.back().status == "#125") {
            onReport = nullptr;
            http.Abort();
        }
    };
    EXPECT_FALSE(http.GetToFile(dir / "file.bin", server.Url("/a")));
    EXPECT_EQ(http.GetRequestResult(), 1);
    EXPECT_EQ(Statuses(), Numbers({131, 123, 119, 125, 132, 121}));
    EXPECT_FALSE(http.NmHttp->Connected());
}

// An abort that lands after the success event still fails the request.
TEST_F(ModuleTest, AbortAfterTheSuccessEvent) {
    TempDir dir;
    onReport = [&] {
        if (reports.back().status == "#129")
            http.Abort();
    };
    for (const bool toFile : {true, false}) {
        SCOPED_TRACE(toFile ? "to a file" : "to a text");
        server.Enqueue(HttpReply::Ok("list"));
        AnsiString text;
        EXPECT_FALSE(toFile ? http.GetToFile(dir / "file.bin", server.Url("/a"))
                            : http.GetToString(text, server.Url("/a")));
    }
}

namespace {
THttp* moduleToAbort;
void CALLBACK AbortOnTimer(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    moduleToAbort->Abort();
}
} // namespace

// The cancel button's way: a window message handled while the request waits.
TEST_F(ModuleTest, AbortFromAWindowMessageDuringTheRequest) {
    server.Enqueue(HttpReply().Pause(60000));
    moduleToAbort = &http;
    SetTimer(nullptr, 0, 100, AbortOnTimer);
    AnsiString body = "untouched";
    EXPECT_FALSE(http.GetToString(body, server.Url("/a")));
    EXPECT_EQ(http.GetRequestResult(), 1);
    EXPECT_EQ(body, "untouched");
    EXPECT_EQ(Statuses(), Numbers({131, 123, 119, 132, 121}));
}

TEST_F(ModuleTest, AbortWithoutATransferOnlyReports) {
    http.Abort();
    EXPECT_EQ(Statuses(), Numbers({132}));
    server.Enqueue(HttpReply::Ok("list"));
    AnsiString body;
    EXPECT_TRUE(http.GetToString(body, server.Url("/a")));
    EXPECT_EQ(body, "list");
}

// The time-out limits the silence between packets, never the whole transfer.
TEST_F(ModuleTest, TimeOutBetweenPackets) {
    http.SetTimeOut(1000);
    const std::string body(15, 'p');
    server.Enqueue(HttpReply(HttpReply::Head("HTTP/1.0 200 OK")).SendPaced(body, 1, 200));
    AnsiString text;
    EXPECT_TRUE(http.GetToString(text, server.Url("/a")));
    EXPECT_EQ(text, body);

    http.SetTimeOut(500);
    server.Enqueue(HttpReply(HttpReply::Head("HTTP/1.0 200 OK"), "a").Pause(3000).Send("b"));
    EXPECT_FALSE(http.GetToString(text, server.Url("/a")));
    EXPECT_EQ(http.GetRequestResult(), 1);
}

// Every packet writes the time-out with the toggle, which no request resets.
TEST_F(ModuleTest, TimeOutToggleAlternatesAcrossRequests) {
    http.SetTimeOut(5000);
    std::vector<int> written;
    onReport = [&] {
        if (reports.back().status == "#125")
            written.push_back(http.NmHttp->TimeOut);
    };
    for (int request = 0; request < 2; ++request) {
        server.Enqueue(
            HttpReply(HttpReply::Head("HTTP/1.0 200 OK")).SendPaced(std::string(3, 'x'), 1, 50));
        AnsiString body;
        EXPECT_TRUE(http.GetToString(body, server.Url("/a")));
    }
    ASSERT_GE(written.size(), 2u);
    EXPECT_EQ(written[0], 5001);
    for (std::size_t i = 1; i < written.size(); ++i)
        EXPECT_EQ(written[i], written[i - 1] == 5001 ? 5000 : 5001) << i;
}

TEST_F(ModuleTest, ClientStatusTextsWithAHigherReportLevel) {
    http.NmHttp->ReportLevel = kStatusConnection;
    server.Enqueue(HttpReply::Ok("x"));
    EXPECT_TRUE(http.Request(server.Url("/a")));
    const Texts texts = Statuses();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "#128Connected"), texts.end());
    EXPECT_EQ(texts.back(), "#121");
    EXPECT_EQ(texts[texts.size() - 2], "#128Disconnected");
}
