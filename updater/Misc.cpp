#include "Misc.h"

#include "UpdateFile.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

AnsiString UpdaterFolder() {
    return IncludeTrailingBackslash(ExtractFilePath(ExeName()));
}

std::wstring Widened(const AnsiString& s) {
    const int n = MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring wide(std::max(n, 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), wide.data(), n);
    return wide;
}

// The full path as Windows forms it from the current directory; the path itself when it forms
// none.
std::wstring FullPath(const std::wstring& path) {
    std::vector<wchar_t> full(MAX_PATH);
    for (;;) {
        const DWORD n =
            GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (n == 0)
            return path;
        if (n < full.size())
            return std::wstring(full.data(), n);
        full.resize(n);
    }
}

} // namespace

AnsiString ApplicationPath(const AnsiString& path) {
    if (!ExtractFileDrive(path).empty())
        return path;
    return path.substr(std::min(path.find_first_not_of('\\'), path.size()));
}

AnsiString TargetPath(const AnsiString& path) {
    return path == kUpdaterEntryPath ? UpdaterFolder() + "quen6aux2.exe" : ApplicationPath(path);
}

std::wstring TargetFileKey(const AnsiString& path) {
    const std::wstring full = FullPath(Widened(TargetPath(path)));
    // Into a buffer of its own: the same buffer for source and result is not promised to work.
    std::wstring key(full.size(), L'\0');
    const int mapped = full.empty() ? 0
                                    : LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, full.data(),
                                                   static_cast<int>(full.size()), key.data(),
                                                   static_cast<int>(key.size()));
    return mapped == static_cast<int>(full.size()) ? key : full;
}

TFileStamp GetFileStamp(const AnsiString& path) {
    TFileStamp stamp;
    // The updater is up to date when the one in place, "quen6aux.exe", has the listed stamp;
    // the new one that an install leaves beside it ("quen6aux2.exe") takes that place at the
    // launcher's next start, so it is never the one weighed.
    const AnsiString file =
        path == kUpdaterEntryPath ? UpdaterFolder() + "quen6aux.exe" : ApplicationPath(path);
    WIN32_FILE_ATTRIBUTE_DATA data;
    int dos = 0;
    if (GetFileData(file, data) && data.nFileSizeHigh == 0 && data.nFileSizeLow <= INT_MAX &&
        LastWriteToDos(data.ftLastWriteTime, dos)) {
        stamp.Time = FileDateToDateTime(dos);
        stamp.Size = static_cast<int>(data.nFileSizeLow);
    }
    return stamp;
}

bool ForceDeleteFile(const AnsiString& path) {
    if (path.empty() || !FileExistsAnyDate(path))
        return true;
    SetFileAttributesA(path.c_str(), 0);
    return DeleteFileA(path.c_str()) != 0;
}
