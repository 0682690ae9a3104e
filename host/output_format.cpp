// output_format: extensions come from libsndfile's own list of containers, plus common aliases.
#include "host/output_format.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "host/host_error.h"
#include "host/output_file.h"

namespace {

// Turns an output path and a --format choice into a libsndfile format code that the library
// accepts for the given channels and rate. A table of writable containers is built once from
// libsndfile's own list and a few aliases. The chooser finds the extension in it, then tries
// candidate subtypes in order until sf_format_check passes one. The table is filtered at 44.1 kHz
// only, so a container found there can still be refused for the actual channels and rate, and
// refusals are thrown as host_error.
struct container {
    std::string extension;
    int major;
    int codec; // the subtype of a lossy container, which takes no --format; 0 for the others
    std::string name;
};

// Each byte passes through unsigned char because tolower is undefined for the negative values that
// a plain char can hold.
std::string lower(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The first word of libsndfile's name, "FLAC" of "FLAC (Free Lossless Audio Codec)".
std::string shortName(const char *name)
{
    const std::string s = name ? name : "";
    // Without a space, find gives npos and the whole name is kept.
    return s.substr(0, s.find(' '));
}

// Only asks the library; no file is opened. The format must hold both a container and a subtype.
bool takes(int format, int channels, int rate)
{
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    return sf_format_check(&info) != 0;
}

// Every container this libsndfile writes, one entry per extension.
const std::vector<container> &containers()
{
    // Built on the first call and kept for the life of the process, so references to its entries
    // stay valid.
    static const std::vector<container> list = [] {
        std::vector<container> c;
        int count = 0;
        // These queries concern the library and not an open file, hence the null handle. If this
        // one fails, count stays 0 and the table is empty.
        sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
        for (int i = 0; i < count; ++i) {
            SF_FORMAT_INFO info{};
            // The field works both ways: it holds the list index going in and the format code
            // coming back.
            info.format = i;
            if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info) != 0 ||
                !info.extension)
                continue;
            const int major = info.format & SF_FORMAT_TYPEMASK;
            int codec = 0;
            // Ogg holds several codecs, so the library's own extension is given Vorbis here; Opus
            // is reached through the "opus" alias below.
            if (major == SF_FORMAT_OGG)
                codec = SF_FORMAT_VORBIS;
            if (major == SF_FORMAT_MPEG)
                codec = SF_FORMAT_MPEG_LAYER_III;
            std::string ext = lower(info.extension);
            // "wav" is also NIST Sphere and WAVEX in the list; the Microsoft WAV comes first.
            const auto known = [&](const std::string &e) {
                // Looks at c as it stands now, so entries added earlier in the same pass count
                // too.
                return std::any_of(c.begin(), c.end(),
                                   [&](const container &k) { return k.extension == e; });
            };
            if (!known(ext))
                c.push_back({ext, major, codec, shortName(info.name)});
            // The names people give these files besides libsndfile's own extension.
            struct alias {
                int major;
                const char *extension;
                int codec;
                const char *name;
            };
            const alias aliases[] = {
                {SF_FORMAT_AIFF, "aif", 0, "AIFF"},
                {SF_FORMAT_AU, "snd", 0, "AU"},
                {SF_FORMAT_OGG, "ogg", SF_FORMAT_VORBIS, "OGG Vorbis"},
                {SF_FORMAT_OGG, "opus", SF_FORMAT_OPUS, "OGG Opus"},
                {SF_FORMAT_MPEG, "mp3", SF_FORMAT_MPEG_LAYER_III, "MP3"},
            };
            // An alias goes in only while its own container is being listed, so a library without
            // MPEG offers no "mp3".
            for (const alias &a : aliases)
                if (a.major == major && !known(a.extension))
                    c.push_back({a.extension, major, a.codec, a.name});
        }
        // Only what can be written: some subtype must pass for stereo at 44.1 kHz.
        c.erase(std::remove_if(
                    c.begin(), c.end(),
                    [](const container &k) {
                        if (k.codec)
                            return !takes(k.major | k.codec, 2, 44100);
                        // Mono is tried as well as stereo, which keeps a container that holds a
                        // single channel.
                        for (int sub : {SF_FORMAT_FLOAT, SF_FORMAT_PCM_24, SF_FORMAT_PCM_16,
                                        SF_FORMAT_PCM_S8, SF_FORMAT_PCM_U8, SF_FORMAT_DPCM_16})
                            if (takes(k.major | sub, 2, 44100) || takes(k.major | sub, 1, 44100))
                                return false;
                        // A container that takes none of the subtypes above is dropped, even if it
                        // takes some other one.
                        return true;
                    }),
                c.end());
        // Sorted last, because the first-come rule for extensions depends on the library's order.
        // The sorting serves the list shown in messages.
        std::sort(c.begin(), c.end(),
                  [](const container &a, const container &b) { return a.extension < b.extension; });
        return c;
    }();
    return list;
}

