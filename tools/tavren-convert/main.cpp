// tavren-convert: prints the value tree of an XML document as JSON.
#include <tavren.h>

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QXmlStreamReader>

#include <cstdio>
#include <exception>

namespace {

// Converts one document in a single pass: the whole input is read and decoded, verified, parsed
// into a value tree and printed as JSON. A step that fails prints its reason to standard error and
// ends the run, so nothing reaches standard output before the tree is complete. The exit status
// tells a document that cannot be converted (1) from a bad command line or failed input or output
// (2).
enum ExitCode { Converted = 0, NotConverted = 1, UsageOrInputError = 2 };

void printError(const QString& line)
{
    // fputs takes the line as plain data, so a percent sign in a file name prints as it is.
    std::fputs(qPrintable(line + QLatin1Char('\n')), stderr);
}

// The library keeps no reason for a failed check, so the text is read once more to say where.
QString describeXmlError(const QString& text, const QString& source)
{
    QXmlStreamReader reader(text);
    // atEnd also turns true on an error, so the loop stops there with the reader's line and column
    // still at the place.
    while (!reader.atEnd())
        reader.readNext();
    return QStringLiteral("%1:%2:%3: error: %4")
        .arg(source)
        .arg(reader.lineNumber())
        .arg(reader.columnNumber())
        .arg(reader.errorString());
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavren-convert"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.2.0"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Converts an XML document into Tavren's value tree and prints it as JSON."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption compactOption(QStringLiteral("compact"),
        QStringLiteral("Print the JSON on one line."));
    parser.addOption(compactOption);
    parser.addPositionalArgument(QStringLiteral("file"),
        QStringLiteral("The XML document, read as UTF-8; standard input when absent or \"-\"."),
        QStringLiteral("[file]"));

    // parse only reports an error, where process would end the program with a status of its own;
    // so help and version are handled by hand below, and both calls there end the process.
    if (!parser.parse(QCoreApplication::arguments())) {
        printError(QStringLiteral("tavren-convert: %1").arg(parser.errorText()));
        return UsageOrInputError;
    }
    if (parser.isSet(helpOption))
        parser.showHelp(Converted);
    if (parser.isSet(versionOption))
        parser.showVersion();

    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        printError(QStringLiteral("tavren-convert: expected at most one file, got %1")
                       .arg(files.size()));
        return UsageOrInputError;
    }

    // The parser counts a lone "-" as a positional argument, not an option.
    const bool fromStdin = files.isEmpty() || files.first() == QLatin1String("-");
    const QString source = fromStdin ? QStringLiteral("<stdin>") : files.first();
    QFile input;
    // The comma runs setFileName before open, which needs the name.
    const bool opened = fromStdin ? input.open(stdin, QIODevice::ReadOnly)
                                  : (input.setFileName(source), input.open(QIODevice::ReadOnly));
    const QByteArray bytes = opened ? input.readAll() : QByteArray();
    // readAll gives back what it got even when reading broke off, so the error is checked after
    // it. An empty file is no error and goes on to verify.
    if (!opened || input.error() != QFileDevice::NoError) {
        printError(QStringLiteral("tavren-convert: cannot read %1: %2").arg(source, input.errorString()));
        return UsageOrInputError;
    }
    // Bytes that are not valid UTF-8 become U+FFFD here and do not stop the run.
    const QString text = QString::fromUtf8(bytes);

    Tavren tavren;
    if (!tavren.verify(text)) {
        printError(describeXmlError(text, source));
        return NotConverted;
    }
    QVariant tree;
    try {
        tree = tavren.parse(text);
    } catch (const std::exception& error) {
        printError(QStringLiteral("%1: error: cannot convert: %2").arg(source, QString::fromUtf8(error.what())));
        return NotConverted;
    }
    // The second way parse can fail: an invalid tree with nothing thrown.
    if (!tree.isValid()) {
        printError(QStringLiteral("%1: error: cannot convert: nested deeper than a value tree can hold")
                       .arg(source));
        return NotConverted;
    }

    const auto format = parser.isSet(compactOption) ? QJsonDocument::Compact : QJsonDocument::Indented;
    QByteArray json = QJsonDocument::fromVariant(tree).toJson(format);
    // Indented JSON ends with a line feed already, compact JSON does not.
    if (!json.endsWith('\n'))
        json += '\n';
    std::fwrite(json.constData(), 1, std::size_t(json.size()), stdout);
    // Bytes may wait in stdio's buffer until the flush, so a full disk can show only here.
    return std::fflush(stdout) == 0 ? Converted : UsageOrInputError;
}
