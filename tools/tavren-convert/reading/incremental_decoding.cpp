// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#include "reading/incremental_decoding.h"

#include "reading/xml_decoding.h"

#include <QtCore/QStringDecoder>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace {

// The longest byte sequence of one character in any encoding that the decoder knows.
constexpr qsizetype longestSequence = 16;

using Flag = QStringConverter::Flag;
// Other encodings are decoded by one decoder that keeps its state from piece to piece.
constexpr QStringConverter::Flags streamFlags = Flag::ConvertInitialBom;

bool isUtf16(const QByteArray& encoding) { return encoding.startsWith("UTF-16"); }
bool isUtf32(const QByteArray& encoding) { return encoding.startsWith("UTF-32"); }

} // namespace

bool IncrementalDecoder::open(const QString& path)
{
    const bool fromStdin = path == QLatin1String("-");
    source = fromStdin ? QStringLiteral("<stdin>") : path;
    // By its descriptor, with no buffer of the C library's between, so that whether input waits
    // is what the descriptor says, and what has arrived is read.
    const bool opened = fromStdin
        ? input.open(STDIN_FILENO, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)
        : (input.setFileName(path), input.open(QIODevice::ReadOnly));
    if (!opened)
        return fail(CannotRun,
            QStringLiteral("tavren-convert: cannot read %1: %2").arg(source, input.errorString()));
    // A file is read as it is when opened, as a mapped one is: what is appended meanwhile is
    // not part of it.
    if (!input.isSequential())
        endAt = knownSize = input.size();
    return true;
}

bool IncrementalDecoder::openAt(
    const QString& path, qint64 at, const QByteArray& encoding, qint64 end)
{
    if (!open(path))
        return false;
    if (!input.seek(at))
        return fail(CannotRun,
            QStringLiteral("tavren-convert: cannot read %1: %2").arg(source, input.errorString()));
    started = true;
    this->encoding = encoding;
    offset = at;
    pendingOffset = at;
    lastCharacterEnd = at;
    if (end >= 0)
        endAt = end;
    return true;
}

bool IncrementalDecoder::waitForInput(int milliseconds) const
{
    if (atEnd || !input.isSequential() || !pending.isEmpty())
        return true;
    pollfd ready { input.handle(), POLLIN, 0 };
    return poll(&ready, 1, milliseconds) != 0;
}

bool IncrementalDecoder::fail(ExitStatus failed, const QString& why)
{
    status = failed;
    reason = why;
    atEnd = true;
    return false;
}

// Reads on to the next chunk's end, or to the end of the input.
bool IncrementalDecoder::readChunk()
{
    QByteArray bytes;
    const qint64 wanted = endAt < 0 ? chunkSize : qMin(chunkSize, endAt - offset);
    if (wanted <= 0) {
        // The end asked for.
    } else if (input.isSequential()) {
        // One read, which gives what has arrived rather than waiting for a whole chunk: a pipe's
        // writer may pause, and what it wrote is to be read meanwhile.
        bytes.resize(qsizetype(wanted));
        ssize_t got;
        do
            got = ::read(input.handle(), bytes.data(), std::size_t(wanted));
        while (got < 0 && errno == EINTR);
        if (got < 0)
            return fail(CannotRun,
                QStringLiteral("tavren-convert: cannot read %1: %2")
                    .arg(source, QString::fromLocal8Bit(std::strerror(errno))));
        bytes.resize(qsizetype(got));
    } else {
        bytes = input.read(wanted);
        if (input.error() != QFileDevice::NoError)
            return fail(CannotRun,
                QStringLiteral("tavren-convert: cannot read %1: %2")
                    .arg(source, input.errorString()));
    }
    if (bytes.isEmpty())
        atEnd = true;
    offset += bytes.size();
    pending += bytes;
    return true;
}

// Where UTF-8, UTF-16 or UTF-32 bytes can be cut so that no character is split.
qsizetype IncrementalDecoder::safeEnd(const QByteArray& bytes) const
{
    const qsizetype size = bytes.size();
    if (atEnd)
        return size;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    if (encoding == "UTF-8") {
        qsizetype lead = size;
        while (lead > 0 && size - lead < 4 && (data[lead - 1] & 0xC0) == 0x80)
            --lead;
        if (lead == 0)
            return size;
        const uchar first = data[lead - 1];
        const qsizetype length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
        return lead - 1 + length > size ? lead - 1 : size;
    }
    if (isUtf32(encoding))
        return size - size % 4;
    if (isUtf16(encoding)) {
        qsizetype end = size - size % 2;
        if (end >= 2) {
            const bool bigEndian = encoding.endsWith("BE");
            const uchar high = data[end - (bigEndian ? 2 : 1)];
            if ((high & 0xFC) == 0xD8)
                end -= 2; // a high surrogate waits for its low half
        }
        return end;
    }
    return size;
}

DecodedPiece IncrementalDecoder::take(QString text, qsizetype end)
{
    // UTF-8 bytes that decoded are their own UTF-8 form.
    QByteArray utf8 = encoding == "UTF-8" ? pending.first(end) : text.toUtf8();
    pending.remove(0, end);
    pendingOffset += end;
    return DecodedPiece { std::move(text), std::move(utf8) };
}

// The text before bytes that do not decode at `bad` (in the file) goes out first, so that all
// that comes before them is read; the next call reports them.
std::optional<DecodedPiece> IncrementalDecoder::textBefore(qint64 bad, QString text)
{
    pending.clear();
    atEnd = true;
    if (text.isEmpty()) {
        failBadBytes(bad);
        return std::nullopt;
    }
    badBytesOffset = bad;
    QByteArray utf8 = text.toUtf8();
    return DecodedPiece { std::move(text), std::move(utf8) };
}

