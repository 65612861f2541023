// The echo example program, run as a web server would run it: the exact
// bytes it answers under standard CGI and under Windows CGI.
#include <gtest/gtest.h>

#include <fstream>

#include "CgiSEng/ChildProcess.h"

namespace {

// Absolute path of the built echo program; each test first checks that it is executable, so a
// missing build fails with a clear message instead of an exec error.
const std::string kEcho = std::string(CALVANE_BINARY_DIR) + "/examples/echo";

// Runs echo in a child process with exactly the given environment, standard input and argument
// vector; Args[0] becomes argv[0] and any further entry is a command-line argument.
childproc::Result RunEcho(const std::vector<std::string>& Env, const std::string& Stdin,
                          const std::vector<std::string>& Args) {
    return childproc::Run(Env, Stdin, Args, [](int, char** argv) {
        // execv returns only on failure; _exit(127) then ends the child at once without the test
        // process's exit handlers, so the ExitCode checks fail visibly.
        execv(kEcho.c_str(), argv);
        _exit(127);
    });
}

// The page echo writes for the given lines.
std::string Page(const std::vector<std::string>& Lines) {
    // Every line, the opening tag line included, ends in CRLF; for example Page({"a"}) is
    // "<HTML><BODY><PRE>\r\na\r\n</PRE></BODY></HTML>\r\n".
    std::string s = "<HTML><BODY><PRE>\r\n";
    for (const std::string& l : Lines) s += l + "\r\n";
    return s + "</PRE></BODY></HTML>\r\n";
}

TEST(EchoExample, StandardCgiPost) {
    ASSERT_EQ(access(kEcho.c_str(), X_OK), 0) << "build the example first: " << kEcho;
    childproc::ScopedDir logs;
    const std::string body = "text=line+1%0D%0Aline+2%0D%0A%0D%0A&pick=a&pick=b&amp=%26%22%3C%3E%E9";
    // QUERY_STRING is echoed as QueryString but adds no Form: lines on a POST, so fields come from
    // the body only; CONTENT_LENGTH is derived from the body so the two always agree.
    const std::vector<std::string> env = {
        "CGI_LOG_DIR=" + logs.Path,
        "SERVER_SOFTWARE=lighttpd/1.4",
        "GATEWAY_INTERFACE=CGI/1.1",
        "SERVER_NAME=127.0.0.1",
        "SERVER_PORT=8080",
        "SERVER_PROTOCOL=HTTP/1.1",
        "REQUEST_METHOD=POST",
        "PATH_INFO=/more/path",
        "PATH_TRANSLATED=/srv/www/more/path",
        "SCRIPT_NAME=/cgi-bin/echo",
        "QUERY_STRING=ignored=1",
        "REMOTE_ADDR=127.0.0.1",
        "REMOTE_USER=alice",
        "AUTH_TYPE=Basic",
        "CONTENT_TYPE=application/x-www-form-urlencoded",
        "CONTENT_LENGTH=" + std::to_string(body.size()),
        "HTTP_USER_AGENT=test <agent>",
        "HTTP_COOKIE=session=\"x&y\"",
    };
    // Only argv[0] is passed, so echo sees no profile argument and answers as standard CGI on
    // standard output.
    const childproc::Result r = RunEcho(env, body, {kEcho});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    // Variables the environment leaves out, such as the remote host and identity, appear empty,
    // ServerPortSecure reads 0, URL and ExecutablePath both repeat SCRIPT_NAME, and the brackets,
    // quotes and ampersand of the agent and cookie become numeric references.
    EXPECT_EQ(r.Out, "HTTP/1.0 200 OK\r\ncontent-type:text/html\r\n\r\n" +
                         Page({"AuthType=Basic",
                               "GatewayInterface=CGI/1.1",
                               "ServerName=127.0.0.1",
                               "ServerPort=8080",
                               "ServerPortSecure=0",
                               "ServerSoftware=lighttpd/1.4",
                               "ServerProtocol=HTTP/1.1",
                               "RequestMethod=POST",
                               "PathInfo=/more/path",
                               "PathTranslated=/srv/www/more/path",
                               "ScriptName=/cgi-bin/echo",
                               "QueryString=ignored=1",
                               "RemoteHost=",
                               "RemoteAddr=127.0.0.1",
                               "RemoteAddress=127.0.0.1",
                               "RemoteIdent=",
                               "ContentType=application/x-www-form-urlencoded",
                               "ContentLength=" + std::to_string(body.size()),
                               "URL=/cgi-bin/echo",
                               "UserAgent=test &#60;agent&#62;",
                               "HttpCookie=session=&#34;x&#38;y&#34;",
                               "ExecutablePath=/cgi-bin/echo",
                               "RemoteUser=alice",
                               "HttpInterface=StdCgi",
                               "Form:text=line 1",
                               "Lines:text=line 1|line 2",
                               "Form:pick=a",
                               "Lines:pick=a|b",
                               "Form:amp=&#38;&#34;&#60;&#62;&#233;",
                               "Lines:amp=&#38;&#34;&#60;&#62;&#233;"}));
    // Echo must read exactly CONTENT_LENGTH bytes of standard input, here the whole body.
    EXPECT_EQ(r.StdinConsumed, static_cast<long>(body.size()));
}

TEST(EchoExample, WindowsCgiProfile) {
    ASSERT_EQ(access(kEcho.c_str(), X_OK), 0) << "build the example first: " << kEcho;
    childproc::ScopedDir dir;
    const std::string profile = dir.Path + "/req.ini", output = dir.Path + "/out.txt";
    // The profile is INI text with CRLF line ends; [CGI] describes the request and Output File in
    // [System] names the file that receives the whole answer.
    std::ofstream(profile) << "[CGI]\r\nRequest Protocol=HTTP/1.0\r\nRequest Method=GET\r\n"
                              "Query String=a=1&a=2\r\nServer Software=WebSite/1.1\r\nRemote Address=192.0.2.9\r\n"
                              "Executable Path=/cgi-win/echo.exe\r\nCGI Version=CGI/1.3a (Win)\r\n"
                              "[System]\r\nOutput File="
                           << output << "\r\n";
    // The profile path is argv[1] and standard input is empty, since the request arrives through
    // the profile.
    const childproc::Result r = RunEcho({"CGI_LOG_DIR=" + dir.Path}, "", {kEcho, profile});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, "");
    std::ifstream f(output, std::ios::binary);
    const std::string answer(std::istreambuf_iterator<char>(f), {});
    // Windows CGI servers write the status line themselves.
    EXPECT_EQ(answer.rfind("content-type:text/html\r\n\r\n<HTML><BODY><PRE>\r\n", 0), 0u) << answer;
    // Each needle is framed by CRLF on both sides, so it must match a whole line rather than the
    // tail of a longer one; the repeated a gives Form:a=1 and Lines:a=1|2.
    for (const char* line : {"\r\nServerSoftware=WebSite/1.1\r\n", "\r\nRemoteAddr=192.0.2.9\r\n",
                             "\r\nHttpInterface=WinCgi\r\n", "\r\nForm:a=1\r\nLines:a=1|2\r\n"})
        EXPECT_NE(answer.find(line), std::string::npos) << line << answer;
}

