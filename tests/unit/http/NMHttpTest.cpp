#include "NMHttp.h"

#include "HttpTestServer.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace {

const std::string kAccept =
    "Accept: www/source, text/html, video/mpeg, image/jpeg, image/x-tiff\r\n"
    "Accept: image/x-rgb, image/x-xbm, image/gif, */*, application/postscript\r\n";
const std::string kContentType = "Content-type: application/x-www-form-urlencoded\r\n";

using Events = std::vector<std::string>;

class ClientTest : public testing::Test {
  protected:
    ClientTest() : http(nullptr) {
        http.TimeOut = 10000;
        http.OnAboutToSend = [this](TObject* sender) { Note("AboutToSend", sender); };
        http.OnAuthenticationNeeded = [this](TObject* sender) {
            Note("AuthenticationNeeded", sender);
        };
        http.OnConnect = [this](TObject* sender) { Note("Connect", sender); };
        http.OnConnectionFailed = [this](TObject* sender) { Note("ConnectionFailed", sender); };
        http.OnDisconnect = [this](TObject* sender) { Note("Disconnect", sender); };
        http.OnFailure = [this](TCmdType) { Note("Failure", &http); };
        http.OnHostResolved = [this](TObject* sender) { Note("HostResolved", sender); };
        http.OnInvalidHost = [this](bool&) { Note("InvalidHost", &http); };
        http.OnPacketRecvd = [this](TObject* sender) {
            Note("PacketRecvd", sender);
            received.push_back(http.BytesReceived());
            if (onPacket)
                onPacket();
        };
        http.OnPacketSent = [this](TObject* sender) { Note("PacketSent", sender); };
        http.OnRedirect = [this](bool& handled) {
            Note("Redirect", &http);
            handled = stopAtRedirect;
        };
        http.OnSuccess = [this](TCmdType) { Note("Success", &http); };
    }

    void Note(const char* name, TObject* sender) {
        EXPECT_EQ(sender, &http) << name;
        // How a body falls into packets is the network's affair: a run counts once.
        if (!(name == std::string("PacketRecvd") && !events.empty() && events.back() == name))
            events.push_back(name);
    }

    // Runs Get and tells whether it raised ESockError.
    bool GetRaises(const std::string& url) {
        try {
            http.Get(url);
            return false;
        } catch (const ESockError&) {
            return true;
        }
    }

    HttpTestServer server;
    TNMHTTP http;
    Events events;
    std::vector<int> received; // BytesReceived at every packet
    std::function<void()> onPacket;
    bool stopAtRedirect = false;
};

const Events kSuccess{"AboutToSend", "HostResolved", "Connect",
                      "PacketRecvd", "Success",      "Disconnect"};

} // namespace

