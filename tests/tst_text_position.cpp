// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

// The positions counted as a text goes by, in steps of any size, against the text counted a
// byte at a time: line breaks of each kind, split between steps and between the bytes that
// the counting takes together, and columns in UTF-16 units.
#include "items/text_position.h"

#include <QtTest/QtTest>

#include <string>

namespace {

TextPosition countedByByte(const std::string& text, std::size_t to)
{
    TextPosition position;
    for (std::size_t at = 0; at < to; ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte == '\r' || (byte == '\n' && (at == 0 || text[at - 1] != '\r'))) {
            ++position.line;
            position.column = 0;
        } else if (byte != '\n' && (byte & 0xC0) != 0x80) {
            position.column += byte >= 0xF0 ? 2 : 1;
        }
    }
    return position;
}

} // namespace

class TextPositionTest : public QObject {
    Q_OBJECT

private slots:
    void countsAsByByte_data();
    void countsAsByByte();
};

void TextPositionTest::countsAsByByte_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("step");

    const QByteArray line = QByteArray("abc\xc3\xa9 \xf0\x9f\x98\x80").repeated(5);
    const QByteArray breaks[] = { "\n", "\r", "\r\n", "\n\r", "\r\r\n\n" };
    for (const QByteArray& lineBreak : breaks) {
        const QByteArray text = (line + lineBreak).repeated(40);
        for (const int step : { 1, 7, 15, 16, 17, 100, 5000 }) {
            QTest::addRow("%s, steps of %d", lineBreak.toPercentEncoding().constData(), step)
                << text << step;
        }
    }
    // A break at each place among the bytes taken together, and lines longer than the counts
    // that those keep before they are added up.
    for (int offset = 0; offset < 18; ++offset) {
        const QByteArray text = QByteArray(offset, 'x') + "\r" + QByteArray(16, 'y') + "\n"
            + QByteArray(9000, 'z') + "\r\n" + QByteArray(offset + 3, 'w');
        QTest::addRow("a carriage return after %d bytes", offset) << text << 16;
        QTest::addRow("a carriage return after %d bytes, counted at once", offset) << text << 0;
    }
    // More breaks in a row than a byte can count.
    QTest::newRow("line feeds only") << QByteArray(9000, '\n') << 0;
    QTest::newRow("carriage returns only") << QByteArray(9000, '\r') << 4099;
    QTest::newRow("a line feed alone") << QByteArray("\n") << 0;
    QTest::newRow("a carriage return ending one step, its line feed the next")
        << QByteArray(31, 'a') + "\r\n" + QByteArray(31, 'b') << 32;
}

void TextPositionTest::countsAsByByte()
{
    QFETCH(QByteArray, text);
    QFETCH(int, step);

    const std::string bytes = text.toStdString();
    PositionCounter counter;
    std::size_t at = 0;
    while (at < bytes.size()) {
        at = step == 0 ? bytes.size() : std::min(bytes.size(), at + std::size_t(step));
        counter.countTo(bytes, at);
        const TextPosition expected = countedByByte(bytes, at);
        QCOMPARE(counter.position().line, expected.line);
        QCOMPARE(counter.position().column, expected.column);
    }
}

QTEST_APPLESS_MAIN(TextPositionTest)
#include "tst_text_position.moc"
