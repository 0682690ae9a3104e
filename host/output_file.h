// output_file: the one way tubehost writes an output (audio, PNG, CSV), whatever the path names.
//
// A regular file (or a name not yet taken) is written under a temporary name beside it and
// renamed over it when complete, so that it is whole or not there at all; the new file keeps the
// old one's mode (and owner, where the user may give it). A symbolic link is written through:
// the file it points to is the one replaced, in its own folder. A path that exists and is not a
// regular file is written to directly (a FIFO, a terminal, /dev/null, /dev/stdout), never
// renamed over; a folder, a block device and a socket are refused. An output the user could not
// write (a read-only file, a folder without write permission) is refused, as any program does.
// Threads: [ui] throughout, tubehost's main thread.
#pragma once

#include <string>
#include <vector>

class output_file {
public:
    // Refuses, with host_error and before anything is created, a path that cannot be written
    // as above; says nothing about the room on the disk.
    static void check(const std::string &path);
    // Refuses two outputs of one command that are the same file (--csv equal to --out).
    static void checkDistinct(const std::string &a, const std::string &b);

    // Before a command runs: when one of its outputs is the standard output (/dev/stdout),
    // that output keeps the descriptor and tubehost's own lines go to standard error.
    static void claimStandardOutput(const std::vector<std::string> &outputs);

    // True for a path that names a stream rather than a file to replace: an existing FIFO or
    // device, or a descriptor already open (/dev/stdout).
    static bool isStream(const std::string &path);

    // Opens the output: the temporary file, or the target itself when written directly.
    explicit output_file(const std::string &path);
    // Removes the temporary file unless commit() has run.
    ~output_file();
    output_file(const output_file &) = delete;
    output_file &operator=(const output_file &) = delete;

    // The descriptor to write to, owned by this object; release() hands it over (to libsndfile).
    int fd() const { return descriptor; }
    int release();
    // True when the descriptor can seek (a regular file, /dev/null); a FIFO or a pipe cannot.
    bool seekable() const { return canSeek; }
    // True when the descriptor is the temporary file (readable too), false when written directly.
    bool temporary() const { return !tempPath.empty(); }
    // Writes all of the bytes; throws host_error on a fault.
    void write(const void *data, size_t size);
    // Finishes: closes the descriptor (if still held), gives the file its mode and name.
    void commit();

    const std::string &path() const { return shownPath; }

    // The temporary name used for target (a full path): ".NAME.tubehost-partial" in its folder,
    // or a shorter fixed-length name when that would pass the file system's name limit.
    static std::string temporaryName(const std::string &target);

private:
    std::string shownPath;  // as the user gave it, for messages
    std::string targetPath; // the file that is replaced: the path with its links followed
    std::string tempPath;   // empty when written directly
    int descriptor = -1;
    bool canSeek = false;
    bool committed = false;
    bool hadTarget = false;
    unsigned oldMode = 0;
    unsigned oldUid = 0, oldGid = 0;
};

// Process-wide: a broken pipe or a file-size limit becomes a write error that the error path
// reports and cleans up, instead of ending the process with a half-written temporary file.
void ignoreWriteSignals();
