// The straightforward way to order a parsed update list, the reference for the list's own
// SortFiles and KeepOneEntryPerFile: a sort with CompareFiles, then the removal of each entry
// whose path equals its predecessor's, one at a time; then, of the entries whose targets are one
// file, each weighed against every other, the removal of all but the one of the latest time (of
// equal times the first).
#pragma once

#include "Misc.h"
#include "Updatelst.h"

#include <string>
#include <vector>

inline void PlainSortFiles(TUpdateFileList& list) {
    list.Files.CustomSort(TUpdateFileList::CompareFiles);
    for (int i = 0; i < list.Count() - 1;)
        if (list.GetName(i + 1) == list.GetName(i))
            list.RemoveAt(i + 1);
        else
            ++i;

    std::vector<std::wstring> files;
    for (int i = 0; i < list.Count(); ++i)
        files.push_back(TargetFileKey(list.GetName(i)));
    std::vector<bool> beaten(files.size());
    for (int i = 0; i < list.Count(); ++i)
        for (int j = 0; j < list.Count() && !beaten[i]; ++j)
            beaten[i] = j != i && files[j] == files[i] &&
                        (list.GetTime(j) > list.GetTime(i) ||
                         (list.GetTime(j) == list.GetTime(i) && j < i));
    for (int i = list.Count() - 1; i >= 0; --i)
        if (beaten[i])
            list.RemoveAt(i);
}
