/*
 * Implements the helpers declared in SysUtils.h on top of the Win32 ANSI functions and the
 * standard library. Dates are TDateTime day counts from 30 December 1899. EncodeDate and
 * EncodeTime build them through DaysFromCivil, and Decode splits one back into calendar fields for
 * FormatDateTime and DateTimeToFileDate. The path helpers share LastDelimiter, which skips the
 * second byte of each double-byte character, so such a byte never counts as a separator.
 * FileExists goes through GetFileData and LastWriteToDos, so it also needs a last-write year that
 * the MS-DOS date form can hold.
 */
#include "SysUtils.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

bool IsBlankOrControl(char c) {
    // Every byte from 0 to 32 counts, so tab, CR, LF and NUL are trimmed too. The unsigned cast
    // keeps bytes 128 to 255, which are negative as signed char, from counting.
    return static_cast<unsigned char>(c) <= 32;
}

// Returns -1 for any character that is not a hex digit, and StrToIntDef takes that as invalid
// text.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Index of the last byte of s that is one of delims and not the second byte of a
// double-byte character; npos when none.
AnsiString::size_type LastDelimiter(const char* delims, const AnsiString& s) {
    AnsiString::size_type found = AnsiString::npos;
    for (AnsiString::size_type i = 0; i < s.size(); ++i) {
        // A lead byte with a byte after it takes that byte along. A lead byte at the very end is
        // still tested as a delimiter.
        if (IsDBCSLeadByte(static_cast<BYTE>(s[i])) && i + 1 < s.size()) {
            ++i;
            continue;
        }
        // found is overwritten on each match, so the last one wins: "C:\a\b" with delimiters "\:"
        // gives 4.
        for (const char* d = delims; *d; ++d)
            if (s[i] == *d)
                found = i;
    }
    return found;
}

bool EndsWithBackslash(const AnsiString& s) {
    // The && keeps s.size() - 1 from being worked out for an empty s.
    return !s.empty() && LastDelimiter("\\", s) == s.size() - 1;
}

bool IsLeapYear(int year) {
    // 1900 is not a leap year; 2000 is.
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1 to 12. EncodeDate checks it before this call, and Decode never goes past 12
    // because fewer than 366 days remain.
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Days from 1 January of year 1 to the given date (proleptic Gregorian calendar).
long DaysFromCivil(int year, int month, int day) {
    const int y = year - 1;
    // Counts the days in the whole years before the given one. For the year 2000, y = 1999 gives
    // 729635 + 499 - 19 + 4 = 730119 days before 1 January 2000.
    long days = 365L * y + y / 4 - y / 100 + y / 400;
    for (int m = 1; m < month; ++m)
        days += DaysInMonth(year, m);
    // day - 1 makes 1 January of year 1 day 0.
    return days + day - 1;
}

// 30 December 1899 counted like DaysFromCivil.
const long kDelphiEpoch = DaysFromCivil(1899, 12, 30);

struct DateParts {
    int year, month, day, hour, minute, second;
};

DateParts Decode(TDateTime t) {
    // floor keeps a negative t on the earlier day with a positive fraction. Rounding to whole
    // milliseconds can reach 86400000, and that case rolls over to 00:00:00 of the next day.
    double whole = std::floor(t);
    long long ms = std::llround((t - whole) * 86400000.0);
    if (ms >= 86400000LL) {
        whole += 1;
        ms -= 86400000LL;
    }
    long days = static_cast<long>(whole) + kDelphiEpoch; // days since 1 January of year 1
    // Civil date from a day count: 400-year cycles of 146097 days.
    int year = 1 + 400 * static_cast<int>(days / 146097);
    // Every 400-year cycle has 146097 days. Day 730119 gives year 1601 with 145731 days left, and
    // the loop below uses them up in 399 years, stopping at 2000 with 0 left.
    days %= 146097;
    while (days >= (IsLeapYear(year) ? 366 : 365)) {
        days -= IsLeapYear(year) ? 366 : 365;
        ++year;
    }
    int month = 1;
    while (days >= DaysInMonth(year, month)) {
        days -= DaysInMonth(year, month);
        ++month;
    }
    // ms is below 86400000 here, so the hour is 0 to 23. Milliseconds are cut off, not rounded.
    const int secs = static_cast<int>(ms / 1000);
    return {year, month, static_cast<int>(days) + 1, secs / 3600, secs / 60 % 60, secs % 60};
}

AnsiString LocaleSeparator(LCTYPE type, const char* fallback) {
    char buf[8] = {};
    // The returned count includes the terminating NUL. So 1 means an empty value and 0 a failure,
    // and both give the fallback.
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, type, buf, sizeof buf) > 1)
        return buf;
    return fallback;
}

