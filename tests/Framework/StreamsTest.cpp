// File and handle streams, and the share modes emulated with flock: inside
// one process and across processes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <memory>
#include <type_traits>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <calvane/Framework/Streams.h>
#include <calvane/Framework/SysUtils.h>

#include "TempDir.h"

using namespace calvane;
using calvane_test::TempDir;

namespace {

// Opens the file with Mode and lets the stream close at once; only EFOpenError counts as a
// refusal, so any other exception still fails the test.
bool Opens(const std::string& File, uint32_t Mode) {
    try {
        TFileStream s(File, Mode);
        return true;
    } catch (const EFOpenError&) {
        return false;
    }
}

TEST(StreamsTest, FileStreamReadsWritesSeeksAndReportsSize) {
    TempDir dir;
    const std::string file = dir / "data.bin";
    {
        TFileStream out(file, fmCreate);
        // Eleven bytes with a zero in the middle, passed with its length so the string is not cut
        // there; size and position both end at 11.
        out.WriteString(std::string("hello\0world", 11));
        EXPECT_EQ(out.Size(), 11);
        EXPECT_EQ(out.Position(), 11);
        // Writing at 6 replaces the 'w' in place, leaving the size at 11.
        out.SetPosition(6);
        out.WriteString("W");
    }
    TFileStream in(file, fmOpenRead | fmShareDenyWrite);
    // Seeking 5 back from an end at 11 lands at 6, which now holds 'W'.
    EXPECT_EQ(in.Seek(-5, soEnd), 6);
    char c = 0;
    EXPECT_EQ(in.Read(&c, 1), 1);
    EXPECT_EQ(c, 'W');
    in.SetPosition(0);
    EXPECT_EQ(in.ReadAll(), std::string("hello\0World", 11));
    // At the end of the file Read returns 0 rather than throwing.
    EXPECT_EQ(in.Read(&c, 1), 0);
}

TEST(StreamsTest, CreateReplacesAndOpenWriteKeepsUnlessTruncating) {
    TempDir dir;
    const std::string file = dir.Write("f.txt", "old content");
    { TFileStream(file, fmOpenWrite | fmShareExclusive).WriteString("NEW"); }
    EXPECT_EQ(TempDir::Read(file), "NEW content");
    { TFileStream(file, fmOpenWrite | fmTruncate | fmShareExclusive).WriteString("x"); }
    EXPECT_EQ(TempDir::Read(file), "x");
    { TFileStream(file, fmCreate).WriteString("y"); }
    EXPECT_EQ(TempDir::Read(file), "y");
    // Opening a missing file to read raises EFOpenError rather than creating it.
    EXPECT_THROW(TFileStream(dir / "missing", fmOpenRead), EFOpenError);
}

TEST(StreamsTest, ExclusiveOpenFailsWhileAnotherOpenHoldsTheFileInOneProcess) {
    TempDir dir;
    const std::string file = dir.Write("status", "record");
    {
        // An exclusive hold refuses every other open in this process, even a shared read and a
        // create.
        TFileStream holder(file, fmOpenReadWrite | fmShareExclusive);
        EXPECT_FALSE(Opens(file, fmOpenReadWrite | fmShareExclusive));
        EXPECT_FALSE(Opens(file, fmOpenRead | fmShareDenyNone));
        EXPECT_FALSE(Opens(file, fmCreate));
    }
    {
        // A deny-write reader lets further readers in but still refuses exclusive and create
        // opens.
        TFileStream reader(file, fmOpenRead | fmShareDenyWrite);
        EXPECT_TRUE(Opens(file, fmOpenRead | fmShareDenyNone));  // shared opens coexist
        EXPECT_FALSE(Opens(file, fmOpenReadWrite | fmShareExclusive));
        EXPECT_FALSE(Opens(file, fmCreate));
    }
    EXPECT_TRUE(Opens(file, fmOpenReadWrite | fmShareExclusive));
    // A refused create must leave the holder's content alone.
    EXPECT_EQ(TempDir::Read(file), "record");
}

// A child process that holds the file until told to let go.
class Holder {
public:
    // Forks a child that opens File with Mode, reports on the up pipe whether that worked, then
    // blocks reading the down pipe. The constructor returns only after the report, so Holding is
    // settled and any lock is in place before the test goes on.
    Holder(const std::string& File, uint32_t Mode) {
        int up[2], down[2];
        if (pipe(up) != 0 || pipe(down) != 0) throw std::runtime_error("pipe");
        FPid = fork();
        if (FPid == 0) {
            // Each side closes the pipe ends it does not use, so that closing FDown later gives
            // the child end of file and ends its wait.
            close(up[0]);
            close(down[1]);
            char ok = 'n';
            try {
                TFileStream s(File, Mode);
                ok = 'y';
                (void)!write(up[1], &ok, 1);
                (void)!read(down[0], &ok, 1);  // until the parent writes or ends
            } catch (...) {
                (void)!write(up[1], &ok, 1);
            }
            // _exit leaves without running the atexit handlers or static destructors the child
            // inherited.
            _exit(0);
        }
        close(up[1]);
        close(down[0]);
        FDown = down[1];
        char ok = 0;
        // A short read, as when the child dies before writing, counts as not holding.
        Holding = read(up[0], &ok, 1) == 1 && ok == 'y';
        close(up[0]);
    }
    ~Holder() { Release(); }
    void Release() {
        // FPid becomes -1 after the wait, so the destructor after an explicit Release does
        // nothing; a failed fork's -1 is skipped the same way.
        if (FPid <= 0) return;
        // Closing the only write end wakes the child's read with end of file; waitpid then reaps
        // it, and its stream and lock are gone.
        close(FDown);
        int st = 0;
        waitpid(FPid, &st, 0);
        FPid = -1;
    }
    bool Holding = false;

private:
    pid_t FPid = -1;
    int FDown = -1;
};

TEST(StreamsTest, ExclusiveOpenFailsWhileAnotherProcessHoldsTheFile) {
    TempDir dir;
    const std::string file = dir.Write("status", "record");
    {
        Holder child(file, fmOpenReadWrite | fmShareExclusive);
        ASSERT_TRUE(child.Holding);
        // The refusals hold across processes: while the child holds the file exclusively, even a
        // shared read here fails.
        EXPECT_FALSE(Opens(file, fmOpenReadWrite | fmShareExclusive));
        EXPECT_FALSE(Opens(file, fmOpenRead | fmShareDenyNone));
        child.Release();
        EXPECT_TRUE(Opens(file, fmOpenReadWrite | fmShareExclusive));
    }
    {
        Holder reader(file, fmOpenRead | fmShareDenyNone);
        ASSERT_TRUE(reader.Holding);
        EXPECT_FALSE(Opens(file, fmOpenReadWrite | fmShareExclusive));
        // A child's shared read blocks an exclusive open but lets a deny-write reader in.
        EXPECT_TRUE(Opens(file, fmOpenRead | fmShareDenyWrite));
    }
    {
        // And the other way round: the child is refused while we hold it.
        TFileStream mine(file, fmOpenReadWrite | fmShareExclusive);
        // Here the child's open fails, it reports 'n', and Holding stays false.
        Holder child(file, fmOpenReadWrite | fmShareExclusive);
        EXPECT_FALSE(child.Holding);
    }
    EXPECT_EQ(TempDir::Read(file), "record");
}

TEST(StreamsTest, PrivateAndNoFollowModes) {
    TempDir dir;
    const std::string file = dir / "private";
    { TFileStream s(file, fmCreate | fmPrivate); }
    struct stat sb {};
    ASSERT_EQ(stat(file.c_str(), &sb), 0);
    // fmPrivate creates the file with owner-only read and write, checked on the permission bits
    // alone.
    EXPECT_EQ(sb.st_mode & 0777, 0600u);
    const std::string link = dir / "link";
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    EXPECT_TRUE(Opens(link, fmOpenRead));
    // fmNoFollow refuses a symbolic link as the final name, for opening and creating alike, while
    // a plain open follows it.
    EXPECT_FALSE(Opens(link, fmOpenRead | fmNoFollow));
    EXPECT_FALSE(Opens(link, fmCreate | fmNoFollow));
}

TEST(StreamsTest, SingleLinkModeRefusesASecondNameAndWhatIsNoPlainFile) {
    TempDir dir;
    const std::string file = dir.Write("victim", "kept");
    EXPECT_TRUE(Opens(file, fmOpenRead | fmSingleLink));
    const std::string hard = dir / "hard";
    ASSERT_EQ(link(file.c_str(), hard.c_str()), 0);
    // Once a hard link gives the file a second name, fmSingleLink refuses it under either name.
    EXPECT_FALSE(Opens(hard, fmCreate | fmSingleLink));
    EXPECT_FALSE(Opens(file, fmOpenWrite | fmTruncate | fmSingleLink));
    EXPECT_EQ(TempDir::Read(file), "kept");  // refused before truncating
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO is refused as something that is no plain file, while a new name at 812 is created.
    EXPECT_FALSE(Opens(fifo, fmCreate | fmSingleLink));
    EXPECT_TRUE(Opens(dir / "new", fmCreate | fmSingleLink));
}

TEST(StreamsTest, StreamsAreNeitherCopiedNorMoved) {
    // A copy would close the descriptor (and drop the lock) under its holder.
    EXPECT_FALSE(std::is_copy_constructible<TFileStream>::value);
    EXPECT_FALSE(std::is_copy_assignable<TFileStream>::value);
    EXPECT_FALSE(std::is_move_constructible<TFileStream>::value);
    EXPECT_FALSE(std::is_copy_constructible<THandleStream>::value);
    EXPECT_FALSE(std::is_copy_assignable<THandleStream>::value);
    EXPECT_FALSE(std::is_move_assignable<THandleStream>::value);
}

TEST(StreamsTest, HandleStreamOverAPipe) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    {
        // The true argument makes the stream own the descriptor; the short text fits the pipe's
        // buffer, so the write completes with no reader running yet.
        THandleStream out(fds[1], true);
        out.WriteString("through the pipe");
    }  // owned: closed here, so the reader sees the end
    THandleStream in(fds[0]);
    // Handle returns the descriptor the stream was given.
    EXPECT_EQ(in.Handle(), fds[0]);
    EXPECT_EQ(in.ReadAll(), "through the pipe");
    close(fds[0]);  // not owned by the stream
}

}  // namespace
