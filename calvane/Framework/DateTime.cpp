/*
 * Converts between TDateTime (a day count whose fraction is the time of day), calendar fields,
 * POSIX times, the system clock and text. Encoding goes through DaysFromCivil, and decoding goes
 * through Split and then CivilFromDays; both are offset by kEpochShift so that day 0 is the
 * TDateTime epoch. Now reads the clock installed by SetClock, or gettimeofday when none is
 * installed. The text functions either write the C locale's layouts directly or pass a struct tm
 * to strftime_l with a locale built once from the environment.
 */
#include "DateTime.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <mutex>
#include <sys/time.h>

#include "SysUtils.h"

namespace calvane {

namespace {

// Days from 0001-01-01 (proleptic Gregorian) for civil dates; from
// Howard Hinnant's algorithm, shifted to the 1899-12-30 epoch.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so the leap day falls at the end of a year and January and
    // February belong to the year before. Worked example: 1970-01-01 becomes year 1969, with era
    // 4, yoe 369 and doy 306; that gives doe 135080, and the result is 0 after the shift.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;  // days since 1970-01-01
}

// Inverse of DaysFromCivil. z is days since 1970-01-01; the month is found within a March-based
// year (mp 0 is March, mp 10 is January) and then mapped back to 1..12.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

const int64_t kEpochShift = 25569;  // days from 1899-12-30 to 1970-01-01

TDateTime SystemClock() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    const time_t t = tv.tv_sec;
    // tv_usec becomes a fraction of a day, so 500000 microseconds add 0.5 / 86400. The whole
    // seconds go through UnixToDateTime, so the result is local time.
    return UnixToDateTime(t) + tv.tv_usec / 1e6 / 86400.0;
}

TClockFunction gClock = nullptr;

// Splits D into whole days and milliseconds of the day, rounding to the
// nearest millisecond so that 23:59:59.9996 does not become 24:00:00.
void Split(TDateTime D, int64_t& Days, int64_t& MSec) {
    // Example: D = 1.5 gives total 129600000, so Days is 1 and MSec is 43200000 (12:00). Division
    // truncates toward zero, so D = -1.25 gives Days -1 and MSec -21600000, which the flip below
    // turns into 6:00.
    int64_t total = static_cast<int64_t>(std::llround(D * 86400000.0));
    Days = total / 86400000;
    MSec = total % 86400000;
    if (MSec < 0) {  // negative dates keep their time of day positive
        MSec = -MSec;
    }
}

locale_t EnvTimeLocale() {
    // Built once per process by static initialisation and never freed. When newlocale cannot load
    // the locale that the environment names, the C locale is used instead.
    static locale_t loc = [] {
        locale_t l = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
        if (!l) l = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
        return l;
    }();
    return loc;
}

// The broken-down time of D (seconds precision) for the C library.
tm ToTm(TDateTime D) {
    int y, mo, d, h, mi, s, ms;
    DecodeDate(D, y, mo, d);
    DecodeTime(D, h, mi, s, ms);
    tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    t.tm_wday = DayOfWeek(D) - 1;
    return t;
}

// Whether the environment gives LC_TIME the C locale, as newlocale resolves
// "": the first of LC_ALL, LC_TIME and LANG that is set and not empty names
// it, and none names C. A page that shows the date then needs no locale.
bool EnvTimeLocaleIsC() {
    // Read once per process, so later changes to these variables are not seen. A value of "C" or
    // "POSIX" gives true, and so does the case where none of the three is set.
    static const bool isC = [] {
        for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
            const char* name = std::getenv(variable);
            if (name && *name) return std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
        }
        return true;
    }();
    return isC;
}

// Writes A, Separator, B, Separator, C as two digits each (all within
// 0..99): the C locale's "%m/%d/%y" and "%H:%M:%S".
std::string TwoDigitTriple(int A, int B, int C, char Separator) {
    const char text[8] = {char('0' + A / 10), char('0' + A % 10), Separator, char('0' + B / 10),
                          char('0' + B % 10), Separator,          char('0' + C / 10), char('0' + C % 10)};
    return std::string(text, sizeof text);
}

std::string StrFTime(const char* Format, TDateTime D) {
    const tm t = ToTm(D);
    char buf[128];
    const size_t n = strftime_l(buf, sizeof buf, Format, &t, EnvTimeLocale());
    return std::string(buf, n);
}

const char* const kLongMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
const char* const kLongDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

bool IsLeapYear(int Y) { return (Y % 4 == 0 && Y % 100 != 0) || Y % 400 == 0; }

int DaysInMonth(int Y, int M) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return M == 2 && IsLeapYear(Y) ? 29 : days[M - 1];
}

std::string Pad(int V, int Width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", Width, V);
    return buf;
}

}  // namespace

void SetClock(TClockFunction Clock) { gClock = Clock; }

TDateTime Now() { return gClock ? gClock() : SystemClock(); }
TDateTime Date() { return std::floor(Now()); }
TDateTime Time() {
    const TDateTime n = Now();
    return n - std::floor(n);
}

TDateTime EncodeDate(int Year, int Month, int Day) {
    // Month is range-checked before DaysInMonth is called, because that function indexes its table
    // by Month; the || chain stops at the first test that fails.
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > DaysInMonth(Year, Month))
        throw EConvertError("Invalid argument to date encode");
    // Example: 1970-01-01 is 0 days from 1970, plus kEpochShift, which gives 25569.0.
    return static_cast<TDateTime>(DaysFromCivil(Year, static_cast<unsigned>(Month), static_cast<unsigned>(Day)) +
                                  kEpochShift);
}

TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec) {
    if (Hour < 0 || Hour > 23 || Min < 0 || Min > 59 || Sec < 0 || Sec > 59 || MSec < 0 || MSec > 999)
        throw EConvertError("Invalid argument to time encode");
    return (Hour * 3600000.0 + Min * 60000.0 + Sec * 1000.0 + MSec) / 86400000.0;
}

void DecodeDate(TDateTime D, int& Year, int& Month, int& Day) {
    int64_t days, ms;
    Split(D, days, ms);
    CivilFromDays(days - kEpochShift, Year, Month, Day);
}

void DecodeTime(TDateTime D, int& Hour, int& Min, int& Sec, int& MSec) {
    int64_t days, ms;
    Split(D, days, ms);
    // After Split, ms lies within 0..86399999, so Hour stays within 0..23. A value less than half
    // a millisecond before midnight is rounded into the next day instead.
    Hour = static_cast<int>(ms / 3600000);
    Min = static_cast<int>(ms / 60000 % 60);
    Sec = static_cast<int>(ms / 1000 % 60);
    MSec = static_cast<int>(ms % 1000);
}

int DayOfWeek(TDateTime D) {
    int64_t days, ms;
    Split(D, days, ms);
    // 1899-12-30 was a Saturday (7).
    int64_t w = (days + 6) % 7;
    if (w < 0) w += 7;
    return static_cast<int>(w) + 1;
}

std::string FormatDateTime(const std::string& Pattern, TDateTime D) {
    int y, mo, d, h, mi, s, ms;
    DecodeDate(D, y, mo, d);
    DecodeTime(D, h, mi, s, ms);
    std::string out;
    char last = 0;  // the previous pattern letter, for "m" after "h"
    size_t i = 0;
    while (i < Pattern.size()) {
        const char c = Pattern[i];
        // Quoted text is copied without its quotes, up to the matching quote; an unclosed quote
        // copies the rest of the pattern.
        if (c == '"' || c == '\'') {
            const size_t e = Pattern.find(c, i + 1);
            const size_t end = e == std::string::npos ? Pattern.size() : e;
            out.append(Pattern, i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        // Setting bit 0x20 folds ASCII capitals to lower case. Any byte that is not an ASCII
        // letter stays outside 'a'..'z' and is copied unchanged.
        const char lc = static_cast<char>(c | 0x20);
        if (lc < 'a' || lc > 'z') {
            out += c;
            ++i;
            continue;
        }
        size_t n = 0;
        while (i + n < Pattern.size() && (Pattern[i + n] | 0x20) == lc) ++n;
        // last holds the previous letter run, and characters that are not letters do not reset it.
        // So in "hh:mm" the "mm" is the minute, while in "hh dd mm" it is the month. Example: 9:05
        // gives "09:05" with "hh:mm".
        const char letter = lc == 'm' && last == 'h' ? 'n' : lc;
        switch (letter) {
            case 'd':
                if (n >= 4) out += kLongDays[DayOfWeek(D) - 1];
                else if (n == 3) out += std::string(kLongDays[DayOfWeek(D) - 1], 3);
                else out += n == 2 ? Pad(d, 2) : std::to_string(d);
                break;
            case 'm':
                if (n >= 4) out += kLongMonths[mo - 1];
                else if (n == 3) out += std::string(kLongMonths[mo - 1], 3);
                else out += n == 2 ? Pad(mo, 2) : std::to_string(mo);
                break;
            // "y" and "yy" give two digits (the year modulo 100); three or more letters give the
            // year padded to four digits.
            case 'y': out += n >= 3 ? Pad(y, 4) : Pad(y % 100, 2); break;
            case 'h': out += n >= 2 ? Pad(h, 2) : std::to_string(h); break;
            case 'n': out += n >= 2 ? Pad(mi, 2) : std::to_string(mi); break;
            case 's': out += n >= 2 ? Pad(s, 2) : std::to_string(s); break;
            case 'z': out += n >= 3 ? Pad(ms, 3) : std::to_string(ms); break;
            default:
                out += c;
                n = 1;
        }
        last = letter;
        i += n;
    }
    return out;
}

std::string DateToStr(TDateTime D) {
    if (EnvTimeLocaleIsC()) {
        int y, m, d;
        DecodeDate(D, y, m, d);
        // Outside these years strftime's own rules for %y apply.
        if (y >= 1 && y <= 9999) return TwoDigitTriple(m, d, y % 100, '/');
    }
    return StrFTime("%x", D);
}

std::string TimeToStr(TDateTime D) {
    if (EnvTimeLocaleIsC()) {
        int h, m, s, ms;
        DecodeTime(D, h, m, s, ms);
        return TwoDigitTriple(h, m, s, ':');
    }
    return StrFTime("%X", D);
}
std::string DateTimeToStr(TDateTime D) { return DateToStr(D) + " " + TimeToStr(D); }

TDateTime UnixToDateTime(time_t T) {
    tm lt{};
    localtime_r(&T, &lt);
    // Not through EncodeDate: any file time converts, even one beyond its years.
    const int64_t days = DaysFromCivil(int64_t(lt.tm_year) + 1900, unsigned(lt.tm_mon + 1), unsigned(lt.tm_mday));
    return static_cast<TDateTime>(days + kEpochShift) + (lt.tm_hour * 3600 + lt.tm_min * 60 + lt.tm_sec) / 86400.0;
}

time_t DateTimeToUnix(TDateTime D) {
    tm lt = ToTm(D);
    // A value of -1 lets mktime work out from the time zone rules whether daylight saving time
    // applies, where ToTm would leave 0. ToTm keeps whole seconds only, so milliseconds are
    // dropped.
    lt.tm_isdst = -1;
    return mktime(&lt);
}

int LocalUtcOffsetMinutes(time_t T) {
    tm lt{};
    localtime_r(&T, &lt);
    return static_cast<int>(lt.tm_gmtoff / 60);
}

}  // namespace calvane
