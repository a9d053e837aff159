/*
 * Runs a program as a child with its output captured in files. The constructor makes a temporary
 * directory, builds the environment and argument arrays, then forks; the child points standard
 * input at /dev/null and standard output and error at the files, changes directory if asked and
 * execs. Wait polls for the child and keeps its status, so only the first call waits; Out and Err
 * read the files whenever called. The destructor kills a child never reaped and removes the files
 * and the directory; RunProgram does all of this in one call.
 */
#include "tests/serial/program_run.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A normal exit gives its status, a signal 128 plus its number (SIGKILL gives 137), anything else
// -1.
int Decode(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}
} // namespace

// Polls every 5 ms; waited counts the sleeps, not real time, so the wait can run longer than
// timeoutMs. A timeout of 0 still checks once. Errors other than EINTR give -1, as a timeout does.
int WaitForProcess(pid_t pid, int timeoutMs) {
    for (int waited = 0;; waited += 5) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return Decode(status);
        if (r < 0 && errno != EINTR) return -1;
        if (waited >= timeoutMs) return -1;
        usleep(5000);
    }
}

ProgramRun::ProgramRun(const std::string& program, const std::vector<std::string>& args,
                       const ProgramOptions& options) {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/serialrun.XXXXXX";
    // When no directory can be made, pid_ stays -1 and Wait returns -1.
    if (!mkdtemp(&pattern[0])) return;
    dir_ = pattern;
    std::string out = dir_ + "/out", err = dir_ + "/err";
    // Everything the child needs is made before the fork: the test has threads.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        bool replaced = false;
        for (const std::string& add : options.env)
            replaced = replaced || kv.compare(0, kv.find('=') + 1, add, 0, add.find('=') + 1) == 0;
        if (!replaced) env.push_back(kv);
    }
    for (const std::string& add : options.env)
        env.push_back(add);
    std::vector<char*> envp;
    for (std::string& kv : env)
        envp.push_back(&kv[0]);
    envp.push_back(nullptr);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Buffered output is flushed first so the child does not write it a second time.
    fflush(stdout);
    fflush(stderr);
    pid_ = fork();
    // The parent returns here, as it does when fork fails and pid_ is -1.
    if (pid_ != 0) return;
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int in = open("/dev/null", O_RDONLY);
    // Statuses 120, 121 and 122 tell apart a child that could not open its files, change
    // directory, or exec.
    if (o < 0 || e < 0 || in < 0) _exit(120);
    dup2(in, 0);
    dup2(o, 1);
    dup2(e, 2);
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(121);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(122);
}

ProgramRun::~ProgramRun() {
    // status_ is -2 until Wait has run once.
    if (pid_ > 0 && status_ == -2) {
        kill(pid_, SIGKILL);
        WaitForProcess(pid_, 5000);
    }
    if (!dir_.empty()) {
        unlink((dir_ + "/out").c_str());
        unlink((dir_ + "/err").c_str());
        rmdir(dir_.c_str());
    }
}

int ProgramRun::Wait(int timeoutMs) {
    if (status_ != -2) return status_;
    if (pid_ <= 0) return -1;
    int s = WaitForProcess(pid_, timeoutMs);
    if (s == -1) {
        kill(pid_, SIGKILL);
        WaitForProcess(pid_, 5000);
    }
    // A timeout stores -1 too, so the already killed child is not killed again by the destructor.
    status_ = s;
    return s;
}

std::string ProgramRun::Out() const {
    return Slurp(dir_ + "/out");
}
std::string ProgramRun::Err() const {
    return Slurp(dir_ + "/err");
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const ProgramOptions& options, int timeoutMs) {
    ProgramRun run(program, args, options);
    int status = run.Wait(timeoutMs);
    return {status, run.Out(), run.Err()};
}
