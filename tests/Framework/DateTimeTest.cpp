// TDateTime: encoding, decoding, weekdays, pattern formatting, the
// environment's formats and conversions to and from POSIX times.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <locale.h>
#include <sys/wait.h>
#include <unistd.h>

#include <calvane/Framework/DateTime.h>
#include <calvane/Framework/SysUtils.h>

using namespace calvane;

namespace {

struct DateCase {
    int Y, M, D;
    double Days;
    int WeekDay;  // 1 = Sunday
};

const DateCase kDates[] = {
    {1899, 12, 30, 0, 7},        {1900, 1, 1, 2, 2},          {1970, 1, 1, 25569, 5},
    {2000, 1, 1, 36526, 7},      {2024, 2, 29, 45351, 5},     {2024, 3, 5, 45356, 3},
    {1800, 1, 1, -36522, 4},     {9999, 12, 31, 2958465, 6},  {1, 1, 1, -693593, 2},
};

TEST(DateTimeTest, EncodeDecodeAndWeekday) {
    for (const DateCase& c : kDates) {
        SCOPED_TRACE(testing::Message() << c.Y << "-" << c.M << "-" << c.D);
        const TDateTime d = EncodeDate(c.Y, c.M, c.D);
        EXPECT_EQ(d, c.Days);
        // Before the epoch the time of day counts away from zero: -1.25 is
        // 29 December 1899, 6:00.
        const TDateTime evening = d < 0 ? d - 0.75 : d + 0.75;
        int y = 0, m = 0, day = 0, h = 0, n = 0, s = 0, z = 0;
        DecodeDate(evening, y, m, day);
        DecodeTime(evening, h, n, s, z);
        EXPECT_EQ(y, c.Y);
        EXPECT_EQ(m, c.M);
        EXPECT_EQ(day, c.D);
        EXPECT_EQ(h, 18);
        EXPECT_EQ(DayOfWeek(d), c.WeekDay);
        EXPECT_EQ(DayOfWeek(evening), c.WeekDay);
    }
}

TEST(DateTimeTest, InvalidDatesAndTimesRaiseEConvertError) {
    EXPECT_NO_THROW(EncodeDate(2000, 2, 29));
    const int bad[][3] = {{1900, 2, 29}, {2023, 2, 29}, {2024, 4, 31}, {2024, 13, 1}, {2024, 0, 1}, {2024, 1, 0},
                          {0, 1, 1},     {10000, 1, 1}};
    for (const auto& b : bad) EXPECT_THROW(EncodeDate(b[0], b[1], b[2]), EConvertError) << b[0] << "-" << b[1] << "-" << b[2];
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 0, 60, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);
}

TEST(DateTimeTest, TimeOfDayRoundsToTheMillisecond) {
    const struct {
        int H, N, S, Z;
    } times[] = {{0, 0, 0, 0}, {7, 8, 9, 45}, {12, 0, 0, 0}, {23, 59, 59, 999}};
    for (const auto& t : times) {
        int h, n, s, z;
        DecodeTime(EncodeDate(2024, 3, 5) + EncodeTime(t.H, t.N, t.S, t.Z), h, n, s, z);
        EXPECT_EQ(h * 3600000 + n * 60000 + s * 1000 + z, t.H * 3600000 + t.N * 60000 + t.S * 1000 + t.Z);
    }
    // A hair before midnight is midnight of the next day, not 24:00.
    const TDateTime almost = EncodeDate(2024, 3, 5) + 0.9999999999;
    int y, m, d, h, n, s, z;
    DecodeDate(almost, y, m, d);
    DecodeTime(almost, h, n, s, z);
    EXPECT_EQ(d, 6);
    EXPECT_EQ(h + n + s + z, 0);
}

TEST(DateTimeTest, FormatDateTimePatterns) {
    const TDateTime t = EncodeDate(2024, 3, 5) + EncodeTime(7, 8, 9, 45);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"dd", "05"},
        {"d", "5"},
        {"mmm", "Mar"},
        {"mmmm", "March"},
        {"mm", "03"},
        {"m", "3"},
        {"yyyy", "2024"},
        {"yy", "24"},
        {"hh:nn:ss", "07:08:09"},
        {"h:n:s", "7:8:9"},
        {"zzz", "045"},
        {"ddd", "Tue"},
        {"dddd", "Tuesday"},
        {",  dd ", ",  05 "},
        {" yyyy ", " 2024 "},
        {"yyyy-mm-dd hh:nn:ss.zzz", "2024-03-05 07:08:09.045"},
        {"hh:mm", "07:08"},        // m right after an hour is the minute
        {"hh\"h\"mm", "07h08"},    // also across quoted text
        {"mm/dd hh", "03/05 07"},
        {"DD.MM.YYYY", "05.03.2024"},
        {"'at' hh", "at 07"},
        {"\"dd\"dd", "dd05"},
        {"'open", "open"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.first, t), c.second) << c.first;
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", EncodeDate(1999, 12, 31) + EncodeTime(23, 59, 59, 0)),
              "1999-12-31 23:59:59");
}

