// NUL-ended texts on the server's pipes, over a pipe(2) pair.
#include "server/pipetext.h"

#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <fcntl.h>
#include <ostream>
#include <string>
#include <unistd.h>

namespace {

class PipeEnds {
public:
    PipeEnds() {
        if (::pipe2(fds_, O_NONBLOCK | O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
    }
    ~PipeEnds() {
        CloseReader();
        if (fds_[1] >= 0) ::close(fds_[1]);
    }
    int Reader() const { return fds_[0]; }
    int Writer() const { return fds_[1]; }
    void CloseReader() {
        if (fds_[0] >= 0) ::close(fds_[0]);
        fds_[0] = -1;
    }
    bool Write(const std::string& bytes) const {
        return ::write(fds_[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }

private:
    int fds_[2];
};

struct ReadCase {
    const char* name;
    std::string written;
    size_t keep;
    std::string kept; // what the buffer holds after one read ("" and size: see below)
    size_t size;      // its size, where its bytes are too many to spell
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

// Two whole reads' worth.
const std::string kUnended(4 * pipetext::kReadSize, 'u');

const ReadCase kReads[] = {
    {"a text and its NUL", std::string("abc\0", 4), 0, std::string("abc\0", 4), 4},
    {"an unended text past the bound keeps its last bytes asked",
     kUnended.substr(10) + "0123456789", 10, "0123456789", 10},
    {"an unended text past the bound keeps nothing unasked", kUnended, 0, "", 0},
    {"a text past the bound that has ended stays whole", std::string("a\0", 2) + kUnended, 0, "",
     2 + kUnended.size()},
};

class PipeTextReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(PipeTextReadTest, OneRead) {
    PipeEnds pipe;
    ASSERT_TRUE(pipe.Write(GetParam().written));
    std::string buffer;
    EXPECT_TRUE(pipetext::ReadInto(pipe.Reader(), &buffer, GetParam().keep));
    EXPECT_EQ(buffer.size(), GetParam().size);
    if (!GetParam().kept.empty() || GetParam().size == 0) {
        EXPECT_EQ(buffer, GetParam().kept);
    }
}

INSTANTIATE_TEST_SUITE_P(Reads, PipeTextReadTest, ::testing::ValuesIn(kReads),
                         [](const ::testing::TestParamInfo<ReadCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

// A flood is read a bounded gulp a turn; the rest waits in the pipe.
TEST(PipeTextTest, AFloodIsReadABoundedGulpATurn) {
    PipeEnds pipe;
    std::string texts;
    for (int i = 0; i < 30000; ++i)
        texts += std::string("r\0", 2);
    ASSERT_TRUE(pipe.Write(texts));
    std::string buffer;
    ASSERT_TRUE(pipetext::ReadInto(pipe.Reader(), &buffer));
    EXPECT_GT(buffer.size(), 4 * pipetext::kReadSize);
    EXPECT_LT(buffer.size(), texts.size());
    EXPECT_FALSE(pipetext::ReadInto(-1, &buffer));
}

TEST(PipeTextTest, TextsAreTakenOffTheFrontOneAtATime) {
    std::string buffer("one\0\0two\0thr", 12), text;
    EXPECT_TRUE(pipetext::TakeText(&buffer, &text));
    EXPECT_EQ(text, "one");
    EXPECT_TRUE(pipetext::TakeText(&buffer, &text));
    EXPECT_EQ(text, "");
    EXPECT_TRUE(pipetext::TakeText(&buffer, &text));
    EXPECT_EQ(text, "two");
    EXPECT_FALSE(pipetext::TakeText(&buffer, &text));
    EXPECT_EQ(buffer, "thr");
}

// A reply or an alert goes whole with its NUL, or not at all: a full pipe
// says so, and one whose reader has gone says that.
TEST(PipeTextTest, AWriteSaysWrittenFullOrGone) {
    std::signal(SIGPIPE, SIG_IGN); // as the server program
    PipeEnds pipe;
    EXPECT_EQ(pipetext::WriteReply(pipe.Writer(), "reply"), 1);
    EXPECT_EQ(pipetext::WriteAlert(pipe.Writer(), "alert"), 1);
    std::string block(4096, 'b');
    while (::write(pipe.Writer(), block.data(), block.size()) > 0) {
    }
    EXPECT_EQ(pipetext::WriteReply(pipe.Writer(), "reply"), 0);
    EXPECT_EQ(pipetext::WriteAlert(pipe.Writer(), "alert"), 0);
    pipe.CloseReader();
    EXPECT_EQ(pipetext::WriteReply(pipe.Writer(), "reply"), -1);
    EXPECT_EQ(pipetext::WriteAlert(pipe.Writer(), "alert"), -1);
    EXPECT_EQ(pipetext::WriteReply(-1, "reply"), -1);
}

} // namespace
