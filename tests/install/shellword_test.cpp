// How paths are written into the stop script.
#include "tools/install/srvsh/shellword.h"

#include <gtest/gtest.h>

namespace {

// Each case gives a path, the word ShellWord must make of it, and the word BackquotedShellWord
// must make of it for use inside backquotes.
TEST(ShellWord, PlainPathsStandAsTheyAreOthersAreQuoted) {
    struct Case {
        std::string path, word, backquoted;
    };
    // A leading dash gains "./", so "-x/httpd.conf" is not read as an option; any other byte
    // outside the plain set, and the empty path, force single quotes, and a quote becomes '\'' as
    // in 'it'\''s'.
    const std::vector<Case> cases = {
        {"/etc/httpd/conf/httpd.conf", "/etc/httpd/conf/httpd.conf", "/etc/httpd/conf/httpd.conf"},
        {"a-b_c.d+e,f:g@h/1", "a-b_c.d+e,f:g@h/1", "a-b_c.d+e,f:g@h/1"},
        {"-x/httpd.conf", "./-x/httpd.conf", "./-x/httpd.conf"},
        {"- x", "'./- x'", "'./- x'"},
        {"my dir/httpd.conf", "'my dir/httpd.conf'", "'my dir/httpd.conf'"},
        {"it's", "'it'\\''s'", "'it'\\\\''s'"},
        {"a`b", "'a`b'", "'a\\`b'"},
        {"a\\b", "'a\\b'", "'a\\\\b'"},
        {"$x\n*", "'$x\n*'", "'$x\n*'"},
        {std::string("\xe9t\xe9", 3), "'\xe9t\xe9'", "'\xe9t\xe9'"},
        {"", "''", "''"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShellWord(c.path), c.word) << c.path;
        // Inside backquotes the shell removes one level of backslashes, so the backquoted word
        // doubles each backslash and escapes a backquote: 'it'\\''s' and 'a\`b'.
        EXPECT_EQ(BackquotedShellWord(c.path), c.backquoted) << c.path;
    }
}

} // namespace
