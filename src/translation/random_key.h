// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#ifndef TAVREN_RANDOM_KEY_H
#define TAVREN_RANDOM_KEY_H

#include "sip_hash.h"

namespace tavren {

// A fresh key from the system's random source, drawn anew on every call: a document's key
// tells nothing of another's. Raises std::system_error should getrandom fail, or what
// std::random_device raises (std::runtime_error); neither is known to happen.
SipKey randomKey();

} // namespace tavren

#endif // TAVREN_RANDOM_KEY_H
