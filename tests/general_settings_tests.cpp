// The General settings against the real registry of the test prefix: what a
// new record holds, what WriteRegistry stores, how each value is read back,
// the gated values, undo, the log line and the client entry.
#include "config/general_settings.h"
#include "framework/framework_state.h"
#include "framework/zorvik.h"
#include "support/framework_prefs.h"
#include "support/test_constants.h"
#include "support/win32_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr const char* kKeyPath = testbed::kSaversKey;

using Bytes = std::vector<BYTE>;

// The test prefix's settings key under HKEY_CURRENT_USER, where every helper below reads and
// writes; the fixture deletes it before and after each test.
Bytes DwordBytes(DWORD value)
{
    // The bytes are copied in memory order, so on Windows (little-endian) 0x121 becomes 21 01 00
    // 00, which is the layout RegSetValueEx stores for a REG_DWORD.
    Bytes bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

Bytes StringBytes(const std::string& text)
{
    // The terminator is kept so that an expected string matches data whose stored size counts it:
    // "----" gives five bytes.
    return Bytes(text.c_str(), text.c_str() + text.size() + 1);  // with the terminator
}

// A registry value as found: its type and data, or that it is missing.
struct Stored {
    // Stays false when either the key or the value cannot be opened; type and data then keep their
    // defaults, so every absent value compares equal to kMissing.
    bool exists = false;
    DWORD type = REG_NONE;
    Bytes data;
    // The defaulted comparison checks existence, type and every byte together, so a value with the
    // right number but the wrong type or size fails.
    bool operator==(const Stored&) const = default;
};

// Writes each byte as two hex digits and a space, so {0x21, 0x01} becomes "21 01 ". hex[4] holds
// those three characters plus wsprintfA's terminator.
std::string Describe(const Bytes& data)
{
    std::string out;
    char hex[4];
    for (BYTE b : data) {
        wsprintfA(hex, "%02X ", b);
        out += hex;
    }
    return out;
}

void PrintTo(const Stored& value, std::ostream* out)
{
    // gtest finds this overload by argument-dependent lookup in the same namespace, so a failed
    // comparison shows the type and the bytes rather than a raw memory dump.
    if (!value.exists)
        *out << "(missing)";
    else
        *out << "type " << value.type << ", " << value.data.size() << " bytes: " << Describe(value.data);
}

// The shapes that WriteRegistry's values take when queried back: a four-byte REG_DWORD, or a
// REG_SZ that includes its terminator.
Stored Dword(DWORD value) { return {true, REG_DWORD, DwordBytes(value)}; }
Stored Sz(const std::string& text) { return {true, REG_SZ, StringBytes(text)}; }
// A default Stored, which is what Query returns for a value or key that is not there.
const Stored kMissing{};

// The ten undoable values of a record (working or saved copy) in one comparable row.
struct Values {
    // Indexed 0 to 3 as top-left, top-right, bottom-right, bottom-left, the order the revert cases
    // name them.
    std::array<BYTE, 4> corners{};
    LONG mute = 0;
    LONG threshold = 0;
    LONG thresholdIndex = 0;
    LONG delay = 0;
    LONG delayUnit = 0;
    LONG active = 0;
    bool operator==(const Values&) const = default;
};

void PrintTo(const Values& v, std::ostream* out)
{
    *out << "corners " << int(v.corners[0]) << int(v.corners[1]) << int(v.corners[2]) << int(v.corners[3])
         << " mute " << v.mute << " threshold " << v.threshold << " thresholdIndex " << v.thresholdIndex
         << " delay " << v.delay << " delayUnit " << v.delayUnit << " active " << v.active;
}

// A record with no key holds these: delay 60 and every other value 0. Four zero corners encode as
// "----".
constexpr Values kDefaults{{0, 0, 0, 0}, 0, 0, 0, 60, 0, 0};

// Flattens the working copy so that one EXPECT_EQ covers all ten values and prints them all on
// failure.
Values Working(const GeneralSettings& s)
{
    return {{s.corners[0], s.corners[1], s.corners[2], s.corners[3]},
            s.muteSound, s.mouseThreshold, s.thresholdIndex, s.passwordDelay, s.delayUnitIndex, s.activeConfig};
}

// The same row, but built from the saved copy that RevertValues restores from and RememberValues
// overwrites.
Values Saved(const GeneralSettings& s)
{
    return {{s.savedCorners[0], s.savedCorners[1], s.savedCorners[2], s.savedCorners[3]},
            s.savedMuteSound, s.savedMouseThreshold, s.savedThresholdIndex, s.savedPasswordDelay,
            s.savedDelayUnitIndex, s.savedActiveConfig};
}

// Touches only the working copy. The saved copy keeps what the record last read or remembered, so
// RevertValues would now report a change.
void SetWorking(GeneralSettings& s, const Values& v)
{
    std::memcpy(s.corners, v.corners.data(), 4);
    s.muteSound = v.mute;
    s.mouseThreshold = v.threshold;
    s.thresholdIndex = v.thresholdIndex;
    s.passwordDelay = v.delay;
    s.delayUnitIndex = v.delayUnit;
    s.activeConfig = v.active;
}

// Every value distinct from its default and from the others, so that a value
// landing in the wrong field shows.
constexpr Values kDistinct{{CORNER_NOW, CORNER_NEVER, CORNER_DEFAULT, CORNER_NEVER}, 1, 12, 2, 45, 1, 1};

// The two client preferences that gate "Mute Sound" and "Active Config".
void SetGates(BOOL offerMuteSound, BOOL allowActiveConfig)
{
    // Records built after this call read and write "Mute Sound" and "Active Config" only while the
    // matching flag is set, as the gated-value test shows.
    ChangePrefs([&](SaverPrefs& prefs) {
        prefs.offerMuteSound = offerMuteSound;
        prefs.allowActiveConfig = allowActiveConfig;
    });
}

void SetDebug(BOOL debug)
{
    // Decides whether WriteRegistry emits its debug line; the log test sets it on and then off.
    ChangePrefs([&](SaverPrefs& prefs) { prefs.debug = debug; });
}

// Deletes the settings key before and after each test, so no test sees
// another's values.
class GeneralSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT inside DeleteKey only returns from DeleteKey. The check that follows is
        // what stops the test when a leftover key could not be removed.
        EnsureStarted();
        DeleteKey();
        ASSERT_FALSE(KeyExists());
    }
    void TearDown() override { DeleteKey(); }

    static void DeleteKey()
    {
        // RegDeleteTreeA removes the key together with its values. ERROR_FILE_NOT_FOUND, meaning
        // the key is already absent, counts as success.
        const LONG result = RegDeleteTreeA(HKEY_CURRENT_USER, kKeyPath);
        ASSERT_TRUE(result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND) << result;
    }

    static bool KeyExists()
    {
        HKEY key;
        // This opens the key for reading only, so checking never creates the key that the reading
        // tests expect to stay absent.
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }

    static void Put(const char* name, DWORD type, const Bytes& data)
    {
        HKEY key;
        // RegCreateKeyExA creates the key when it is missing, so a single value can be planted in
        // an emptied prefix. The type is written as given, which lets tests store mistyped or
        // wrongly sized data.
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        // EXPECT rather than ASSERT, so a failed write still reaches RegCloseKey.
        EXPECT_EQ(RegSetValueExA(key, name, 0, type, data.data(), static_cast<DWORD>(data.size())),
                  ERROR_SUCCESS)
            << name;
        RegCloseKey(key);
    }
    static void PutDword(const char* name, DWORD value) { Put(name, REG_DWORD, DwordBytes(value)); }
    static void PutString(const char* name, const std::string& text) { Put(name, REG_SZ, StringBytes(text)); }

    static Stored Query(const char* name)
    {
        Stored out;
        HKEY key;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return out;
        // The longest value the tests write is a twelve-character string plus its terminator.
        // Anything over 256 bytes makes RegQueryValueExA fail, and exists then stays false.
        BYTE data[256];
        DWORD size = sizeof data;
        if (RegQueryValueExA(key, name, nullptr, &out.type, data, &size) == ERROR_SUCCESS) {
            out.exists = true;
            // On success, size has been set to the number of bytes actually stored, so data holds
            // exactly what the value contains.
            out.data.assign(data, data + size);
        }
        RegCloseKey(key);
        return out;
    }

    static DWORD ValueCount()
    {
        HKEY key;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return 0;
        DWORD count = 0;
        // Only the value count is asked for. It shows whether WriteRegistry wrote more or fewer
        // values than the five ungated ones plus one per open gate.
        RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr,
                         nullptr, nullptr);
        RegCloseKey(key);
        return count;
    }

    // Stores `values` the way the General page does (both gates open).
    static void StoreThroughRecord(const Values& values)
    {
        // Opening both gates first makes the write include "Mute Sound" and "Active Config", seven
        // values in all. The gates also stay open for the rest of the test, so later records read
        // both.
        SetGates(TRUE, TRUE);
        GeneralSettings writer;
        SetWorking(writer, values);
        ASSERT_EQ(writer.WriteRegistry(), ERROR_SUCCESS);
    }
};

