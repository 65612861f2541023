// The status file and TServerData on real files: stubs submit, the server
// claims and finishes, records survive damage and server turnover.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <atomic>
#include <thread>
#include <unistd.h>

#include <calvane/calvane.h>

#include "ChildProcess.h"

using namespace calvane;

namespace {

unsigned ModeOf(const std::string& Path) {
    struct stat st {};
    return stat(Path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0u;
}

class StatusFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetExeOrDllPath(Dir.Path + "/shop");
        setenv("SERVER_SOFTWARE", "lighttpd/1.4", 1);
        setenv("CONTENT_LENGTH", "5", 1);
        unsetenv("CGI_VERSION");
    }
    void TearDown() override {
        CgiStdContext().InStream.reset();
        SetExeOrDllPath("");
        unsetenv("SERVER_SOFTWARE");
        unsetenv("CONTENT_LENGTH");
    }
    // The thread's input holds Body, as standard input would.
    void Input(const std::string& Body) {
        CgiStdContext().InStream = std::make_unique<THandleStream>(childproc::MemFile("in", Body), true);
    }
    std::string Status() const { return Dir.Path + "/Temp/shop_S"; }
    std::string FileText(const std::string& Name) const {
        std::ifstream f(Name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    void MakeStatusFile(const std::string& Content = "") {
        HandOffDirectory();
        std::ofstream(Status(), std::ios::binary) << Content;
    }
    std::vector<std::string> RecordNames() {
        TLockedStatusFile f;
        EXPECT_EQ(f.Open(Status(), false), TLockedStatusFile::orOpened);
        std::vector<std::string> names;
        for (const auto& e : f.Records()) names.push_back(std::to_string(e.State) + ":" + ExtractFileName(EntryName(e)));
        return names;
    }
    childproc::ScopedDir Dir;
};

// Where a stub looks for a server at start-up, before it makes anything:
// in Temp when that is a real directory, else beside the program.
TEST_F(StatusFileTest, TheExistingStatusFileIsInTempOnlyWhenTempIsADirectory) {
    EXPECT_EQ(ExistingStatusFileName(), Dir.Path + "/shop_S");
    std::ofstream(Dir.Path + "/Temp") << "a file, not a directory";
    EXPECT_EQ(ExistingStatusFileName(), Dir.Path + "/shop_S");
    ASSERT_EQ(unlink((Dir.Path + "/Temp").c_str()), 0);
    ASSERT_EQ(symlink(Dir.Path.c_str(), (Dir.Path + "/Temp").c_str()), 0);
    EXPECT_EQ(ExistingStatusFileName(), Dir.Path + "/shop_S");
    ASSERT_EQ(unlink((Dir.Path + "/Temp").c_str()), 0);
    HandOffDirectory();
    EXPECT_EQ(ExistingStatusFileName(), Status());
}

TEST_F(StatusFileTest, StubsSubmitInOrderAndTheServerClaimsAndFinishesEach) {
    TServerData a, b, server;
    Input("a=one");
    EXPECT_FALSE(a.SubmitRequest()) << "no status file yet";
    MakeStatusFile();
    ASSERT_TRUE(a.SubmitRequest());
    Input("b=two");
    ASSERT_TRUE(b.SubmitRequest());
    const std::string aName = ExtractFileName(a.RequestName), bName = ExtractFileName(b.RequestName);
    EXPECT_NE(aName, bName);
    EXPECT_EQ(RecordNames(), (std::vector<std::string>{"0:" + aName, "0:" + bName}));
    EXPECT_EQ(ModeOf(Dir.Path + "/Temp"), 0700u);
    EXPECT_EQ(ModeOf(a.RequestName), 0600u);

    // The request file: the environment, the debug line, an empty line, the body.
    const std::string request = FileText(a.RequestName);
    EXPECT_NE(request.find("SERVER_SOFTWARE=lighttpd/1.4\r\n"), std::string::npos);
    EXPECT_EQ(request.substr(request.size() - 31), "CALVANE_CGI_DEBUG=true\r\n\r\na=one");
    EXPECT_EQ(a.BodyOffset(), static_cast<int64_t>(request.size()) - 5);

    TServerRequestEntry claimed;
    ASSERT_TRUE(server.ClaimNextRequest(claimed));
    EXPECT_EQ(EntryName(claimed), a.RequestName);
    EXPECT_EQ(a.RequestState(), stClaimed);
    EXPECT_EQ(b.RequestState(), stWaiting);
    ASSERT_TRUE(server.ClaimNextRequest(claimed)) << "claimed records are skipped";
    EXPECT_EQ(EntryName(claimed), b.RequestName);
    EXPECT_FALSE(server.ClaimNextRequest(claimed));

    std::ofstream(AnswerFileName(a.RequestName)) << "answer";
    server.FinishRequest(a.RequestName);
    EXPECT_EQ(a.RequestState(), stFinished);
    EXPECT_FALSE(FileExists(a.RequestName));
    EXPECT_TRUE(FileExists(AnswerFileName(a.RequestName))) << "its stub still waits for it";
    EXPECT_EQ(RecordNames(), (std::vector<std::string>{"1:" + bName}));

    // A stub that gave up no longer holds its request file: its answer goes too.
    const std::string bRequest = b.RequestName;
    b.DropRequestFile();
    std::ofstream(bRequest) << "left over";
    std::ofstream(AnswerFileName(bRequest)) << "answer";
    server.FinishRequest(bRequest);
    EXPECT_FALSE(FileExists(bRequest));
    EXPECT_FALSE(FileExists(AnswerFileName(bRequest)));
    EXPECT_TRUE(RecordNames().empty());
    EXPECT_TRUE(server.RemoveStatusFileIfIdle());
    EXPECT_FALSE(FileExists(Status()));
}

// A request file name must fit the 255 characters of a record: a program
// installed deeper than that serves its requests itself.
TEST_F(StatusFileTest, ANameTooLongForARecordIsNotHandedOver) {
    std::string deep = Dir.Path;
    while (deep.size() < 240) {
        deep += "/" + std::string(20, 'd');
        mkdir(deep.c_str(), 0700);
    }
    SetExeOrDllPath(deep + "/shop");
    MakeStatusFile();
    std::ofstream(deep + "/Temp/shop_S");
    TServerData stub;
    Input("a=one");
    EXPECT_FALSE(stub.SubmitRequest());
    EXPECT_FALSE(stub.RequestWritten());
    EXPECT_EQ(FileSize(deep + "/Temp/shop_S"), 0);
}

TEST_F(StatusFileTest, FinishingAnUnknownNameKeepsTheRecordsAndDeletesTheFile) {
    TServerData stub, server;
    MakeStatusFile();
    Input("a=one");
    ASSERT_TRUE(stub.SubmitRequest());
    const std::string before = FileText(Status());
    const std::string stray = Dir.Path + "/Temp/shop_C_FFF_REQ";
    std::ofstream(stray) << "x";
    server.FinishRequest(stray);
    EXPECT_EQ(FileText(Status()), before);
    EXPECT_FALSE(FileExists(stray));
    EXPECT_EQ(stub.RequestState(), stWaiting);
    EXPECT_FALSE(server.RemoveStatusFileIfIdle()) << "a request still waits";
}

TEST_F(StatusFileTest, ACutOffRecordIsIgnoredAndOverwritten) {
    TServerRequestEntry e;
    SetEntryName(e, Dir.Path + "/Temp/shop_C_1_REQ");
    unsigned char bytes[ServerRequestEntrySize];
    EncodeServerRequestEntry(e, bytes);
    MakeStatusFile(std::string(reinterpret_cast<char*>(bytes), sizeof bytes) + std::string(100, '\x01'));
    EXPECT_EQ(RecordNames(), (std::vector<std::string>{"0:shop_C_1_REQ"}));
    TServerData stub;
    Input("a=one");
    ASSERT_TRUE(stub.SubmitRequest());
    EXPECT_EQ(FileSize(Status()), int64_t(2 * ServerRequestEntrySize));
    EXPECT_EQ(RecordNames(), (std::vector<std::string>{"0:shop_C_1_REQ", "0:" + ExtractFileName(stub.RequestName)}));
}

TEST_F(StatusFileTest, ABusyStatusFileGivesUpWithinTheBudget) {
    TServerData stub;
    MakeStatusFile();
    Input("a=one");
    ASSERT_TRUE(stub.SubmitRequest());
    TLockedStatusFile holder;
    ASSERT_EQ(holder.Open(Status(), false), TLockedStatusFile::orOpened);
    EXPECT_EQ(stub.RequestState(), stStatusBusy);
    TServerData other;
    EXPECT_FALSE(other.SubmitRequest());
    TServerRequestEntry claimed;
    EXPECT_FALSE(TServerData().ClaimNextRequest(claimed));
    holder.Close();
    EXPECT_EQ(stub.RequestState(), stWaiting);
}

TEST_F(StatusFileTest, ClaimingLeavesOtherKindsAndStopsWhenAskedToRetire) {
    TServerRequestEntry other;
    SetEntryName(other, Dir.Path + "/Temp/profile.ini");
    unsigned char bytes[ServerRequestEntrySize];
    EncodeServerRequestEntry(other, bytes);
    MakeStatusFile(std::string(reinterpret_cast<char*>(bytes), sizeof bytes));
    TServerData stub, server;
    Input("a=one");
    ASSERT_TRUE(stub.SubmitRequest());
    TServerRequestEntry claimed;
    EXPECT_FALSE(server.ClaimNextRequest(claimed, [] { return true; }));
    EXPECT_EQ(stub.RequestState(), stWaiting);
    ASSERT_TRUE(server.ClaimNextRequest(claimed));
    EXPECT_EQ(EntryName(claimed), stub.RequestName);
    EXPECT_EQ(RecordNames(), (std::vector<std::string>{"0:profile.ini", "1:" + ExtractFileName(stub.RequestName)}));
}

// Stubs of a new build ask the server to retire all at once; a server that
// looks while one of them asks again must still see the request, or it
// claims a record meant for the new build.
TEST_F(StatusFileTest, ARetireRequestStaysVisibleWhileStubsRepeatIt) {
    HandOffDirectory();
    RequestRetire(getpid());
    std::atomic<bool> done{false};
    std::thread askers([&done] {
        while (!done) RequestRetire(getpid());
    });
    int missed = 0;
    for (int i = 0; i < 20000; ++i) missed += RetireRequested() ? 0 : 1;
    done = true;
    askers.join();
    EXPECT_EQ(missed, 0);
    ClearRetireRequest();
    EXPECT_FALSE(RetireRequested());
}

// A new server takes over: waiting requests of live stubs stay, the records
// a dead server claimed and those of dead stubs go with their files.
TEST_F(StatusFileTest, ServerStartKeepsLiveWaitingRequestsOnly) {
    MakeStatusFile();
    TServerData live, claimedByDeadServer, oldServer;
    auto dead = std::make_unique<TServerData>();
    Input("a=one");
    ASSERT_TRUE(claimedByDeadServer.SubmitRequest());
    TServerRequestEntry claimed;
    ASSERT_TRUE(oldServer.ClaimNextRequest(claimed));
    Input("b=two");
    ASSERT_TRUE(dead->SubmitRequest());
    const std::string deadRequest = dead->RequestName;
    dead.reset();  // the stub's process ended: its lock on the request file is gone
    Input("c=three");
    ASSERT_TRUE(live.SubmitRequest());
    const std::string leftoverAnswer = Dir.Path + "/Temp/shop_C_ABC_OUT";
    std::ofstream(leftoverAnswer) << "old";
    const TDateTime old = Now() - 200.0 / 86400.0;
    FileSetDate(leftoverAnswer, old);

    TServerData server;
    server.StartServer();
    EXPECT_TRUE(server.Active);
    EXPECT_EQ(RecordNames(), (std::vector<std::string>{"0:" + ExtractFileName(live.RequestName)}));
    EXPECT_FALSE(FileExists(deadRequest));
    EXPECT_FALSE(FileExists(leftoverAnswer));
    EXPECT_TRUE(FileExists(live.RequestName));
    EXPECT_FALSE(FileExists(claimedByDeadServer.RequestName)) << "half run: never run a second time";
}

}  // namespace