AnsiString TwoDigits(int n) {
    char buf[16];
    // %02d pads 0 to 9 with a leading zero; larger values are printed in full.
    wsprintfA(buf, "%02d", n);
    return buf;
}

} // namespace

// The years are tested here as well: Wine's FileTimeToDosDateTime wraps the years after 2107
// round to 1980.
bool LastWriteToDos(const FILETIME& lastWrite, int& dos) {
    FILETIME local;
    SYSTEMTIME st;
    WORD date = 0, time = 0;
    // The time goes to local time first because the MS-DOS form holds local time. Each failed step
    // returns false and leaves dos as it was.
    if (!FileTimeToLocalFileTime(&lastWrite, &local) || !FileTimeToSystemTime(&local, &st) ||
        st.wYear < 1980 || st.wYear > 2107 || !FileTimeToDosDateTime(&local, &date, &time))
        return false;
    // The date goes in the high 16 bits and the time in the low 16, the layout FileDateToDateTime
    // takes apart. From 2044 on the top bit is set and the int is negative.
    dos = static_cast<int>((static_cast<DWORD>(date) << 16) | time);
    return true;
}

AnsiString Trim(const AnsiString& s) {
    return TrimWhere(s, IsBlankOrControl);
}

AnsiString TrimWhere(const AnsiString& s, bool (*drop)(char)) {
    AnsiString::size_type first = 0, last = s.size();
    while (first < last && drop(s[first]))
        ++first;
    // The back scan stops at first, so a text that is all dropped characters gives an empty copy.
    while (last > first && drop(s[last - 1]))
        --last;
    return s.substr(first, last - first);
}

int StrToIntDef(const AnsiString& s, int def) {
    AnsiString::size_type i = 0;
    // Only spaces are skipped, not tabs. Blanks after the number make the text invalid.
    while (i < s.size() && s[i] == ' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    bool hex = false;
    if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // Empty text, a sign alone, or a prefix alone gives def.
    if (i == s.size())
        return def;
    std::uint64_t value = 0;
    for (; i < s.size(); ++i) {
        const int digit = hex ? HexDigit(s[i]) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
        if (digit < 0)
            return def;
        value = value * (hex ? 16 : 10) + digit;
        // Checking after each digit keeps value from overflowing. The decimal limit allows
        // 2147483648 so that "-2147483648" fits.
        if (value > (hex ? 0xFFFFFFFFull : 0x80000000ull))
            return def;
    }
    if (hex) {
        // Hex takes the 32 bits as signed, so "$FFFFFFFF" gives -1. "-$1" is negated in unsigned
        // arithmetic and also gives -1.
        const auto bits = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
        return negative ? static_cast<int>(0u - static_cast<std::uint32_t>(bits)) : bits;
    }
    if (!negative && value > 0x7FFFFFFFull)
        return def;
    // Negating in 64 bits keeps -2147483648 from overflowing.
    return negative ? static_cast<int>(-static_cast<std::int64_t>(value)) : static_cast<int>(value);
}

AnsiString IntToStr(int value) {
    return std::to_string(value);
}

AnsiString AnsiUpperCase(const AnsiString& s) {
    AnsiString result = s;
    // The copy's bytes are converted in place; an empty text is returned as it is.
    if (!result.empty())
        CharUpperBuffA(result.data(), static_cast<DWORD>(result.size()));
    return result;
}

AnsiString StripFirstToken(const AnsiString& commandLine) {
    bool quoted = false;
    for (AnsiString::size_type i = 0; i < commandLine.size(); ++i) {
        // A blank inside quotes does not end the token. For "\"C:\My App\x.exe\" -a", the blank
        // after the closing quote ends it, giving "-a".
        if (!quoted && commandLine[i] == ' ')
            return commandLine.substr(i + 1);
        if (commandLine[i] == '"')
            quoted = !quoted;
    }
    return AnsiString();
}

AnsiString::size_type AnsiPos(const AnsiString& sub, const AnsiString& s) {
    // An empty sub gives npos, not 0.
    if (sub.empty() || sub.size() > s.size())
        return AnsiString::npos;
    for (AnsiString::size_type i = 0; i + sub.size() <= s.size(); ++i) {
        if (s.compare(i, sub.size(), sub) == 0)
            return i;
        // A lead byte makes i skip its trail byte, so matches are tried only at character starts.
        if (IsDBCSLeadByte(static_cast<BYTE>(s[i])))
            ++i;
    }
    return AnsiString::npos;
}

int AnsiCompareText(const AnsiString& a, const AnsiString& b) {
    // CompareStringA returns 1, 2 or 3 for less, equal and greater, so subtracting CSTR_EQUAL
    // gives -1, 0 or 1. A failed call returns 0 and so gives -2.
    return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(),
                          static_cast<int>(a.size()), b.data(), static_cast<int>(b.size())) -
           CSTR_EQUAL;
}