TEST_F(GeneralSettingsTest, WithoutKeyARecordHoldsTheDefaultsAndReadingCreatesNoKey)
{
    // Constructing a record already reads the key, as the later tests show. Here there is no key,
    // so both copies keep kDefaults, and RevertValues returns 0 because nothing differs.
    GeneralSettings settings;
    EXPECT_EQ(Working(settings), kDefaults);
    EXPECT_EQ(Saved(settings), kDefaults);
    EXPECT_EQ(settings.filling, 0);
    EXPECT_EQ(settings.RevertValues(), 0);
    EXPECT_EQ(Working(settings), kDefaults);

    settings.ReadRegistry();
    EXPECT_EQ(Working(settings), kDefaults);
    EXPECT_FALSE(KeyExists());
}

TEST_F(GeneralSettingsTest, WritingADefaultRecordStoresEachOfferedValueWithItsTypeAndSize)
{
    // Which values a default record writes, under each setting of the two gates.
    struct Case {
        BOOL offerMuteSound;
        BOOL allowActiveConfig;
        Stored mute;
        Stored active;
        DWORD valueCount;
    };
    // Five values are written whatever the gates say; each open gate adds its own one, so the
    // count runs from 5 to 7.
    const Case cases[] = {
        {TRUE, FALSE, Dword(0), kMissing, 6},  // the client preferences' defaults
        {FALSE, FALSE, kMissing, kMissing, 5},
        {FALSE, TRUE, kMissing, Dword(0), 6},
        {TRUE, TRUE, Dword(0), Dword(0), 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offerMuteSound " << c.offerMuteSound << ", allowActiveConfig "
                                        << c.allowActiveConfig);
        // The fixture clears the key only once per test, so each case clears it again; otherwise
        // an earlier case's gated value would still be present.
        DeleteKey();
        SetGates(c.offerMuteSound, c.allowActiveConfig);
        GeneralSettings settings;
        ASSERT_FALSE(KeyExists());

        EXPECT_EQ(settings.WriteRegistry(), ERROR_SUCCESS);
        ASSERT_TRUE(KeyExists());
        EXPECT_EQ(Query("Password Delay"), Dword(60));
        EXPECT_EQ(Query("Password Delay Index"), Dword(0));
        EXPECT_EQ(Query("Mouse Threshold"), Dword(0));
        EXPECT_EQ(Query("Mouse Threshold Index"), Dword(0));
        EXPECT_EQ(Query("Mouse Corners"), Sz("----"));
        EXPECT_EQ(Query("Mute Sound"), c.mute);
        EXPECT_EQ(Query("Active Config"), c.active);
        EXPECT_EQ(ValueCount(), c.valueCount);
    }
}

