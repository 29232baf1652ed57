#include "HttpWire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

TEST(SplitUrl, Parts) {
    struct Row {
        const char* url;
        const char* host;
        int port;
        const char* target;
    };
    const Row rows[] = {
        {"http://host/dir/file.txt?a=1", "host", 81, "/dir/file.txt?a=1"},
        {"http://host", "host", 81, "/"},
        // The authority ends at the first "/", "?" or "#"; a fragment is no part of the target.
        {"http://host?a=1", "host", 81, "/?a=1"},
        {"http://host:8080?x=1", "host", 8080, "/?x=1"},
        {"http://host#part", "host", 81, "/"},
        {"http://host:8080#part", "host", 8080, "/"},
        {"http://host/x?y=1#part/two?", "host", 81, "/x?y=1"},
        {"http://host/files/Read Me.txt", "host", 81, "/files/Read Me.txt"},
        {"HTTP://Host:8080/x", "Host", 8080, "/x"},
        {"http://host:1/", "host", 1, "/"},
        {"http://host:65535", "host", 65535, "/"},
        {"http://127.0.0.1:80/a//b", "127.0.0.1", 80, "/a//b"},
        {"//host/x", "host", 81, "/x"},
        // Every byte a host name may hold, taken as it stands.
        {"http://my_host-1.example~.test./x", "my_host-1.example~.test.", 81, "/x"},
        {"http://h!$&'()*+,;=:82/x", "h!$&'()*+,;=", 82, "/x"},
        {"http://ho%73t%4A%4a/x", "ho%73t%4A%4a", 81, "/x"},
        {"http://0.0.0.0", "0.0.0.0", 81, "/"},
        {"http://host/a@b/c[d]?e@f", "host", 81, "/a@b/c[d]?e@f"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        const THttpUrl parts = SplitUrl(row.url, 81);
        EXPECT_EQ(parts.Host, row.host);
        EXPECT_EQ(parts.Port, row.port);
        EXPECT_EQ(parts.Target, row.target);
    }
}

TEST(SplitUrl, UrlsWithoutHostOrPortRaise) {
    for (const char* url :
         {"http:/file.txt", "host/file.txt", "http:///file.txt", "http://:80/", "http://host:/x",
          "http://ftp://host/x", "http://https://host/x", "http://host:0/", "http://host:65536/",
          "http://host:8o/", "http://host:-1/", "http://host:99999999999999999999/"}) {
        SCOPED_TRACE(url);
        EXPECT_THROW(SplitUrl(url, 80), ESockError);
    }
}

// A host is refused before any look-up or request for it, with the reason.
TEST(SplitUrl, HostsThatAreNoHostNamesRaise) {
    struct Row {
        std::string url;
        bool userName;
        const char* reason;
    };
    const char* const user = "user name";
    const char* const brackets = "in brackets";
    const Row rows[] = {
        {"http://h st/", false, "byte 0x20"},
        {"http://ho\x01st/", false, "byte 0x01"},
        {"http://host\t/x", false, "byte 0x09"},
        {"http://ho\x7fst:8080/", false, "byte 0x7F"},
        {std::string("http://ho") + '\0' + "st/", false, "byte 0x00"},
        {"http://h st:80/", false, "byte 0x20"},
        {"http://ho<st>/", false, "byte 0x3C"},
        {"http://ho\"st/", false, "byte 0x22"},
        {"http://ho\\st/x", false, "byte 0x5C"},
        {"http://h{s}|^`/", false, "byte 0x7B"},
        {"http://h]/", false, "byte 0x5D"},
        {"http://h%zz/", false, "byte 0x25"},
        {"http://h%4/", false, "byte 0x25"},
        {"http://h%/", false, "byte 0x25"},
        {"http://\x83\x5c.test/", false, "byte 0x83"},
        {"http://host\xff/", false, "byte 0xFF"},
        {"http://user@host/", true, user},
        {"http://user:secret@host:8080/x", true, user},
        {"http://user:se@cret@host/", true, user},
        {"HTTP://:secret@host/", true, user},
        {"http://@host/", true, user},
        {"http://@@/", true, user},
        {"http://host@/", true, user},
        {"http://[", false, brackets},
        {"http://[]h", false, brackets},
        {"http://[::1]/", false, brackets},
        {"http://[::1]:8080/x", false, brackets},
        {"http://[127.0.0.1]/", false, brackets},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        try {
            SplitUrl(row.url, 80);
            ADD_FAILURE() << "no exception";
        } catch (const EUrlUserName& e) {
            EXPECT_TRUE(row.userName);
            EXPECT_NE(e.Message.find(row.reason), std::string::npos) << e.Message;
            EXPECT_EQ(e.Message.find("secret"), std::string::npos) << e.Message;
        } catch (const ESockError& e) {
            EXPECT_FALSE(row.userName);
            EXPECT_NE(e.Message.find(row.reason), std::string::npos) << e.Message;
        }
    }
}

TEST(WithoutPassword, HidesOnlyThePasswordBeforeTheHost) {
    const std::pair<const char*, const char*> rows[] = {
        {"http://user:pw@host/list.txt", "http://user:***@host/list.txt"},
        {"http://user:p@ss@host:8080/", "http://user:***@host:8080/"},
        {"//user:@host", "//user:***@host"},
        {"http://user@host/a:b@c", "http://user@host/a:b@c"},
        {"http://host:80/a:b@c?d:e@f", "http://host:80/a:b@c?d:e@f"},
        {"http://host:80@x/", "http://host:***@x/"},
        {"ftp://u:p@h/", "ftp://u:***@h/"},
        {"host/list.txt", "host/list.txt"},
    };
    for (const auto& [url, shown] : rows)
        EXPECT_EQ(WithoutPassword(url), shown) << url;
}

// Only plain HTTP is fetched, and no line break may reach the request.
TEST(SplitUrl, OtherSchemesAndLineBreaksRaise) {
    for (const char* url :
         {"https://host/x", "HTTPS://host:443/x", "Https://host", "ftp://host/x", "file://host/x",
          "http://host/a\r\nX-Injected: 1", "http://host/a\nb", "http://ho\rst/x", "//host/x\r"}) {
        SCOPED_TRACE(url);
        EXPECT_THROW(SplitUrl(url, 80), ESockError);
    }
}

TEST(SplitUrl, SameServer) {
    const THttpUrl base = SplitUrl("http://Host.Test:8080/a", 80);
    EXPECT_TRUE(SameServer(base, SplitUrl("http://host.test:8080/other?x", 80)));
    EXPECT_FALSE(SameServer(base, SplitUrl("http://host.test/a", 80)));
    EXPECT_FALSE(SameServer(base, SplitUrl("http://host.test:8081/a", 80)));
    EXPECT_FALSE(SameServer(base, SplitUrl("http://other.test:8080/a", 80)));
    EXPECT_TRUE(SameServer(SplitUrl("http://h/", 80), SplitUrl("http://h:80/", 80)));
}

// The examples of RFC 3986, section 5.4, and the forms a Location takes.
TEST(ResolveReference, AgainstTheUrlAsked) {
    const std::string base = "http://a/b/c/d;p?q";
    const std::pair<const char*, const char*> rows[] = {
        {"g:h", "g:h"},
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"g#s", "http://a/b/c/g#s"},
        {"g?y#s", "http://a/b/c/g?y#s"},
        {";x", "http://a/b/c/;x"},
        {"g;x", "http://a/b/c/g;x"},
        {"g;x?y#s", "http://a/b/c/g;x?y#s"},
        {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},
        {"./", "http://a/b/c/"},
        {"..", "http://a/b/"},
        {"../", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../..", "http://a/"},
        {"../../", "http://a/"},
        {"../../g", "http://a/g"},
        {"../../../g", "http://a/g"},
        {"../../../../g", "http://a/g"},
        {"/./g", "http://a/g"},
        {"/../g", "http://a/g"},
        {"g.", "http://a/b/c/g."},
        {".g", "http://a/b/c/.g"},
        {"g..", "http://a/b/c/g.."},
        {"..g", "http://a/b/c/..g"},
        {"./../g", "http://a/b/g"},
        {"./g/.", "http://a/b/c/g/"},
        {"g/./h", "http://a/b/c/g/h"},
        {"g/../h", "http://a/b/c/h"},
        {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
        {"g;x=1/../y", "http://a/b/c/y"},
        {"g?y/./x", "http://a/b/c/g?y/./x"},
        {"g#s/../x", "http://a/b/c/g#s/../x"},
        // A reference with a scheme loses its dot segments as well.
        {"http://other.test:81/x/../y", "http://other.test:81/y"},
        {"HTTP://other.test/x", "HTTP://other.test/x"},
        {"http://a/../g", "http://a/g"},
        {"http://a/./x/./y/..", "http://a/x/"},
        {"http://a/x/.?q/../r#s/../t", "http://a/x/?q/../r#s/../t"},
        {"http://a", "http://a"},
        {"http://a?q", "http://a?q"},
        {"g:./h/../i", "g:/i"},
    };
    for (const auto& [reference, resolved] : rows) {
        SCOPED_TRACE(reference);
        EXPECT_EQ(ResolveReference(base, reference), resolved);
    }
}

TEST(ResolveReference, PortAndQueryOfTheBase) {
    const std::pair<const char*, const char*> rows[] = {
        {"/x", "http://127.0.0.1:8080/x"},
        {"x.txt?a=1", "http://127.0.0.1:8080/dir/x.txt?a=1"},
        {"../x", "http://127.0.0.1:8080/x"},
        {"//other.test/x?y", "http://other.test/x?y"},
        {"//other.test:81", "http://other.test:81"},
    };
    for (const auto& [reference, resolved] : rows) {
        SCOPED_TRACE(reference);
        EXPECT_EQ(ResolveReference("http://127.0.0.1:8080/dir/list.txt?v=2", reference), resolved);
    }
    // A base without a path.
    EXPECT_EQ(ResolveReference("http://host:81", "x"), "http://host:81/x");
    EXPECT_EQ(ResolveReference("http://host:81?q", "?r"), "http://host:81?r");
}

// The request line keeps its three words, and carries no fragment; everything else goes as the
// URL has it.
TEST(RequestText, RequestLine) {
    struct Row {
        std::string url;
        bool viaProxy;
        std::string line;
    };
    const Row rows[] = {
        {"http://host/dir/file.txt?a=1&b=2", false, "GET /dir/file.txt?a=1&b=2 HTTP/1.0"},
        {"http://host/files/Read Me.txt", false, "GET /files/Read%20Me.txt HTTP/1.0"},
        {"http://host/a b/c?d e", false, "GET /a%20b/c?d%20e HTTP/1.0"},
        {"http://host/tab\there", false, "GET /tab%09here HTTP/1.0"},
        {"http://host/" + std::string(1, '\0') + "\x01\x1f\x7f", false,
         "GET /%00%01%1F%7F HTTP/1.0"},
        {"http://host/already%20escaped%2x%", false, "GET /already%20escaped%2x% HTTP/1.0"},
        {"http://host/\x83\x5c\x80\xff\\\"<>^`{|}", false,
         "GET /\x83\x5c\x80\xff\\\"<>^`{|} HTTP/1.0"},
        {"http://host/x#part", false, "GET /x HTTP/1.0"},
        {"http://host/x?q=1#part two", false, "GET /x?q=1 HTTP/1.0"},
        {"http://host#part", false, "GET / HTTP/1.0"},
        {"http://host:81?x=1", false, "GET /?x=1 HTTP/1.0"},
        {"http://host:8080/files/Read Me.txt#part", true,
         "GET http://host:8080/files/Read%20Me.txt HTTP/1.0"},
        {"http://host:81?x=1#part", true, "GET http://host:81?x=1 HTTP/1.0"},
        {"http://host", true, "GET http://host HTTP/1.0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        const std::string text = RequestText(row.url, SplitUrl(row.url, 80), row.viaProxy, {});
        EXPECT_EQ(text.substr(0, text.find("\r\n")), row.line);
        EXPECT_NE(text.find("\r\nHost: host\r\n"), std::string::npos);
    }
}

TEST(Base64, StandardAlphabetWithPadding) {
    const std::pair<const char*, const char*> rows[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"user:pass", "dXNlcjpwYXNz"},
        {"\xff\xfe", "//4="},
        {"\xfb\xef\xbe", "++++"},
    };
    for (const auto& [bytes, expected] : rows) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(Base64(bytes), expected);
    }
    EXPECT_EQ(Base64(std::string(100, 'u')).find('\n'), std::string::npos);
}

TEST(ReplyStatus, SecondField) {
    const std::pair<const char*, int> rows[] = {
        {"HTTP/1.0 200 OK", 200},
        {"HTTP/1.1 404 Not Found", 404},
        {"HTTP/1.0 301", 301},
        {"HTTP/1.0   302   Found", 302},
        {"HTTP/1.0\t401\tUnauthorized", 401},
        {"HTTP/1.0", 0},
        {"", 0},
        {"HTTP/1.0 OK", 0},
        {"HTTP/1.0 20x OK", 0},
        {"HTTP/1.0 -404 OK", 0},
        {"HTTP/1.0 2147483647 Big", INT_MAX},
        // Digits beyond the int range are the largest status, a failure, never a success.
        {"HTTP/1.0 2147483648 Bigger", INT_MAX},
        {"HTTP/1.0 4040000000 Not Found", INT_MAX},
        {"HTTP/1.0 99999999999999999999999999999999999999 Huge", INT_MAX},
        {"HTTP/1.0 0000000000000000000000200 OK", 200},
    };
    for (const auto& [line, status] : rows) {
        SCOPED_TRACE(line);
        EXPECT_EQ(ReplyStatus(line), status);
    }
}

namespace {

// Feeds the text in pieces of the given size and returns the header and the bytes left over.
std::pair<TReplyHeader, std::string> Read(const std::string& text, std::size_t piece) {
    TReplyHeader header;
    std::size_t pos = 0;
    while (pos < text.size() && !header.Complete()) {
        const std::size_t size = std::min(piece, text.size() - pos);
        const std::size_t used = header.Feed(text.data() + pos, size);
        EXPECT_TRUE(used == size || header.Complete());
        pos += used;
    }
    return {header, text.substr(pos)};
}

} // namespace

TEST(TReplyHeader, RecognisedLinesInAnyPieces) {
    const std::string reply = "HTTP/1.0 302 Found\r\n"
                              "Server: test\r\n"
                              "location: http://host/next?x=1\r\n"
                              "Set-Cookie: first=1\r\n"
                              "SET-COOKIE: sid=abc; path=/\r\n"
                              "Content-Length: 1234\r\n"
                              "\r\n"
                              "body\r\n\r\nmore";
    for (std::size_t piece : {reply.size(), std::size_t{1}, std::size_t{7}}) {
        SCOPED_TRACE(piece);
        const auto [header, rest] = Read(reply, piece);
        EXPECT_TRUE(header.Complete());
        EXPECT_EQ(rest, "body\r\n\r\nmore");
        EXPECT_EQ(header.Status, 302);
        EXPECT_EQ(header.Location, "http://host/next?x=1");
        EXPECT_TRUE(header.HasCookie);
        EXPECT_EQ(header.Cookie, "sid=abc; path=/");
        EXPECT_EQ(header.ContentLength, 1234);
    }
}

TEST(TReplyHeader, Fields) {
    struct Row {
        const char* line;
        bool raises;
        const char* location;
        const char* cookie;
        bool announced;
        int length;
    };
    const auto Raises = [](const char* line) { return Row{line, true, "", "", false, 0}; };
    // A field is its name up to the first colon, in any case, and its value without the blanks
    // and tabs around it.
    const Row rows[] = {
        {"Location: a.txt", false, "a.txt", "", false, 0},
        {"Location:a.txt", false, "a.txt", "", false, 0},
        {"Location:  \t two blanks \t ", false, "two blanks", "", false, 0},
        {"LOCATION: http://h/x?a=b:c", false, "http://h/x?a=b:c", "", false, 0},
        {"Location:", false, "", "", false, 0},
        {"Location : x", false, "", "", false, 0},
        {" Location: x", false, "", "", false, 0},
        {"X-Location: x", false, "", "", false, 0},
        {"Location x", false, "", "", false, 0},
        {"Set-Cookie: a=1", false, "", "a=1", false, 0},
        {"set-cookie:a=1; path=/ ", false, "", "a=1; path=/", false, 0},
        {"Content-Length: 0", false, "", "", true, 0},
        {"Content-Length:   42", false, "", "", true, 42},
        {"Content-Length:7", false, "", "", true, 7},
        {"content-length:\t7\t", false, "", "", true, 7},
        {"Content-Length: 007", false, "", "", true, 7},
        {"Content-Length: 2147483647", false, "", "", true, INT_MAX},
        // Readers differ on a blank before the colon; a length is then no length to rely on.
        Raises("Content-Length : 5"),
        Raises("Content-Length\t: 5"),
        {"X-Length : 5", false, "", "", false, 0},
        // Anything but a decimal number is no length, and the reply's end is then unknown.
        Raises("content-length: 12abc"),
        Raises("Content-Length: abc"),
        Raises("Content-Length: -5"),
        Raises("Content-Length: +5"),
        Raises("Content-Length: 1 2"),
        Raises("Content-Length: 5 6"),
        Raises("Content-Length:"),
        Raises("Content-Length: \t "),
        Raises("Content-Length: 0x10"),
        Raises("Content-Length: 5.0"),
        // A list of one length repeated is that length; any other list is none.
        {"Content-Length: 5, 5", false, "", "", true, 5},
        {"Content-Length: 5,5 ,\t5", false, "", "", true, 5},
        {"Content-Length: 5, 005", false, "", "", true, 5},
        Raises("Content-Length: 5, 6"),
        Raises("Content-Length: 5,"),
        Raises("Content-Length: ,5"),
        Raises("Content-Length: 5,,5"),
        Raises("Content-Length: 5, abc"),
        Raises("Content-Length: 2147483648, 2147483648"),
        // Folded onto a second line (obs-fold), the value is not one a reader can be sure of.
        Raises("Content-Length: 5\n 6"),
        Raises("Content-Length: 5\n\t5"),
        Raises("Content-Length:\n 5"),
        Raises("Content-Length: 5\n "),
        // A folded line continues its field, joined to it by one blank.
        {"X-Other: a\n Content-Length: 5", false, "", "", false, 0},
        {"Content-Length: 5\nX-Other: a\n b", false, "", "", true, 5},
        {"Location: /a\n /b", false, "/a /b", "", false, 0},
        {"Location: /a \t\n \t/b \t\n\t/c", false, "/a /b /c", "", false, 0},
        {"Location:\n http://h/x", false, "http://h/x", "", false, 0},
        {"Location: /a\n /b\nContent-Length: 5", false, "/a /b", "", true, 5},
        {"Set-Cookie: sid=abc;\n\t path=/", false, "", "sid=abc; path=/", false, 0},
        {"Location x\n Location: y", false, "", "", false, 0},
        // One length given twice is that length.
        {"Content-Length: 10\nContent-Length: 10", false, "", "", true, 10},
        {"Content-Length: 7\nX: y\ncontent-length:007", false, "", "", true, 7},
        {"Content-Length: 7\nContent-Length: 7, 7", false, "", "", true, 7},
        Raises("Content-Length: abc\nContent-Length: abc"),
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        const std::string reply = std::string("HTTP/1.0 200 OK\n") + row.line + "\n\nbody";
        if (row.raises) {
            EXPECT_THROW(Read(reply, 1000), ESockError);
            continue;
        }
        std::pair<TReplyHeader, std::string> read;
        EXPECT_NO_THROW(read = Read(reply, 1000));
        const auto& [header, rest] = read;
        EXPECT_EQ(rest, "body");
        EXPECT_EQ(header.Location, row.location);
        EXPECT_EQ(header.Cookie, row.cookie);
        EXPECT_EQ(header.LengthAnnounced, row.announced);
        EXPECT_EQ(header.ContentLength, row.length);
    }
}

// A value that a later request carries must not bring lines of its own into it.
TEST(TReplyHeader, ControlCharactersInValuesHandedOnRaise) {
    for (const char* name : {"Location", "Set-Cookie"}) {
        for (const std::string& bad :
             {std::string("\r"), std::string(1, '\0'), std::string("\x01"), std::string("\x1f"),
              std::string("\x7f"), std::string("\t")}) {
            SCOPED_TRACE(std::string(name) + " with byte " +
                         std::to_string(static_cast<unsigned char>(bad[0])));
            const std::string line = std::string(name) + ": /b" + bad + "X-Injected: 1";
            EXPECT_THROW(Read("HTTP/1.0 302 Found\r\n" + line + "\r\n\r\n", 1000), ESockError);
        }
    }
    // Bytes of a double-byte code page are no control characters; other fields are not handed
    // on.
    EXPECT_EQ(Read("HTTP/1.0 302 Found\r\nLocation: /\x83\x5c\xff\r\n\r\n", 1000).first.Location,
              "/\x83\x5c\xff");
    EXPECT_TRUE(Read("HTTP/1.0 200 OK\r\nX-Other: a\x01\r\n\r\n", 1000).first.Complete());
}

// Which of two lengths the body keeps to no reader can tell.
TEST(TReplyHeader, DifferentLengthsRaise) {
    for (const char* lines :
         {"Content-Length: 10\r\nContent-Length: 40", "Content-Length: 40\r\ncontent-length: 10",
          "Content-Length: 10\r\nX: y\r\nContent-Length: 10\r\nContent-Length: 11",
          "Content-Length: 10\r\nContent-Length: abc", "Content-Length: abc\r\nContent-Length: 10",
          "Content-Length: 0\r\nContent-Length:"}) {
        SCOPED_TRACE(lines);
        EXPECT_THROW(Read(std::string("HTTP/1.0 200 OK\r\n") + lines + "\r\n\r\nbody", 1000),
                     ESockError);
    }
}

TEST(TReplyHeader, EmptyHeaderEndsAtTheFirstEmptyLineAfterTheStatus) {
    const auto [header, rest] = Read("HTTP/1.0 204 No Content\r\n\r\n", 100);
    EXPECT_TRUE(header.Complete());
    EXPECT_EQ(header.Status, 204);
    EXPECT_FALSE(header.HasCookie);
    EXPECT_EQ(rest, "");
}

namespace {

// A complete header of exactly that many bytes.
std::string HeaderOfSize(std::size_t size) {
    std::string header = "HTTP/1.0 200 OK\r\n";
    while (header.size() + 2 < size) {
        const std::size_t line = std::min<std::size_t>(8000, size - 2 - header.size());
        header += "X:" + std::string(line - 4, 'a') + "\r\n";
    }
    return header + "\r\n";
}

} // namespace

TEST(TReplyHeader, Bounds) {
    const std::string status = "HTTP/1.0 200 OK\r\n";
    const std::string filler(kMaxHeaderLine - 5, 'a');
    EXPECT_TRUE(Read(status + "X: " + filler + "\r\n\r\n", 4096).first.Complete());
    EXPECT_TRUE(Read(status + "X: " + filler + "a\n\n", 4096).first.Complete());
    EXPECT_THROW(Read(status + "X: " + filler + "a\r\n\r\n", 4096), ESockError);
    EXPECT_THROW(Read(std::string(kMaxHeaderLine, 'H'), 4096), ESockError);

    std::string many = status;
    for (int i = 1; i < kMaxHeaderLines - 1; ++i)
        many += "X: y\r\n";
    EXPECT_TRUE(Read(many + "\r\n", 4096).first.Complete());
    EXPECT_THROW(Read(many + "X: y\r\n\r\n", 4096), ESockError);

    EXPECT_TRUE(Read(HeaderOfSize(kMaxHeaderSize), 4096).first.Complete());
    EXPECT_THROW(Read(HeaderOfSize(kMaxHeaderSize + 1), 4096), ESockError);

    EXPECT_THROW(Read(status + "Content-Length: 2147483648\r\n\r\n", 100), ESockError);
    EXPECT_THROW(Read(status + "Content-Length: 99999999999999999999999\r\n\r\n", 100), ESockError);
}