TDateTime EncodeDate(int year, int month, int day) {
    // The month is checked before DaysInMonth is called. 29 February passes only in a leap year.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month))
        throw EConvertError("Invalid argument to date encode");
    // For example, 12 June 2003 gives 37784.
    return static_cast<TDateTime>(DaysFromCivil(year, month, day) - kDelphiEpoch);
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        millisecond < 0 || millisecond > 999)
        throw EConvertError("Invalid argument to time encode");
    // The sum stays within int, up to 86399999. For example, 8:38:20 gives 31100000 / 86400000,
    // about 0.35995.
    return (((hour * 60 + minute) * 60 + second) * 1000 + millisecond) / 86400000.0;
}

const TFormatSettings& UserFormatSettings() {
    // This is a function-local static, so the locale is read on the first call only. Later changes
    // to the user's settings are not seen.
    static const TFormatSettings user{LocaleSeparator(LOCALE_SDATE, "/"),
                                      LocaleSeparator(LOCALE_STIME, ":")};
    return user;
}

AnsiString FormatDateTime(const AnsiString& format, TDateTime t, const TFormatSettings& settings) {
    const DateParts p = Decode(t);
    AnsiString out;
    for (AnsiString::size_type i = 0; i < format.size();) {
        // "yyyy" is tried before the two-letter codes. "yy" is no code, so it is copied as two
        // letters.
        const AnsiString rest = format.substr(i, 4);
        if (rest == "yyyy") {
            char buf[16];
            wsprintfA(buf, "%04d", p.year);
            out += buf;
            i += 4;
            continue;
        }
        const AnsiString two = format.substr(i, 2);
        // The codes are case-sensitive, so "MM" and "HH" are copied as text. "mm" is always the
        // month, and minutes use "nn".
        const int* field = two == "mm"   ? &p.month
                           : two == "dd" ? &p.day
                           : two == "hh" ? &p.hour
                           : two == "nn" ? &p.minute
                           : two == "ss" ? &p.second
                                         : nullptr;
        if (field) {
            out += TwoDigits(*field);
            i += 2;
        } else {
            // Each separator may be several characters long.
            out += format[i] == '/'   ? settings.DateSeparator
                   : format[i] == ':' ? settings.TimeSeparator
                                      : AnsiString(1, format[i]);
            ++i;
        }
    }
    return out;
}

TDateTime FileDateToDateTime(int fileDate) {
    const auto d = static_cast<std::uint32_t>(fileDate);
    // The bits hold year since 1980 (25 to 31), month (21 to 24), day (16 to 20), hour (11 to 15),
    // minute (5 to 10) and halved seconds (0 to 4). A zero fileDate has month and day 0, and
    // EncodeDate raises for it. A seconds field of 30 or 31 makes EncodeTime raise.
    return EncodeDate(1980 + static_cast<int>(d >> 25), (d >> 21) & 0xF, (d >> 16) & 0x1F) +
           EncodeTime((d >> 11) & 0x1F, (d >> 5) & 0x3F, 2 * (d & 0x1F), 0);
}

int DateTimeToFileDate(TDateTime t) {
    const DateParts p = Decode(t);
    // The check keeps year - 1980 within the seven bits it has.
    if (p.year < 1980 || p.year > 2107)
        return 0;
    const std::uint32_t date = ((p.year - 1980) << 9) | (p.month << 5) | p.day;
    // The shift drops odd seconds: 21 seconds is stored as 10 and read back as 20.
    const std::uint32_t time = (p.hour << 11) | (p.minute << 5) | (p.second >> 1);
    return static_cast<int>((date << 16) | time);
}

