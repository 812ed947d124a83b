// SPDX-FileCopyrightText: 2026 The Tavren developers
// SPDX-License-Identifier: MIT

#ifndef TAVREN_CONVERT_PROGRESS_H
#define TAVREN_CONVERT_PROGRESS_H

#include <QtCore/QElapsedTimer>
#include <QtCore/QString>

// "done/total files", or the share of a file's bytes read (of one of unknown size, such as a
// pipe, the bytes read and the rate), on standard error, redrawn in place.
// Shown only when standard error is a terminal that standard output is not written to, and only
// once the run has taken long enough for a wait to be noticed.
class Progress {
public:
    explicit Progress(qsizetype total);

    // Files done, shown when there are several.
    void show(qsizetype done);
    // Bytes of the file `name` read out of `size`, or with the rate when `size` is not known (-1).
    void showBytes(const QString& name, qint64 read, qint64 size);
    // Prints one line of the run's own on standard error, above the progress.
    void printLine(const QString& line);
    // Removes the progress line, if one is shown.
    void clear();

private:
    bool due();
    void draw(const QByteArray& text);

    qsizetype total;
    bool enabled;
    bool shown = false;
    qint64 lastDrawn = 0;
    // The file being read, to measure its rate from its first bytes.
    QString file;
    qint64 lastRead = 0;
    qint64 fileStarted = 0;
    QElapsedTimer clock;
};

#endif // TAVREN_CONVERT_PROGRESS_H