TEST(EchoExample, WindowsCgiPostWithEveryFormSection) {
    // A POST as a 1.3a server describes it: decoded fields in [Form Literal],
    // a value kept in a file of its own in [Form External], a large field
    // as an offset and length into the content file in [Form Huge], and an
    // uploaded file in [Form File].
    ASSERT_EQ(access(kEcho.c_str(), X_OK), 0) << "build the example first: " << kEcho;
    childproc::ScopedDir dir;
    // The profile, the answer, the raw body named by Content File, and the file holding the
    // external field value.
    const std::string profile = dir.Path + "/req.ini", output = dir.Path + "/out.txt",
                      content = dir.Path + "/req.inp", external = dir.Path + "/ext.txt";
    // The body is the 21 bytes of "name=Ann&name=Bo&big=" plus 300 x's, 321 in all, so the [Form
    // Huge] entry below is offset 21, length 300, exactly the value of big.
    const std::string big(300, 'x');
    const std::string body = "name=Ann&name=Bo&big=" + big;
    std::ofstream(content) << body;
    // Ten bytes, matching the length 10 after the path in [Form External]; the brackets show the
    // value is escaped on output.
    std::ofstream(external) << "far <away>";
    // An existing, longer answer must not leave its tail behind.
    std::ofstream(output) << std::string(5000, '~');
    // name_1 carries the second value of name, and the answer merges both under NAME; field names
    // come back upper-cased, Cookie from [Extra Headers] appears as HttpCookie and Authenticated
    // Username as RemoteUser.
    std::ofstream(profile) << "[CGI]\r\nRequest Protocol=HTTP/1.1\r\nRequest Method=POST\r\n"
                              "Executable Path=/cgi-win/echo.exe\r\nUser Agent=Probe/1\r\n"
                              "Authenticated Username=ann\r\nContent Type=application/x-www-form-urlencoded\r\n"
                              "Content Length="
                           << body.size() << "\r\nContent File=" << content
                           << "\r\n[Accept]\r\ntext/html=Yes\r\n"
                              "[System]\r\nGMT Offset=0\r\nOutput File="
                           << output
                           << "\r\n[Extra Headers]\r\nCookie=k=v\r\n"
                              "[Form Literal]\r\nname=Ann\r\nname_1=Bo\r\n"
                              "[Form External]\r\nfar="
                           << external << " 10\r\n[Form Huge]\r\nbig=" << body.size() - big.size() << " "
                           << big.size() << "\r\n[Form File]\r\nupload=[" << external << "] a.txt\r\n";
    const childproc::Result r = RunEcho({"CGI_LOG_DIR=" + dir.Path}, "", {kEcho, profile});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    std::ifstream f(output, std::ios::binary);
    const std::string answer(std::istreambuf_iterator<char>(f), {});
    // No pair of tildes may remain, so the file must be truncated, not overwritten from its start.
    EXPECT_EQ(answer.find("~~"), std::string::npos) << "old tail kept";
    // The last 22 bytes are the 20 characters of the closing tags plus CRLF, so the page ends
    // where the file ends.
    EXPECT_EQ(answer.substr(answer.size() - 22), "</PRE></BODY></HTML>\r\n");
    for (const std::string& line : std::vector<std::string>{"\r\nServerProtocol=HTTP/1.1\r\n", "\r\nRequestMethod=POST\r\n", "\r\nUserAgent=Probe/1\r\n",
          "\r\nHttpCookie=k=v\r\n", "\r\nContentLength=" + std::to_string(body.size()) + "\r\n",
          "\r\nRemoteUser=ann\r\n", "\r\nHttpInterface=WinCgi\r\n", "\r\nForm:NAME=Ann\r\nLines:NAME=Ann|Bo\r\n",
          "\r\nForm:FAR=far &#60;away&#62;\r\n", "\r\nForm:BIG=" + big + "\r\n",
          "\r\nForm:UPLOAD=[" + external + "] a.txt\r\n"})
        EXPECT_NE(answer.find(line), std::string::npos) << line << answer;
}

}  // namespace
