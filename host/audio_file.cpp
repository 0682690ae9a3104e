// audio_file: libsndfile reading and writing, through the one output writer (output_file).
#include "host/audio_file.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/host_error.h"
#include "host/output_file.h"

audio_reader::audio_reader(const std::string &path) : filePath(path)
{
    // Asking the system first gives a missing or forbidden path its own errno text, and lets a
    // folder be named as such before libsndfile sees it.
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        throw host_error("cannot read " + path + ": " + std::strerror(errno));
    if (S_ISDIR(st.st_mode))
        throw host_error("cannot read " + path + ": it is a folder");
    SF_INFO info;
    // For reading, libsndfile expects format to be zero unless the file is headerless, so the
    // record is cleared before the open fills it in.
    std::memset(&info, 0, sizeof info);
    file = sf_open(path.c_str(), SFM_READ, &info);
    // There is no handle after a failed open, so code and text both come from libsndfile's global
    // error state, asked for with a null handle.
    if (!file) {
        // libsndfile's own words name no cause for a file it cannot take; ours do.
        const bool unrecognised = sf_error(nullptr) == SF_ERR_UNRECOGNISED_FORMAT;
        std::string why = sf_strerror(nullptr);
        // The full stop goes because the sentence may continue with the bracketed hint.
        if (!why.empty() && why.back() == '.')
            why.pop_back();
        throw host_error("cannot read " + path + ": " + why +
                         (unrecognised ? " (libsndfile reads no audio from it: not a sound "
                                         "file, a damaged header, or a sample rate, channel "
                                         "count or size it refuses)"
                                       : ""));
    }
    channelCount = info.channels;
    rate = info.samplerate;
    frameCount = info.frames;
    sfFormat = info.format;
    // A throw from a constructor skips the destructor, so this branch and the next close the
    // handle themselves before they throw.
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
    // Counts are in frames, so the buffer must hold n times channelCount floats. A short count
    // alone is the normal end of the file; it becomes a fault when libsndfile also reports an
    // error.
    const sf_count_t got = sf_readf_float(file, interleaved, n);
    if (got < n && sf_error(file) != SF_ERR_NO_ERROR)
        throw host_error("cannot read " + filePath + ": " + sf_strerror(file));
    return got;
}

namespace {

// The names of libsndfile's string tags, as the messages say them.
const struct {
    int type;
    const char *name;
} kStringTags[] = {
    {SF_STR_TITLE, "title"},
    {SF_STR_COPYRIGHT, "copyright"},
    {SF_STR_SOFTWARE, "software"},
    {SF_STR_ARTIST, "artist"},
    {SF_STR_COMMENT, "comment"},
    {SF_STR_DATE, "date"},
    {SF_STR_ALBUM, "album"},
    {SF_STR_LICENSE, "license"},
    {SF_STR_TRACKNUMBER, "track number"},
    {SF_STR_GENRE, "genre"},
};

// Copies the raw memory of a record, so T must be a plain struct without pointers of its own. The
// vector's size is then sizeof T, which copyMetadata hands back to libsndfile as the record's
// size.
template <typename T> std::vector<char> bytesOf(const T &record)
{
    const char *p = reinterpret_cast<const char *>(&record);
    return std::vector<char>(p, p + sizeof record);
}

} // namespace

audio_metadata audio_reader::metadata()
{
    audio_metadata m;
    // Empty texts are left out, so copyMetadata can't report a tag as dropped that had nothing in
    // it.
    for (const auto &tag : kStringTags)
        if (const char *text = sf_get_string(file, tag.type))
            if (*text)
                m.strings.push_back({tag.type, text});
    SF_BROADCAST_INFO broadcast;
    std::memset(&broadcast, 0, sizeof broadcast);
    if (sf_command(file, SFC_GET_BROADCAST_INFO, &broadcast, sizeof broadcast) == SF_TRUE)
        m.broadcast = bytesOf(broadcast);
    SF_CUES cues;
    std::memset(&cues, 0, sizeof cues);
    // A cue record without points counts as none, which leaves m.cues empty and keeps it out of
    // the dropped list.
    if (sf_command(file, SFC_GET_CUE, &cues, sizeof cues) == SF_TRUE && cues.cue_count > 0)
        m.cues = bytesOf(cues);
    SF_INSTRUMENT instrument;
    std::memset(&instrument, 0, sizeof instrument);
    if (sf_command(file, SFC_GET_INSTRUMENT, &instrument, sizeof instrument) == SF_TRUE)
        m.instrument = bytesOf(instrument);
    return m;
}