TEST_F(ClientTest, RequestBytes) {
    struct Row {
        const char* name;
        bool proxy;
        const char* user;
        const char* password;
        std::string expected;
    };
    const std::string host = "Host: 127.0.0.1\r\n";
    const std::string direct = "GET /dir/file.txt?a=1&b=2 HTTP/1.0\r\n" + host + kAccept;
    const std::string viaProxy = "GET http://origin.test:8080/dir/file.txt?a=1&b=2 HTTP/1.0\r\n"
                                 "Proxy-Connection: Keep-Alive\r\n"
                                 "Host: origin.test\r\n" +
                                 kAccept;
    const std::string auth = "Authorization: Basic dXNlcjpzM2NyZXQ6eA==\r\n";
    const Row rows[] = {
        {"direct", false, "", "", direct + kContentType + "\r\n"},
        {"direct with credentials", false, "user", "s3cret:x",
         direct + auth + kContentType + "\r\n"},
        {"user only", false, "user", "", direct + kContentType + "\r\n"},
        {"password only", false, "", "s3cret:x", direct + kContentType + "\r\n"},
        {"proxy", true, "", "", viaProxy + kContentType + "\r\n"},
        {"proxy with credentials", true, "user", "s3cret:x",
         viaProxy + auth + kContentType + "\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server.Enqueue(HttpReply::Ok("x"));
        http.Proxy = row.proxy ? "127.0.0.1" : "";
        http.ProxyPort = server.Port();
        http.HeaderInfo.UserId = row.user;
        http.HeaderInfo.Password = row.password;
        http.Get(row.proxy ? std::string("http://origin.test:8080/dir/file.txt?a=1&b=2")
                           : server.Url("/dir/file.txt?a=1&b=2"));
        EXPECT_EQ(server.Requests().back(), row.expected);
    }
}

TEST_F(ClientTest, TargetOfAUrlWithoutPathIsTheRoot) {
    server.Enqueue(HttpReply::Ok("x"));
    http.Get(server.Url(""));
    EXPECT_EQ(server.Requests().at(0).substr(0, 16), "GET / HTTP/1.0\r\n");
}

TEST_F(ClientTest, EventsOfAnExchange) {
    struct Row {
        const char* name;
        std::vector<HttpReply> replies;
        bool raises;
        Events expected;
    };
    const Row rows[] = {
        {"success", {HttpReply::Ok("body")}, false, kSuccess},
        {"success without a body",
         {HttpReply::Ok("")},
         false,
         {"AboutToSend", "HostResolved", "Connect", "Success", "Disconnect"}},
        {"status 0", {HttpReply(HttpReply::Head("HTTP/1.0 OK"), "b")}, false, kSuccess},
        {"status beyond the int range",
         {HttpReply(HttpReply::Head("HTTP/1.0 4040000000 Not Found"), "page")},
         false,
         {"AboutToSend", "HostResolved", "Connect", "PacketRecvd", "Failure", "Disconnect"}},
        {"not found",
         {HttpReply::NotFound()},
         false,
         {"AboutToSend", "HostResolved", "Connect", "PacketRecvd", "Failure", "Disconnect"}},
        {"authentication needed",
         {HttpReply::Challenge()},
         false,
         {"AboutToSend", "HostResolved", "Connect", "PacketRecvd", "Failure", "Disconnect",
          "AuthenticationNeeded"}},
        {"redirect",
         {HttpReply::Redirect(301, server.Url("/next")), HttpReply::Ok("final")},
         false,
         {"AboutToSend", "HostResolved", "Connect", "PacketRecvd", "Disconnect", "Redirect",
          "AboutToSend", "HostResolved", "Connect", "PacketRecvd", "Success", "Disconnect"}},
        {"repeat after 299",
         {HttpReply(HttpReply::Head("HTTP/1.0 299 Again"), "again"), HttpReply::Ok("x")},
         false,
         {"AboutToSend", "HostResolved", "Connect", "PacketRecvd", "Disconnect", "AboutToSend",
          "HostResolved", "Connect", "PacketRecvd", "Success", "Disconnect"}},
        {"repeat after 303",
         {HttpReply(HttpReply::Head("HTTP/1.0 303 See Other")), HttpReply::Ok("x")},
         false,
         {"AboutToSend", "HostResolved", "Connect", "Disconnect", "Redirect", "AboutToSend",
          "HostResolved", "Connect", "PacketRecvd", "Success", "Disconnect"}},
        {"repeat after 399 without a redirect",
         {HttpReply(HttpReply::Head("HTTP/1.0 399 What")), HttpReply::Ok("x")},
         false,
         {"AboutToSend", "HostResolved", "Connect", "Disconnect", "AboutToSend", "HostResolved",
          "Connect", "PacketRecvd", "Success", "Disconnect"}},
        {"stall before the header",
         {HttpReply().Pause(60000)},
         true,
         {"AboutToSend", "HostResolved", "Connect", "Disconnect"}},
        {"closed within the header",
         {HttpReply().Send("HTTP/1.0 200 OK\r\nContent-Le")},
         true,
         {"AboutToSend", "HostResolved", "Connect", "Disconnect"}},
        {"two different lengths",
         {HttpReply(
             HttpReply::Head("HTTP/1.0 200 OK", {"Content-Length: 10", "Content-Length: 40"}),
             std::string(40, 'b'))},
         true,
         {"AboutToSend", "HostResolved", "Connect", "Disconnect"}},
        {"length no number",
         {HttpReply(HttpReply::Head("HTTP/1.0 200 OK", {"Content-Length: 4 bytes"}), "whole")},
         true,
         {"AboutToSend", "HostResolved", "Connect", "Disconnect"}},
        {"length folded onto a second line",
         {HttpReply(HttpReply::Head("HTTP/1.0 200 OK", {"Content-Length:", " 5"}), "whole")},
         true,
         {"AboutToSend", "HostResolved", "Connect", "Disconnect"}},
        {"list of two lengths",
         {HttpReply(HttpReply::Head("HTTP/1.0 200 OK", {"Content-Length: 5, 6"}), "whole")},
         true,
         {"AboutToSend", "HostResolved", "Connect", "Disconnect"}},
        {"redirect with a length that is none",
         {HttpReply(HttpReply::Head("HTTP/1.0 302 Found",
                                    {"Location: " + server.Url("/b"), "Content-Length: -5"}),
                    "moved")},
         true,
         {"AboutToSend", "HostResolved", "Connect", "Disconnect"}},
        {"redirect to a user name",
         {HttpReply::Redirect(302,
                              "http://user@127.0.0.1:" + std::to_string(server.Port()) + "/b")},
         true,
         {"AboutToSend", "HostResolved", "Connect", "PacketRecvd", "Disconnect", "Redirect"}},
        {"redirect to a host with a blank",
         {HttpReply::Redirect(302, "http://127.0.0.1 :" + std::to_string(server.Port()) + "/b")},
         true,
         {"AboutToSend", "HostResolved", "Connect", "PacketRecvd", "Disconnect", "Redirect"}},
        // A server that moved to HTTPS: no request goes there in clear text.
        {"redirect to https",
         {HttpReply::Redirect(301, "https://127.0.0.1:" + std::to_string(server.Port()) + "/a")},
         true,
         {"AboutToSend", "HostResolved", "Connect", "PacketRecvd", "Disconnect", "Redirect"}},
        {"redirect to another scheme",
         {HttpReply::Redirect(302, "FTP://127.0.0.1:" + std::to_string(server.Port()) + "/a")},
         true,
         {"AboutToSend", "HostResolved", "Connect", "PacketRecvd", "Disconnect", "Redirect"}},
    };
    http.TimeOut = 300;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const HttpReply& reply : row.replies)
            server.Enqueue(reply);
        events.clear();
        EXPECT_EQ(GetRaises(server.Url("/a")), row.raises);
        EXPECT_EQ(events, row.expected);
        EXPECT_FALSE(http.Connected());
    }
}

