#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// Reads the lines of a text file the program reads, as spreadsheets and
// editors write them: a leading UTF-8 byte-order mark is dropped, a line ends
// at LF and a CR just before it is dropped, a blank line (spaces and tabs at
// most) reads as empty, and blank lines at the end of the file are no lines. A line that is valid UTF-8 is read as UTF-8; any
// other line is 8-bit text (Latin-1). Lines longer than the limit are refused
// rather than buffered, so a binary or runaway file cannot exhaust memory.
class TextLineReader {
public:
    enum class Result { Line, End, TooLong, Error };

    static constexpr qsizetype kDefaultMaxLineBytes = 64 * 1024;

    explicit TextLineReader(QIODevice& device, qsizetype maxLineBytes = kDefaultMaxLineBytes);

    Result readLine(QString& line);
    // The device's error code after Result::Error (errno style, never 0).
    int errorCode() const { return m_errorCode; }
    // The 1-based number of the line last read (or refused), 0 before the first.
    int lineNumber() const { return m_lineNumber; }
    qsizetype maxLineBytes() const { return m_maxLineBytes; }

private:
    bool fill();
    Result readRawLine(QByteArrayView& bytes);
    bool restIsBlank();
    void dropByteOrderMark();

    QIODevice& m_device;
    qsizetype m_maxLineBytes;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qsizetype m_lineStart = 0; // where the line last read began in the buffer
    bool m_atEnd = false;
    bool m_started = false;
    int m_errorCode = 0;
    int m_lineNumber = 0;
    // Blank lines already known to be followed by more text.
    int m_blankLinesBeforeText = 0;
};