std::vector<std::string> audio_writer::copyMetadata(const audio_metadata &m)
{
    std::vector<std::string> dropped;
    for (const auto &s : m.strings)
        if (sf_set_string(file, s.first, s.second.c_str()) != 0)
            for (const auto &tag : kStringTags)
                if (tag.type == s.first)
                    dropped.push_back(std::string(tag.name) + " tag");
    // libsndfile accepts cue points and loops for every container but writes them only into
    // WAV and AIFF.
    const bool markers = major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX ||
                         major == SF_FORMAT_RF64 || major == SF_FORMAT_AIFF;
    // The broadcast record is offered to every container and libsndfile's answer decides; cue
    // points and instrument are turned down here when markers is false, because libsndfile's
    // answer would be yes. An empty record means the input had none and is not a loss.
    auto set = [&](int command, const std::vector<char> &record, const char *what) {
        if (record.empty())
            return;
        if (!markers && command != SFC_SET_BROADCAST_INFO) {
            dropped.push_back(what);
            return;
        }
        std::vector<char> copy = record; // libsndfile takes a non-const record
        if (sf_command(file, command, copy.data(), static_cast<int>(copy.size())) != SF_TRUE)
            dropped.push_back(what);
    };
    set(SFC_SET_BROADCAST_INFO, m.broadcast, "broadcast extension (time reference)");
    set(SFC_SET_CUE, m.cues, "cue points");
    set(SFC_SET_INSTRUMENT, m.instrument, "instrument chunk (loops)");
    return dropped;
}

int audio_writer::floatWav()
{
    return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
}

int audio_writer::pcmWav(int bits)
{
    // 16 gives 16-bit samples; every other value gives 24-bit.
    return SF_FORMAT_WAV | (bits == 16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24);
}

namespace {

// What 32-bit size fields hold, less room for the header and its chunks.
constexpr int64_t kSizeFieldLimit = 0xFFFFFFFFll - 65536;

// The limit of a container with 32-bit size fields; 0 for one without.
int64_t containerLimit(int major)
{
    // The containers listed return before the environment is read, so the test variable can't put
    // a limit on them; RF64 in particular must stay unlimited, as it is what an oversized WAV
    // turns into.
    switch (major) {
    case SF_FORMAT_W64:
    case SF_FORMAT_RF64:
    case SF_FORMAT_CAF:
    case SF_FORMAT_FLAC:
    case SF_FORMAT_OGG:
    case SF_FORMAT_MPEG:
    case SF_FORMAT_RAW:
        return 0;
    default:
        break;
    }
    // Tests show the decision on small files by a lower limit in this variable.
    if (const char *test = std::getenv("TUBEHOST_TEST_SIZE_LIMIT"))
        return std::strtoll(test, nullptr, 10);
    return kSizeFieldLimit;
}

bool testLimit()
{
    return std::getenv("TUBEHOST_TEST_SIZE_LIMIT") != nullptr;
}

// Used to reckon sizes before anything is encoded: 24-bit stereo comes to 3 * 2 = 6 bytes a frame,
// float stereo to 8.
int64_t bytesPerSample(int subtype)
{
    switch (subtype) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
        return 1;
    case SF_FORMAT_PCM_24:
        return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        return 4;
    case SF_FORMAT_DOUBLE:
        return 8;
    default:
        return 2; // 16-bit PCM, and more than any of the compressed subtypes takes
    }
}

// 0 marks float and codec subtypes, which sends write() down its float path and makes the
// constructor turn on libsndfile's clipping.
int pcmBitsOf(int subtype)
{
    switch (subtype) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return 8;
    case SF_FORMAT_PCM_16:
        return 16;
    case SF_FORMAT_PCM_24:
        return 24;
    case SF_FORMAT_PCM_32:
        return 32;
    default:
        return 0;
    }
}

std::string gib(int64_t bytes)
{
    char buf[48];
    // Below 1 GiB the exact count is printed, as a low limit would otherwise read 0.00 GiB. The
    // usual limit of 4294901759 bytes prints as 4.00 GiB.
    if (bytes >= (1ll << 30))
        std::snprintf(buf, sizeof buf, "%.2f GiB", static_cast<double>(bytes) / (1ll << 30));
    else
        std::snprintf(buf, sizeof buf, "%lld bytes", static_cast<long long>(bytes));
    return buf;
}

std::string containerName(int major)
{
    SF_FORMAT_INFO info{};
    info.format = major;
    // This command answers 0 for success, unlike those that answer SF_TRUE. The name is cut at its
    // first blank, so "AIFF (Apple/SGI)" becomes "AIFF"; a name without a blank stays whole.
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 && info.name) {
        const std::string s = info.name;
        return s.substr(0, s.find(' '));
    }
    return "this container";
}

} // namespace

