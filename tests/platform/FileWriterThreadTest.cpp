#include "platform/FileWriterThread.h"

#include <gtest/gtest.h>

#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {
// A pipe nobody reads stands for a disk that stalls: once its buffer is full,
// a write to it waits until the reader takes something.
struct StalledDisk {
    int fds[2] = {-1, -1};
    StalledDisk() { EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0); }
    ~StalledDisk()
    {
        if (fds[0] >= 0)
            ::close(fds[0]);
    }
    // Reads until the writer has closed its end; the byte count.
    qint64 readToEnd()
    {
        qint64 total = 0;
        char buffer[65536];
        for (int i = 0; i < 10000; ++i) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 5000) != 1)
                break;
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            total += n;
        }
        return total;
    }
};
}

TEST(FileWriterThreadTest, AStalledDiskNeverHoldsTheWriterAndWhatDidNotFitIsCounted)
{
    StalledDisk disk;
    constexpr qsizetype kLine = 1000;
    constexpr int kLines = 1000; // far more than the pipe and the queue hold
    qint64 accepted = 0;
    {
        FileWriterThread writer(64 * 1024);
        writer.attach(disk.fds[1]);
        for (int i = 0; i < kLines; ++i)
            if (writer.write(QByteArray(kLine, 'x')))
                accepted += kLine;
        // Every line was taken or dropped without waiting for the disk.
        EXPECT_GT(writer.droppedWrites(), 0u);
        EXPECT_EQ(accepted + static_cast<qint64>(writer.droppedWrites()) * kLine, kLines * kLine);
        writer.close();
        // The disk comes back: what was taken is written whole, then the file closes.
        EXPECT_EQ(disk.readToEnd(), accepted);
        writer.drain();
    }
}

TEST(FileWriterThreadTest, WritesInOrderAcrossFilesAndClosesEachAfterItsLines)
{
    StalledDisk first;
    StalledDisk second;
    FileWriterThread writer;
    writer.attach(first.fds[1]);
    writer.write("one ");
    writer.write("two");
    writer.attach(second.fds[1]);
    writer.write("three");
    writer.close();
    writer.drain();
    char buffer[32] = {};
    EXPECT_EQ(::read(first.fds[0], buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer, "one two");
    EXPECT_EQ(::read(first.fds[0], buffer, sizeof buffer), 0) << "closed when the second file came";
    EXPECT_EQ(::read(second.fds[0], buffer, sizeof buffer), 5);
    EXPECT_EQ(::read(second.fds[0], buffer, sizeof buffer), 0);
    EXPECT_EQ(writer.droppedWrites(), 0u);
}

// The program ending in order (a normal exit, or SIGTERM, whose handler closes
// the window and returns from main) destroys the writer: every line still
// queued then reaches the file before it closes, however slow the disk.
TEST(FileWriterThreadTest, DestroyedWithLinesQueuedWritesEveryOneBeforeItCloses)
{
    StalledDisk disk;
    QByteArray expected;
    std::thread reader;
    qint64 received = 0;
    {
        FileWriterThread writer;
        writer.attach(disk.fds[1]);
        // Several times what the pipe holds: most of it still queued below.
        for (int i = 0; i < 4000; ++i) {
            const QByteArray line = QByteArray::number(i).rightJustified(60, '.') + "\r\n";
            expected += line;
            ASSERT_TRUE(writer.write(line));
        }
        EXPECT_EQ(writer.droppedWrites(), 0u);
        reader = std::thread([&] { received = disk.readToEnd(); });
    }
    reader.join();
    EXPECT_EQ(received, expected.size()) << "every queued line written, then the file closed";
}
