// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

// Holds tavren-convert's streaming of items against the whole document, on the same bytes and at
// depths 1 to 3: the stream converts exactly when the whole document does, and then its lines
// are the whole tree's elements at that depth in document order; else it fails alike. At depth
// 2 and by name it runs again with the names of the first elements at depths 2 and 3 written as
// lists, which the lines hold as Tavren::transContentAsList gives them.
//
// The first byte picks how the rest is encoded (as given, UTF-16 with a mark, ISO-2022-JP) and
// the second the size of the chunks that the stream reads. TAVREN_FUZZ_SKIP_STATEFUL set in the
// environment leaves out the encoding with shift state.
#include "conversion/convert_file.h"
#include "input_file.h"
#include "names_to_list.h"
#include "reading/xml_decoding.h"
#include "run/item_run.h"
#include "stream_comparison.h"

#include <QtCore/QStringEncoder>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// The bytes the stream reads, or nothing for an input to skip.
std::optional<QByteArray> encodedInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray rest(reinterpret_cast<const char*>(data) + 2, qsizetype(size) - 2);
    switch (data[0] % 4) {
    case 1: {
        QStringEncoder encoder(QStringConverter::Utf16LE);
        return QByteArray("\xFF\xFE") + QByteArray(encoder(QString::fromUtf8(rest)));
    }
    case 2: {
        QStringEncoder encoder(QStringConverter::Utf16BE);
        return QByteArray("\xFE\xFF") + QByteArray(encoder(QString::fromUtf8(rest)));
    }
    case 3: {
        if (qEnvironmentVariableIsSet("TAVREN_FUZZ_SKIP_STATEFUL"))
            return std::nullopt;
        // A declaration names the encoding, unless the text brings one of its own.
        if (rest.startsWith("<?xml"))
            return rest;
        QStringEncoder encoder("ISO-2022-JP");
        if (!encoder.isValid())
            return rest;
        const QByteArray bytes = encoder(QString::fromUtf8(rest));
        if (encoder.hasError())
            return std::nullopt;
        return QByteArray("<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?>") + bytes;
    }
    default:
        return rest;
    }
}

// Encodings with a shift state, whose pieces cannot be decoded each on its own.
bool hasShiftState(const QByteArray& bytes)
{
    const QByteArray name = detectXmlEncoding(bytes).name.toUpper();
    for (const char* stateful : { "UTF-7", "ISO-2022", "HZ", "SCSU", "BOCU", "IMAP" }) {
        if (name.startsWith(stateful))
            return true;
    }
    return false;
}

qint64 chunkSizeFor(std::uint8_t choice)
{
    if (choice < 200)
        return 1 + choice % 32;
    if (choice < 240)
        return 4096;
    return IncrementalDecoder::defaultChunkSize;
}

// Standard output, where the stream writes its lines, is a file in memory.
int output = -1;

QByteArray takeOutput()
{
    QByteArray bytes;
    char buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t got = pread(output, buffer, sizeof buffer, at);
        if (got <= 0)
            break;
        bytes.append(buffer, qsizetype(got));
        at += got;
    }
    if (ftruncate(output, 0) != 0 || lseek(output, 0, SEEK_SET) != 0)
        std::abort();
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    output = memfd_create("stream-lines", 0);
    if (output < 0 || dup2(output, STDOUT_FILENO) < 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::optional<QByteArray> bytes = encodedInput(data, size);
    if (!bytes || (qEnvironmentVariableIsSet("TAVREN_FUZZ_SKIP_STATEFUL") && hasShiftState(*bytes)))
        return 0;
    const InputFile input("fuzz_stream", *bytes);
    const QString& path = input.path();
    const Conversion whole = convertFile(path, QJsonDocument::Compact);
    const qint64 chunkSize = chunkSizeFor(data[1]);
    // Items at depths 1 to 3, and by the name of the first element at depth 2 at any depth.
    std::vector<ItemSelection> selections;
    for (int depth = 1; depth <= 3; ++depth)
        selections.push_back(ItemSelection::atDepth(depth));
    const QString text = decodeXml(*bytes).text;
    const QString itemName = nameAtDepth(text, 2);
    QString error;
    const std::optional<ItemSelection> byName
        = ItemSelection::fromPath(QStringLiteral("//") + itemName, &error);
    if (byName)
        selections.push_back(*byName);
    const QStringList listed = namesToList(text);
    if (!listed.isEmpty()) {
        const tavren::ListedNames names = listedNames(listed);
        selections.push_back(ItemSelection::atDepth(2).listing(names));
        if (byName)
            selections.push_back(byName->listing(names));
    }
    for (const ItemSelection& selection : selections) {
        LineOutput lines;
        RunOptions options;
        options.chunkSize = chunkSize;
        const StreamOutcome streamed = runItems({ path, std::nullopt }, selection, lines, options);
        if (!lines.flush())
            input.fail();
        const QString disagreement = streamDisagreement(
            *bytes, whole, selection, { streamed.status, takeOutput(), streamed.error });
        if (!disagreement.isEmpty()) {
            std::fprintf(stderr, "items %s, %d names listed, chunks of %lld bytes: %s\n",
                selection.where().toUtf8().constData(), int(selection.listed().names().size()),
                static_cast<long long>(chunkSize), disagreement.toUtf8().constData());
            input.fail();
        }
    }
    return 0;
}
