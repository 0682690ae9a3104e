// audio_file: libsndfile reading and writing; output goes to a temporary name, renamed when done.
#include "host/audio_file.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/host_error.h"

audio_reader::audio_reader(const std::string &path) : filePath(path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        throw host_error("cannot read " + path + ": " + std::strerror(errno));
    if (S_ISDIR(st.st_mode))
        throw host_error("cannot read " + path + ": it is a folder");
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        throw host_error("cannot read " + path + ": " + sf_strerror(nullptr));
    channelCount = info.channels;
    rate = info.samplerate;
    frameCount = info.frames;
    sfFormat = info.format;
    if (channelCount > 2) {
        sf_close(file);
        file = nullptr;
        throw host_error(path + " has " + std::to_string(channelCount) +
                         " channels; tubehost renders mono or stereo files only");
    }
    if (channelCount < 1 || rate <= 0) {
        sf_close(file);
        file = nullptr;
        throw host_error(path + " holds no usable audio (no channels or no sample rate)");
    }
}

audio_reader::~audio_reader()
{
    if (file)
        sf_close(file);
}

int64_t audio_reader::read(float *interleaved, int64_t n)
{
    const sf_count_t got = sf_readf_float(file, interleaved, n);
    if (got < n && sf_error(file) != SF_ERR_NO_ERROR)
        throw host_error("cannot read " + filePath + ": " + sf_strerror(file));
    return got;
}

int audio_writer::floatWav()
{
    return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
}

int audio_writer::pcmWav(int bits)
{
    return SF_FORMAT_WAV | (bits == 16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24);
}

audio_writer::audio_writer(const std::string &path, int format, int channels, int sampleRate)
    : finalPath(path)
{
    struct stat st;
    if (path.empty() || path.back() == '/')
        throw host_error("cannot write \"" + path + "\": not a file name");
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        throw host_error("cannot write " + path + ": it is a folder");

    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    info.channels = channels;
    info.samplerate = sampleRate;
    info.format = format;
    if (!sf_format_check(&info))
        throw host_error("cannot write " + path + " in the chosen format with " +
                         std::to_string(channels) + " channels at " + std::to_string(sampleRate) +
                         " Hz; try --format float");

    // The temporary file lives beside the final one, so that the rename stays in one file system.
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::vector<char> name(dir.begin(), dir.end());
    const std::string pattern = "." + base + ".tubehost-XXXXXX";
    name.insert(name.end(), pattern.begin(), pattern.end());
    name.push_back(0);
    const int fd = mkstemp(name.data());
    if (fd < 0)
        throw host_error("cannot write " + path + ": " + std::strerror(errno));
    tempPath = name.data();
    // mkstemp makes the file private; the finished file gets the usual permissions.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);

    file = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
    if (!file) {
        const std::string why = sf_strerror(nullptr);
        close(fd);
        std::remove(tempPath.c_str());
        throw host_error("cannot write " + path + ": " + why);
    }
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

audio_writer::~audio_writer()
{
    if (file)
        sf_close(file);
    if (!committed && !tempPath.empty())
        std::remove(tempPath.c_str());
}

void audio_writer::write(const float *interleaved, int64_t n)
{
    if (sf_writef_float(file, interleaved, n) != n)
        throw host_error("cannot write " + finalPath + ": " + sf_strerror(file));
}

void audio_writer::writePcm16(const int16_t *interleaved, int64_t n)
{
    if (sf_writef_short(file, interleaved, n) != n)
        throw host_error("cannot write " + finalPath + ": " + sf_strerror(file));
}

void audio_writer::commit()
{
    const int status = sf_close(file);
    file = nullptr;
    if (status != 0)
        throw host_error("cannot write " + finalPath + ": " + sf_error_number(status));
    if (std::rename(tempPath.c_str(), finalPath.c_str()) != 0)
        throw host_error("cannot write " + finalPath + ": " + std::strerror(errno));
    committed = true;
}
