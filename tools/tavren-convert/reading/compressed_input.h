// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#ifndef TAVREN_CONVERT_COMPRESSED_INPUT_H
#define TAVREN_CONVERT_COMPRESSED_INPUT_H

#include "reading/xml_decoding.h"

#include <QtCore/QByteArrayView>

#include <optional>

// What to make of a document that begins with the magic number of zstd, gzip, xz or bzip2: no
// XML text begins so, and "not valid UTF-8" would not tell its reader to decompress it. An
// error that names the format and the pipe to read it through; for fewer bytes than the magic
// number that begin like one, an undecided UTF-8 (a stream has more to come); otherwise nothing.
std::optional<XmlEncoding> compressedInput(QByteArrayView head);

#endif // TAVREN_CONVERT_COMPRESSED_INPUT_H
