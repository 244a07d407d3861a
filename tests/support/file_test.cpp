// File: the open rules with their log lines and status codes, the transfers and their statuses, and the
// closed state.
#include "engine/support/file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "log_capture.h"

namespace {

// The tests open files by relative name and check them through the fixture's directory, so the two
// must refer to the same place.
class FileTest : public LogCapture {
  protected:
    static constexpr const char* Name = "data.bin";
    bool Present() const { return std::filesystem::exists(directory / Name); }
    std::string Content() const { return ReadText(directory / Name); }
};

// Stands for a file that is not there, so that a missing file and an empty one compare
// differently.
constexpr const char* Absent = "<absent>";

// Each row opens the file with one set of flags and checks the status, the exact log text, the
// stored flags and what is left on disk.
TEST_F(FileTest, OpenFollowsTheFlagRules) {
    struct Case {
        const char* name;
        int32_t flags;
        bool existing;
        int status;
        const char* log;
        // The file after Open and a WriteText("+") that reaches the stream when the open succeeded.
        const char* after;
    };
    // The rows also fix the order of the checks: reading without a type gives MISSING when the
    // file is absent and ERROR when it exists, so existence is tested first. Read-write access
    // starts at offset 0 and keeps the content, so "+" turns "old" into "+ld", but adding
    // FILE_AUTOCREATE empties the file.
    const Case cases[] = {
        {"append and read", FILE_APPEND | FILE_READ | FILE_RANDOM, true, FILE_STATUS_ERROR,
         "File::Open: Cannot open file in both APPEND and READ modes.\n", "old"},
        {"append and write", FILE_APPEND | FILE_WRITE | FILE_RANDOM, true, FILE_STATUS_FAILED,
         "File::Open: Cannot open file in both APPEND and WRITE modes.\n", "old"},
        {"append to a missing file", FILE_APPEND | FILE_RANDOM, false, FILE_STATUS_MISSING,
         "File::Open: File does not exist for append. (Use FILE_AUTOCREATE if desired)\n", Absent},
        {"append", FILE_APPEND | FILE_SEQUENTIAL, true, FILE_STATUS_OK, "", "old+"},
        {"append creating", FILE_APPEND | FILE_LEAVEEOF | FILE_SEQUENTIAL | FILE_AUTOCREATE, false,
         FILE_STATUS_OK, "", "+"},
        {"read without a type", FILE_READ, true, FILE_STATUS_ERROR,
         "File::Open: Must open in SEQUENTIAL or RANDOM access mode.\n", "old"},
        {"read a missing file without a type", FILE_READ, false, FILE_STATUS_MISSING,
         "File::Open: File does not exist for read.\n", Absent},
        {"read with autocreate", FILE_READ | FILE_RANDOM | FILE_AUTOCREATE, true, FILE_STATUS_OK,
         "File::Open: (Warning only) FILE_AUTOCREATE has no meaning when using FILE_READ without FILE_APPEND "
         "or FILE_WRITE.\n",
         "old"},
        {"read with leaveeof", FILE_READ | FILE_SEQUENTIAL | FILE_LEAVEEOF, true, FILE_STATUS_OK,
         "File::Open: (Warning only) FILE_LEAVEEOF only has meaning with FILE_APPEND.\n", "old"},
        {"read binary sequential", FILE_SEQUENTIAL | FILE_BINARY | FILE_READ, true, FILE_STATUS_OK, "",
         "old"},
        {"read binary random", FILE_RANDOM | FILE_BINARY | FILE_READ, true, FILE_STATUS_OK, "", "old"},
        {"read-write creating empties", FILE_READ | FILE_WRITE | FILE_RANDOM | FILE_AUTOCREATE, true,
         FILE_STATUS_OK, "", "+"},
        {"read-write keeps", FILE_READ | FILE_WRITE | FILE_RANDOM, true, FILE_STATUS_OK, "", "+ld"},
        {"read-write a missing file", FILE_READ | FILE_WRITE | FILE_RANDOM, false, FILE_STATUS_MISSING,
         "File::Open: File does not exist for read/write. (Use FILE_AUTOCREATE if desired)\n", Absent},
        {"write empties", FILE_WRITE | FILE_SEQUENTIAL, true, FILE_STATUS_OK, "", "+"},
        {"write a missing file", FILE_WRITE | FILE_SEQUENTIAL, false, FILE_STATUS_MISSING,
         "File::Open: File does not exist for write (Use FILE_AUTOCREATE is desired).\n", Absent},
        {"write creating", FILE_WRITE | FILE_SEQUENTIAL | FILE_AUTOCREATE, false, FILE_STATUS_OK, "", "+"},
        {"no access", FILE_RANDOM, true, FILE_STATUS_ERROR,
         "File::Open: Must open file using FILE_APPEND, FILE_READ, or FILE_WRITE.\n", "old"},
        {"both types", FILE_READ | FILE_RANDOM | FILE_SEQUENTIAL, true, FILE_STATUS_ERROR,
         "File::Open: Cannot open in SEQUENTIAL and RANDOM access modes.\n", "old"},
        {"notopen", FILE_NOTOPEN | FILE_READ | FILE_RANDOM, true, FILE_STATUS_OK,
         "File::Open: Cannot open a file using FILE_NOTOPEN command!!\n", "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opening the log again empties it, so Logged() returns the lines of this row alone.
        DebugOutput.Open("debug.txt");
        std::filesystem::remove(directory / Name);
        if (c.existing) {
            WriteText(directory / Name, "old");
        }
        File file;
        EXPECT_EQ(file.Open(Name, c.flags), c.status);
        EXPECT_EQ(Logged(), c.log);
        if (c.status == FILE_STATUS_OK) {
            // FILE_NOTOPEN in the request is logged but does not stop the open, and it is removed
            // from the flags that are kept.
            EXPECT_EQ(file.GetFlags(), c.flags & ~FILE_NOTOPEN);
            EXPECT_STREQ(file.GetPath(), Name);
            // The status is not checked because some rows are open for reading, where the text
            // must leave "old" unchanged.
            file.WriteText("+");
        } else {
            EXPECT_EQ(file.GetFlags(), FILE_NOTOPEN);
        }
        // The file has to be closed before its content is read, because written text may still be
        // in the stream's buffer.
        file.Close();
        EXPECT_EQ(Present() ? Content() : Absent, c.after);
    }
}

TEST_F(FileTest, ARefusalLeavesAnOpenFileAsItWasAndAFailedStreamLeavesItClosed) {
    File file(Name, FILE_WRITE | FILE_RANDOM | FILE_AUTOCREATE);
    ASSERT_EQ(file.GetFlags(), FILE_WRITE | FILE_RANDOM | FILE_AUTOCREATE);
    // These flags contradict each other and are refused before the open stream is touched, so the
    // earlier path stays and the next write still reaches the earlier file.
    EXPECT_EQ(file.Open("other.bin", FILE_READ | FILE_WRITE | FILE_APPEND), FILE_STATUS_ERROR);
    EXPECT_STREQ(file.GetPath(), Name);
    EXPECT_EQ(file.WriteString("kept"), FILE_STATUS_OK);
    file.Close();
    EXPECT_EQ(Content(), "kept");

    DebugOutput.Open("debug.txt");
    // The flags are valid here, so the failure comes from the stream itself, as the folder does
    // not exist. It is reported by the status alone, with nothing in the log.
    EXPECT_EQ(file.Open("no/such/folder.bin", FILE_WRITE | FILE_RANDOM | FILE_AUTOCREATE),
              FILE_STATUS_FAILED);
    EXPECT_EQ(Logged(), "");
    EXPECT_NE(file.GetFlags() & FILE_NOTOPEN, 0);
    EXPECT_EQ(file.WriteString("x"), FILE_STATUS_NOTWRITE);
}

// The first file is read while the object is still open on the second, so its text can only be
// there if the second Open closed and flushed the first stream.
TEST_F(FileTest, ReopeningWithoutClosingClosesTheEarlierStreamFirst) {
    File file(Name, FILE_WRITE | FILE_RANDOM | FILE_AUTOCREATE);
    file.WriteString("flushed");
    EXPECT_EQ(file.Open("second.bin", FILE_WRITE | FILE_RANDOM | FILE_AUTOCREATE), FILE_STATUS_OK);
    EXPECT_EQ(Content(), "flushed");
    EXPECT_STREQ(file.GetPath(), "second.bin");
}

TEST_F(FileTest, WindowsNamesReachTheFileIgnoringCase) {
    std::filesystem::create_directory(directory / "Maps");
    WriteText(directory / "Maps" / "map1.txt", "5 4\n");
    // Backslashes count as folder separators and letter case is ignored, so this name finds
    // Maps/map1.txt. Delete follows the same rule and returns -1 once there is nothing left to
    // remove.
    EXPECT_TRUE(File::Exists("maps\\MAP1.TXT"));
    File file("maps\\MAP1.TXT", FILE_READ | FILE_SEQUENTIAL);
    char line[File::LineCapacity];
    EXPECT_EQ(file.ReadLine(line), FILE_STATUS_OK);
    // ReadLine keeps the line feed at the end of the line.
    EXPECT_STREQ(line, "5 4\n");
    file.Close();
    File::Delete("Maps\\Map1.txt");
    EXPECT_FALSE(std::filesystem::exists(directory / "Maps" / "map1.txt"));
    EXPECT_EQ(File::Delete("Maps\\Map1.txt"), -1);
}

// Writes one value through each transfer, then reads them back in the same order, since the file
// holds no marks between them.
TEST_F(FileTest, TransfersRoundTripAndCountTheBytesWritten) {
    {
        File out(Name, FILE_WRITE | FILE_RANDOM | FILE_AUTOCREATE);
        EXPECT_EQ(out.Write(4, "RIFF"), FILE_STATUS_OK);
        EXPECT_EQ(out.WriteBytes(3, "abc"), FILE_STATUS_OK);
        EXPECT_EQ(out.WriteChar('z'), FILE_STATUS_OK);
        EXPECT_EQ(out.WriteShort(static_cast<int16_t>(0x0102)), FILE_STATUS_OK);
        EXPECT_EQ(out.WriteLong(0x03040506), FILE_STATUS_OK);
        EXPECT_EQ(out.WriteString("end\n"), FILE_STATUS_OK);
        EXPECT_EQ(out.WriteText("text"), FILE_STATUS_OK);
        // WriteText moves the position but is not counted: the count is 18, while Tell gives 22
        // with the four bytes of "text".
        EXPECT_EQ(out.GetBytesWritten(), 4 + 3 + 1 + 2 + 4 + 4);
        EXPECT_EQ(out.Tell(), 22);
        // Nothing written leaves the count alone; closing does not reset it.
        EXPECT_EQ(out.WriteString(""), FILE_STATUS_FAILED);
        out.Close();
        EXPECT_EQ(out.GetBytesWritten(), 18);
    }
    // Numbers are stored low byte first, so 0x0102 becomes 02 01. The literal is split before
    // "end" because the e would otherwise be read as part of the hex escape \x03.
    EXPECT_EQ(Content(), std::string("RIFFabcz\x02\x01\x06\x05\x04\x03", 14) + "end\ntext");

    File in(Name, FILE_READ | FILE_RANDOM);
    // The extra zeroed byte ends the text, as Read adds no terminator of its own.
    char block[5] = {};
    EXPECT_EQ(in.Read(4, block), FILE_STATUS_OK);
    EXPECT_STREQ(block, "RIFF");
    char bytes[4] = {};
    EXPECT_EQ(in.ReadBytes(3, bytes), FILE_STATUS_OK);
    EXPECT_STREQ(bytes, "abc");
    char c = 0;
    EXPECT_EQ(in.ReadChar(c), FILE_STATUS_OK);
    EXPECT_EQ(c, 'z');
    uint16_t s = 0;
    EXPECT_EQ(in.ReadShort(s), FILE_STATUS_OK);
    EXPECT_EQ(s, 0x0102);
    int32_t l = 0;
    EXPECT_EQ(in.ReadLong(l), FILE_STATUS_OK);
    EXPECT_EQ(l, 0x03040506);
    char line[File::LineCapacity];
    EXPECT_EQ(in.ReadLine(line), FILE_STATUS_OK);
    EXPECT_STREQ(line, "end\n");
    // A last line without a line feed is read and reported as the end.
    EXPECT_EQ(in.ReadLine(line), FILE_STATUS_EOF);
    EXPECT_STREQ(line, "text");
    EXPECT_NE(in.IsEof(), 0);
    // A further read at the end empties the line, so the previous text cannot be taken for a new
    // one.
    EXPECT_EQ(in.ReadLine(line), FILE_STATUS_EOF);
    EXPECT_STREQ(line, "");
}

// Short reads, the end and seeks on a File holding the four bytes "wxyz".
void ExpectShortReadsOfFourBytes(File& in) {
    in.Seek(2);
    EXPECT_EQ(in.Tell(), 2);
    unsigned char buffer[4] = {9, 9, 9, 9};
    // ReadBytes reports success when at least part of the request arrived: two of the four bytes
    // are stored and the rest of the buffer keeps its 9s. The caller cannot tell from the status
    // that the read was short.
    EXPECT_EQ(in.ReadBytes(4, buffer), FILE_STATUS_OK);
    EXPECT_EQ(buffer[0], 'y');
    EXPECT_EQ(buffer[1], 'z');
    EXPECT_EQ(buffer[2], 9);
    // With nothing left, the status is EOF and the first byte of the buffer is set to 0.
    EXPECT_EQ(in.ReadBytes(4, buffer), FILE_STATUS_EOF);
    EXPECT_EQ(buffer[0], 0);

    char c = 0;
    EXPECT_EQ(in.ReadChar(c), FILE_STATUS_EOF);
    // At the end the character is set to 0xFF, which a real byte can equal, so the status has to
    // be checked.
    EXPECT_EQ(static_cast<unsigned char>(c), 0xFF);

    // Seek treats -1 as the start and -2 as the end, while other values used here are offsets from
    // the start.
    in.Seek(-1);
    char block[8];
    // Unlike ReadBytes, Read reports EOF when it gets fewer bytes than asked: here four of eight.
    EXPECT_EQ(in.Read(8, block), FILE_STATUS_EOF);
    in.Seek(-2);
    EXPECT_EQ(in.Tell(), 4);
    in.Seek(-1);
    EXPECT_EQ(in.Tell(), 0);
    // Seeking back also clears the end state left by the short read.
    EXPECT_EQ(in.IsEof(), 0);
}

TEST_F(FileTest, ShortReadsAndTheEnd) {
    WriteText(directory / Name, "wxyz");
    File in(Name, FILE_READ | FILE_RANDOM);
    ExpectShortReadsOfFourBytes(in);
}

// Runs the same checks as the file on disk, so the two kinds of source cannot drift apart.
TEST_F(FileTest, BytesInMemoryReadAsTheSameFileWould) {
    // The array has no terminating zero, so the length passed to OpenMemory is what ends the data.
    const char bytes[] = {'w', 'x', 'y', 'z'};
    File in;
    ASSERT_EQ(in.OpenMemory(bytes, 4), FILE_STATUS_OK);
    EXPECT_EQ(in.GetFlags(), FILE_RANDOM | FILE_READ);
    EXPECT_STREQ(in.GetPath(), "");
    ExpectShortReadsOfFourBytes(in);
    EXPECT_EQ(in.WriteBytes(1, "a"), FILE_STATUS_NOTWRITE);
    EXPECT_EQ(in.Close().GetFlags(), FILE_NOTOPEN);

    // Null with length 0 opens as an empty file: reads fail, and the end is at position 0.
    ASSERT_EQ(in.OpenMemory(nullptr, 0), FILE_STATUS_OK);
    char c;
    EXPECT_NE(in.ReadBytes(1, &c), FILE_STATUS_OK);
    in.Seek(-2);
    EXPECT_EQ(in.Tell(), 0);
}

// A transfer that the open mode does not permit returns its own status, and neither the file's
// content nor the byte count changes.
TEST_F(FileTest, TransfersAgainstTheOpenAccessReportAfterTheStreamCall) {
    WriteText(directory / Name, "abcd");
    File reader(Name, FILE_READ | FILE_RANDOM);
    EXPECT_EQ(reader.Write(1, "x"), FILE_STATUS_NOTWRITE);
    EXPECT_EQ(reader.WriteBytes(1, "x"), FILE_STATUS_NOTWRITE);
    EXPECT_EQ(reader.WriteChar('x'), FILE_STATUS_NOTWRITE);
    EXPECT_EQ(reader.GetBytesWritten(), 0);
    reader.Close();
    EXPECT_EQ(Content(), "abcd");

    // A file opened for writing refuses reads.
    File writer(Name, FILE_WRITE | FILE_RANDOM);
    char buffer[4];
    // The status is NOTREAD and not EOF, so a wrong open mode can be told from the end of the
    // data.
    EXPECT_EQ(writer.Read(1, buffer), FILE_STATUS_NOTREAD);
    EXPECT_EQ(writer.ReadBytes(1, buffer), FILE_STATUS_NOTREAD);
    EXPECT_EQ(writer.ReadChar(buffer[0]), FILE_STATUS_NOTREAD);
}

TEST_F(FileTest, AClosedFileRefusesTransfersWithoutAStream) {
    File file;
    // Close returns the object itself and may be called on a file that was never opened, or
    // repeatedly.
    EXPECT_EQ(&file.Close(), &file);
    EXPECT_EQ(file.GetFlags(), FILE_NOTOPEN);
    file.Close();
    char buffer[File::LineCapacity] = "stale";
    char c = 0;
    int16_t s = 0;
    EXPECT_EQ(file.Read(4, buffer), FILE_STATUS_NOTREAD);
    EXPECT_EQ(file.ReadBytes(4, buffer), FILE_STATUS_NOTREAD);
    EXPECT_EQ(file.ReadChar(c), FILE_STATUS_NOTREAD);
    EXPECT_EQ(file.ReadShort(s), FILE_STATUS_NOTREAD);
    EXPECT_EQ(file.Write(4, "abcd"), FILE_STATUS_NOTWRITE);
    EXPECT_EQ(file.WriteBytes(4, "abcd"), FILE_STATUS_NOTWRITE);
    EXPECT_EQ(file.WriteChar('a'), FILE_STATUS_NOTWRITE);
    EXPECT_EQ(file.WriteText("abcd"), FILE_STATUS_NOTWRITE);
    // ReadLine differs from the other reads on a closed file: it reports EOF and clears the stale
    // text. With IsEof non-zero as well, a loop that reads lines until the end stops at once.
    EXPECT_EQ(file.ReadLine(buffer), FILE_STATUS_EOF);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(file.Seek(0), -1);
    EXPECT_EQ(file.Tell(), -1);
    EXPECT_NE(file.IsEof(), 0);
    EXPECT_EQ(file.GetBytesWritten(), 0);
}

// Buffered writes can succeed and still be lost when they are flushed, and CloseChecked is where
// such a loss is reported.
TEST_F(FileTest, CloseCheckedReportsWritesThatNeverReachedTheFile) {
    File whole(Name, FILE_SEQUENTIAL | FILE_WRITE | FILE_AUTOCREATE);
    EXPECT_EQ(whole.WriteString("kept"), FILE_STATUS_OK);
    EXPECT_EQ(whole.CloseChecked(), FILE_STATUS_OK);
    EXPECT_EQ(whole.GetFlags(), FILE_NOTOPEN);
    EXPECT_EQ(Content(), "kept");
    EXPECT_EQ(whole.CloseChecked(), FILE_STATUS_OK);  // closed already: nothing lost

    // A device that is always full takes buffered writes and refuses them when they are flushed.
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full on this machine";
    }
    File full("/dev/full", FILE_SEQUENTIAL | FILE_WRITE);
    // The short text fits in the buffer, so this write reports success although the device will
    // not take it.
    ASSERT_EQ(full.WriteString("lost"), FILE_STATUS_OK);
    EXPECT_EQ(full.CloseChecked(), FILE_STATUS_FAILED);
    // The file is closed even when the flush fails, so there is no second attempt to make.
    EXPECT_EQ(full.GetFlags(), FILE_NOTOPEN);
}

// A negative count converted to an unsigned size would become huge, so it has to be refused before
// any byte moves. The buffer and the byte count must both stay as they were.
TEST_F(FileTest, NegativeCountsMoveNothing) {
    File file(Name, FILE_READ | FILE_WRITE | FILE_RANDOM | FILE_AUTOCREATE);
    char buffer[4] = {1, 2, 3, 4};
    EXPECT_EQ(file.Write(-5, buffer), FILE_STATUS_FAILED);
    EXPECT_EQ(file.WriteBytes(-5, buffer), FILE_STATUS_FAILED);
    EXPECT_NE(file.ReadBytes(-5, buffer), FILE_STATUS_OK);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(file.GetBytesWritten(), 0);
}

// The stored path is a fixed field, but the open itself uses the full name.
TEST_F(FileTest, ALongPathIsKeptTruncatedToTheField) {
    std::string longPath;
    // Each folder name adds 24 characters, so the loop stops at 13 * 24 = 312, well past the
    // field, while each single name stays short enough for the file system.
    while (longPath.size() < 300) {
        longPath += "folder_with_a_long_name/";
    }
    std::filesystem::create_directories(directory / longPath);
    longPath += "x.bin";
    File file(longPath.c_str(), FILE_WRITE | FILE_RANDOM | FILE_AUTOCREATE);
    // The field keeps the first 259 characters and a terminator, so GetPath cannot be used to open
    // this file again.
    EXPECT_EQ(std::strlen(file.GetPath()), 259u);
    EXPECT_EQ(std::string(file.GetPath()), longPath.substr(0, 259));
    EXPECT_EQ(file.WriteString("ok"), FILE_STATUS_OK);
    file.Close();
    EXPECT_EQ(ReadText(directory / longPath), "ok");
}

}  // namespace