bool GetFileData(const AnsiString& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
    // The file search would take these as wildcards and find another file.
    if (path.find_first_of("*?") != AnsiString::npos)
        return false;
    // A failed call or a folder at the path gives false.
    return GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) &&
           !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileExists(const AnsiString& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    int dos = 0;
    // dos is thrown away; the call only adds the 1980 to 2107 date condition.
    return GetFileData(path, data) && LastWriteToDos(data.ftLastWriteTime, dos);
}

bool FileExistsAnyDate(const AnsiString& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const AnsiString& path) {
    const DWORD attr = GetFileAttributesA(path.c_str());
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool ForceDirectories(const AnsiString& dir) {
    if (dir.empty())
        throw EInOutError("Unable to create directory");
    // Removing a trailing backslash makes "C:\a\" act like "C:\a", so ExtractFilePath below gives
    // the parent.
    const AnsiString path = ExcludeTrailingBackslash(dir);
    if (DirectoryExists(path))
        return true;
    // Each parent is strictly shorter than its child, so this ends at a root or a bare name.
    const AnsiString parent = ExcludeTrailingBackslash(ExtractFilePath(path));
    // The size test stops at a root. For "C:" the parent is "C:" again, the same length, so there
    // is no further call.
    if (!parent.empty() && parent.size() < path.size())
        ForceDirectories(parent);
    // A failed create still counts as success when the folder exists afterwards. The parent's
    // result is not checked; a missing parent makes this create fail.
    return CreateDirectoryA(path.c_str(), nullptr) || DirectoryExists(path);
}

AnsiString ExtractFilePath(const AnsiString& path) {
    // ":" counts as a separator too, so "C:a.txt" splits into "C:" and "a.txt".
    const auto i = LastDelimiter("\\:", path);
    return i == AnsiString::npos ? AnsiString() : path.substr(0, i + 1);
}

AnsiString ExtractFileName(const AnsiString& path) {
    const auto i = LastDelimiter("\\:", path);
    return i == AnsiString::npos ? path : path.substr(i + 1);
}

AnsiString ExtractFileDrive(const AnsiString& path) {
    if (path.size() >= 2 && path[1] == ':')
        return path.substr(0, 2);
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
        // "\\server\share": up to the backslash after the share name.
        int separators = 0;
        AnsiString::size_type i = 2;
        for (; i < path.size(); ++i) {
            if (IsDBCSLeadByte(static_cast<BYTE>(path[i]))) {
                ++i;
                continue;
            }
            // For "\\srv\share\dir", i stops at the backslash after "share", giving "\\srv\share".
            // With one separator the whole path is returned; with none the result is empty.
            if (path[i] == '\\' && ++separators == 2)
                break;
        }
        return separators >= 1 ? path.substr(0, i) : AnsiString();
    }
    return AnsiString();
}

AnsiString IncludeTrailingBackslash(const AnsiString& path) {
    // An empty path becomes a single backslash. A final 0x5C that is the second byte of a
    // double-byte character is no backslash, so one is still added.
    return EndsWithBackslash(path) ? path : path + "\\";
}

AnsiString ExcludeTrailingBackslash(const AnsiString& path) {
    return EndsWithBackslash(path) ? path.substr(0, path.size() - 1) : path;
}

AnsiString ExeName() {
    std::vector<char> buf(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        // The result equals the buffer size when the name was cut off, so the buffer doubles until
        // the length is below it.
        if (n < buf.size())
            return AnsiString(buf.data(), n);
        buf.resize(buf.size() * 2);
    }
}

AnsiString GetCurrentDir() {
    // Asked with no buffer, the call returns the size needed, NUL included. The second call
    // returns the length without the NUL.
    const DWORD n = GetCurrentDirectoryA(0, nullptr);
    std::vector<char> buf(n + 1);
    const DWORD len = GetCurrentDirectoryA(static_cast<DWORD>(buf.size()), buf.data());
    return AnsiString(buf.data(), len);
}

bool SetCurrentDir(const AnsiString& dir) {
    return SetCurrentDirectoryA(dir.c_str()) != 0;
}

void Trace(const AnsiString& action, const AnsiString& reason) {
    // Only the program's file name, not its full path, starts the line.
    const AnsiString line = ExtractFileName(ExeName()) + ": " + action + ": " + reason + "\n";
    OutputDebugStringA(line.c_str());
}

void TraceException(const AnsiString& action, const Exception& e) {
    Trace(action, e.Message);
}