TEST_F(GeneralSettingsTest, AWrittenRecordIsStoredAndReadBackValueForValue)
{
    // Threshold -5 is stored as 0xFFFFFFFB and read back as -5. Delay -1 is stored as 0xFFFFFFFF
    // but reads as 0, as the EachNumberIsReadByItsRule cases show.
    const Values negative{{CORNER_NEVER, CORNER_DEFAULT, CORNER_NOW, CORNER_NOW}, 0, -5, 0, -1, 0, 0};
    // A negative delay is written as it was given, and read back as 0.
    Values negativeRead = negative;
    negativeRead.delay = 0;
    struct Case {
        Values values;
        const char* corners;
        Values read;
    };
    const Case cases[] = {
        {kDistinct, "YN-N", kDistinct},
        {negative, "N-YY", negativeRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.corners);
        DeleteKey();
        StoreThroughRecord(c.values);
        EXPECT_EQ(Query("Mouse Corners"), Sz(c.corners));
        // The static_cast turns LONG -1 into 0xFFFFFFFF, the same four bytes WriteRegistry stores.
        EXPECT_EQ(Query("Password Delay"), Dword(static_cast<DWORD>(c.values.delay)));
        EXPECT_EQ(Query("Password Delay Index"), Dword(static_cast<DWORD>(c.values.delayUnit)));
        EXPECT_EQ(Query("Mouse Threshold"), Dword(static_cast<DWORD>(c.values.threshold)));
        EXPECT_EQ(Query("Mouse Threshold Index"), Dword(static_cast<DWORD>(c.values.thresholdIndex)));
        EXPECT_EQ(Query("Mute Sound"), Dword(static_cast<DWORD>(c.values.mute)));
        EXPECT_EQ(Query("Active Config"), Dword(static_cast<DWORD>(c.values.active)));

        // A fresh record reads the key on construction. Both its working and its saved copy must
        // hold what was read.
        GeneralSettings reader;
        EXPECT_EQ(Working(reader), c.read);
        EXPECT_EQ(Saved(reader), c.read);
    }
}

