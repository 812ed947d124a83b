// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_DOCTYPE_STAND_IN_H
#define TAVREN_CONVERT_DOCTYPE_STAND_IN_H

#include <string>
#include <string_view>

// Qt's reader reads a DOCTYPE's declarations each time a small document holds it, which for one
// of megabytes costs more than the items. What it declares bears on the elements that follow
// through their references to its entities, and through its attribute defaults (which may
// declare namespace prefixes) alone; so where a DOCTYPE declares no attribute defaults, has no
// parameter entity that could expand to them, and leaves the five predefined entities as they
// are, text that refers to none of its entities reads alike after "<!DOCTYPE NAME>".

// The DOCTYPE's name where it may stand in so, else empty.
std::string_view doctypeNameStandingIn(std::string_view doctype);

// Appends "<!DOCTYPE NAME>" for the DOCTYPE's `name`, and the size of that.
void appendDoctypeStandIn(std::string& text, std::string_view name);
std::size_t doctypeStandInSize(std::string_view name);

// Whether `text` may refer to an entity that a DOCTYPE declares: an '&' that begins neither a
// character reference nor one of the five predefined entities' references.
bool mayReferToDeclaredEntity(std::string_view text);

#endif // TAVREN_CONVERT_DOCTYPE_STAND_IN_H
