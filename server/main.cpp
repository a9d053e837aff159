// pelorin-server: the stand-in monitoring server with its simulated UPS.
// This form reads standard input one line at a time: a line that begins
// with a digit is a GCIP request and is answered on standard output by the
// reply text and a newline (a request that cannot be decoded gets an empty
// line; a reply that carries log lines holds newlines of its own, and its
// length prefix tells where it ends); any other line is a script command for
// the simulated UPS (see serverscript.h), answered "ok" or "error <code>".
//
// With "--serve" it is the network server (monitorserver.h): front ends
// chosen by "--tcp", "--pipes" and "--discovery" (none named: TCP and
// discovery), the password hash from the product directory's "pelorin.ini"
// (section Server, key PasswordHash), control lines on standard input and
// their answers on standard output; "ready" is printed once it serves.
// "--trace FILE" records every decoded request in FILE, one line each.
#include "comm/link/secret.h"
#include "foundation/configmgr.h"
#include "foundation/errlogger.h"
#include "foundation/mainapp.h"
#include "server/monitorserver.h"
#include "server/serverscript.h"
#include "server/servercore.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

const char* const kProgram = "pelorin-server";

// Without a hash every TCP login fails, the right password too: say so
// where whoever starts the server looks, and in the log.
void ReportNoPassword(const std::string& iniPath) {
    std::string text = "no password is configured: TCP logins are refused until one is (set "
                       "PasswordHash, a crypt(3) hash, in section [Server] of " +
                       iniPath + ")";
    std::fprintf(stderr, "%s: %s\n", kProgram, text.c_str());
    std::fflush(stderr);
    LogErrorText(("Server: " + text).c_str(), __FILE__, __LINE__, 0);
}

int Serve(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    const std::string iniPath = MainApplication::ProductDirectory() + "/pelorin.ini";
    IniConfigManager config(iniPath.c_str());
    ErrorLogger logger;
    // A log that cannot be written would swallow every reason given below.
    logger.ReportFailuresTo(stderr, kProgram);
    logger.CheckLog();
    MonitorServer::Options options;
    bool named = false;
    options.tcp = options.pipes = options.discovery = false;
    for (int i = 2; i < argc; ++i) {
        named = true;
        if (std::strcmp(argv[i], "--tcp") == 0) options.tcp = true;
        else if (std::strcmp(argv[i], "--pipes") == 0) options.pipes = true;
        else if (std::strcmp(argv[i], "--discovery") == 0) options.discovery = true;
        else if (std::strcmp(argv[i], "--trace") == 0 && i + 1 < argc) {
            options.traceFile = argv[++i];
            named = named && (options.tcp || options.pipes || options.discovery);
        } else {
            std::fprintf(stderr, "%s: unknown option %s\n", kProgram, argv[i]);
            return 1;
        }
    }
    if (!named) options.tcp = options.discovery = true;
    options.passwordHash = MonitorServer::ReadPasswordHash();
    if (options.tcp && options.passwordHash.empty()) ReportNoPassword(iniPath);
    MonitorServer server(options);
    SecretWipe(options.passwordHash);
    if (server.GetStatus() != 0) {
        std::printf("error %d\n", server.GetStatus());
        std::fflush(stdout);
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return server.Run(STDIN_FILENO, STDOUT_FILENO);
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--serve") == 0) return Serve(argc, argv);
    ServerCore core;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] >= '0' && line[0] <= '9') {
            std::string reply;
            core.Handle(line.c_str(), reply);
            std::cout << reply << '\n';
        } else {
            int result = ServerScript::Run(core.Model(), line.c_str());
            if (result == 0) std::cout << "ok\n";
            else std::cout << "error " << result << '\n';
        }
        std::cout.flush();
    }
    return 0;
}