TEST_F(GeneralSettingsTest, EachNumberIsReadByItsRule)
{
    // One value stored alone, under the default client preferences; every
    // other field must keep its default.
    struct Case {
        const char* name;
        DWORD type;
        Bytes data;
        LONG Values::*field;
        LONG expected;
    };
    // Worked cases: Password Delay Index 5 becomes 1, and 0xFFFFFFFF, compared unsigned, is also
    // above 1 and becomes 1. Mouse Threshold Index 7 becomes 3. Binary {0x21, 0x01} pads to
    // 0x00000121, which is 289. Password Delay 0x80000000 is negative as a LONG and reads as 0.
    // Active Config stays 0 because the default gates leave it closed.
    const Case cases[] = {
        // Indices compared unsigned and cut to their highest position.
        {"Password Delay Index", REG_DWORD, DwordBytes(1), &Values::delayUnit, 1},
        {"Password Delay Index", REG_DWORD, DwordBytes(2), &Values::delayUnit, 1},
        {"Password Delay Index", REG_DWORD, DwordBytes(5), &Values::delayUnit, 1},
        {"Password Delay Index", REG_DWORD, DwordBytes(0x80000000), &Values::delayUnit, 1},
        {"Password Delay Index", REG_DWORD, DwordBytes(0xFFFFFFFF), &Values::delayUnit, 1},
        {"Mouse Threshold Index", REG_DWORD, DwordBytes(1), &Values::thresholdIndex, 1},
        {"Mouse Threshold Index", REG_DWORD, DwordBytes(3), &Values::thresholdIndex, 3},
        {"Mouse Threshold Index", REG_DWORD, DwordBytes(4), &Values::thresholdIndex, 3},
        {"Mouse Threshold Index", REG_DWORD, DwordBytes(7), &Values::thresholdIndex, 3},
        {"Mouse Threshold Index", REG_DWORD, DwordBytes(0xFFFFFFFF), &Values::thresholdIndex, 3},
        // Taken as stored, without an upper limit; a negative delay would
        // count as a very long one and turn the password off: it reads as 0.
        {"Password Delay", REG_DWORD, DwordBytes(0), &Values::delay, 0},
        {"Password Delay", REG_DWORD, DwordBytes(86400), &Values::delay, 86400},
        {"Password Delay", REG_DWORD, DwordBytes(0x7FFFFFFF), &Values::delay, 0x7FFFFFFF},
        {"Password Delay", REG_DWORD, DwordBytes(0xFFFFFFFF), &Values::delay, 0},
        {"Password Delay", REG_DWORD, DwordBytes(0x80000000), &Values::delay, 0},
        // A negative threshold closes the saver at every movement: kept.
        {"Mouse Threshold", REG_DWORD, DwordBytes(0xFFFFFFF6), &Values::threshold, -10},
        {"Mouse Threshold", REG_DWORD, DwordBytes(250), &Values::threshold, 250},
        {"Mute Sound", REG_DWORD, DwordBytes(7), &Values::mute, 7},
        // The stored type is not examined: four bytes of any type are a number.
        {"Mouse Threshold", REG_BINARY, DwordBytes(33), &Values::threshold, 33},
        // Fewer bytes read as if padded with zeros, then by the value's rule.
        {"Mouse Threshold", REG_BINARY, Bytes{0x21, 0x01}, &Values::threshold, 0x121},
        {"Password Delay", REG_BINARY, Bytes{}, &Values::delay, 0},
        {"Password Delay Index", REG_BINARY, Bytes{0x07}, &Values::delayUnit, 1},
        {"Mouse Threshold Index", REG_BINARY, Bytes{0x02, 0x00, 0x00}, &Values::thresholdIndex, 2},
        // Not offered by default: left alone.
        {"Active Config", REG_DWORD, DwordBytes(1), &Values::active, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " = " << Describe(c.data) << "type " << c.type);
        DeleteKey();
        Put(c.name, c.type, c.data);
        Values expected = kDefaults;
        // field is a pointer to a member of Values, so a single table covers every number. Only
        // that one field differs from kDefaults.
        expected.*c.field = c.expected;

        GeneralSettings settings;
        EXPECT_EQ(Working(settings), expected);
    }
}

