// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#ifndef TAVREN_RANDOM_KEY_H
#define TAVREN_RANDOM_KEY_H

#include "sip_hash.h"

namespace tavren {

// A fresh key from the system's random source, drawn anew on every call: a document's key
// tells nothing of another's. Raises what the source raises when it fails (std::random_device
// throws std::runtime_error; the system calls are not known to fail once they have started).
SipKey randomKey();

} // namespace tavren

#endif // TAVREN_RANDOM_KEY_H