TEST_F(ClientTest, EventsOfFailuresBeforeTheRequest) {
    struct Row {
        const char* name;
        std::string url;
        Events expected;
    };
    const Row rows[] = {
        {"connection refused",
         "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/",
         {"AboutToSend", "HostResolved", "ConnectionFailed", "Disconnect"}},
        {"invalid host",
         "http://" + kInvalidHost + "/",
         {"AboutToSend", "InvalidHost", "Disconnect"}},
        {"no host", "http:/file.txt", {}},
        {"empty host", "http:///file.txt", {}},
        {"no port after the colon", "http://ftp://host/file.txt", {}},
        {"port not a number", "http://127.0.0.1:8o/", {}},
        {"port out of range", "http://127.0.0.1:65536/", {}},
        {"blank in the host", "http://127.0.0.1 /", {}},
        {"control byte in the host", "http://127.0.0.\x01/", {}},
        {"user name", "http://user@127.0.0.1:" + std::to_string(server.Port()) + "/", {}},
        {"open bracket", "http://[", {}},
        {"empty brackets", "http://[]h", {}},
        {"two at signs", "http://@@/", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        events.clear();
        EXPECT_TRUE(GetRaises(row.url));
        EXPECT_EQ(events, row.expected);
        EXPECT_FALSE(http.Connected());
    }
    EXPECT_TRUE(server.Requests().empty());
}

// A proxy would pass on what the client names as the host: a refused URL goes nowhere.
TEST_F(ClientTest, RefusedUrlsReachNoProxy) {
    http.Proxy = "127.0.0.1";
    http.ProxyPort = server.Port();
    for (const char* url : {"http://h st/", "http://ho\x01st/", "http://user@host/",
                            "http://user:secret@host/", "http://[", "http://[]h", "http://@@/"}) {
        SCOPED_TRACE(url);
        events.clear();
        EXPECT_TRUE(GetRaises(url));
        EXPECT_EQ(events, Events{});
    }
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(ClientTest, InvalidHostHandledAsksAgain) {
    int lookUps = 0;
    http.OnInvalidHost = [&](bool& handled) { handled = ++lookUps < 3; };
    EXPECT_TRUE(GetRaises("http://" + kInvalidHost + "/"));
    EXPECT_EQ(lookUps, 3);
}

TEST_F(ClientTest, ProxyPortZeroConnectsNowhere) {
    http.Proxy = "127.0.0.1";
    http.ProxyPort = 0;
    EXPECT_TRUE(GetRaises(server.Url("/a")));
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(ClientTest, BodyInMemoryAndCounts) {
    const std::string body(200000, 'b');
    server.Enqueue(HttpReply(HttpReply::Head("HTTP/1.0 200 OK", {"Content-Length: 200000"}))
                       .SendPaced(body, 50000, 20));
    http.Get(server.Url("/a"));
    EXPECT_EQ(http.Body, body);
    EXPECT_EQ(http.ContentLength(), 200000);
    EXPECT_EQ(http.BytesReceived(), 200000);
    ASSERT_FALSE(received.empty());
    for (std::size_t i = 1; i < received.size(); ++i)
        EXPECT_LT(received[i - 1], received[i]);
    EXPECT_EQ(received.back(), 200000);

    // Counts start anew with each reply.
    received.clear();
    server.Enqueue(HttpReply(HttpReply::Head("HTTP/1.0 200 OK"), "xyz"));
    http.Get(server.Url("/b"));
    EXPECT_EQ(http.Body, "xyz");
    EXPECT_EQ(http.ContentLength(), 0);
    EXPECT_EQ(received.back(), 3);
}

// A body ends when its announced length has arrived, or, without one, when the server closes;
// ending it at its length gives what the server's close would have given.
TEST_F(ClientTest, BodyEndsAtItsAnnouncedLengthOrTheClose) {
    struct Row {
        const char* name;
        HttpReply reply;
        bool raises;
        std::string body;
        Events expected;
    };
    const auto head = [](const std::string& length) {
        return HttpReply::Head("HTTP/1.0 200 OK", {length});
    };
    const std::string paced(3000, 'p');
    const Events cut{"AboutToSend", "HostResolved", "Connect", "PacketRecvd", "Disconnect"};
    // Without a close the server holds the connection longer than the time-out.
    const Row rows[] = {
        {"kept open after the body", HttpReply(head("Content-Length: 4"), "body").Pause(60000),
         false, "body", kSuccess},
        {"kept open after an empty body", HttpReply(head("Content-Length: 0")).Pause(60000), false,
         "", Events{"AboutToSend", "HostResolved", "Connect", "Success", "Disconnect"}},
        {"kept open after a body in packets",
         HttpReply(HttpReply::Head("HTTP/1.0 200 OK", {"content-length:3000"}))
             .SendPaced(paced, 700, 20)
             .Pause(60000),
         false, paced, kSuccess},
        {"kept open after an error page",
         HttpReply(HttpReply::Head("HTTP/1.0 404 Not Found", {"Content-Length: 4"}), "page")
             .Pause(60000),
         false, "page",
         Events{"AboutToSend", "HostResolved", "Connect", "PacketRecvd", "Failure", "Disconnect"}},
        {"more than announced", HttpReply(head("Content-Length: 4"), "bodyAndMore"), false, "body",
         kSuccess},
        {"closed before the announced length", HttpReply(head("Content-Length: 1000"), "short"),
         true, "short", cut},
        {"closed between packets before the announced length",
         HttpReply(head("Content-Length: 1000")).SendPaced("abcdef", 3, 20), true, "abcdef", cut},
        {"no length, read to the close", HttpReply(HttpReply::Head("HTTP/1.0 200 OK"), "whole"),
         false, "whole", kSuccess},
        {"one length repeated in a list",
         HttpReply(head("Content-Length: 4, 4"), "body").Pause(60000), false, "body", kSuccess},
    };
    http.TimeOut = 300;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server.Enqueue(row.reply);
        events.clear();
        EXPECT_EQ(GetRaises(server.Url("/a")), row.raises);
        EXPECT_EQ(http.Body, row.body);
        EXPECT_EQ(events, row.expected);
        EXPECT_FALSE(http.Connected());
    }
}

TEST_F(ClientTest, BodyToFile) {
    TempDir dir;
    const AnsiString path = dir / "body.bin";
    struct Row {
        const char* name;
        std::vector<HttpReply> replies;
        std::string content;
    };
    std::string binary;
    for (int i = 0; i < 300000; ++i)
        binary += static_cast<char>(i * 7 % 256);
    const Row rows[] = {
        {"body in packets",
         {HttpReply(HttpReply::Head("HTTP/1.0 200 OK")).SendPaced(binary, 70000, 10)},
         binary},
        {"error page", {HttpReply::NotFound()}, "not found"},
        {"empty body", {HttpReply::Ok("")}, ""},
        {"final body after a redirect",
         {HttpReply::Redirect(302, server.Url("/b")), HttpReply::Ok("final")},
         "final"},
    };
    http.InputFileMode = true;
    http.Body = path;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WriteFile(path, std::string(400000, 'o')); // an existing file is replaced
        for (const HttpReply& reply : row.replies)
            server.Enqueue(reply);
        http.Get(server.Url("/a"));
        EXPECT_EQ(ReadFile(path), row.content);
        EXPECT_EQ(http.Body, path);
    }

    // A file that cannot be created fails the transfer once the header is read.
    server.Enqueue(HttpReply::Ok("x"));
    http.Body = dir / "missing\\body.bin";
    events.clear();
    EXPECT_TRUE(GetRaises(server.Url("/a")));
    EXPECT_EQ(events, (Events{"AboutToSend", "HostResolved", "Connect", "Disconnect"}));
}

TEST_F(ClientTest, RedirectFollowed) {
    server.Route("/a", HttpReply::Redirect(301, server.Url("/b/c.txt")));
    server.Route("/b/c.txt", HttpReply::Ok("final"));
    http.Get(server.Url("/a"));
    EXPECT_EQ(http.Body, "final");
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(server.Requests()[1].substr(0, 25), "GET /b/c.txt HTTP/1.0\r\nHo");
}

// A proxy's view shows the whole URL each redirect leads to.
TEST_F(ClientTest, LocationResolvedAgainstTheUrlAsked) {
    const std::pair<const char*, const char*> rows[] = {
        {"Location: b.txt", "http://origin.test:8080/dir/b.txt"},
        {"Location: /b/c.txt?q=1", "http://origin.test:8080/b/c.txt?q=1"},
        {"Location: ../up.txt", "http://origin.test:8080/up.txt"},
        {"Location: ?page=2", "http://origin.test:8080/dir/a.txt?page=2"},
        {"Location: //other.test/x", "http://other.test/x"},
        {"Location: //other.test:81/x?y=1", "http://other.test:81/x?y=1"},
        {"Location: http://other.test/dir/c.txt", "http://other.test/dir/c.txt"},
        {"Location:http://other.test/c.txt", "http://other.test/c.txt"},
        {"location: \t http://other.test/c.txt \t", "http://other.test/c.txt"},
        {"Location: HTTP://other.test/c.txt", "HTTP://other.test/c.txt"},
        {"Location: //other.test?x=1", "http://other.test?x=1"},
        {"Location: /b/Read Me.txt", "http://origin.test:8080/b/Read%20Me.txt"},
        {"Location: c d.txt?e f", "http://origin.test:8080/dir/c%20d.txt?e%20f"},
        {"Location: c.txt#part", "http://origin.test:8080/dir/c.txt"},
        {"Location: http://other.test/c.txt#part two", "http://other.test/c.txt"},
        {"Location: http://a/../g", "http://a/g"},
        {"Location: http://other.test:81/x/./y/../z.txt?q=/../",
         "http://other.test:81/x/z.txt?q=/../"},
    };
    http.Proxy = "127.0.0.1";
    http.ProxyPort = server.Port();
    for (const auto& [field, url] : rows) {
        SCOPED_TRACE(field);
        const std::size_t before = server.Requests().size();
        server.Enqueue(HttpReply(HttpReply::Head("HTTP/1.0 302 Found", {field}), "moved"));
        server.Enqueue(HttpReply::Ok("x"));
        http.Get("http://origin.test:8080/dir/a.txt?v=1");
        const auto requests = server.Requests();
        ASSERT_EQ(requests.size() - before, 2u);
        const std::string host = SplitUrl(url, 80).Host;
        EXPECT_EQ(requests.back().substr(0, requests.back().find("Accept")),
                  "GET " + std::string(url) +
                      " HTTP/1.0\r\nProxy-Connection: Keep-Alive\r\nHost: " + host + "\r\n");
    }
}

// Without a proxy a path-only Location goes to the same server, its port included.
TEST_F(ClientTest, PathOnlyLocationKeepsTheServer) {
    server.Route("/a", HttpReply::Redirect(301, "/b?x=1"));
    server.Route("/b?x=1", HttpReply::Ok("final"));
    http.Get(server.Url("/a"));
    EXPECT_EQ(http.Body, "final");
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(server.Requests()[1].substr(0, 24), "GET /b?x=1 HTTP/1.0\r\nHos");
}

TEST_F(ClientTest, RedirectWithoutLocationAsksTheSameUrlAgain) {
    server.Enqueue(HttpReply(HttpReply::Head("HTTP/1.0 302 Found"), "moved"));
    server.Enqueue(HttpReply::Ok("x"));
    http.Get(server.Url("/a"));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], requests[1]);
}

