// A file's stamp in the terms of an update entry, where an entry's path puts its file, and
// deleting a file whatever its attributes.
#pragma once

#include "SysUtils.h"

#include <string>

// Time and size of a file on disk; 0 and -1 when the file has no stamp.
struct TFileStamp {
    TDateTime Time = 0; // last write, local time, seconds rounded down to an even number
    int Size = -1;
};

// The file a path of the application names: one with a drive or a UNC share as it stands; any
// other relative to the application folder, the current directory, also one that begins with
// "\", which would otherwise name a file at the root of the drive: its leading backslashes go.
AnsiString ApplicationPath(const AnsiString& path);
// The file an entry's path names where its download is installed: "$$update$$" is the new
// updater "quen6aux2.exe" beside the running program, which the launcher puts in place; any
// other path as ApplicationPath gives it. Every step that acts on the target acts on this file.
AnsiString TargetPath(const AnsiString& path);
// The same text for every path whose target the file system reads as one file: the target's
// full path as Windows forms it ("." and ".." resolved, "/" read as "\", a file name's trailing
// dots and blanks dropped), its letters in upper case by the same table under every user
// locale (a Turkish one too), as the file system compares names.
std::wstring TargetFileKey(const AnsiString& path);

// The stamp of the file at path, as ApplicationPath resolves it ("$$update$$" stands for
// "quen6aux.exe" in the running program's folder). Nothing there, a folder, a last write outside
// the years 1980 to 2107 and a file of 2 GiB or more (whose size an int cannot hold) give no
// stamp.
TFileStamp GetFileStamp(const AnsiString& path);

// Clears the file's attributes and deletes it. Returns true when an empty path, nothing or a
// folder is there, or the file was deleted; false when the delete failed, the file then staying
// with its attributes cleared. A file is deleted whatever its time stamp.
bool ForceDeleteFile(const AnsiString& path);