TEST_F(GeneralSettingsTest, MouseCornersAreDecodedCharacterByCharacterOrIgnoredWhenTooLong)
{
    // Each case starts from corners read from "NYNY", so that a corner that
    // is not touched shows.
    const std::array<BYTE, 4> before{CORNER_NEVER, CORNER_NOW, CORNER_NEVER, CORNER_NOW};
    struct Case {
        const char* stored;
        std::array<BYTE, 4> expected;
    };
    // Only upper-case 'Y', 'N' and '-' are codes. Lower-case letters and 'x' decode as Default, so
    // "yn" yields four Defaults rather than Now and Never.
    const Case cases[] = {
        {"YN-x", {CORNER_NOW, CORNER_NEVER, CORNER_DEFAULT, CORNER_DEFAULT}},
        {"----", {CORNER_DEFAULT, CORNER_DEFAULT, CORNER_DEFAULT, CORNER_DEFAULT}},
        {"yn", {CORNER_DEFAULT, CORNER_DEFAULT, CORNER_DEFAULT, CORNER_DEFAULT}},
        {"ynyn", {CORNER_DEFAULT, CORNER_DEFAULT, CORNER_DEFAULT, CORNER_DEFAULT}},
        // Shorter strings: the missing corners are Default.
        {"NY", {CORNER_NEVER, CORNER_NOW, CORNER_DEFAULT, CORNER_DEFAULT}},
        {"Y", {CORNER_NOW, CORNER_DEFAULT, CORNER_DEFAULT, CORNER_DEFAULT}},
        {"", {CORNER_DEFAULT, CORNER_DEFAULT, CORNER_DEFAULT, CORNER_DEFAULT}},
        // Five characters or more do not fit: ignored whole.
        {"YNYNY", before},
        {"-----", before},
        {"YYYYYYYYYYYY", before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.stored << '"');
        DeleteKey();
        PutString("Mouse Corners", "NYNY");
        GeneralSettings settings;
        // This checks that construction decoded "NYNY" as Never, Now, Never, Now before the second
        // string is read into the same record.
        ASSERT_EQ(Working(settings).corners, before);

        PutString("Mouse Corners", c.stored);
        // The same record reads again. A string of five or more characters leaves all four corners
        // as "NYNY" set them, while a shorter one resets the corners it does not reach.
        settings.ReadRegistry();
        Values expected = kDefaults;
        expected.corners = c.expected;
        EXPECT_EQ(Working(settings), expected);
    }
}

