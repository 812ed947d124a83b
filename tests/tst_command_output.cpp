// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

// The command writes its JSON without Qt's JSON classes. This holds what it writes, whole
// documents in both layouts and items at depths 1 to 3, against what those classes write of
// parse's tree, on every document the project has: the one difference allowed is that a U+FEFF
// that begins a string is written escaped.
#include "conversion/leading_marks.h"
#include "oracle/leading_mark.h"
#include "reading/xml_decoding.h"
#include "stream/document_list.h"

#include <tavren.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QVariantMap>
#include <QtCore/QXmlStreamReader>
#include <QtTest/QtTest>

#include <exception>

namespace {

struct Result {
    int status = -1;
    QByteArray output;
};

Result runCommand(const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TAVREN_CONVERT), arguments);
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return { process.exitCode(), process.readAllStandardOutput() };
}

// parse's tree, or an invalid value where parse refuses the text or raises.
QVariant parsed(const QString& text)
{
    try {
        return Tavren().parse(text);
    } catch (const std::exception&) {
        return QVariant();
    }
}

// An item's line as Qt's JSON classes write it: parse on the item's small document (the
// DOCTYPE, the ancestors' start tags as written, the item, their end tags), the item's value
// taken out of that tree. Empty where parse refuses it.
QByteArray itemLine(const QString& document, const QStringList& names)
{
    QVariant value = parsed(document);
    if (!value.isValid())
        return QByteArray();
    for (const QString& name : names)
        value = value.toMap().value(name);
    return QJsonDocument::fromVariant(QVariantMap { { names.constLast(), value } })
               .toJson(QJsonDocument::Compact)
        + '\n';
}

// The lines of the elements at `depth` (the root at 1), each as itemLine makes it; false where
// parse refuses an item or Qt's reader the document.
bool itemLines(const QString& text, int depth, QByteArray& lines)
{
    QXmlStreamReader reader(text);
    QString doctype;
    QStringList startTags;
    QStringList names;
    qint64 itemStart = -1;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // Qt's reader may have read a character past the token before, but a token's end is
        // exact, and a start tag holds no '<' but its first.
        const qint64 tokenEnd = reader.characterOffset();
        const qint64 tokenStart = text.lastIndexOf(QLatin1Char('<'), tokenEnd - 1);
        switch (token) {
        case QXmlStreamReader::DTD: {
            // As written: the reader's text has the references in its literals replaced. No
            // document here names a DOCTYPE in a comment before its own.
            const qsizetype doctypeStart = text.indexOf(QLatin1String("<!DOCTYPE"));
            doctype = text.mid(doctypeStart, tokenEnd - doctypeStart);
            break;
        }
        case QXmlStreamReader::StartElement:
            names.append(reader.qualifiedName().toString());
            if (names.size() < depth)
                startTags.append(text.mid(tokenStart, reader.characterOffset() - tokenStart));
            else if (names.size() == depth)
                itemStart = tokenStart;
            break;
        case QXmlStreamReader::EndElement:
            if (names.size() == depth) {
                QString document = doctype + startTags.join(QString());
                document += text.mid(itemStart, reader.characterOffset() - itemStart);
                for (qsizetype i = names.size() - 2; i >= 0; --i)
                    document += QStringLiteral("</%1>").arg(names[i]);
                const QByteArray line = itemLine(document, names);
                if (line.isEmpty())
                    return false;
                lines += line;
            } else if (names.size() < depth) {
                startTags.removeLast();
            }
            names.removeLast();
            break;
        default:
            break;
        }
    }
    return !reader.hasError();
}

// Documents made here, each at an edge of the writer, in a folder of their own.
void writeGeneratedDocuments(const QString& folder)
{
    auto lists = [](int levels) {
        // Each level two deep in JSON, an object and a list; inside two ancestors.
        return "<r><s>" + QByteArray("<a><a/>").repeated(levels)
            + QByteArray("</a>").repeated(levels) + "</s></r>";
    };
    auto elements = [](int levels) {
        return QByteArray("<a>").repeated(levels) + QByteArray("</a>").repeated(levels);
    };
    QByteArray characters = "<r a=\"&#9;&#10;&#13;&quot;\\/\">";
    for (int c = 0x20; c < 0x7F; ++c) {
        if (c != '<' && c != '&')
            characters += char(c);
    }
    characters += "\t\r\n&#127;&#x80;&#x7FF;&#x800;&#xD7FF;&#xE000;&#xFFFD;&#x10000;&#x10FFFF;&#"
                  "xFDD0;&#xFDEF;&#x1FFFE;&#xEFFFF;";
    characters += "&#xFEFF;x&#xFEFF;<![CDATA[&#xFEFF;]]><b>&#xFEFF;</b></r>";
    const QList<std::pair<const char*, QByteArray>> documents {
        { "lists-at-the-depth-limit.xml", lists(511) },
        { "lists-past-the-depth-limit.xml", lists(512) },
        { "elements-at-the-depth-limit.xml", elements(1024) },
        { "elements-past-the-depth-limit.xml", elements(1025) },
        { "characters.xml", characters },
    };
    for (const auto& [name, bytes] : documents) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(name));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
    }
}