int sizedFormat(const std::string &path, int format, int channels, int64_t frames)
{
    const int major = format & SF_FORMAT_TYPEMASK;
    const int64_t limit = containerLimit(major);
    if (limit == 0)
        return format;
    const int64_t perFrame = bytesPerSample(format & SF_FORMAT_SUBMASK) * channels;
    // Counts above 2^50 are taken as not known. Below that the product stays well inside int64_t:
    // stereo doubles at 16 bytes a frame reach 2^54 at most.
    const bool unknown = frames < 0 || frames > (int64_t(1) << 50);
    const int64_t bytes = unknown ? 0 : frames * perFrame;
    // An unknown length must take RF64 from the start, since the container can't be chosen again
    // once audio is written. With float stereo, 536862719 frames still fit a WAV; one more makes
    // 4294901760 bytes, one past the limit, and the type becomes RF64 with the same subtype.
    if (major == SF_FORMAT_WAV)
        return unknown || bytes > limit ? SF_FORMAT_RF64 | (format & SF_FORMAT_SUBMASK) : format;
    // An unknown length passes here for the other limited containers; write() and writePcm16()
    // then stop it at byteLimit as the audio arrives.
    if (!unknown && bytes > limit)
        throw host_error("cannot write " + path + ": its " + gib(bytes) + " of audio pass the " +
                             gib(limit) + " that " + containerName(major) +
                             " can hold; write .wav (as RF64), .w64, .caf or .flac instead",
                         true);
    return format;
}

