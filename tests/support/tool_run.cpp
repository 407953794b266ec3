/*
 * Runs a tool through the shell and gathers its exit status and output, with standard error merged
 * in because popen captures only standard output.
 */
#include "support/tool_run.h"

#include <cstdio>
#include <sys/wait.h>

tool_run_result tool_run(const std::string &tool, const std::string &arguments) {
    const std::string command =
        std::string(QUON_TOOLS_DIR) + "/" + tool + " " + arguments + " 2>&1";
    tool_run_result result{"", -1};
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        result.output.append(buffer, got);
    }
    const int status = pclose(pipe);
    // A tool ended by a signal has no exit code and reports -1, as does a failed popen.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}