std::optional<DecodedPiece> IncrementalDecoder::decode(qsizetype end)
{
    const QByteArrayView piece = QByteArrayView(pending).first(end);
    if (utf8Only && encoding == "UTF-8" && piece.isValidUtf8())
        return take(QString(), end);
    const auto before = [&](qsizetype bad) {
        QStringDecoder valid(encoding.constData(), documentDecodingFlags);
        return textBefore(pendingOffset + bad, valid(piece.first(bad)));
    };
    if (isUtf16(encoding) || isUtf32(encoding)) {
        const qsizetype bad
            = firstBadUtfUnit(piece, isUtf16(encoding) ? 2 : 4, encoding.endsWith("BE"));
        if (bad >= 0)
            return before(bad);
    }
    QStringDecoder stateless(encoding.constData(), documentDecodingFlags);
    QString text = stateless(piece);
    if (stateless.hasError()) {
        const qsizetype bad = firstFlaggedSequence(piece, encoding.constData());
        // A character cut short by the chunk's end waits for the rest.
        if (atEnd || bad < end - longestSequence)
            return before(bad);
        QStringDecoder whole(encoding.constData(), documentDecodingFlags);
        text = whole(piece.first(bad));
        if (whole.hasError())
            return before(firstFlaggedSequence(piece.first(bad), encoding.constData()));
        end = bad;
    }
    return take(std::move(text), end);
}

// Gives `lagging` the piece that `decoder` has just decoded, its last bytes one at a time, so
// that it knows where the last character ended.
void IncrementalDecoder::follow(QByteArrayView piece)
{
    const qsizetype bulk = qMax<qsizetype>(0, piece.size() - longestSequence);
    if (!QString((*lagging)(piece.first(bulk))).isEmpty())
        lastCharacterEnd = pendingOffset + bulk;
    for (qsizetype at = bulk; at < piece.size(); ++at) {
        if (!QString((*lagging)(piece.sliced(at, 1))).isEmpty())
            lastCharacterEnd = pendingOffset + at + 1;
    }
}

// All the pending bytes go to the one decoder, which keeps a character cut short, and the shift
// state, for the next piece. At the end, a character still cut short is bad bytes.
std::optional<DecodedPiece> IncrementalDecoder::decodeWithState()
{
    const QByteArrayView piece(pending);
    QString text = (*decoder)(piece);
    if (!decoder->hasError()) {
        follow(piece);
        if (atEnd) {
            flushed = true;
            // A line break decodes to itself in every state but inside a character.
            const QString rest = (*decoder)(QByteArrayView("\n", 1));
            if (decoder->hasError() || rest != QLatin1String("\n"))
                return textBefore(lastCharacterEnd, std::move(text));
        }
        return take(std::move(text), piece.size());
    }
    // Again from the piece's start, a byte at a time: the bad sequence begins after the last
    // byte that completed a character.
    qint64 bad = lastCharacterEnd;
    QString valid;
    for (qsizetype at = 0; at < piece.size(); ++at) {
        const QString decoded = (*lagging)(piece.sliced(at, 1));
        if (lagging->hasError())
            break;
        if (!decoded.isEmpty()) {
            valid += decoded;
            bad = pendingOffset + at + 1;
        }
    }
    return textBefore(bad, std::move(valid));
}

void IncrementalDecoder::failBadBytes(qint64 at)
{
    fail(NotConverted,
        QStringLiteral("%1: error: %2")
            .arg(source, invalidBytes(QString::fromLatin1(encoding), at)));
}

std::optional<DecodedPiece> IncrementalDecoder::next()
{
    if (badBytesOffset >= 0) {
        failBadBytes(badBytesOffset);
        badBytesOffset = -1;
    }
    if (status != Converted)
        return std::nullopt;
    if (!started) {
        started = true;
        // The mark and the XML declaration lie in the first bytes, which a pipe may hand over
        // a few at a time: the encoding is decided on the bytes that a file's would be.
        if (!readChunk())
            return std::nullopt;
        XmlEncoding detected = detectXmlEncoding(pending);
        while (!atEnd && detected.undecided) {
            // Each look reads the declaration from its start: it looks again once the bytes
            // have doubled, so that a declaration handed over a few bytes at a time costs as
            // much as one read whole, and a longer start decides as a file's does.
            const qsizetype looked = pending.size();
            while (!atEnd && pending.size() < 2 * looked) {
                if (!readChunk())
                    return std::nullopt;
            }
            detected = detectXmlEncoding(pending);
        }
        if (!detected.error.isEmpty()) {
            fail(NotConverted, QStringLiteral("%1: error: %2").arg(source, detected.error));
            return std::nullopt;
        }
        encoding = detected.name;
        pending.remove(0, detected.markSize);
        pendingOffset = detected.markSize;
        mark = detected.markSize;
        lastCharacterEnd = pendingOffset;
        statefulEncoding = encoding != "UTF-8" && !isUtf16(encoding) && !isUtf32(encoding);
        if (statefulEncoding) {
            decoder.emplace(encoding.constData(), streamFlags);
            lagging.emplace(encoding.constData(), streamFlags);
        }
    } else if (!atEnd && !readChunk()) {
        return std::nullopt;
    }
    for (;;) {
        if (statefulEncoding && (!pending.isEmpty() || (atEnd && !flushed))) {
            std::optional<DecodedPiece> text = decodeWithState();
            if (!text || !text->utf8.isEmpty())
                return text;
        } else if (!statefulEncoding) {
            const qsizetype end = safeEnd(pending);
            if (end > 0) {
                std::optional<DecodedPiece> text = decode(end);
                if (!text || !text->utf8.isEmpty())
                    return text;
            }
        }
        if (atEnd || !readChunk())
            return std::nullopt;
    }
}
