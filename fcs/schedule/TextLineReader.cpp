#include "fcs/schedule/TextLineReader.h"

#include "platform/Text8.h"

#include <QIODevice>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
constexpr qsizetype kChunkBytes = 256 * 1024;

bool isBlank(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

// UTF-8 where the bytes are UTF-8; otherwise each byte is one character. A
// Latin-1 line with letters beyond ASCII is (almost) never valid UTF-8, so
// files saved either way read as they were written.
QString decodeLine(QByteArrayView bytes)
{
    const bool ascii = std::all_of(bytes.begin(), bytes.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii && bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    return Text8::decode(bytes);
}
}

TextLineReader::TextLineReader(QIODevice& device, qsizetype maxLineBytes)
    : m_device(device), m_maxLineBytes(maxLineBytes)
{
}

bool TextLineReader::fill()
{
    if (m_atEnd)
        return false;
    if (m_pos > 0) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    const qsizetype old = m_buffer.size();
    m_buffer.resize(old + kChunkBytes);
    errno = 0;
    const qint64 got = m_device.read(m_buffer.data() + old, kChunkBytes);
    if (got < 0) {
        m_buffer.resize(old);
        m_errorCode = errno != 0 ? errno : EIO;
        m_atEnd = true;
        return false;
    }
    m_buffer.resize(old + static_cast<qsizetype>(got));
    if (got == 0)
        m_atEnd = true;
    return got > 0;
}

void TextLineReader::dropByteOrderMark()
{
    m_started = true;
    while (m_buffer.size() - m_pos < 3 && fill()) {
    }
    if (QByteArrayView(m_buffer).sliced(m_pos).startsWith("\xEF\xBB\xBF"))
        m_pos += 3;
}

// The next line's bytes without its line end; they stay valid until the next read.
TextLineReader::Result TextLineReader::readRawLine(QByteArrayView& bytes)
{
    qsizetype searched = 0; // bytes after m_pos already known to hold no LF
    for (;;) {
        const char* begin = m_buffer.constData() + m_pos;
        const qsizetype pending = m_buffer.size() - m_pos;
        const void* lf = searched < pending
                             ? std::memchr(begin + searched, '\n', static_cast<size_t>(pending - searched))
                             : nullptr;
        if (lf) {
            qsizetype length = static_cast<const char*>(lf) - begin;
            if (length > m_maxLineBytes)
                return Result::TooLong;
            m_lineStart = m_pos;
            m_pos += length + 1;
            if (length > 0 && begin[length - 1] == '\r')
                --length;
            bytes = QByteArrayView(begin, length);
            return Result::Line;
        }
        if (pending > m_maxLineBytes)
            return Result::TooLong;
        searched = pending;
        if (!fill()) {
            if (m_errorCode != 0)
                return Result::Error;
            const qsizetype rest = m_buffer.size() - m_pos;
            if (rest <= 0)
                return Result::End;
            // The last line of a file without a final line end.
            const char* last = m_buffer.constData() + m_pos;
            qsizetype length = rest;
            if (last[length - 1] == '\r')
                --length;
            m_lineStart = m_pos;
            m_pos = m_buffer.size();
            bytes = QByteArrayView(last, length);
            return Result::Line;
        }
    }
}

// Consumes the blank lines that follow; true when nothing else follows them.
// Otherwise the reader stands at the next line with text and remembers how
// many blank lines it passed.
bool TextLineReader::restIsBlank()
{
    int blank = 0;
    for (;;) {
        QByteArrayView bytes;
        const Result result = readRawLine(bytes);
        if (result == Result::End || result == Result::Error)
            return result == Result::End;
        if (result == Result::Line && isBlank(bytes)) {
            ++blank;
            continue;
        }
        // A line with text (or an over-long one, which is text too): read it next.
        if (result == Result::Line)
            m_pos = m_lineStart;
        m_blankLinesBeforeText = blank;
        return false;
    }
}

TextLineReader::Result TextLineReader::readLine(QString& line)
{
    line.clear();
    if (!m_started)
        dropByteOrderMark();
    if (m_blankLinesBeforeText > 0) {
        --m_blankLinesBeforeText;
        ++m_lineNumber;
        return Result::Line;
    }
    QByteArrayView bytes;
    const Result result = readRawLine(bytes);
    if (result != Result::Line) {
        if (result == Result::TooLong)
            ++m_lineNumber;
        return result;
    }
    if (!isBlank(bytes)) {
        ++m_lineNumber;
        line = decodeLine(bytes);
        return Result::Line;
    }
    if (restIsBlank())
        return m_errorCode != 0 ? Result::Error : Result::End;
    ++m_lineNumber;
    return Result::Line;
}
