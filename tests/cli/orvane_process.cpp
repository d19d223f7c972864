/*
 * Starts the orvane program as a child process for tests and kills it if it runs past two minutes.
 * It runs either with its standard streams redirected to files in the test's folder or on a
 * pseudo-terminal. Both runners build argv and envp through Invocation, from the caller's
 * environment minus ORVANE_ variables plus the test's own settings. Run and Json share runs_, so
 * each call gets file names of its own in folder_. ProcessList reads /proc to find the processes
 * descended from the test.
 */
#include "orvane_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

#include "testsupport.h"

extern char** environ;

namespace orvane_test {

namespace {

constexpr auto kLongestRun = std::chrono::seconds(120);

// The pointers point into the strings held by texts, so texts must outlive them and must not
// change. Invocation keeps both sets as members for this reason and deletes copying, since a
// copy's pointers would still point into the original's strings.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(&text[0]);
    pointers.push_back(nullptr);
    return pointers;
}

// The program's argument and environment arrays, ready for exec.
class Invocation {
  public:
    Invocation(const std::string& program, const std::vector<std::string>& words,
               std::vector<std::string> variables)
        : args_{program}, variables_(std::move(variables)) {
        args_.insert(args_.end(), words.begin(), words.end());
        argv_ = Pointers(args_);
        envp_ = Pointers(variables_);
    }
    Invocation(const Invocation&) = delete;
    Invocation& operator=(const Invocation&) = delete;
    char* const* argv() const { return argv_.data(); }
    char* const* envp() const { return envp_.data(); }

