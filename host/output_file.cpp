// output_file: links followed by hand (a link may dangle), the checks a user's shell would make,
// and the temporary file renamed at the end.
#include "host/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/host_error.h"

namespace {

constexpr int kMaxLinks = 40; // as the kernel's own limit on a chain of links

std::string folderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool startsWith(const std::string &s, const char *prefix)
{
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// The kernel's own files (/dev/stdout is a link to /proc/self/fd/1): a descriptor already open,
// written where it points, never replaced.
bool isKernelPath(const std::string &path)
{
    return startsWith(path, "/proc/") || startsWith(path, "/dev/fd/") || path == "/dev/stdout" ||
           path == "/dev/stderr";
}

// The descriptor a kernel path names (/dev/stdout, /dev/fd/3, /proc/self/fd/1); -1 for others.
int namedDescriptor(const std::string &path)
{
    if (path == "/dev/stdout")
        return 1;
    if (path == "/dev/stderr")
        return 2;
    for (const char *prefix : {"/dev/fd/", "/proc/self/fd/"})
        if (startsWith(path, prefix)) {
            const std::string n = path.substr(std::strlen(prefix));
            if (!n.empty() && n.find_first_not_of("0123456789") == std::string::npos)
                return std::atoi(n.c_str());
        }
    return -1;
}

int standardOutput = 1; // where the output named /dev/stdout goes (see claimStandardOutput)

struct resolved {
    std::string path; // the last name of the chain of links
    bool exists = false;
    struct stat st {};
    bool direct = false; // written in place, not renamed over
};

resolved resolve(const std::string &given)
{
    resolved r;
    r.path = given;
    for (int hop = 0;; ++hop) {
        if (isKernelPath(r.path))
            r.direct = true;
        if (lstat(r.path.c_str(), &r.st) != 0) {
            if (errno != ENOENT)
                throw host_error("cannot write " + given + ": " + std::strerror(errno));
            return r;
        }
        if (!S_ISLNK(r.st.st_mode))
            break;
        if (hop == kMaxLinks)
            throw host_error("cannot write " + given + ": " + std::strerror(ELOOP));
        std::vector<char> buf(PATH_MAX + 1);
        const ssize_t n = readlink(r.path.c_str(), buf.data(), buf.size() - 1);
        if (n < 0)
            throw host_error("cannot write " + given + ": " + std::strerror(errno));
        const std::string target(buf.data(), static_cast<size_t>(n));
        if (isKernelPath(r.path)) {
            // A magic link (/proc/self/fd/1) names no file to replace: open it as it is.
            r.direct = true;
            break;
        }
        r.path = target.front() == '/' ? target : folderOf(r.path) + "/" + target;
    }
    if (r.direct) {
        if (stat(r.path.c_str(), &r.st) != 0)
            throw host_error("cannot write " + given + ": " + std::strerror(errno));
    }
    r.exists = true;
    if (!S_ISREG(r.st.st_mode))
        r.direct = true;
    return r;
}

[[noreturn]] void refuse(const std::string &given, const std::string &why)
{
    throw host_error("cannot write " + given + ": " + why);
}

resolved checked(const std::string &given)
{
    if (given.empty() || given.back() == '/')
        refuse(given, "not a file name");
    const resolved r = resolve(given);
    if (r.exists) {
        if (S_ISDIR(r.st.st_mode))
            refuse(given, "it is a folder");
        if (S_ISBLK(r.st.st_mode))
            refuse(given, "it is a block device (a disk); tubehost writes no devices but "
                          "character devices such as /dev/null");
        if (S_ISSOCK(r.st.st_mode))
            refuse(given, "it is a socket");
        if (access(r.path.c_str(), W_OK) != 0)
            refuse(given, std::strerror(errno) +
                              std::string(S_ISREG(r.st.st_mode) ? " (the file is read-only)" : ""));
        if (r.direct)
            return r;
    }
    // A new file, or a regular one replaced: its folder takes the temporary file and the rename.
    const std::string folder = folderOf(r.path);
    struct stat fs;
    if (stat(folder.c_str(), &fs) != 0)
        refuse(given, "no folder " + folder + " (" + std::strerror(errno) + ")");
    if (!S_ISDIR(fs.st_mode))
        refuse(given, folder + " is not a folder");
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        refuse(given, "the folder " + folder + " is not writable (" + std::strerror(errno) + ")");
    long nameMax = pathconf(folder.c_str(), _PC_NAME_MAX);
    if (nameMax <= 0)
        nameMax = NAME_MAX;
    if (baseOf(r.path).size() > static_cast<size_t>(nameMax))
        refuse(given, std::strerror(ENAMETOOLONG));
    return r;
}

} // namespace

void output_file::check(const std::string &path)
{
    checked(path);
}

void output_file::checkDistinct(const std::string &a, const std::string &b)
{
    if (a.empty() || b.empty())
        return;
    const resolved ra = resolve(a), rb = resolve(b);
    // Names not yet taken are compared by their folders' real paths: "x.png" is "./x.png".
    auto spelled = [](const resolved &r) {
        std::vector<char> real(PATH_MAX + 1);
        const std::string folder = folderOf(r.path);
        return (realpath(folder.c_str(), real.data()) ? std::string(real.data()) : folder) + "/" +
               baseOf(r.path);
    };
    const bool same = ra.exists && rb.exists
                          ? ra.st.st_dev == rb.st.st_dev && ra.st.st_ino == rb.st.st_ino &&
                                !S_ISCHR(ra.st.st_mode) && !S_ISFIFO(ra.st.st_mode)
                          : spelled(ra) == spelled(rb);
    if (same)
        throw host_error(a + " and " + b + " are the same file; give each output its own name",
                         true);
}

std::string output_file::temporaryName(const std::string &target)
{
    const std::string folder = folderOf(target);
    const std::string base = baseOf(target);
    const std::string prefix = target.rfind('/') == std::string::npos ? "" : folder + "/";
    const std::string full = "." + base + ".tubehost-partial";
    long nameMax = pathconf(folder.c_str(), _PC_NAME_MAX);
    if (nameMax <= 0)
        nameMax = NAME_MAX;
    if (full.size() <= static_cast<size_t>(nameMax))
        return prefix + full;
    // FNV-1a of the name: the same output always gets the same short temporary name.
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : base)
        h = (h ^ c) * 0x100000001b3ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return prefix + ".tubehost-" + hex + "-partial";
}

