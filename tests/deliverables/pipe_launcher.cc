// Starts a Windows program on real Windows pipes and relays this process's standard streams to
// them, the way a Windows chess GUI starts an engine. Under Wine a Unix pipe handed over as
// standard input is no Windows pipe (PeekNamedPipe fails on it), so the engine's input test
// can only be exercised through a relay like this one.
//
// Usage: pipe_launcher.exe PROGRAM.exe
// The exit status is the program's. When this process's standard input ends, the program's
// standard input is closed; when this process ends, the program ends with it.
//
// Built with mingw-w64 for the deliverables' session tests; not part of the engine.
#include <cstdio>
#include <cstring>
#include <windows.h>

namespace {

struct relay_ends {
    HANDLE from;
    HANDLE to;
    bool close_to_at_end; // the program's stdin: its end of input is ours
};

bool write_all(HANDLE to, const char *bytes, DWORD count) {
    while (count > 0) {
        DWORD put = 0;
        if (!WriteFile(to, bytes, count, &put, nullptr) || put == 0) {
            return false;
        }
        bytes += put;
        count -= put;
    }
    return true;
}

DWORD WINAPI relay_run(LPVOID argument) {
    const relay_ends *ends = static_cast<const relay_ends *>(argument);
    char buffer[4096];
    DWORD got = 0;
    // A failed write means the reader has gone: nothing more can be delivered.
    while (ReadFile(ends->from, buffer, sizeof buffer, &got, nullptr) && got > 0 &&
           write_all(ends->to, buffer, got)) {
    }
    if (ends->close_to_at_end) {
        CloseHandle(ends->to);
    }
    return 0;
}

// A pipe whose one end the program inherits and whose other end stays private to this process.
bool pipe_for_child(HANDLE *child_end, HANDLE *own_end, bool child_reads) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) {
        return false;
    }
    *child_end = child_reads ? read_end : write_end;
    *own_end = child_reads ? write_end : read_end;
    return SetHandleInformation(*own_end, HANDLE_FLAG_INHERIT, 0) != 0;
}

[[noreturn]] void launcher_fail(const char *what) {
    std::fprintf(stderr, "pipe_launcher: %s failed (error %lu)\n", what,
                 static_cast<unsigned long>(GetLastError()));
    ExitProcess(125);
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pipe_launcher PROGRAM.exe\n");
        return 125;
    }

    HANDLE child_in = nullptr, own_in = nullptr;
    HANDLE child_out = nullptr, own_out = nullptr;
    HANDLE child_err = nullptr, own_err = nullptr;
    if (!pipe_for_child(&child_in, &own_in, true) || !pipe_for_child(&child_out, &own_out, false) ||
        !pipe_for_child(&child_err, &own_err, false)) {
        launcher_fail("CreatePipe");
    }

    // The program must not outlive this process (a test that times out kills only the launcher).
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    if (job != nullptr) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
        std::memset(&limits, 0, sizeof limits);
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }

    static char command_line[32768];
    std::snprintf(command_line, sizeof command_line, "\"%s\"", argv[1]);
    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = child_in;
    startup.hStdOutput = child_out;
    startup.hStdError = child_err;
    PROCESS_INFORMATION process;
    if (!CreateProcessA(argv[1], command_line, nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
        launcher_fail("CreateProcess");
    }
    if (job != nullptr) {
        AssignProcessToJobObject(job, process.hProcess);
    }
    // Only the program holds its ends now, so its exit ends our reads.
    CloseHandle(child_in);
    CloseHandle(child_out);
    CloseHandle(child_err);

    static relay_ends input = {GetStdHandle(STD_INPUT_HANDLE), own_in, true};
    static relay_ends output = {own_out, GetStdHandle(STD_OUTPUT_HANDLE), false};
    static relay_ends errors = {own_err, GetStdHandle(STD_ERROR_HANDLE), false};
    HANDLE input_thread = CreateThread(nullptr, 0, relay_run, &input, 0, nullptr);
    HANDLE output_thread = CreateThread(nullptr, 0, relay_run, &output, 0, nullptr);
    HANDLE error_thread = CreateThread(nullptr, 0, relay_run, &errors, 0, nullptr);
    if (input_thread == nullptr || output_thread == nullptr || error_thread == nullptr) {
        launcher_fail("CreateThread");
    }

    WaitForSingleObject(process.hProcess, INFINITE);
    // Everything the program wrote is delivered before its status is passed on.
    HANDLE drains[2] = {output_thread, error_thread};
    WaitForMultipleObjects(2, drains, TRUE, INFINITE);
    DWORD status = 125;
    if (!GetExitCodeProcess(process.hProcess, &status)) {
        launcher_fail("GetExitCodeProcess");
    }
    // The input relay may still block in a read of our standard input; ExitProcess ends it.
    ExitProcess(status);
}