TEST_F(GeneralSettingsTest, AnUnreadableOrMissingValueLeavesItsFieldAsItWas)
{
    // The record first reads distinct values; then one value is spoilt and
    // the record reads again.
    const Bytes eightBytes{5, 0, 0, 0, 0, 0, 0, 0};
    // Together with the short binary cases above, this shows the rule goes by size: four bytes or
    // fewer are read, more are not, whatever the stored type.
    const Bytes fiveBytes{5, 0, 0, 0, 0};
    const char* const names[] = {"Password Delay",        "Password Delay Index", "Mouse Threshold",
                                 "Mouse Threshold Index", "Mute Sound",           "Active Config"};
    struct Spoil {
        const char* what;
        DWORD type;  // REG_NONE: delete the value
        Bytes data;
    };
    const Spoil spoils[] = {
        {"8 binary bytes", REG_BINARY, eightBytes},
        {"5 binary bytes", REG_BINARY, fiveBytes},
        {"a DWORD of 8 bytes", REG_DWORD, eightBytes},
        {"deleted", REG_NONE, {}},
    };
    for (const char* name : names) {
        for (const Spoil& spoil : spoils) {
            SCOPED_TRACE(testing::Message() << name << ": " << spoil.what);
            DeleteKey();
            // Storing with both gates open makes the record read all six numbers, so spoiling a
            // gated value is covered as well.
            StoreThroughRecord(kDistinct);
            GeneralSettings settings;
            ASSERT_EQ(Working(settings), kDistinct);

            // REG_NONE is only a marker in this table: that value is deleted rather than stored.
            if (spoil.type == REG_NONE) {
                HKEY key;
                ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKeyPath, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
                EXPECT_EQ(RegDeleteValueA(key, name), ERROR_SUCCESS);
                RegCloseKey(key);
            } else {
                Put(name, spoil.type, spoil.data);
            }
            settings.ReadRegistry();
            EXPECT_EQ(Working(settings), kDistinct);
        }
    }
}

TEST_F(GeneralSettingsTest, AGatedValueIsNeitherReadNorWrittenWhileItsPreferenceIsClear)
{
    struct Case {
        const char* name;
        BOOL offerMuteSound;  // the gates with this value's own one clear
        BOOL allowActiveConfig;
        // A pointer to a member of GeneralSettings itself, so each case sets and checks the
        // record's real field.
        LONG GeneralSettings::*field;
    };
    const Case cases[] = {
        {"Mute Sound", FALSE, TRUE, &GeneralSettings::muteSound},
        {"Active Config", TRUE, FALSE, &GeneralSettings::activeConfig},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteKey();
        PutDword(c.name, 5);

        SetGates(c.offerMuteSound, c.allowActiveConfig);
        GeneralSettings closed;
        // With the gate clear, construction skips the stored 5. WriteRegistry then keeps the
        // stored 5 rather than writing 9, and ReadRegistry leaves the 9 in place.
        EXPECT_EQ(closed.*c.field, 0);
        closed.*c.field = 9;
        EXPECT_EQ(closed.WriteRegistry(), ERROR_SUCCESS);
        EXPECT_EQ(Query(c.name), Dword(5));
        closed.ReadRegistry();
        EXPECT_EQ(closed.*c.field, 9);

        SetGates(TRUE, TRUE);
        // Once the gate is open, a new record reads the 5 and its write replaces it with 9.
        GeneralSettings open;
        EXPECT_EQ(open.*c.field, 5);
        open.*c.field = 9;
        EXPECT_EQ(open.WriteRegistry(), ERROR_SUCCESS);
        EXPECT_EQ(Query(c.name), Dword(9));
    }
}