std::string subtypeName(int subtype)
{
    switch (subtype) {
    case SF_FORMAT_FLOAT:
        return "32-bit float";
    case SF_FORMAT_PCM_16:
        return "16-bit PCM";
    case SF_FORMAT_PCM_24:
        return "24-bit PCM";
    default: {
        // Reached by "same", where the input may have any subtype; the library is asked for its
        // name.
        SF_FORMAT_INFO info{};
        info.format = subtype;
        if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 && info.name)
            return info.name;
        return "the input's sample format";
    }
    }
}

} // namespace

std::string writableExtensions()
{
    std::string s;
    for (const container &c : containers())
        s += (s.empty() ? "." : ", .") + c.extension;
    return s;
}

output_format chooseOutputFormat(const std::string &path, const std::string &choice,
                                 int inputFormat, int channels, int sampleRate,
                                 const std::string &extension)
{
    // The folder is cut off first so that a dot in it does not count: "/a.b/song.FLAC" gives
    // "flac", and "/a.b/song" gives nothing. A leading dot marks a hidden file, so ".wav" has no
    // extension either.
    const size_t slash = path.rfind('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = base.rfind('.');
    std::string ext = !extension.empty()                     ? lower(extension)
                      : dot == std::string::npos || dot == 0 ? ""
                                                             : lower(base.substr(dot + 1));
    // A stream without a name to go by (a FIFO, /dev/null, /dev/stdout) gets WAV.
    if (ext.empty() && output_file::isStream(path))
        ext = "wav";
    const std::vector<container> &list = containers();
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const container &c) { return c.extension == ext; });
    if (it == list.end())
        throw host_error(
            "cannot write " + path + ": " +
                (ext.empty() ? std::string("its name has no extension to choose the container by")
                             : "libsndfile writes no ." + ext + " files") +
                "; it writes " + writableExtensions(),
            true);
    const container &c = *it;
    const std::string where = "cannot write " + path + " as " + c.name;
    const std::string rateText = std::to_string(channels) + " channel" +
                                 (channels == 1 ? "" : "s") + " at " + std::to_string(sampleRate) +
                                 " Hz";

    // The codec is fixed by the extension, so any choice is refused, "same" included.
    if (c.codec) {
        if (!choice.empty())
            throw host_error(where + ": it is a lossy codec and takes no --format " + choice +
                                 "; leave --format out",
                             true);
        if (!takes(c.major | c.codec, channels, sampleRate))
            throw host_error(where + " with " + rateText);
        return {c.major | c.codec, c.name, false};
    }

    // Holds at least one subtype on every branch, which the call to front() below relies on. For
    // "same" the mask strips the input's container, so a 16-bit WAV input leaves SF_FORMAT_PCM_16.
    std::vector<int> wanted;
    if (choice == "float")
        wanted = {SF_FORMAT_FLOAT};
    else if (choice == "pcm16")
        wanted = {SF_FORMAT_PCM_16};
    else if (choice == "pcm24")
        wanted = {SF_FORMAT_PCM_24};
    else if (choice == "same")
        wanted = {inputFormat & SF_FORMAT_SUBMASK};
    else
        wanted = {SF_FORMAT_FLOAT,  SF_FORMAT_PCM_24, SF_FORMAT_PCM_16,
                  SF_FORMAT_PCM_S8, SF_FORMAT_PCM_U8, SF_FORMAT_DPCM_16};
    // The first match wins, so the order is the preference. With no choice, stereo FLAC at 44100
    // Hz fails on float and settles on 24-bit PCM, with sixteenBit false.
    for (int sub : wanted)
        if (takes(c.major | sub, channels, sampleRate))
            return {c.major | sub, c.name, sub == SF_FORMAT_PCM_16};

    if (choice.empty())
        throw host_error(where + " with " + rateText);
    const int sub = wanted.front();
    // If the subtype passes in stereo at 44.1 kHz, the container does take it, and the channels or
    // the rate are to blame. Otherwise the message blames the subtype and suggests others.
    if (takes(c.major | sub, 2, 44100))
        throw host_error(where + " in " + subtypeName(sub) + " with " + rateText);
    std::vector<std::string> others;
    const struct {
        const char *option;
        int subtype;
    } options[] = {
        {"float", SF_FORMAT_FLOAT}, {"pcm16", SF_FORMAT_PCM_16}, {"pcm24", SF_FORMAT_PCM_24}};
    // Tested with the actual channels and rate, so that a suggested option is one that would be
    // accepted.
    for (const auto &o : options)
        if (takes(c.major | o.subtype, channels, sampleRate))
            others.push_back(o.option);
    std::string fits;
    // Three options read "float, pcm16 or pcm24", two read "pcm16 or pcm24".
    for (size_t i = 0; i < others.size(); ++i)
        fits += (i == 0 ? "" : i + 1 == others.size() ? " or " : ", ") + others[i];
    throw host_error("cannot write " + path + ": " + c.name + " takes no " + subtypeName(sub) +
                         (fits.empty() ? "" : "; --format " + fits + " fits"),
                     true);
}