audio_writer::audio_writer(const std::string &path, int format, int channels, int sampleRate,
                           int64_t frames)
    : finalPath(path), channelCount(channels)
{
    // Everything below works from the format returned here, so a WAV that became RF64 also gets
    // RF64's major type and no byte limit.
    format = sizedFormat(path, format, channels, frames);
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    info.channels = channels;
    info.samplerate = sampleRate;
    info.format = format;
    // Checked before the output is opened, so an impossible combination leaves the destination
    // untouched.
    if (!sf_format_check(&info))
        throw host_error("cannot write " + path + " in the chosen format with " +
                         std::to_string(channels) + " channels at " + std::to_string(sampleRate) +
                         " Hz; try --format float");
    major = format & SF_FORMAT_TYPEMASK;
    subtype = format & SF_FORMAT_SUBMASK;
    byteLimit = major == SF_FORMAT_RF64 ? 0 : containerLimit(major);
    bytesPerFrame = bytesPerSample(format & SF_FORMAT_SUBMASK) * channels;
    pcmBits = pcmBitsOf(format & SF_FORMAT_SUBMASK);

    out.reset(new output_file(path));
    int fd = out->fd();
    if (!out->seekable()) {
        // libsndfile completes a header by seeking back to it: a FIFO or a pipe gets the file
        // from a spool in the temporary folder, which disappears with the process.
        const char *tmp = std::getenv("TMPDIR");
        const std::string folder = tmp && *tmp ? tmp : "/tmp";
        // O_TMPFILE makes a file that never has a name, but not every file system supports it. The
        // fallback makes a named one and unlinks it at once; either way the space is freed when
        // the descriptor closes.
        spool = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (spool < 0) {
            std::string name = folder + "/.tubehost-spool-XXXXXX";
            spool = mkstemp(&name[0]);
            if (spool >= 0)
                unlink(name.c_str());
        }
        if (spool < 0)
            throw host_error("cannot write " + path + ": no room for a spool file in " + folder +
                             " (" + std::strerror(errno) + ")");
        fd = spool;
    }
    // SF_FALSE leaves the descriptor open after sf_close: commit() still has to patch the header
    // through it and read the spool back.
    file = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
    if (!file)
        throw host_error("cannot write " + path + ": " + sf_strerror(nullptr));
    // No time stamp in the header: the same render gives the same bytes.
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    // RF64 may have been chosen just because the length was unknown; with the downgrade libsndfile
    // writes a plain WAV if the audio turns out small enough. Under the test variable it stays
    // off, so that small files remain RF64.
    if (major == SF_FORMAT_RF64 && !testLimit())
        sf_command(file, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    // Integer PCM is converted here; the codecs convert as libsndfile does, clipped.
    if (pcmBits == 0)
        sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

audio_writer::~audio_writer()
{
    // sf_close may still write to the descriptor, so it comes before the spool is closed and
    // before the member out is destroyed. After a finished commit() neither branch has anything to
    // do.
    if (file)
        sf_close(file);
    if (spool >= 0)
        close(spool);
}

void audio_writer::fault(const char *doing)
{
    // Saved first, since the calls below may change errno. Callers set errno to 0 before writing,
    // so an older fault isn't reported as this one.
    const int e = errno;
    std::string why = file ? sf_strerror(file) : "";
    // libsndfile's own words for a fault of the system say little; the system's say what.
    if (e == ENOSPC || e == EFBIG || e == EDQUOT || e == EIO || e == EPIPE)
        why = std::strerror(e);
    throw host_error("cannot write " + finalPath + " (" + doing + "): " + why);
}

void audio_writer::write(const float *interleaved, int64_t n)
{
    // The block is counted before it is written, so the one that would pass the limit is refused
    // whole. writePcm16() adds to the same total.
    written += n * bytesPerFrame;
    if (byteLimit > 0 && written > byteLimit)
        throw host_error("cannot write " + finalPath + ": the audio passes the " + gib(byteLimit) +
                         " that its container can hold; write .wav, .w64, .caf or .flac instead");
    errno = 0;
    if (pcmBits == 0) {
        if (sf_writef_float(file, interleaved, n) != n)
            fault("writing the audio");
        return;
    }
    // Round to the nearest step of the output's resolution (full scale as libsndfile's own
    // conversion: 2^(bits-1) - 1), clip, and hand libsndfile the steps at the top of an int,
    // which it stores without further rounding.
    const double scale = std::ldexp(1.0, pcmBits - 1) - 1.0;
    const double lowest = -std::ldexp(1.0, pcmBits - 1);
    const int shift = 32 - pcmBits;
    const size_t count = static_cast<size_t>(n) * static_cast<size_t>(channelCount);
    if (scratch.size() < count)
        scratch.resize(count);
    for (size_t i = 0; i < count; ++i) {
        double v = std::nearbyint(static_cast<double>(interleaved[i]) * scale);
        // The negated test is true for NaN as well, which becomes silence; converting NaN to an
        // integer would be undefined. Minus infinity ends at lowest, plus infinity at scale.
        if (!(v >= lowest)) // also NaN
            v = std::isnan(v) ? 0.0 : lowest;
        else if (v > scale)
            v = scale;
        // The shift is done on an unsigned value because shifting a negative one left is undefined
        // before C++20.
        scratch[i] = static_cast<int>(static_cast<uint32_t>(static_cast<int64_t>(v)) << shift);
    }
    if (sf_writef_int(file, scratch.data(), n) != n)
        fault("writing the audio");
}

void audio_writer::writePcm16(const int16_t *interleaved, int64_t n)
{
    written += n * bytesPerFrame;
    if (byteLimit > 0 && written > byteLimit)
        throw host_error("cannot write " + finalPath + ": the audio passes the " + gib(byteLimit) +
                         " that its container can hold; write .wav, .w64, .caf or .flac instead");
    errno = 0;
    // The samples skip the scaling and rounding of write(), so the host's dither reaches a 16-bit
    // file unchanged.
    if (sf_writef_short(file, interleaved, n) != n)
        fault("writing the audio");
}

namespace {

uint32_t le32(const unsigned char *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void putLe32(unsigned char *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// libsndfile writes a float WAV's format chunk in 16 bytes, without the size of the extension
// that every format but integer PCM has; sox then warns of a damaged header. The 2 bytes come
// out of the padding chunk libsndfile puts before the data when it has one, so nothing else
// moves. With tags it has none: the tags' LIST chunk then goes after the audio (where readers
// look for it too, and libsndfile itself puts tags given late) and a padding chunk takes its
// place, 2 bytes shorter.
void addExtensionSize(int fd)
{
    constexpr size_t kHeaderRoom = 1 << 16; // libsndfile's header, its chunks and their texts
    std::vector<unsigned char> h(kHeaderRoom);
    const ssize_t got = pread(fd, h.data(), h.size(), 0);
    if (got < 44)
        return;
    const size_t n = static_cast<size_t>(got);
    if (std::memcmp(h.data(), "RIFF", 4) != 0 || std::memcmp(h.data() + 8, "WAVEfmt ", 8) != 0 ||
        le32(h.data() + 16) != 16)
        return;
    // The chunks between the format chunk and the data: a padding chunk of 2 bytes or more,
    // or else the tags.
    size_t at = 36, pad = 0, list = 0;
    while (at + 8 <= n && std::memcmp(h.data() + at, "data", 4) != 0) {
        if (std::memcmp(h.data() + at, "PAD ", 4) == 0 && le32(h.data() + at + 4) >= 2)
            pad = at;
        if (std::memcmp(h.data() + at, "LIST", 4) == 0 && le32(h.data() + at + 4) >= 10)
            list = at;
        at += 8 + ((le32(h.data() + at + 4) + 1) & ~1u);
    }
    if (at + 8 > n || (pad == 0 && list == 0))
        return;
    std::vector<unsigned char> tags;
    if (pad == 0) {
        // The LIST chunk becomes a padding chunk of its length, appended to the file as it was.
        pad = list;
        const size_t size = 8 + ((le32(h.data() + list + 4) + 1) & ~1u);
        tags.assign(h.begin() + static_cast<std::ptrdiff_t>(list),
                    h.begin() + static_cast<std::ptrdiff_t>(list + size));
        std::memcpy(h.data() + list, "PAD ", 4);
        putLe32(h.data() + list + 4, static_cast<uint32_t>(size - 8));
        std::memset(h.data() + list + 8, 0, size - 8);
    }
    // The chunks before the padding move 2 bytes on, the padding loses 2 bytes, and whatever
    // follows it stays where it is.
    const size_t padEnd = pad + 8 + le32(h.data() + pad + 4);
    std::vector<unsigned char> out(at, 0);
    std::memcpy(out.data(), h.data(), 36);
    putLe32(out.data() + 16, 18);
    out[36] = out[37] = 0; // cbSize: no extension
    std::memcpy(out.data() + 38, h.data() + 36, pad - 36);
    std::memcpy(out.data() + pad + 2, "PAD ", 4);
    putLe32(out.data() + pad + 6, static_cast<uint32_t>(padEnd - pad - 10));
    std::memcpy(out.data() + padEnd, h.data() + padEnd, at - padEnd);
    if (!tags.empty()) {
        struct stat st;
        if (fstat(fd, &st) != 0)
            throw host_error(std::string("cannot complete the header: ") + std::strerror(errno));
        off_t end = st.st_size;
        if (end % 2 != 0) { // chunks start on even offsets
            const unsigned char zero = 0;
            if (pwrite(fd, &zero, 1, end) != 1)
                throw host_error(std::string("cannot complete the header: ") +
                                 std::strerror(errno));
            ++end;
        }
        if (pwrite(fd, tags.data(), tags.size(), end) != static_cast<ssize_t>(tags.size()))
            throw host_error(std::string("cannot move the tags: ") + std::strerror(errno));
        putLe32(out.data() + 4, static_cast<uint32_t>(end + static_cast<off_t>(tags.size()) - 8));
    }
    if (pwrite(fd, out.data(), at, 0) != static_cast<ssize_t>(at))
        throw host_error(std::string("cannot complete the header: ") + std::strerror(errno));
}

} // namespace

// Call once, after the last write. The order matters: libsndfile must finish the header before it
// is patched, the patch must precede the copy out of the spool, and the output's own commit comes
// last so that a throw on the way leaves it uncommitted.
void audio_writer::commit()
{
    errno = 0;
    const int status = sf_close(file);
    // Cleared before the status is examined, because the handle is gone even when closing failed
    // and the destructor must not close it again.
    file = nullptr;
    if (status != 0) {
        const int e = errno;
        throw host_error(
            "cannot write " + finalPath + ": " +
            (e == ENOSPC || e == EFBIG || e == EIO ? std::strerror(e) : sf_error_number(status)));
    }
    // Integer PCM needs no extension size, and RF64 has another major type. The header is
    // rewritten in place only in a spool or a temporary file.
    if (major == SF_FORMAT_WAV && (subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE) &&
        (spool >= 0 || out->temporary())) {
        try {
            addExtensionSize(spool >= 0 ? spool : out->fd());
        } catch (const host_error &e) {
            throw host_error("cannot write " + finalPath + ": " + e.what());
        }
    }
    if (spool >= 0) {
        // Writing left the position elsewhere in the spool; the copy has to start at its first
        // byte.
        if (lseek(spool, 0, SEEK_SET) != 0)
            throw host_error("cannot write " + finalPath + ": " + std::strerror(errno));
        std::vector<char> buf(1 << 16);
        for (;;) {
            const ssize_t got = ::read(spool, buf.data(), buf.size());
            // A read interrupted by a signal has lost nothing and is simply repeated.
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                throw host_error("cannot write " + finalPath + ": " + std::strerror(errno));
            if (got == 0)
                break;
            out->write(buf.data(), static_cast<size_t>(got));
        }
        close(spool);
        spool = -1;
    }
    out->commit();
}