TEST_F(GeneralSettingsTest, RevertValuesUndoesAnyChangeOfTheTenValuesAndOnlyThen)
{
    struct Case {
        const char* what;
        std::function<void(GeneralSettings&)> change;
    };
    const Case cases[] = {
        {"top-left corner", [](GeneralSettings& s) { s.corners[0] = CORNER_NEVER; }},
        {"top-right corner", [](GeneralSettings& s) { s.corners[1] = CORNER_DEFAULT; }},
        {"bottom-right corner", [](GeneralSettings& s) { s.corners[2] = CORNER_NOW; }},
        {"bottom-left corner", [](GeneralSettings& s) { s.corners[3] = CORNER_NOW; }},
        {"mute", [](GeneralSettings& s) { s.muteSound = 0; }},
        {"threshold", [](GeneralSettings& s) { s.mouseThreshold = 200; }},
        {"threshold index", [](GeneralSettings& s) { s.thresholdIndex = 3; }},
        {"delay", [](GeneralSettings& s) { s.passwordDelay = 600; }},
        {"delay unit", [](GeneralSettings& s) { s.delayUnitIndex = 0; }},
        {"active configuration", [](GeneralSettings& s) { s.activeConfig = 0; }},
        {"all ten", [](GeneralSettings& s) { SetWorking(s, {{CORNER_NEVER, CORNER_NOW, CORNER_NOW, CORNER_DEFAULT}, 0, 7, 0, 9, 0, 0}); }},
    };
    // A single store serves every case, because each case builds a fresh record from the same key
    // and never writes.
    StoreThroughRecord(kDistinct);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GeneralSettings settings;
        ASSERT_EQ(Working(settings), kDistinct);
        ASSERT_EQ(Saved(settings), kDistinct);

        // changed keeps the edited row so that it can be compared after RememberValues.
        c.change(settings);
        const Values changed = Working(settings);
        // 1 means some working value differed from the saved copy and was restored. The next call
        // finds nothing left to undo and returns 0.
        EXPECT_EQ(settings.RevertValues(), 1);
        EXPECT_EQ(Working(settings), kDistinct);
        EXPECT_EQ(Saved(settings), kDistinct);
        EXPECT_EQ(settings.RevertValues(), 0);

        // Remembered, the change becomes what a revert goes back to.
        c.change(settings);
        // RememberValues copies the working values over the saved copy, so a revert afterwards has
        // nothing to restore.
        settings.RememberValues();
        EXPECT_EQ(Saved(settings), changed);
        EXPECT_EQ(settings.RevertValues(), 0);
        EXPECT_EQ(Working(settings), changed);
    }
}

TEST_F(GeneralSettingsTest, TheFillingFlagIsNoPartOfRememberAndRevert)
{
    StoreThroughRecord(kDistinct);
    GeneralSettings settings;
    // A set filling flag alone is not a change: the revert returns 0 and leaves the flag as it is.
    settings.filling = 1;
    EXPECT_EQ(settings.RevertValues(), 0);
    EXPECT_EQ(settings.filling, 1);
    EXPECT_EQ(Working(settings), kDistinct);

    settings.passwordDelay = 5;
    // The delay change is undone while filling keeps its value, through both the revert and the
    // remember.
    EXPECT_EQ(settings.RevertValues(), 1);
    EXPECT_EQ(settings.filling, 1);
    settings.RememberValues();
    EXPECT_EQ(settings.filling, 1);
}

TEST_F(GeneralSettingsTest, WriteRegistryLogsOnlyInDebugMode)
{
    struct Case {
        BOOL debug;
        std::vector<std::string> expected;
    };
    // The cases run debug on and then off, so the debug setting ends up cleared.
    const Case cases[] = {
        {TRUE, {"Zorvik: GeneralDialog: WriteRegistry."}},
        {FALSE, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "debug " << c.debug);
        SetDebug(c.debug);
        GeneralSettings settings;
        // The capture starts after the record is built, so any output from construction falls
        // outside what is compared.
        DebugOutputCapture capture;
        EXPECT_EQ(settings.WriteRegistry(), ERROR_SUCCESS);
        EXPECT_EQ(capture.Texts(), c.expected);
    }
}

