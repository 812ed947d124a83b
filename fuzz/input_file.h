// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT
#ifndef TAVREN_FUZZ_INPUT_FILE_H
#define TAVREN_FUZZ_INPUT_FILE_H

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QString>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

// One input's bytes in a file of this process's own, for the code that reads files: removed again
// when the input is done, and before the process aborts on a finding, so that hours of fuzzing
// (and -fork's processes, each of its own) leave no files behind. Those of processes that a
// timeout or a sanitizer ended, which remove nothing, the next process of the target removes.
class InputFile {
public:
    InputFile(const char* target, const char* bytes, qint64 size)
        : filePath(QDir::temp().filePath(
            QStringLiteral("%1-%2.xml").arg(QLatin1String(target)).arg(getpid())))
    {
        static const bool leftoversRemoved = removeLeftovers(target);
        Q_UNUSED(leftoversRemoved);
        QFile file(filePath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(bytes, size) != size)
            fail();
    }
    InputFile(const char* target, const QByteArray& bytes)
        : InputFile(target, bytes.constData(), bytes.size())
    {
    }
    ~InputFile() { QFile::remove(filePath); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    const QString& path() const { return filePath; }

    // Aborts, as a finding does, without the file.
    [[noreturn]] void fail() const
    {
        QFile::remove(filePath);
        std::abort();
    }

private:
    static bool removeLeftovers(const char* target)
    {
        const QString prefix = QLatin1String(target) + QLatin1Char('-');
        QDir temp = QDir::temp();
        const QStringList names
            = temp.entryList({ prefix + QStringLiteral("*.xml") }, QDir::Files | QDir::System);
        for (const QString& name : names) {
            bool isNumber = false;
            const qint64 pid
                = QStringView(name).sliced(prefix.size()).chopped(4).toLongLong(&isNumber);
            if (isNumber && pid > 0 && pid != getpid() && ::kill(pid_t(pid), 0) != 0
                && errno == ESRCH)
                temp.remove(name);
        }
        return true;
    }

    QString filePath;
};

#endif // TAVREN_FUZZ_INPUT_FILE_H