TEST_F(ClientTest, RedirectHandledEndsTheExchange) {
    stopAtRedirect = true;
    server.Enqueue(HttpReply::Redirect(301, "/b"));
    http.Get(server.Url("/a"));
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(events.back(), "Redirect");
}

TEST_F(ClientTest, CookieOfARedirectingReplyIsKept) {
    server.Enqueue(HttpReply(HttpReply::Head(
        "HTTP/1.0 302 Found", {"Set-Cookie: sid=abc; path=/", "Location: " + server.Url("/b")})));
    server.Enqueue(HttpReply(HttpReply::Head("HTTP/1.0 200 OK", {"Set-Cookie: other=1"}), "x"));
    server.Enqueue(HttpReply::Ok("y"));
    http.Get(server.Url("/a"));
    http.Get(server.Url("/c"));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    const std::string cookie = "Cookie: sid=abc; path=/\r\n";
    EXPECT_EQ(requests[0].find("Cookie"), std::string::npos);
    EXPECT_NE(requests[1].find(kAccept + cookie + kContentType), std::string::npos);
    EXPECT_NE(requests[2].find(kAccept + cookie + kContentType), std::string::npos);
    EXPECT_EQ(http.HeaderInfo.Cookie, "sid=abc; path=/");
}

TEST_F(ClientTest, RefererIsSentWhenSet) {
    server.Enqueue(HttpReply::Ok("x"));
    http.HeaderInfo.Referer = "http://from.test/";
    http.Get(server.Url("/a"));
    EXPECT_NE(
        server.Requests().at(0).find(kAccept + "Referer: http://from.test/\r\n" + kContentType),
        std::string::npos);
}