output_file::output_file(const std::string &path) : shownPath(path)
{
    const resolved r = checked(path);
    targetPath = r.path;
    if (r.direct) {
        // A descriptor already open is shared, offset and all, as a shell's redirection is.
        const int named = namedDescriptor(path);
        if (named >= 0)
            descriptor = fcntl(named == 1 ? standardOutput : named, F_DUPFD_CLOEXEC, 3);
        else
            descriptor = open(targetPath.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (descriptor < 0)
            refuse(path, std::strerror(errno));
        canSeek = lseek(descriptor, 0, SEEK_CUR) != static_cast<off_t>(-1);
        return;
    }
    hadTarget = r.exists;
    oldMode = r.st.st_mode & 07777;
    oldUid = r.st.st_uid;
    oldGid = r.st.st_gid;
    tempPath = temporaryName(targetPath);
    // What a killed run left under this name is removed now.
    unlink(tempPath.c_str());
    descriptor = open(tempPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        const int e = errno;
        tempPath.clear();
        refuse(path, std::strerror(e));
    }
    canSeek = true;
}

output_file::~output_file()
{
    if (descriptor >= 0)
        close(descriptor);
    if (!committed && !tempPath.empty())
        unlink(tempPath.c_str());
}

int output_file::release()
{
    const int fd = descriptor;
    descriptor = -1;
    return fd;
}

void output_file::write(const void *data, size_t size)
{
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t n = ::write(descriptor, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            refuse(shownPath, std::strerror(n < 0 ? errno : EIO));
        p += n;
        size -= static_cast<size_t>(n);
    }
}

void output_file::commit()
{
    if (descriptor >= 0) {
        const int fd = descriptor;
        descriptor = -1;
        if (close(fd) != 0)
            refuse(shownPath, std::strerror(errno));
    }
    if (tempPath.empty()) {
        committed = true;
        return;
    }
    mode_t mode;
    if (hadTarget) {
        // The owner first: a change of owner clears the set-id bits that the mode then restores.
        if (oldUid != geteuid() || oldGid != getegid())
            if (chown(tempPath.c_str(), oldUid, oldGid) != 0 &&
                chown(tempPath.c_str(), static_cast<uid_t>(-1), oldGid) != 0) {
                // Not permitted: the file becomes the user's, with the old mode.
            }
        mode = static_cast<mode_t>(oldMode);
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    if (chmod(tempPath.c_str(), mode) != 0)
        refuse(shownPath, std::strerror(errno));
    if (std::rename(tempPath.c_str(), targetPath.c_str()) != 0)
        refuse(shownPath, std::strerror(errno));
    committed = true;
}

bool output_file::isStream(const std::string &path)
{
    struct stat st;
    return namedDescriptor(path) >= 0 ||
           (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode));
}

void output_file::claimStandardOutput(const std::vector<std::string> &outputs)
{
    for (const std::string &o : outputs)
        if (namedDescriptor(o) == 1) {
            standardOutput = fcntl(1, F_DUPFD_CLOEXEC, 3);
            if (standardOutput < 0 || dup2(2, 1) < 0)
                throw host_error("cannot write " + o + ": " + std::strerror(errno));
            return;
        }
}

void ignoreWriteSignals()
{
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}
