// Runs the orvane program as its users do: with words, an environment of the
// test's choosing (no ORVANE_ variable of the caller's leaks in), text on
// standard input, and standard output and error kept apart; or on a
// terminal of its own (a pseudo-terminal) that the test types into.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace orvane_test {

struct Finished {
    int status = -1;  // the exit status, -1 when the program did not exit
    std::string out;
    std::string err;
};

class OrvaneProcess {
  public:
    explicit OrvaneProcess(std::string folder) : folder_(std::move(folder)) {}

    // Runs another copy of the program from now on (one installed elsewhere).
    void UseProgram(const std::string& program) { program_ = program; }

    // Environment variables of the runs to come ("" removes one).
    void Set(const std::string& name, const std::string& value) { environment_[name] = value; }

    // Runs orvane with `words` and `input` on standard input; `whileRunning`
    // is called every few milliseconds until it ends.
    Finished Run(const std::vector<std::string>& words, const std::string& input = "",
                 const std::function<void()>& whileRunning = nullptr);

    // Runs orvane on a pseudo-terminal (standard input, output and error),
    // typing `typed` once `waitFor` has appeared; returns all it showed.
    Finished RunOnTerminal(const std::vector<std::string>& words, const std::string& waitFor = "",
                           const std::string& typed = "");

    // The members `keys` of the JSON object on the last line of `out`,
    // parsed by Python's json module and joined with "|" (str() of each).
    std::string Json(const std::string& out, const std::vector<std::string>& keys);

    // The command lines of this test's processes (those it started and
    // theirs), one a line: what any user of the machine can read about them.
    static std::string ProcessList();

  private:
    std::vector<std::string> Environment() const;

    std::string folder_;
    std::string program_ = ORVANE_PROGRAM;
    std::map<std::string, std::string> environment_;
    int runs_ = 0;
};

}  // namespace orvane_test
