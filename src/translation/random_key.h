// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#ifndef TAVREN_RANDOM_KEY_H
#define TAVREN_RANDOM_KEY_H

#include "sip_hash.h"

namespace tavren {

// A fresh key from the system's random source, drawn anew on every call: a document's key
// tells nothing of another's. Where getrandom is refused, std::random_device draws it; only
// what that raises (std::runtime_error, not known to happen) can leave.
SipKey randomKey();

} // namespace tavren

#endif // TAVREN_RANDOM_KEY_H