  private:
    std::vector<std::string> args_;
    std::vector<std::string> variables_;
    std::vector<char*> argv_;
    std::vector<char*> envp_;
};

// A child ended by a signal yields -1, the same value Finished uses for "did not exit".
int ExitStatus(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// The caller's variables pass through except ORVANE_ ones and any name set in environment_. A name
// set to "" is then never added back, which removes it. For example, Set("HOME", "") drops the
// caller's HOME and adds none.
std::vector<std::string> OrvaneProcess::Environment() const {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        const std::string name = variable.substr(0, variable.find('='));
        if (name.rfind("ORVANE_", 0) != 0 && environment_.count(name) == 0) {
            variables.push_back(variable);
        }
    }
    for (const auto& [name, value] : environment_) {
        if (!value.empty())
            variables.push_back(name + "=" + value);
    }
    return variables;
}

Finished OrvaneProcess::Run(const std::vector<std::string>& words, const std::string& input,
                            const std::function<void()>& whileRunning) {
    // ++runs_ gives each run its own files: run-1.in, run-2.in, and so on.
    const std::string stem = folder_ + "/run-" + std::to_string(++runs_);
    WriteBytes(stem + ".in", input);
    const Invocation program(program_, words, Environment());

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input comes from a file, and output and error go to separate files. The streams
    // stay apart, and no pipe can fill up and stall the child while the parent waits.
    posix_spawn_file_actions_addopen(&actions, 0, (stem + ".in").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (stem + ".out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (stem + ".err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    // posix_spawn does no PATH search, so program_ must be a path to the executable.
    const int spawned =
        posix_spawn(&pid, program.argv()[0], &actions, nullptr, program.argv(), program.envp());
    posix_spawn_file_actions_destroy(&actions);
    Finished finished;
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << program.argv()[0];
        return finished;
    }
    const auto deadline = std::chrono::steady_clock::now() + kLongestRun;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Reaps the killed child so that status is filled in. A signalled child gives -1
            // through ExitStatus.
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "orvane did not end";
            break;
        }
        if (whileRunning)
            whileRunning();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    finished.status = ExitStatus(status);
    finished.out = ReadBytes(stem + ".out");
    finished.err = ReadBytes(stem + ".err");
    return finished;
}

Finished OrvaneProcess::RunOnTerminal(const std::vector<std::string>& words,
                                      const std::string& waitFor, const std::string& typed) {
    const Invocation program(program_, words, Environment());
    Finished finished;
    int terminal = -1;
    // forkpty makes the terminal the child's standard input, output and error. The parent keeps
    // the other end in terminal.
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid < 0) {
        ADD_FAILURE() << "forkpty";
        return finished;
    }
    if (pid == 0) {
        execve(program.argv()[0], program.argv(), program.envp());
        // _exit with 127 if execve fails, so the child does not go on running the test's code.
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + kLongestRun;
    // With nothing to type, done starts true and waitFor is never searched for.
    bool done = typed.empty();
    for (;;) {
        pollfd ready = {terminal, POLLIN, 0};
        // The 100 ms timeout lets the typing and deadline checks run even while the program prints
        // nothing.
        if (poll(&ready, 1, 100) > 0) {
            char chunk[4096];
            const ssize_t n = read(terminal, chunk, sizeof(chunk));
            if (n <= 0)
                break;  // EIO: the program ended and closed the terminal
            finished.out.append(chunk, static_cast<size_t>(n));
        }
        // Types once, and only after waitFor appears anywhere in the output gathered so far.
        if (!done && finished.out.find(waitFor) != std::string::npos) {
            done =
                write(terminal, typed.data(), typed.size()) == static_cast<ssize_t>(typed.size());
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            ADD_FAILURE() << "orvane did not end";
            break;
        }
    }
    close(terminal);
    int status = 0;
    waitpid(pid, &status, 0);
    finished.status = ExitStatus(status);
    return finished;
}

std::string OrvaneProcess::Json(const std::string& out, const std::vector<std::string>& keys) {
    // Shares runs_ with Run, so json-N files never reuse a number.
    const std::string file = folder_ + "/json-" + std::to_string(++runs_) + ".out";
    WriteBytes(file, out);
    std::string command =
        ORVANE_PYTHON
        " -c 'import json, sys; o = json.loads(open(sys.argv[1], encoding=\"utf-8\")"
        ".read().splitlines()[-1]); print(\"|\".join(str(o[k]) for k in sys.argv[2:]))' " +
        file;
    for (const std::string& key : keys) command += " " + key;
    // With 2>&1, a failed parse returns Python's error text as the result, so it shows in the
    // test's comparison. print's trailing newline is removed below.
    std::string members = RunCommand(command + " 2>&1");
    if (!members.empty() && members.back() == '\n')
        members.pop_back();
    return members;
}

std::string OrvaneProcess::ProcessList() {
    std::map<int, int> parents;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // "pid (command) state ppid ...": the command may hold spaces.
        const std::string stat = ReadBytes(entry.path().string() + "/stat");
        // rfind finds the last ')', because the command name may itself hold ')'. After it, %*c
        // skips the state letter and %d reads the parent pid.
        const size_t close = stat.rfind(')');
        int parent = 0;
        if (close != std::string::npos &&
            std::sscanf(stat.c_str() + close + 1, " %*c %d", &parent) == 1) {
            parents[std::stoi(name)] = parent;
        }
    }
    const int self = getpid();
    std::string list;
    for (const auto& [pid, parent] : parents) {
        int ancestor = parent;
        // Walks up parents until it reaches this process, pid 1, or a pid not in the map (taken as
        // 0). Depth 64 bounds the walk. A direct child of self skips the loop, since its parent is
        // already self.
        for (int depth = 0; ancestor > 1 && ancestor != self && depth < 64; ++depth) {
            auto up = parents.find(ancestor);
            ancestor = up == parents.end() ? 0 : up->second;
        }
        if (ancestor != self)
            continue;
        // cmdline separates arguments with NUL bytes, which become spaces here.
        std::string line = ReadBytes("/proc/" + std::to_string(pid) + "/cmdline");
        std::replace(line.begin(), line.end(), '\0', ' ');
        list += line + "\n";
    }
    return list;
}

}  // namespace orvane_test