// Within a body the countdown restarts only when the time-out value changes, so a client whose
// handler alternates the value limits the silence between packets, and one that leaves it
// limits the whole body.
TEST_F(ClientTest, TimeOutCountsFromTheLastChangeOfItsValue) {
    const std::string body(15, 'p');
    const auto pacedReply = [&] {
        return HttpReply(HttpReply::Head("HTTP/1.0 200 OK")).SendPaced(body, 1, 200);
    };
    http.TimeOut = 1000;
    int toggle = 0;
    onPacket = [&] { http.TimeOut = 1000 + (toggle ^= 1); };
    server.Enqueue(pacedReply());
    http.Get(server.Url("/a"));
    EXPECT_EQ(http.Body, body);

    onPacket = nullptr;
    http.TimeOut = 1000;
    server.Enqueue(pacedReply());
    EXPECT_TRUE(GetRaises(server.Url("/a")));
    EXPECT_FALSE(http.Connected());

    onPacket = [&] { http.TimeOut = 500 + (toggle ^= 1); };
    server.Enqueue(HttpReply(HttpReply::Head("HTTP/1.0 200 OK"), "a").Pause(3000).Send("b"));
    EXPECT_TRUE(GetRaises(server.Url("/a")));

    // A shorter value cuts a long countdown short.
    http.TimeOut = 30000;
    onPacket = [&] { http.TimeOut = 300; };
    server.Enqueue(HttpReply(HttpReply::Head("HTTP/1.0 200 OK"), "a").Pause(3000).Send("b"));
    EXPECT_TRUE(GetRaises(server.Url("/a")));
}

