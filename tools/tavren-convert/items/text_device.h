// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_CONVERT_TEXT_DEVICE_H
#define TAVREN_CONVERT_TEXT_DEVICE_H

#include <QtCore/QByteArray>
#include <QtCore/QIODevice>

#include <functional>
#include <optional>

// A read-only device over pieces of UTF-8 that a function hands out, waiting for each. Qt's
// reader reads from it as it needs text, so it never meets an end of its input before the
// document's, and it reports each token as soon as the token's text has arrived.
class TextDevice : public QIODevice {
public:
    // `nextPiece` gives the next piece, or nothing at the end of the text.
    explicit TextDevice(std::function<std::optional<QByteArray>()> nextPiece);

    bool isSequential() const override { return true; }

    // Qt's reader takes a first read of fewer than four bytes for the end of its input, so the
    // first read is given at least that many. False when the text is shorter: `text` then holds
    // all of it.
    bool fillFirstRead(QByteArray& text);

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    const std::function<std::optional<QByteArray>()> nextPiece;
    QByteArray piece;
    qsizetype taken = 0;
    bool ended = false;
};

#endif // TAVREN_CONVERT_TEXT_DEVICE_H
