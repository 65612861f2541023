// Date and time as TDateTime: days since 30 December 1899 (local time), the
// fraction being the time of day.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace calvane {

using TDateTime = double;

// The clock that Now() reads. Tests replace it to fix the time; nullptr
// restores the system clock.
using TClockFunction = TDateTime (*)();
void SetClock(TClockFunction Clock);

TDateTime Now();
TDateTime Date();  // today at midnight
TDateTime Time();  // the time of day of Now()

// Raise EConvertError for a date outside 1-1-1 .. 9999-12-31 or a day
// that its month lacks, and for a time outside 0:00:00.000 .. 23:59:59.999.
TDateTime EncodeDate(int Year, int Month, int Day);
TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec);
void DecodeDate(TDateTime D, int& Year, int& Month, int& Day);
void DecodeTime(TDateTime D, int& Hour, int& Min, int& Sec, int& MSec);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime D);

// Formats by pattern: d dd (day), ddd dddd (short and long day name,
// English), m mm (month), mmm mmmm (short and long month name, English),
// yy yyyy (year), h hh (hour, 24-hour clock), n nn (minute), s ss (second),
// z zzz (millisecond); m or mm right after an hour means the minute
// ("hh:mm"). Letters are case-insensitive. Text in double or single quotes
// and every other character are copied.
std::string FormatDateTime(const std::string& Pattern, TDateTime D);

// The environment's LC_TIME formats (short date like %x, long time like %X),
// read without touching the process's global locale.
std::string DateToStr(TDateTime D);
std::string TimeToStr(TDateTime D);
// Short date, a blank, long time.
std::string DateTimeToStr(TDateTime D);

// Local time conversions between POSIX times and TDateTime.
TDateTime UnixToDateTime(time_t T);
time_t DateTimeToUnix(TDateTime D);

// Offset of local time from UTC in minutes at the given moment (local time
// minus UTC: +60 for UTC+1).
int LocalUtcOffsetMinutes(time_t T);

}  // namespace calvane
