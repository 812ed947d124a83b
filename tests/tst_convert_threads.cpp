// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

// tavren-convert on several threads against the same run on one: built under ThreadSanitizer,
// a race in the command's own threads ends the run with the sanitizer's report and status.

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace {

struct Result {
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The words that start the command with `arguments`, after those of what runs it, if any.
std::vector<QByteArray> commandWords(
    const QStringList& arguments, std::vector<QByteArray> words = {})
{
    words.emplace_back(TAVREN_CONVERT);
    for (const QString& argument : arguments)
        words.push_back(QFile::encodeName(argument));
    return words;
}

// The words as posix_spawn takes them, ended by a null pointer; they must outlive the list.
std::vector<char*> pointersTo(std::vector<QByteArray>& words)
{
    std::vector<char*> pointers;
    for (QByteArray& word : words)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Runs the command in `directory`, with the file `input` through a pipe on standard input
// unless it is empty, and its output through a pipe, as in a shell's pipeline: the threads meet
// in other ways than with files. posix_spawn rather than QProcess: ThreadSanitizer's runtime
// fails on the child that Qt's process start clones.
Result runCommand(const QStringList& arguments, const QString& input, const QString& directory)
{
    const QByteArray outputPath = QFile::encodeName(directory + QStringLiteral("/output"));
    const QByteArray errorsPath = QFile::encodeName(directory + QStringLiteral("/errors"));
    const QString statusPath = directory + QStringLiteral("/status");
    std::vector<QByteArray> words = commandWords(arguments,
        { "/bin/sh", "-c",
            "{ if [ -n \"$INPUT\" ]; then cat \"$INPUT\" | \"$0\" \"$@\"; else \"$0\" \"$@\"; "
            "fi; echo $? > status; } | cat" });
    const std::vector<char*> argv = pointersTo(words);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(
        &actions, STDOUT_FILENO, outputPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(
        &actions, STDERR_FILENO, errorsPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The command names its files relative to `directory`.
    const QByteArray here = QFile::encodeName(QDir::currentPath());
    if (!QDir::setCurrent(directory))
        return {};
    QByteArray locale = "LC_ALL=C.UTF-8";
    QByteArray inputFile = "INPUT=" + QFile::encodeName(input);
    std::vector<char*> environment { locale.data(), inputFile.data() };
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const QByteArray name = QByteArray(*variable).split('=').constFirst();
        if (name != "LC_ALL" && name != "INPUT")
            environment.push_back(*variable);
    }
    environment.push_back(nullptr);
    pid_t child = -1;
    const int spawned
        = posix_spawn(&child, argv.front(), &actions, nullptr, argv.data(), environment.data());
    QDir::setCurrent(QFile::decodeName(here));
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return {};
    bool isNumber = false;
    const int exitCode = readFile(statusPath).trimmed().toInt(&isNumber);
    if (!isNumber)
        return {};
    return { exitCode, readFile(QFile::decodeName(outputPath)),
        readFile(QFile::decodeName(errorsPath)) };
}

// Starts the command in `directory` with its standard error to the file `errors` and its
// standard output into a pipe, whose read end `output` gets; -1 when it cannot start.
pid_t startIntoPipe(
    const QStringList& arguments, const QString& directory, const QString& errors, int& output)
{
    int ends[2];
    if (pipe(ends) != 0)
        return -1;
    std::vector<QByteArray> words = commandWords(arguments);
    const std::vector<char*> argv = pointersTo(words);
    const QByteArray errorsPath = QFile::encodeName(errors);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    posix_spawn_file_actions_addclose(&actions, ends[1]);
    posix_spawn_file_actions_addopen(
        &actions, STDERR_FILENO, errorsPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const QByteArray here = QFile::encodeName(QDir::currentPath());
    pid_t child = -1;
    const bool moved = QDir::setCurrent(directory);
    QByteArray locale = "LC_ALL=C.UTF-8";
    std::vector<char*> environment { locale.data() };
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (!QByteArray(*variable).startsWith("LC_ALL="))
            environment.push_back(*variable);
    }
    environment.push_back(nullptr);
    if (!moved
        || posix_spawn(&child, argv.front(), &actions, nullptr, argv.data(), environment.data())
            != 0)
        child = -1;
    QDir::setCurrent(QFile::decodeName(here));
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    if (child < 0)
        close(ends[0]);
    else
        output = ends[0];
    return child;
}

// Whether the pipe holds as much as it can, within `milliseconds`.
bool waitUntilFull(int pipe, int milliseconds)
{
    const int capacity = fcntl(pipe, F_GETPIPE_SZ);
    QElapsedTimer timer;
    timer.start();
    int held = 0;
    while (capacity > 0 && ioctl(pipe, FIONREAD, &held) == 0 && held < capacity) {
        if (timer.hasExpired(milliseconds))
            return false;
        QThread::msleep(10);
    }
    return capacity > 0 && held >= capacity;
}

QByteArray readToEnd(int pipe)
{
    QByteArray bytes;
    char buffer[64 * 1024];
    ssize_t count = 0;
    while ((count = read(pipe, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, qsizetype(count));
    return bytes;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Items of many sizes, so that they finish out of order.
QByteArray manyItems()
{
    QByteArray text = "<r>";
    for (int i = 0; i < 10000; ++i)
        text += "<i n=\"" + QByteArray::number(i) + "\">"
            + QByteArray("<v>x</v>").repeated((i * 7919) % 40) + "</i>";
    return text + "</r>";
}

} // namespace

class ConvertThreadsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void severalThreadsMatchOne_data();
    void severalThreadsMatchOne();
    void fileShrinkingWhileMappedEndsAsOneThreadReadsIt();

private:
    QTemporaryDir directory;
};

void ConvertThreadsTest::initTestCase()
{
    QVERIFY(directory.isValid());
    writeFile(directory.filePath(QStringLiteral("many.xml")), manyItems());
    writeFile(directory.filePath(QStringLiteral("bad.xml")), "<r><i>1</i><i>2</r>");
    // An item that cannot convert, then one large enough to be converted while the failure is
    // being delivered, and read long after it.
    writeFile(directory.filePath(QStringLiteral("failing-then-large.xml")),
        "<r><a>1</a><deep>" + QByteArray("<b>").repeated(1100) + QByteArray("</b>").repeated(1100)
            + "</deep><large>" + QByteArray("<x>abcdefgh</x>").repeated(20 * 1024 * 1024 / 15)
            + "</large><a>2</a></r>");
}

// Each row runs with -j 4 and -j 1; the exit status is the row's, the rest as on one thread.
void ConvertThreadsTest::severalThreadsMatchOne_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("exitCode");

    QTest::newRow("items") << QStringList { "--item-depth", "2", "many.xml" } << QString() << 0;
    QTest::newRow("items from a pipe")
        << QStringList { "--item-depth", "2" } << QStringLiteral("many.xml") << 0;
    // Read from a pipe a little at a time, the large item is still being read when the failure
    // has been delivered: the reading thread then must not see the writing thread's state
    // unlocked.
    QTest::newRow("a failing item followed by a 20 MB item, from a pipe")
        << QStringList { "--item-depth", "2" } << QStringLiteral("failing-then-large.xml") << 1;
    QTest::newRow("a failing item followed by a 20 MB item, from a file")
        << QStringList { "--item-depth", "2", "failing-then-large.xml" } << QString() << 1;
    QTest::newRow("several files' items, one not well-formed")
        << QStringList { "--item-depth", "2", "many.xml", "bad.xml", "many.xml" } << QString() << 1;
    // Its children's values go to their places in the output on all the threads at once.
    QTest::newRow("one whole file, indented") << QStringList { "many.xml" } << QString() << 0;
    QTest::newRow("one whole file, compact")
        << QStringList { "--compact", "many.xml" } << QString() << 0;
    QTest::newRow("several whole files, one not well-formed")
        << QStringList { "many.xml", "bad.xml", "many.xml", "many.xml", "bad.xml", "many.xml" }
        << QString() << 1;
}

void ConvertThreadsTest::severalThreadsMatchOne()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, input);
    QFETCH(int, exitCode);

    const Result one = runCommand(QStringList { "-j", "1" } + arguments, input, directory.path());
    const Result several
        = runCommand(QStringList { "-j", "4" } + arguments, input, directory.path());
    QCOMPARE(several.errors, one.errors);
    QCOMPARE(several.exitCode, exitCode);
    QCOMPARE(one.exitCode, exitCode);
    QVERIFY(!one.output.isEmpty());
    QVERIFY(several.output == one.output);
}

// The cut reading maps the file, and another process cuts it short inside an item while a reader
// of the output that has not begun holds the command back: the command ends with the message,
// status and lines that one thread gives on the file as it now is, not by SIGBUS.
void ConvertThreadsTest::fileShrinkingWhileMappedEndsAsOneThreadReadsIt()
{
    // Tens of megabytes of small items: while the reader waits, the command has written a pipe's
    // and an output buffer's worth of lines, far before the cut, and read on as far as its
    // bounded lines in flight take it, to the cut or past it.
    constexpr qint64 documentSize = 24 * 1024 * 1024;
    QByteArray text = "<r>\n";
    for (int i = 0; text.size() < documentSize; ++i)
        text += "<i n=\"" + QByteArray::number(i) + "\"><v>" + QByteArray::number(i * 7)
            + "</v></i>\n";
    text += "</r>\n";
    const QString name = QStringLiteral("shrinking.xml");
    const QString path = directory.filePath(name);
    writeFile(path, text);
    const qint64 cut = text.indexOf("<i ", text.size() * 4 / 10) + 5;
    const QStringList arguments { "--item-depth", "2", name };

    int output = -1;
    const pid_t child = startIntoPipe(QStringList { "-j", "4" } + arguments, directory.path(),
        directory.filePath(QStringLiteral("shrinking-errors")), output);
    QVERIFY(child > 0);
    // A full pipe: the command has mapped the file and waits to write.
    const bool full = waitUntilFull(output, 60 * 1000);
    const bool shrunk = full && truncate(QFile::encodeName(path).constData(), off_t(cut)) == 0;
    if (!shrunk)
        kill(child, SIGKILL);
    const QByteArray lines = readToEnd(output);
    close(output);
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY2(full, "the command's output never filled the pipe");
    QVERIFY(shrunk);
    QVERIFY2(WIFEXITED(status),
        qPrintable(
            QStringLiteral("ended by signal %1").arg(WIFSIGNALED(status) ? WTERMSIG(status) : 0)));
    QCOMPARE(WEXITSTATUS(status), 1);

    const Result one
        = runCommand(QStringList { "-j", "1" } + arguments, QString(), directory.path());
    QCOMPARE(one.exitCode, 1);
    QVERIFY(one.errors.contains("Premature end of document"));
    QCOMPARE(readFile(directory.filePath(QStringLiteral("shrinking-errors"))), one.errors);
    QCOMPARE(lines.count('\n'), one.output.count('\n'));
    QVERIFY(lines == one.output);
}

QTEST_GUILESS_MAIN(ConvertThreadsTest)
#include "tst_convert_threads.moc"