// Runs Body in a child process with the environment variable set; true when
// Body returned true there.
template <class F>
bool InChild(const char* Name, const char* Value, F Body) {
    const pid_t pid = fork();
    if (pid == 0) {
        setenv(Name, Value, 1);
        _exit(Body() ? 0 : 1);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

TEST(DateTimeTest, RegionalFormatsComeFromTheEnvironmentWithoutTouchingTheGlobalLocale) {
    const TDateTime t = EncodeDate(2024, 3, 5) + EncodeTime(17, 8, 9, 0);
    EXPECT_TRUE(InChild("LC_ALL", "C", [t] {
        const std::string before = setlocale(LC_ALL, nullptr);
        const bool ok = DateTimeToStr(t) == "03/05/24 17:08:09" && DateToStr(t) == "03/05/24" &&
                        TimeToStr(t) == "17:08:09";
        return ok && before == setlocale(LC_ALL, nullptr) && before == "C";
    }));
    // With a regional locale installed, its formats are used (skipped where
    // the machine has none).
    locale_t de = newlocale(LC_TIME_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
    if (de) {
        freelocale(de);
        EXPECT_TRUE(InChild("LC_ALL", "de_DE.UTF-8", [t] {
            return DateTimeToStr(t) == "05.03.2024 17:08:09" && std::string(setlocale(LC_ALL, nullptr)) == "C";
        }));
    }
}

// Under the C locale the date and time are written without the C library's
// formatter: the same bytes as strftime's "%x" and "%X" there, for the
// first and last years, the turn of a century, the last millisecond of a
// day (which rounds to the next) and dates before 1899-12-30.
TEST(DateTimeTest, CLocaleDatesAndTimesAsStrftimeWritesThem) {
    EXPECT_TRUE(InChild("LC_ALL", "C", [] {
        const struct {
            TDateTime D;
            const char* Date;
            const char* Time;
        } cases[] = {
            {EncodeDate(2024, 3, 5) + EncodeTime(17, 8, 9, 0), "03/05/24", "17:08:09"},
            {EncodeDate(1, 1, 1), "01/01/01", "00:00:00"},
            {EncodeDate(9999, 12, 31) + EncodeTime(23, 59, 59, 999), "12/31/99", "23:59:59"},
            {EncodeDate(2000, 2, 29) + EncodeTime(0, 0, 0, 500), "02/29/00", "00:00:00"},
            {EncodeDate(1999, 12, 31) + 86399.9996 / 86400, "01/01/00", "00:00:00"},
            {EncodeDate(1850, 6, 15), "06/15/50", "00:00:00"},
            {0.0, "12/30/99", "00:00:00"},
        };
        locale_t c = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
        bool ok = c != static_cast<locale_t>(0);
        for (const auto& k : cases) {
            ok = ok && DateToStr(k.D) == k.Date && TimeToStr(k.D) == k.Time;
            // The moment broken down by the C library's own calendar, from
            // the whole milliseconds a date-time holds (linear here: the
            // dates before 1899-12-30 are whole days).
            const long long ms = std::llround((k.D - 25569.0) * 86400000.0);
            const time_t secs = static_cast<time_t>(ms >= 0 ? ms / 1000 : -((999 - ms) / 1000));
            tm t{};
            ok = ok && gmtime_r(&secs, &t) != nullptr;
            char date[32], time[32];
            ok = ok && strftime_l(date, sizeof date, "%x", &t, c) > 0 && DateToStr(k.D) == date;
            ok = ok && strftime_l(time, sizeof time, "%X", &t, c) > 0 && TimeToStr(k.D) == time;
        }
        if (ok) freelocale(c);
        return ok;
    }));
}

class LocalTimeTest : public ::testing::Test {
protected:
    // Central European time, written as a rule so that no zone database is needed.
    void SetUp() override {
        const char* tz = getenv("TZ");
        FHadTz = tz != nullptr;
        if (tz) FOldTz = tz;
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        tzset();
    }
    void TearDown() override {
        if (FHadTz) setenv("TZ", FOldTz.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    bool FHadTz = false;
    std::string FOldTz;
};

TEST_F(LocalTimeTest, PosixTimesConvertInLocalTime) {
    EXPECT_EQ(UnixToDateTime(0), EncodeDate(1970, 1, 1) + EncodeTime(1, 0, 0, 0));
    const time_t summerNoonUtc = 1719835200;  // 2024-07-01 12:00:00 UTC
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", UnixToDateTime(summerNoonUtc)), "2024-07-01 14:00:00");
    EXPECT_EQ(LocalUtcOffsetMinutes(summerNoonUtc), 120);
    EXPECT_EQ(LocalUtcOffsetMinutes(0), 60);
    for (time_t t : {time_t(0), summerNoonUtc, time_t(1711846799), time_t(951782400)})
        EXPECT_EQ(DateTimeToUnix(UnixToDateTime(t)), t) << t;
}

TDateTime FixedClock() { return 45356.75; }

TEST(DateTimeTest, NowReadsTheReplaceableClock) {
    SetClock(&FixedClock);
    EXPECT_EQ(Now(), 45356.75);
    EXPECT_EQ(Date(), 45356.0);
    EXPECT_EQ(Time(), 0.75);
    SetClock(nullptr);
    // The system clock: the same second as time(), give or take a minute.
    EXPECT_NEAR(Now(), UnixToDateTime(time(nullptr)), 60.0 / 86400);
}

}  // namespace