// Each line of the header and the body have their own countdown, however long the whole
// exchange lasts.
TEST_F(ClientTest, TimeOutCountsAgainForEachHeaderLineAndTheBody) {
    http.TimeOut = 3000;
    server.Enqueue(HttpReply()
                       .Pause(1000)
                       .Send("HTTP/1.0 200 OK\r\n")
                       .Pause(1000)
                       .Send("X: y\r\n")
                       .Pause(1000)
                       .Send("\r\n")
                       .Pause(1000)
                       .Send("x"));
    http.Get(server.Url("/a"));
    EXPECT_EQ(http.Body, "x");
}

// A stop or a disconnect from a packet handler fails the exchange, also at the last packet of
// a body whose announced length ends it before any close.
TEST_F(ClientTest, AbortOrDisconnectFromAPacketHandler) {
    const struct {
        const char* what;
        HttpReply reply;
        bool disconnect;
        int received;
    } rows[] = {
        {"abort, body read to the close",
         HttpReply(HttpReply::Head("HTTP/1.0 200 OK")).SendPaced(std::string(10, 'x'), 1, 50),
         false, 1},
        {"abort at the announced length", HttpReply::Ok("whole"), false, 5},
        {"disconnect at the announced length", HttpReply::Ok("whole"), true, 5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        events.clear();
        received.clear();
        server.Enqueue(row.reply);
        onPacket = [&] { row.disconnect ? http.Disconnect() : http.Abort(); };
        EXPECT_TRUE(GetRaises(server.Url("/a")));
        EXPECT_EQ(events,
                  (Events{"AboutToSend", "HostResolved", "Connect", "PacketRecvd", "Disconnect"}));
        EXPECT_EQ(received, std::vector<int>{row.received});
        EXPECT_FALSE(http.Connected());
    }
}

namespace {
TNMHTTP* clientToAbort;
void CALLBACK AbortOnTimer(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    clientToAbort->Abort();
    clientToAbort = nullptr;
}
} // namespace

// A stalled server: only the thread's own timer message, dispatched while Get waits, ends the
// transfer.
TEST_F(ClientTest, WindowMessagesFlowWhileWaiting) {
    server.Enqueue(HttpReply().Pause(60000));
    http.TimeOut = 0;
    clientToAbort = &http;
    SetTimer(nullptr, 0, 100, AbortOnTimer);
    EXPECT_TRUE(GetRaises(server.Url("/a")));
    EXPECT_EQ(clientToAbort, nullptr);
    EXPECT_EQ(events, (Events{"AboutToSend", "HostResolved", "Connect", "Disconnect"}));
}

namespace {
// A window whose posted message closes the client's connection from a nested dispatch.
LRESULT CALLBACK DisconnectProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_APP) {
        reinterpret_cast<TNMHTTP*>(lParam)->Disconnect();
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}
} // namespace

