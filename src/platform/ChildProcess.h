#pragma once

// A child program run to its end with pipes on its standard streams: the
// caller's text goes to its standard input (then the input is closed), its
// standard output reaches a callback in chunks as it arrives, its standard
// error is collected. The child never inherits our other descriptors: all
// but its three standard streams are closed before it starts. The owner
// kills and reaps a child that is still running when it goes away, so no
// path leaves a zombie or a stray process behind; a termination request of
// this process (platform/Termination.h) kills the child at once and Run
// throws TerminationError.

#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace platform {

class ChildProcess {
public:
    struct Result {
        // errno of a program that could not be started (0: it ran).
        int StartError = 0;
        // The exit status, or -1 when the child ended by a signal.
        int ExitCode = -1;
        std::string Error; // its standard error
    };

    // The child's working folder (empty: ours) and the names of variables of
    // our environment it does not get; both are read by Run.
    std::string WorkDir;
    std::vector<std::string> DropEnv;

    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Runs Program with Args (Args[0] is the program's name as it sees it)
    // and the environment plus Env ("NAME=value"). Output receives every
    // chunk of standard output; it may throw, which stops the child and
    // passes the exception on.
    Result Run(const std::string& Program, const std::vector<std::string>& Args,
               const std::vector<std::string>& Env, std::string_view Input,
               const std::function<void(std::string_view)>& Output);

private:
    void Stop();
    pid_t pid_ = -1;
};

// Marks every descriptor of the process above the standard streams
// close-on-exec, so that a program started by other means (QProcess) gets
// none of them, whoever opened them and however.
void CloseOnExecAll();

// The path of an executable Name found in the folders of PATH; Name itself
// when it holds a '/'; empty when there is none.
std::string FindProgram(const std::string& Name);

} // namespace platform
