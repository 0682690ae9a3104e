// host_error: the one error type of tubehost; main prints its text after "tubehost: ".
// Threads: [any] throughout: pure functions of their arguments and constant data.
#pragma once

#include <stdexcept>
#include <string>

class host_error : public std::runtime_error {
public:
    // usage: the fault is in the command line (exit status 2), otherwise in the files (1).
    explicit host_error(const std::string &what, bool usage = false)
        : std::runtime_error(what), usageFault(usage)
    {
    }
    bool isUsage() const { return usageFault; }

private:
    bool usageFault;
};
