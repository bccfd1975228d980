// The command line's one optional path, as the file list's first entry.
#include "command_line_entry.h"

LPCWSTR DeriveCommandLineEntry(LPCWSTR tail, WCHAR (&copy)[MAX_PATH]) {
    if (tail[0] == 0) return nullptr;

    if (tail[0] != TEXT('"')) {
        for (int units = 0; units < MAX_PATH; ++units)
            if (tail[units] == 0) return tail;
        return nullptr;
    }

    LPCWSTR text = tail + 1;
    int units = 0;
    while (text[units] != 0) {
        if (units == MAX_PATH - 1) return nullptr;
        copy[units] = text[units];
        ++units;
    }
    // The copy loses its last unit: the closing mark when there is one.
    copy[units > 0 ? units - 1 : 0] = 0;
    return copy;
}
