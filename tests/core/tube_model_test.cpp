// The model's rules that every format's adapter uses: hosts' texts and typed values, the
// accepted sample rates, the clip indicator, and the bank record over a format's stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/bank_record.h"
#include "core/parameters.h"
#include "core/tube_model.h"

namespace {

// Gives displayText's result as a string, so that texts can be compared by content and not by
// pointer.
std::string shown(int32_t index, float real)
{
    char text[64];
    displayText(index, real, text);
    return text;
}

// ---- Texts ----

TEST(HostText, EveryRowsDisplayTextReadsBackToTheSameText)
{
    // Several values of every row, both switches and the indicator among them.
    const struct {
        int32_t index;
        std::vector<float> reals;
    } rows[] = {
        {kInputGain, {-6.f, -0.25f, 0.f, 4.5f, 12.f}},
        {kDrive, {0.f, 0.05f, 6.f, 11.95f, 12.f}},
        {kOutputAttenuation, {-12.f, -4.5f, -0.04f, 0.f}},
        {kVoicing, {0.f, 1.f}},
        {kLeveller, {0.f, 1.f}},
        {kClipIndicator, {0.f, 1.f}},
    };
    for (const auto &row : rows)
        for (float real : row.reals) {
            const std::string text = shown(row.index, real);
            SCOPED_TRACE(std::string(parameterDescriptor(row.index).name) + " " + text);
            // Another current value, so that a value read is not the current one by chance.
            const float current = realUpperBound(row.index) - real + realLowerBound(row.index);
            // For a drive of 12 the current value passed is 0 (12 - 12 + 0), so a reader that fell
            // back on it would show another text.
            const text_value v = readHostText(row.index, text.c_str(), current);
            ASSERT_TRUE(v.accepted);
            EXPECT_TRUE(v.read);
            // Compares texts, not numbers: a display text may round its value, so the value read
            // need only show the same way.
            EXPECT_EQ(shown(row.index, v.real), text);
        }
}

// The table fixes the reader's rules: letter case and surrounding spaces do not matter, a unit may
// follow a number, and numbers out of range are clamped. A number typed for the leveller turns it
// on only near the top, 0.9995 but not 0.5.
TEST(HostText, NumbersAndDisplayTextsAreReadAndAnythingElseRefused)
{
    const struct {
        int32_t index;
        const char *text;
        bool accepted;
        float real; // when accepted
    } cases[] = {
        {kDrive, "4.5", true, 4.5f},      {kDrive, "4.5 dB", true, 4.5f},
        {kDrive, "99", true, 12.f}, // clamped
        {kDrive, "abc", false, 0},  // no number: refused, not the current value
        {kDrive, "", false, 0},           {kOutputAttenuation, "-20", true, -12.f},
        {kLeveller, "On", true, 1.f},     {kLeveller, " off ", true, 0.f},
        {kLeveller, "ON", true, 1.f},     {kLeveller, "0.9995", true, 1.f},
        {kLeveller, "0.5", true, 0.f},    {kLeveller, "Onward", false, 0},
        {kVoicing, "C", true, 1.f},       {kVoicing, "v", true, 0.f},
        {kVoicing, "1", false, 0}, // the voicing takes no typed number
        {kClipIndicator, "1", true, 1.f}, {kClipIndicator, "On", false, 0},
        {kNumParams, "1", false, 0},      {-1, "1", false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " \"" + c.text + "\"");
        // The current value passed is 0.5, which no row expects, so a fallback to it cannot pass
        // for a value read.
        const text_value v = readHostText(c.index, c.text, 0.5f);
        EXPECT_EQ(v.accepted, c.accepted);
        // In refused rows the real is only a filler and is not compared.
        if (c.accepted) {
            EXPECT_EQ(v.real, c.real);
        }
    }
    // Null stands outside the table because the trace there builds a std::string from the text,
    // which is undefined for a null pointer.
    EXPECT_FALSE(readHostText(kDrive, nullptr, 1.f).accepted);
}

// Unlike readHostText, this reader accepts a text without a number: a gain then counts as read and
// gives the current value brought into range (40 becomes 12), while a switch keeps the current
// value with read false. Only the voicing is not accepted at all.
TEST(TypedText, ReadsAsString2ParameterReads)
{
    const struct {
        int32_t index;
        const char *text;
        float current;
        bool accepted, read;
        float real;
    } cases[] = {
        {kInputGain, "20", 0.f, true, true, 12.f},
        {kInputGain, "abc", 3.f, true, true, 3.f},   // no number: the current value
        {kInputGain, "abc", 40.f, true, true, 12.f}, // brought into the range
        {kLeveller, "0.9995", 0.f, true, true, 1.f},
        {kLeveller, "x", 1.f, true, false, 1.f},  // no number: nothing read
        {kLeveller, "On", 0.f, true, false, 0.f}, // a display text is no typed number
        {kVoicing, "1", 0.f, false, false, 0.f},
        {kClipIndicator, "1", 0.f, true, true, 1.f},
        {kInputGain, nullptr, 2.f, true, false, 2.f},
    };
    for (const auto &c : cases) {
        // A null text is replaced for the trace, since appending a null pointer to a string is
        // undefined.
        SCOPED_TRACE(std::to_string(c.index) + " " + (c.text ? c.text : "(null)"));
        const text_value v = readTypedText(c.index, c.text, c.current);
        EXPECT_EQ(v.accepted, c.accepted);
        EXPECT_EQ(v.read, c.read);
        if (c.accepted) {
            EXPECT_EQ(v.real, c.real);
        }
    }
}

TEST(TubeModel, ReadingATextLeavesTheModelAsItWas)
{
    tube_model model;
    model.setGainDb(kDrive, 3.f);
    // The bank record serves as a snapshot: comparing its bytes before and after covers all it
    // stores without naming each field.
    uint8_t before[bank_record::kRecordSize], after[bank_record::kRecordSize];
    const bank_record::magic tag = {'T', 'E', 'S', 'T'};
    bank_record::write(model, tag, before);
    // The results are dropped, as only side effects matter here; rows that refuse "1" are tried as
    // well.
    for (int32_t i = 0; i < kNumParams; ++i) {
        readHostText(i, "1", model.real(i));
        readTypedText(i, "1", model.real(i));
    }
    bank_record::write(model, tag, after);
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
    EXPECT_EQ(model.real(kDrive), 3.f);
}

// ---- Rates ----

TEST(SampleRates, OneRuleRefusesTheAbsurdAndKeepsThePreviousRate)
{
    // The accepted range reaches down to 1 Hz at least, and its upper limit lies between 1.5 and
    // 1.6 MHz.
    const struct {
        double rate;
        bool accepted;
    } cases[] = {
        {0.0, false},
        {-44100.0, false},
        {std::numeric_limits<double>::quiet_NaN(), false},
        {std::numeric_limits<double>::infinity(), false},
        {5e-324, false}, // a float holds it as 0
        {0.5, false},
        {1.0, true},
        {44100.0, true},
        {192000.0, true},
        {1.5e6, true},
        {1.6e6, false},
        {1e9, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(acceptsSampleRate(c.rate), c.accepted);
        tube_model model;
        // Starts from a rate that is not in the table, so that a refused rate has a known earlier
        // one to leave in place.
        ASSERT_TRUE(model.setSampleRate(96000.0));
        // The attack coefficient stands in for the engine's rate: after a refusal it must be
        // exactly the same number. After an accepted rate it is not compared.
        const double attack = model.state().engine->getAttackCoeff();
        EXPECT_EQ(model.setSampleRate(c.rate), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(model.state().engine->getAttackCoeff(), attack);
        }
    }
}

// ---- The clip indicator ----

TEST(TubeModel, TheClipIndicatorChangesThroughTheModelAndAWriteClearsIt)
{
    // The indicator is read both as the flag and as the parameter's value 1. The host write below
    // sends 1, not 0, so a model that simply stored the value would keep the flag on and fail.
    tube_model model;
    model.setClipIndicator(true);
    EXPECT_TRUE(model.state().clipIndicator.load());
    EXPECT_EQ(model.real(kClipIndicator), 1.f);
    model.setNormalized(kClipIndicator, 1.f); // any host write clears it
    EXPECT_FALSE(model.state().clipIndicator.load());
}

// ---- The bank record over a stream ----

// A format's stream: it answers the counts of `reports` in turn (the true count once they run
// out), moving no more bytes than it was asked for and than it reports.
struct scripted_stream {
    std::vector<int64_t> reports;
    // Writes append here and reads consume from `at`, so one stream can be saved to and then
    // loaded from without a rewind.
    std::vector<uint8_t> bytes;
    size_t at = 0;
    size_t chunk = SIZE_MAX; // the most it moves in one call

    // Returns the count the stream claims and puts the count it really moves in `moved`. Asked for
    // 100 with a report of 10, both are 10; with a report of 101, it moves 100 and claims 101.
    int64_t answer(uint64_t asked, size_t &moved)
    {
        moved = asked < chunk ? static_cast<size_t>(asked) : chunk;
        if (reports.empty())
            return static_cast<int64_t>(moved);
        // Each call uses up one report, so a script of {10, -1} answers the first call with 10 and
        // the second with -1.
        const int64_t r = reports.front();
        reports.erase(reports.begin());
        // The sign is tested first because a negative count cast to unsigned would become a huge
        // one.
        if (r >= 0 && static_cast<uint64_t>(r) < moved)
            moved = static_cast<size_t>(r);
        // A negative count stands for a failed call, so no bytes move with it.
        if (r < 0)
            moved = 0;
        return r;
    }
    // A static function, so that it fits a plain callback; `s` is the stream that output() put
    // beside it.
    static int64_t write(void *s, const uint8_t *data, uint64_t size)
    {
        auto *self = static_cast<scripted_stream *>(s);
        size_t moved = 0;
        const int64_t r = self->answer(size, moved);
        // `moved` never exceeds `size`, so this stays inside the caller's buffer even when the
        // claimed count is larger.
        self->bytes.insert(self->bytes.end(), data, data + moved);
        return r;
    }
    static int64_t read(void *s, uint8_t *data, uint64_t size)
    {
        auto *self = static_cast<scripted_stream *>(s);
        // Must be noted before answer() runs, which removes the report: after the last one the
        // list is empty and the call would look unscripted.
        const bool scripted = !self->reports.empty();
        size_t moved = 0;
        const int64_t r = self->answer(size, moved);
        // `at` never passes the end of the bytes, so the subtraction cannot wrap below zero.
        moved = std::min(moved, self->bytes.size() - self->at);
        if (moved) // an empty stream has no data to point at
            std::memcpy(data, self->bytes.data() + self->at, moved);
        self->at += moved;
        // A scripted count is passed on even when fewer bytes were left. Otherwise the true count
        // is returned, which is 0 at the end of the data.
        return scripted ? r : static_cast<int64_t>(moved);
    }
    // The returned pair points at this object, so the stream must stay alive and in place while
    // the pair is used.
    bank_record::output_stream output() { return {this, write}; }
    bank_record::input_stream input() { return {this, read}; }
};

constexpr bank_record::magic kTag = {'T', 'E', 'S', 'T'};

// Copies the fixed-size record into a vector, which can be compared and given a tail.
std::vector<uint8_t> recordOf(const tube_model &model)
{
    uint8_t record[bank_record::kRecordSize];
    bank_record::write(model, kTag, record);
    return std::vector<uint8_t>(record, record + sizeof record);
}

// What a format saves: the record and the bypass byte.
std::vector<uint8_t> stateOf(const tube_model &model)
{
    // Put together here without bank_record::save, so that the bytes save() sends can be checked
    // against it.
    std::vector<uint8_t> state = recordOf(model);
    state.push_back(model.bypassed() ? 1 : 0);
    return state;
}

// Saves a model whose program, gain, switch, name and bypass were all set, loads it into a new one
// and compares the two.
TEST(BankRecord, SavedAndLoadedInPiecesAsAStreamHandsThemOver)
{
    tube_model a;
    a.selectProgram(3);
    a.setGainDb(kDrive, 7.5f);
    a.setSwitchPosition(kVoicing, 1);
    a.setProgramName("Lead");
    a.setBypass(true);
    // With chunks of 1 and 7 bytes, save and load must keep calling until everything has moved;
    // the largest chunk lets each call finish in one go.
    for (size_t chunk : {size_t{1}, size_t{7}, size_t{SIZE_MAX}}) {
        SCOPED_TRACE(chunk);
        scripted_stream s;
        s.chunk = chunk;
        ASSERT_TRUE(bank_record::save(a, kTag, s.output()));
        EXPECT_EQ(s.bytes, stateOf(a));
        tube_model b;
        ASSERT_TRUE(bank_record::load(b, kTag, s.input()));
        // The byte comparison covers the whole state. The checks after it name single values, so
        // that a failure shows which one was lost.
        EXPECT_EQ(stateOf(b), stateOf(a));
        EXPECT_TRUE(b.bypassed());
        EXPECT_EQ(b.currentProgram(), 3);
        EXPECT_EQ(b.real(kDrive), 7.5f);
        EXPECT_STREQ(b.programName(3), "Lead");
    }
}

TEST(BankRecord, AStreamThatMiscountsFailsTheSaveAndTheLoadChangesNothing)
{
    tube_model source;
    // A drive of 9 in the good bytes and an input gain of 2 in the target make the two states
    // differ, so a load that applied part of the record would show.
    source.setGainDb(kDrive, 9.f);
    const std::vector<uint8_t> good = stateOf(source);
    const int64_t whole = static_cast<int64_t>(good.size());
    // In the first case the counts add up to INT32_MAX + 5, so a total kept in 32 signed bits
    // would overflow instead of showing too many bytes.
    const struct {
        const char *what;
        std::vector<int64_t> reports;
    } cases[] = {
        {"10 bytes, then past what was left", {10, INT32_MAX - 5}},
        {"one more than asked", {whole + 1}},
        {"far more than asked", {INT64_MAX}},
        {"a negative count", {10, -1}},
        {"no bytes before the end", {10, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        scripted_stream out;
        // The script is copied, not shared: the save uses its reports up, and the load needs them
        // from the start.
        out.reports = c.reports;
        EXPECT_FALSE(bank_record::save(source, kTag, out.output()));

        tube_model target;
        target.setGainDb(kInputGain, 2.f);
        // Taken before the load and compared after it: a failed load must leave the record's
        // values and the bypass as they were.
        const std::vector<uint8_t> before = stateOf(target);
        scripted_stream in;
        in.bytes = good;
        in.reports = c.reports;
        EXPECT_FALSE(bank_record::load(target, kTag, in.input()));
        EXPECT_EQ(stateOf(target), before);
        EXPECT_EQ(target.real(kInputGain), 2.f);
    }
}

TEST(BankRecord, ALoadTakesOneRecordItsBypassByteAndTheStreamsEndOnly)
{
    tube_model source;
    const std::vector<uint8_t> record = recordOf(source);
    // Builds a stream's content from a good record and the bytes that follow it.
    auto with = [&record](std::vector<uint8_t> tail) {
        std::vector<uint8_t> v = record;
        v.insert(v.end(), tail.begin(), tail.end());
        return v;
    };
    // Differs from a state that loads in its first byte only, so nothing but the magic can be the
    // reason for the refusal.
    std::vector<uint8_t> otherMagic = with({0});
    otherMagic[0] = 'X';
    const struct {
        const char *what;
        std::vector<uint8_t> bytes;
        bool loads;
        bool bypassed; // when it loads
    } cases[] = {
        {"the record and the bypass off", with({0}), true, false},
        {"the record and the bypass on", with({1}), true, true},
        {"the record alone, as saved before the bypass", record, true, false},
        {"a bypass byte of 2", with({2}), false, false},
        {"a byte more", with({0, 0}), false, false},
        {"a byte short", std::vector<uint8_t>(record.begin(), record.end() - 1), false, false},
        {"nothing", {}, false, false},
        {"another magic", otherMagic, false, false},
    };
    // Every case runs whole and a byte at a time, because the end of the stream must be judged the
    // same however the bytes arrive.
    for (const auto &c : cases)
        for (size_t chunk : {size_t{1}, size_t{SIZE_MAX}}) {
            SCOPED_TRACE(std::string(c.what) + (chunk == 1 ? ", a byte at a time" : ""));
            tube_model target;
            // The target starts with the opposite of the bypass expected after a load. A record
            // without the byte must therefore turn the bypass off, not leave it, and a refused
            // load must keep it on.
            target.setBypass(!c.bypassed);
            scripted_stream in;
            in.bytes = c.bytes;
            in.chunk = chunk;
            EXPECT_EQ(bank_record::load(target, kTag, in.input()), c.loads);
            EXPECT_EQ(target.bypassed(), c.loads ? c.bypassed : !c.bypassed);
        }
    // Streams without callbacks must be answered with false and not called through.
    tube_model target;
    EXPECT_FALSE(bank_record::load(target, kTag, {nullptr, nullptr}));
    EXPECT_FALSE(bank_record::save(target, kTag, {nullptr, nullptr}));
}

} // namespace
