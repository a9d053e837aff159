// pelorin-server in its standard-input form, run as a real program.
#include "tests/support/gcip_vectors.h"
#include "tests/support/product_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

// Passed to posix_spawn so the server runs with the test's own environment.
extern char** environ;

namespace {

// Runs the program with the input on its standard input; its whole output.
std::string RunServer(const TempProductDir& dir, const std::string& input, int* status) {
    // The input goes through a file in the temporary directory, which the child opens as
    // descriptor 0; descriptor 1 is created or truncated with mode 0600, and standard error is
    // inherited.
    dir.Write("input.txt", input);
    std::string in = dir.File("input.txt");
    std::string out = dir.File("output.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    char* argv[] = {const_cast<char*>(PELORIN_SERVER_PROGRAM), nullptr};
    pid_t pid;
    // posix_spawn returns an error number rather than setting errno; on failure the empty output
    // and the caller's untouched status of -1 make the later WIFEXITED assertion fail.
    int rc = posix_spawn(&pid, PELORIN_SERVER_PROGRAM, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(rc, 0);
    if (rc != 0) return std::string();
    // Blocks until the server exits, so the server must stop by itself at the end of its input.
    EXPECT_EQ(waitpid(pid, status, 0), pid);
    return dir.Read("output.txt");
}

TEST(ServerProgram, AnswersRequestsAndScriptLinesOnePerLine) {
    TempProductDir dir;
    std::string input = GcipVectorText("enc-get-null-community") + "\n" + // 210 and 2001
                        "state onbattery\n" +
                        "032|1|vantix|0|5|0|0|210~|207~|\n" +
                        "9 is no request\n" +
                        "nonsense\n" +
                        "link 381\n" +
                        "026|1|vantix|0|6|0|0|207~|\n";
    int status = -1;
    std::string output = RunServer(dir, input, &status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::vector<std::string> lines;
    size_t pos = 0;
    // A final newline adds no empty line, because the loop stops once pos reaches the end, but an
    // empty line in the middle is kept.
    while (pos < output.size()) {
        size_t nl = output.find('\n', pos);
        if (nl == std::string::npos) nl = output.size();
        lines.push_back(output.substr(pos, nl - pos));
        pos = nl + 1;
    }
    ASSERT_EQ(lines.size(), 7u) << output;
    EXPECT_EQ(lines[0].substr(3, 29), "|1|vantix|0|5|0|0|210~0|2001~");
    // The three leading digits give the line's whole length: "035|1|vantix|0|5|0|0|210~1|207~302|"
    // is 35 characters.
    EXPECT_EQ(std::stoul(lines[0].substr(0, 3)), lines[0].size());
    EXPECT_EQ(lines[1], "ok");
    EXPECT_EQ(lines[2], "035|1|vantix|0|5|0|0|210~1|207~302|");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "error 112");
    EXPECT_EQ(lines[5], "ok");
    // The 381 from the earlier "link 381" line shows up in this reply, so script lines set state
    // that later requests read.
    EXPECT_EQ(lines[6], "029|1|vantix|0|6|0|0|207~381|");
}

} // namespace
