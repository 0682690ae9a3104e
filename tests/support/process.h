// Test support: running a built program as a user does, its output captured, in a scratch folder.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char **environ;

namespace test_support {

// What a program run left: its exit status and everything it printed.
struct run_result {
    int status; // exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// The whole content of a file; empty when it cannot be read.
inline std::string slurp(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A fresh folder (under $TMPDIR, else /tmp), removed with everything in it at the end.
class temp_dir {
public:
    explicit temp_dir(const std::string &prefix = "tube_test")
    {
        const char *base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + ".XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        if (!mkdtemp(name.data()))
            throw std::runtime_error("mkdtemp failed");
        path = name.data();
    }
    ~temp_dir() { removeTree(path); }
    temp_dir(const temp_dir &) = delete;
    temp_dir &operator=(const temp_dir &) = delete;

    std::string operator/(const std::string &name) const { return path + "/" + name; }

    // The names in the folder (or in its sub-folder sub), in no particular order.
    std::vector<std::string> entries(const std::string &sub = "") const
    {
        std::vector<std::string> names;
        DIR *d = opendir((sub.empty() ? path : path + "/" + sub).c_str());
        if (!d)
            return names;
        while (dirent *e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.push_back(e->d_name);
        closedir(d);
        return names;
    }

    std::string path;

private:
    static void removeTree(const std::string &p)
    {
        struct stat st;
        if (lstat(p.c_str(), &st) != 0)
            return;
        if (S_ISDIR(st.st_mode)) {
            if (DIR *d = opendir(p.c_str())) {
                while (dirent *e = readdir(d))
                    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                        removeTree(p + "/" + e->d_name);
                closedir(d);
            }
            rmdir(p.c_str());
        } else {
            unlink(p.c_str());
        }
    }
};

// A command line as a user would type it, each argument quoted: name 'a' 'b c'.
inline std::string commandLine(const std::string &name, const std::vector<std::string> &args)
{
    std::string s = name;
    for (const std::string &a : args)
        s += " '" + a + "'";
    return s;
}

// The emulator that runs this tree's programs in a cross build whose tests run on another kind
// of processor (qemu-aarch64 for the ARM64 build), set by tests/CMakeLists.txt; empty natively.
// The machine has no binfmt registration, so a program of the build started by a test must name
// the emulator first, as CTest does for the test itself.
inline std::string emulator()
{
#ifdef TUBE_TEST_EMULATOR
    return TUBE_TEST_EMULATOR;
#else
    return "";
#endif
}

// The processor an ELF file is built for (its e_machine), 0 for any other file.
inline unsigned elfMachine(const std::string &path)
{
    unsigned char head[20] = {0};
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const ssize_t n = read(fd, head, sizeof head);
    close(fd);
    if (n != static_cast<ssize_t>(sizeof head) || std::memcmp(head,
                                                              "\x7f"
                                                              "ELF",
                                                              4) != 0)
        return 0;
    return head[5] == 2 ? (head[18] << 8) | head[19] : head[18] | (head[19] << 8);
}

// Whether program runs through the emulator: a program built for the processor of this test
// (which the emulator reports as /proc/self/exe) does; the machine's own tools (sox, a shell
// script) do not.
inline bool throughEmulator(const std::string &program)
{
    if (emulator().empty())
        return false;
    const unsigned machine = elfMachine(program);
    return machine != 0 && machine == elfMachine("/proc/self/exe");
}

// The argument vector that starts program with args, the emulator first when it needs one.
inline std::vector<std::string> launchArguments(const std::string &program,
                                                const std::vector<std::string> &args)
{
    std::vector<std::string> all;
    if (throughEmulator(program))
        all.push_back(emulator());
    all.push_back(program);
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

// For a child that fork() made: replaces it with program and args (through the emulator when it
// needs one); returns only when that fails.
inline void execProgram(const std::string &program, const std::vector<std::string> &args)
{
    std::vector<std::string> all = launchArguments(program, args);
    std::vector<char *> argv;
    for (std::string &a : all)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
}

// Runs program with the arguments (no shell) and this process's environment changed by env:
// an entry NAME=VALUE sets the variable, a bare NAME removes it. Its output and errors are
// captured in files of a scratch folder.
inline run_result runProgram(const std::string &program, const std::vector<std::string> &args,
                             const std::vector<std::string> &env = {})
{
    temp_dir scratch("run");
    const std::string outFile = scratch / "stdout", errFile = scratch / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<std::string> all = launchArguments(program, args);
    std::vector<char *> argv;
    for (std::string &a : all)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    std::vector<std::string> changes = env;
    std::vector<char *> envp;
    auto changed = [&](const char *entry) {
        for (const std::string &c : changes) {
            const std::string name = c.substr(0, c.find('='));
            if (std::strncmp(entry, name.c_str(), name.size()) == 0 && entry[name.size()] == '=')
                return true;
        }
        return false;
    };
    for (std::string &c : changes)
        if (c.find('=') != std::string::npos)
            envp.push_back(&c[0]);
    for (char **e = environ; *e; ++e)
        if (!changed(*e))
            envp.push_back(*e);
    envp.push_back(nullptr);
    pid_t pid = 0;
    // The emulator is found on PATH; a program is named by its path.
    const int spawned =
        all.size() > args.size() + 1
            ? posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data())
            : posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    run_result r{-1, "", ""};
    if (spawned != 0) {
        r.err = "spawn failed";
        return r;
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    r.out = slurp(outFile);
    r.err = slurp(errFile);
    return r;
}

} // namespace test_support
