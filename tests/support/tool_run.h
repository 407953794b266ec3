#pragma once
// Runs a developer program of the build as a developer runs it, through the shell.
#include <cstdint>
#include <string>

struct tool_run_result {
    std::string output; // standard output, then standard error
    int32_t status;     // the exit status; -1 when it did not exit
};

// The arguments are handed to the shell as they stand, so they come already quoted.
tool_run_result tool_run(const std::string &tool, const std::string &arguments);
