// Reading one file name into an assembly tree: an ".asy" assembly file is
// a list of placed references to further files, read recursively; any other
// name is a save file whose bodies become parts.
//
// Assembly file records are 14 white-space separated tokens: a file name
// (at most 1023 characters), an integer id, three vectors of three reals
// (the rows of the placement matrix) and a translation.  A record places its
// file by its own transform first and then by its parent's.
#pragma once

#include "lib/acis/assembly.h"
#include "platform/acis/acis.h"

// The top-level read (identity placement, id 0, body counter from 1); a
// single part comes back inside a new Assembly().  Null when the read fails.
Assembly* parse(const char* name);
// One file name into an element, or null (the reasons are reported).
Assembly_Element* decide(const char* name, acis::SPAtransf placement, int id, int& counter);
// The ".asy" file name: one child of into per record; 0 success, 1 failure.
int parse(const char* name, Assembly* into, acis::SPAtransf parent, int& counter);
// A save file's entities into list, placed; 0 success, 1 failure.
int parse(const char* name, Assembly* into, acis::SPAtransf placement, acis::ENTITY_LIST& list);
int restore_or_die(const char* name, acis::SPAtransf placement, acis::ENTITY_LIST& list);
int restore_or_null(const char* name, int complain, acis::SPAtransf placement,
                    acis::ENTITY_LIST& list);
// 1 when both texts have the same bytes, else 0.
int streq(const char* a, const char* b);
Assembly* parse_and_prepare(char* name, int report);
// Reports text at error level; it does not end the process.
void die(char* text);
