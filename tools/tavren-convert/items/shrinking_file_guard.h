// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_SHRINKING_FILE_GUARD_H
#define TAVREN_CONVERT_SHRINKING_FILE_GUARD_H

#include <cstddef>

// A file that another process shrinks while it is mapped makes each touch of a page past its new
// end raise SIGBUS, which would end the command with no word. A guarded mapping's pages past the
// end read as zero bytes instead, which XML does not allow, so the reading that meets them fails
// as a reading of a document cut short would. Any other SIGBUS goes where it went before.

// Guards the mapping of `size` bytes at the page-aligned `begin`, installing the handler on the
// first call. Gives the guard's number, or -1 when no handler could be installed or as many
// mappings are guarded as the table holds: such a mapping is not to be read.
int guardMapping(const void* begin, std::size_t size);
// Whether a page of the mapping was found past the file's end and read as zero bytes since.
bool guardedPagesPastEnd(int guard);
// Before the mapping goes.
void releaseGuard(int guard);

#endif // TAVREN_CONVERT_SHRINKING_FILE_GUARD_H