// Disconnect called from a handler of the client, or from one that runs nested inside a wait,
// ends the transfer with the usual error and one OnDisconnect, whichever step it interrupts.
TEST_F(ClientTest, DisconnectFromAHandler) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DisconnectProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "DisconnectFromANestedHandler";
    RegisterClassA(&wc);
    const WindowHandle window(CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                              nullptr, wc.hInstance, nullptr));
    ASSERT_TRUE(window);
    const auto postDisconnect = [&] {
        PostMessageA(window.get(), WM_APP, 0, reinterpret_cast<LPARAM>(&http));
    };
    struct Row {
        const char* name;
        std::function<void()> arrange;
        Events expected;
    };
    // Each row stops the transfer before the handlers that earlier rows left would run.
    const Row rows[] = {
        {"during the look-up", postDisconnect, {"AboutToSend", "Disconnect"}},
        {"during the request",
         [&] {
             http.OnConnect = [&](TObject* sender) {
                 Note("Connect", sender);
                 postDisconnect();
             };
         },
         {"AboutToSend", "HostResolved", "Connect", "Disconnect"}},
        {"after the look-up",
         [&] {
             http.OnHostResolved = [&](TObject* sender) {
                 Note("HostResolved", sender);
                 http.Disconnect();
             };
         },
         {"AboutToSend", "HostResolved", "Disconnect"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server.Enqueue(HttpReply::Ok("x"));
        events.clear();
        row.arrange();
        EXPECT_TRUE(GetRaises(server.Url("/a")));
        EXPECT_EQ(events, row.expected);
        EXPECT_FALSE(http.Connected());
    }
}

TEST_F(ClientTest, AbortWhileIdleIsDroppedByTheNextTransfer) {
    http.Abort();
    server.Enqueue(HttpReply::Ok("x"));
    http.Get(server.Url("/a"));
    EXPECT_EQ(http.Body, "x");
}

TEST_F(ClientTest, QuitRequestDuringATransferIsKeptForTheLoopOutside) {
    server.Enqueue(HttpReply::Ok("x"));
    PostQuitMessage(7);
    http.Get(server.Url("/a"));
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u);
}

TEST_F(ClientTest, StatusTextsUpToTheReportLevel) {
    std::vector<std::string> texts;
    http.OnStatus = [&](TComponent* sender, AnsiString text) {
        EXPECT_EQ(sender, &http);
        texts.push_back(text);
    };
    server.Route("/a", HttpReply::Ok("x"));
    http.Get(server.Url("/a"));
    EXPECT_TRUE(texts.empty());

    http.ReportLevel = kStatusConnection;
    http.Get(server.Url("/a"));
    EXPECT_EQ(texts.back(), "Disconnected");
    const std::size_t connectionTexts = texts.size();

    texts.clear();
    http.ReportLevel = kStatusData;
    http.Get(server.Url("/a"));
    EXPECT_GT(texts.size(), connectionTexts);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Received 1 bytes"), texts.end());
}