// The documents of the sources and the benchmark's; not the stream corpus, whose seeds begin
// with two bytes of the fuzz target's choices.
const DocumentChoice commandDocuments { DocumentFolder::Fixtures | DocumentFolder::Examples
    | DocumentFolder::FuzzCorpus | DocumentFolder::BenchData };

QString decodedText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return decodeXml(file.readAll()).text;
}

} // namespace

class CommandOutput : public QObject {
    Q_OBJECT

    QTemporaryDir folder;
    QList<ProjectDocument> generated;

private slots:
    void initTestCase()
    {
        QVERIFY(folder.isValid());
        writeGeneratedDocuments(folder.path());
        generated = documentsIn(folder.path(), QStringLiteral("generated"));
    }

    void wholeDocument_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("compact");
        for (const ProjectDocument& document : generated + projectDocuments(commandDocuments)) {
            if (document.absent()) {
                QTest::newRow("benchmark documents") << QString() << true;
                continue;
            }
            QTest::addRow("%s indented", qPrintable(document.row())) << document.path << false;
            QTest::addRow("%s compact", qPrintable(document.row())) << document.path << true;
        }
    }

    void wholeDocument()
    {
        QFETCH(QString, path);
        QFETCH(bool, compact);
        if (path.isEmpty())
            QSKIP("the benchmark documents are absent");
        const QVariant tree = parsed(decodedText(path));
        const Result result = runCommand(
            compact ? QStringList { QStringLiteral("--compact"), path } : QStringList { path });
        if (!tree.isValid()) {
            QCOMPARE(result.status, 1);
            QCOMPARE(result.output, QByteArray());
            return;
        }
        QByteArray expected = QJsonDocument::fromVariant(tree).toJson(
            compact ? QJsonDocument::Compact : QJsonDocument::Indented);
        if (!expected.endsWith('\n'))
            expected += '\n';
        QCOMPARE(result.status, 0);
        QCOMPARE(oracle::withRawLeadingMarks(result.output), expected);
        // With the marks escaped, Qt's own reader reads parse's tree back, leading marks too.
        QCOMPARE(QJsonDocument::fromJson(result.output).toVariant(), tree);
    }

    void items_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("depth");
        for (const ProjectDocument& document : generated + projectDocuments(commandDocuments)) {
            if (document.absent()) {
                QTest::newRow("benchmark documents") << QString() << 1;
                continue;
            }
            for (int depth = 1; depth <= 3; ++depth)
                QTest::addRow("%s depth %d", qPrintable(document.row()), depth)
                    << document.path << depth;
        }
    }

    void items()
    {
        QFETCH(QString, path);
        QFETCH(int, depth);
        if (path.isEmpty())
            QSKIP("the benchmark documents are absent");
        const QString text = decodedText(path);
        QByteArray expected;
        const bool converts = itemLines(text, depth, expected);
        const Result result
            = runCommand({ QStringLiteral("--item-depth"), QString::number(depth), path });
        const QByteArray written = oracle::withRawLeadingMarks(result.output);
        if (!Tavren().verify(text)) {
            // The streaming command checks outside its items by rules of its own; whatever
            // lines it writes before it refuses must be the right ones.
            QVERIFY2(expected.startsWith(written), written.constData());
            return;
        }
        if (!converts) {
            QCOMPARE(result.status, 1);
            return;
        }
        QCOMPARE(result.status, 0);
        QCOMPARE(written, expected);
    }

    // Where the direct writer leaves a text to Qt's JSON classes, their text gets the same
    // escaped leading U+FEFF.
    void escapedLeadingMarks_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QByteArray>("escaped");
        QTest::newRow("a value's")
            << QByteArray("{\"a\":\"\xEF\xBB\xBFx\"}") << QByteArray("{\"a\":\"\\uFEFFx\"}");
        QTest::newRow("a member name's") << QByteArray("{\"\xEF\xBB\xBF\": [\"\xEF\xBB\xBF\"]}")
                                         << QByteArray("{\"\\uFEFF\": [\"\\uFEFF\"]}");
        QTest::newRow("within a string, raw")
            << QByteArray("[\"x\xEF\xBB\xBF\"]") << QByteArray("[\"x\xEF\xBB\xBF\"]");
        QTest::newRow("after an escaped quote, raw")
            << QByteArray("[\"\\\"\xEF\xBB\xBF\",\"\xEF\xBB\xBF\"]")
            << QByteArray("[\"\\\"\xEF\xBB\xBF\",\"\\uFEFF\"]");
        QTest::newRow("after an escaped backslash, raw") << QByteArray(
            "[\"\\\\\xEF\xBB\xBF\",\"\\\\\"]") << QByteArray("[\"\\\\\xEF\xBB\xBF\",\"\\\\\"]");
    }

    void escapedLeadingMarks()
    {
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, escaped);
        QCOMPARE(withEscapedLeadingMarks(json), escaped);
        QCOMPARE(oracle::withRawLeadingMarks(escaped), json);
    }
};

QTEST_GUILESS_MAIN(CommandOutput)
#include "tst_command_output.moc"