TEST_F(GeneralSettingsTest, ScrGetGeneralPrefsFillsSixFieldsAndLeavesTheSizeAlone)
{
    struct Case {
        const char* what;
        bool store;
        BYTE corners[4];
        LONG mute, threshold, delay, active;
    };
    const Case cases[] = {
        {"no key", false, {0, 0, 0, 0}, 0, 0, 60, 0},
        {"stored values", true, {CORNER_NOW, CORNER_NEVER, CORNER_DEFAULT, CORNER_NEVER}, 1, 12, 45, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteKey();
        if (c.store)
            StoreThroughRecord(kDistinct);

        GeneralPrefs prefs;
        // Filling with 0xCD makes any field ScrGetGeneralPrefs fails to write show up as a
        // mismatch rather than an accidental zero.
        std::memset(&prefs, 0xCD, sizeof prefs);
        // A sentinel size: the call must leave this field exactly as the caller set it.
        prefs.size = 0x12345678;
        ScrGetGeneralPrefs(&prefs);
        EXPECT_EQ(prefs.size, 0x12345678);
        EXPECT_EQ(0, std::memcmp(prefs.corners, c.corners, 4));
        EXPECT_EQ(prefs.muteSound, c.mute);
        EXPECT_EQ(prefs.mouseThreshold, c.threshold);
        EXPECT_EQ(prefs.passwordDelay, c.delay);
        EXPECT_EQ(prefs.activeConfig, c.active);
        // With no key, the prefs come out as the defaults and the key is still not created.
        EXPECT_EQ(KeyExists(), c.store);
    }
}

// The registry tests show a few corner strings; this shows every one.
TEST(CornerCodes, EveryCombinationEncodesToTheTableCharactersAndDecodesBack)
{
    const char codes[] = "-YN";
    // n runs over all 3^4 = 81 combinations, and corner c is the c-th base-3 digit of n. For n = 5
    // this gives 2, 1, 0, 0, encoded as "NY--".
    for (int n = 0; n < 81; ++n) {
        BYTE corners[4];
        std::string expected;
        for (int c = 0, rest = n; c < 4; ++c, rest /= 3) {
            corners[c] = static_cast<BYTE>(rest % 3);
            expected += codes[corners[c]];
        }
        char text[5];
        // Filling with 'x' exposes any of the five bytes EncodeCorners leaves unwritten, and the
        // comparison requires the terminator in the fifth byte.
        std::memset(text, 'x', sizeof text);
        EncodeCorners(corners, text);
        ASSERT_EQ(std::string(text, 5), expected + '\0');

        // 9 is no corner value, so any corner the decoder fails to write shows.
        BYTE decoded[4] = {9, 9, 9, 9};
        DecodeCorners(text, decoded);
        ASSERT_EQ(0, std::memcmp(decoded, corners, 4)) << expected;
    }
}

// The registry hands the decoder zeros past a short string; a caller with a
// reused buffer may not, and what follows the terminator must not count.
TEST(CornerCodes, DecodingStopsAtTheTerminator)
{
    struct Case {
        // Four codes and a terminator. The bytes after an early '\0' are non-zero on purpose and
        // must be ignored.
        char text[5];
        BYTE expected[4];
    };
    const Case cases[] = {
        {{'N', '\0', 'Y', 'N', '\0'}, {CORNER_NEVER, CORNER_DEFAULT, CORNER_DEFAULT, CORNER_DEFAULT}},
        {{'Y', 'N', '\0', 'N', '\0'}, {CORNER_NOW, CORNER_NEVER, CORNER_DEFAULT, CORNER_DEFAULT}},
        {{'\0', 'Y', 'Y', 'Y', '\0'}, {CORNER_DEFAULT, CORNER_DEFAULT, CORNER_DEFAULT, CORNER_DEFAULT}},
    };
    for (const Case& c : cases) {
        BYTE decoded[4] = {9, 9, 9, 9};
        DecodeCorners(c.text, decoded);
        EXPECT_EQ(0, std::memcmp(decoded, c.expected, 4)) << Describe(Bytes(c.text, c.text + 5));
    }
}

}  // namespace