// What a broken or hostile server sends ends in ESockError, in bounded time and memory.
TEST_F(ClientTest, HostileReplies) {
    struct Row {
        const char* name;
        HttpReply reply;
        bool inMemory;
    };
    const std::size_t endless = 512u << 20;
    const Row rows[] = {
        {"endless header line",
         HttpReply().Send("HTTP/1.0 200 OK\r\nX-Long: ").Flood(std::string(1024, 'a'), endless),
         true},
        {"endless status line", HttpReply().Flood(std::string(1024, 'H'), endless), true},
        {"endless header lines", HttpReply().Send("HTTP/1.0 200 OK\r\n").Flood("X: y\r\n", endless),
         true},
        {"length beyond the int range",
         HttpReply(HttpReply::Head("HTTP/1.0 200 OK", {"Content-Length: 4294967296"}), "x"), true},
        {"endless body into memory",
         HttpReply()
             .Send(HttpReply::Head("HTTP/1.0 200 OK"))
             .Flood(std::string(65536, 'b'), endless),
         true},
    };
    TempDir dir;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server.Enqueue(row.reply);
        http.InputFileMode = !row.inMemory;
        http.Body = row.inMemory ? AnsiString() : dir / "body";
        EXPECT_TRUE(GetRaises(server.Url("/a")));
        EXPECT_FALSE(http.Connected());
    }
}

// A hostile server must not add lines to the request that follows its reply.
TEST_F(ClientTest, ControlCharactersInValuesHandedOnEndTheExchange) {
    struct Row {
        const char* name;
        std::string field;
        bool raises;
    };
    const std::string next = "Location: " + server.Url("/next");
    const Row rows[] = {
        {"CR in Location", next + "\rX-Injected: 1", true},
        {"NUL in Location", next + std::string(1, '\0') + "X-Injected: 1", true},
        {"control byte in Location", next + "\x01X-Injected: 1", true},
        {"DEL in Location", next + "\x7fX-Injected: 1", true},
        {"CR in Set-Cookie", "Set-Cookie: a=1\rX-Injected: 1\r\n" + next, true},
        {"NUL in Set-Cookie", "Set-Cookie: a=1" + std::string(1, '\0') + "X-Injected: 1\r\n" + next,
         true},
        // A line feed ends the line: what follows is a field of the reply, not of the value.
        {"LF in Location", next + "\nX-Injected: 1", false},
        {"LF in Set-Cookie", "Set-Cookie: a=1\nX-Injected: 1\r\n" + next, false},
    };
    http.TimeOut = 2000;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::size_t before = server.Requests().size();
        server.Enqueue(HttpReply(HttpReply::Head("HTTP/1.0 302 Found", {row.field}), "moved"));
        server.Enqueue(HttpReply::Ok("x"));
        EXPECT_EQ(GetRaises(server.Url("/a")), row.raises);
        const auto requests = server.Requests();
        EXPECT_EQ(requests.size() - before, row.raises ? 1u : 2u);
        for (std::size_t i = before + 1; i < requests.size(); ++i) {
            EXPECT_EQ(requests[i].find("Injected"), std::string::npos) << requests[i];
            EXPECT_EQ(requests[i].substr(0, 20), "GET /next HTTP/1.0\r\n");
        }
        http.HeaderInfo.Cookie.clear();
        // The queued reply that a raised exchange left is taken here.
        if (row.raises)
            http.Get(server.Url("/drain"));
    }
}

TEST_F(ClientTest, EndlessRedirectsEndInAnError) {
    server.Route("/loop", HttpReply::Redirect(302, server.Url("/loop")));
    server.Route("/again", HttpReply(HttpReply::Head("HTTP/1.0 299 Again")));
    for (const char* path : {"/loop", "/again"}) {
        SCOPED_TRACE(path);
        const std::size_t before = server.Requests().size();
        EXPECT_TRUE(GetRaises(server.Url(path)));
        EXPECT_EQ(server.Requests().size() - before, static_cast<std::size_t>(kMaxRedirects + 1));
    }
}

TEST_F(ClientTest, HandlerExceptionPassesThroughAndLeavesTheClientUsable) {
    server.Route("/a", HttpReply(HttpReply::Head("HTTP/1.0 200 OK")).SendPaced("abc", 1, 20));
    http.TimeOut = 300;
    onPacket = [] { throw std::runtime_error("from a handler"); };
    EXPECT_THROW(http.Get(server.Url("/a")), std::runtime_error);
    EXPECT_EQ(events.back(), "Disconnect");
    EXPECT_FALSE(http.Connected());

    // No countdown of the failed transfer is left to cut the next one short.
    onPacket = nullptr;
    server.Route("/slow", HttpReply(HttpReply::Head("HTTP/1.0 200 OK"), "a").Pause(500).Send("b"));
    http.TimeOut = 5000;
    http.Get(server.Url("/slow"));
    EXPECT_EQ(http.Body, "ab");
}
