// What became of one file in a --tag or --every-copy pass, and its lines.
#pragma once

#include <string>

#include "copies_pass.h"
#include "journal_entry.h"
#include "file_outcome.h"

Classification ClassifyCopies(const CopyReport& report, ItemOrigin origin);

// The changes, appended to a change line: a tab and "Name: old → new" for
// each. A name with more than one copy in the report (ignoring letter case)
// also says where each lies: "Title (Content Description)".
void AppendCopyChanges(std::string& line, const CopyReport& report);
// The same changes, one label each.
void CopyChangeLabels(const CopyReport& report, std::vector<ChangeLabel>* labels);

// "left as it is: Name, reason; ..." for the values left, or empty.
std::string CopiesLeftReasons(const CopyReport& report);

// Where a value lies, in words: "Extended Content Description", "Content
// Description 2", "Metadata, stream 1", "Metadata Library, stream 0, language 1".
std::string PlaceName(const WMED_VALUE_PLACE& place);
