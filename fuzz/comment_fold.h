// The fold of a comment editor's fields, as tarnwick-fold makes it: every
// field named for the title, album or album artist (any ASCII case) whose
// value is well-formed UTF-8 and holds full-width forms. Shared by the
// fuzzers and the tests of the FLAC and Ogg editors.
#pragma once

#include "comment_editor.h"

// Sets each such field to its fold; returns how many changed.
int FoldCommentFields(vorbis::CommentEditor& editor);
